/*
 * Logon form for a PostgreSQL server. LoadFromOption fills the fields from a
 * TPostgresDBLogonOption, and SaveToOption reads them back into one. ConnectionAssigned lists the
 * saved connections and loads the one last used for the current role. Test and New each build a
 * separate probe option and a short-lived connection, so they leave the form's own connection
 * alone. Failures go to a red label together with the target description; Connect itself goes
 * through OpenConnection on the assigned connection.
 */
#include "ui/PostgresLogonForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dbtarget/DBObjectFactory.h"
#include "dbtarget/UniConnection.h"
#include "dbtarget/postgres/PostgreSQLUniProvider.h"
#include "dbtarget/postgres/PostgresDBLogonOption.h"
#include "platform/Errors.h"
#include "platform/Utf8.h"
#include "ui/Dialogs.h"

namespace tabulon {

namespace {

// The database every server has, for work outside a database (creating one).
const char* const kMaintenanceDatabase = "postgres";

// Restores the cursor when the object goes out of scope, including when a connect call throws out
// of the try block.
struct TWaitCursor {
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

// Converts through QString::fromStdString, which reads the bytes as UTF-8.
QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

TPostgresLogonForm::TPostgresLogonForm(QWidget* parent) : TDBLogonFormBase(parent) {
  setObjectName("PostgresLogonForm");
  setWindowTitle("Logon - Tabulon");

  QLabel* kindLabel = nullptr;
  QComboBox* kind = MakeKindPicker(kindLabel);

  auto label = [this](const char* name, const QString& text, QWidget* buddy) {
    auto* l = new QLabel(text, this);
    l->setObjectName(name);
    l->setBuddy(buddy);
    return l;
  };
  auto edit = [this](const char* name, const QString& placeholder) {
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    e->setPlaceholderText(placeholder);
    return e;
  };

  recent_ = new QComboBox(this);
  recent_->setObjectName("cbbRecentDatabases");
  recent_->setMinimumContentsLength(30);
  recent_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  host_ = edit("edtHost", tr("local socket, or PGHOST"));
  port_ = edit("edtPort", tr("5432"));
  // The validator accepts 1 to 65535 but still lets partial text through while typing, which is
  // why CheckInput checks the port again.
  port_->setValidator(new QIntValidator(1, 65535, port_));
  // Wide enough for seven digits plus room for the frame.
  port_->setMaximumWidth(fontMetrics().horizontalAdvance("0000000") + 24);
  database_ = edit("edtDatabase", tr("the user's name, or PGDATABASE"));
  new_ = new QPushButton(tr("&New "), this);
  new_->setObjectName("btnNew");
  new_->setToolTip(tr("Create a new database on the server"));
  new_->setAutoDefault(false);
  user_ = edit("edtUser", tr("the login name, or PGUSER"));
  password_ = edit("edtPassword", tr("or ~/.pgpass, PGPASSWORD"));
  password_->setEchoMode(QLineEdit::Password);
  savePassword_ = new QCheckBox(tr("&Save Password"), this);
  savePassword_->setObjectName("chkSavePassword");
  schema_ = edit("edtSchema", tr("first schema of the search path"));
  sslMode_ = new QComboBox(this);
  sslMode_->setObjectName("cbbSSLMode");
  // The first entry's data is an empty string, so leaving the mode unset stores an empty SSLMode.
  // Every other entry stores its own name as data.
  sslMode_->addItem(tr("(libpq's default)"), QString());
  for (const char* m : {"disable", "allow", "prefer", "require", "verify-ca", "verify-full"})
    sslMode_->addItem(m, QString(m));
  error_ = new QLabel(this);
  error_->setObjectName("lblError");
  error_->setWordWrap(true);
  error_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  {
    QPalette p = error_->palette();
    p.setColor(QPalette::WindowText, Qt::red);
    error_->setPalette(p);
  }
  // The label stays hidden until ReportError shows it, so it takes no space in the layout.
  error_->setVisible(false);

  auto* status = new QLabel(tr("Not Connected"), this);
  status->setObjectName("lblConnect");
  auto* help = new QPushButton(tr("&Help"), this);
  help->setObjectName("btnHelp");
  help->setAutoDefault(false);
  auto* test = new QPushButton(tr("&Test"), this);
  test->setObjectName("btnTest");
  test->setToolTip(tr("Try these settings without logging on"));
  test->setAutoDefault(false);
  auto* connectButton = new QPushButton(tr("&Connect"), this);
  connectButton->setObjectName("btnConnect");
  connectButton->setDefault(true);

  auto* grid = new QGridLayout;
  int row = 0;
  grid->addWidget(kindLabel, row, 0);
  grid->addWidget(kind, row++, 1, 1, 3);
  grid->addWidget(label("Label1", tr("R&ecent Connections"), recent_), row, 0);
  grid->addWidget(recent_, row++, 1, 1, 3);
  grid->addWidget(label("lblHost", tr("H&ost"), host_), row, 0);
  grid->addWidget(host_, row, 1);
  grid->addWidget(label("lblPort", tr("Po&rt"), port_), row, 2);
  grid->addWidget(port_, row++, 3);
  grid->addWidget(label("lblDatabase", tr("&Database"), database_), row, 0);
  grid->addWidget(database_, row, 1, 1, 2);
  grid->addWidget(new_, row++, 3);
  grid->addWidget(label("lblUser", tr("&User"), user_), row, 0);
  grid->addWidget(user_, row++, 1, 1, 3);
  grid->addWidget(label("lbPassword", tr("&Password"), password_), row, 0);
  grid->addWidget(password_, row++, 1, 1, 3);
  grid->addWidget(savePassword_, row++, 1, 1, 3);
  grid->addWidget(label("lblSchema", tr("Schem&a"), schema_), row, 0);
  grid->addWidget(schema_, row++, 1, 1, 3);
  grid->addWidget(label("lblSSLMode", tr("SSL &Mode"), sslMode_), row, 0);
  grid->addWidget(sslMode_, row++, 1, 1, 3);
  grid->setColumnStretch(1, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(status, 1);
  buttons->addWidget(help);
  buttons->addWidget(test);
  buttons->addWidget(connectButton);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(error_);
  layout->addStretch(1);
  layout->addLayout(buttons);

  // Tab order follows the grid from top to bottom, then runs through the buttons.
  setTabOrder(kind, recent_);
  setTabOrder(recent_, host_);
  setTabOrder(host_, port_);
  setTabOrder(port_, database_);
  setTabOrder(database_, new_);
  setTabOrder(new_, user_);
  setTabOrder(user_, password_);
  setTabOrder(password_, savePassword_);
  setTabOrder(savePassword_, schema_);
  setTabOrder(schema_, sslMode_);
  setTabOrder(sslMode_, help);
  setTabOrder(help, test);
  setTabOrder(test, connectButton);

  // activated fires only on a user's choice, not on setCurrentIndex, so ConnectionAssigned calls
  // RecentChosen itself.
  connect(recent_, &QComboBox::activated, this, &TPostgresLogonForm::RecentChosen);
  connect(test, &QPushButton::clicked, this, &TPostgresLogonForm::TestClicked);
  connect(new_, &QPushButton::clicked, this, &TPostgresLogonForm::NewClicked);

  BindCommonControls();
  SetFormUseMode(fumSingleLogon);
  // Room for a two-line message of libpq without the dialog growing.
  setMinimumWidth(520);
  // The first size is the size hint, but at least 520 pixels wide.
  resize(sizeHint().expandedTo(QSize(520, 0)));
}

QString TPostgresLogonForm::ErrorText() const { return error_->text(); }

void TPostgresLogonForm::ClearError() {
  error_->clear();
  error_->setVisible(false);
}

void TPostgresLogonForm::ReportError(const QString& text) {
  error_->setText(text);
  error_->setVisible(true);
}

void TPostgresLogonForm::ConnectionAssigned() {
  ClearError();
  // While the list is rebuilt, filling_ makes RecentChosen return at once.
  filling_ = true;
  recent_->clear();
  std::vector<std::string> names = DBLogonOption()->GetSavedConnectionNames();
  for (const std::string& n : names) recent_->addItem(Q(n));
  filling_ = false;
  if (names.empty()) return;
  std::string last = DBLogonOption()->GetLastConnection(Role());
  int index = recent_->findText(Q(last));
  // A last name that is empty or no longer in the list falls back to the first entry. With saved
  // names A and B and a last name C, A is loaded.
  if (last.empty() || index < 0) index = 0;
  recent_->setCurrentIndex(index);
  RecentChosen(index);
}

void TPostgresLogonForm::RecentChosen(int index) {
  // Index -1 comes from an empty combo box.
  if (filling_ || index < 0) return;
  TDBLogonOption& option = *DBLogonOption();
  try {
    // If loading throws, the error is shown, but LoadFromOption still runs with whatever the
    // option holds.
    option.LoadFromRegistry(recent_->itemText(index).toStdString());
  } catch (const std::exception& e) {
    // A damaged entry (say, a password that is not hex) still fills what it can.
    ReportError(Q(e.what()));
  }
  LoadFromOption(option);
}

bool TPostgresLogonForm::CheckInput() {
  ClearError();
  QString port = port_->text().trimmed();
  int pos = 0;
  // An empty port passes this check and is later stored as 0. A port of "70000" is rejected, while
  // "5432" passes. The text is copied because validate takes it by reference.
  if (!port.isEmpty() && port_->validator()->validate(port, pos) != QValidator::Acceptable) {
    ReportError(tr("Port \"%1\" is not a port number (1 to 65535).").arg(port));
    port_->setFocus();
    return false;
  }
  return true;
}

void TPostgresLogonForm::OpenConnection() { Connection()->Connect(); }

std::string TPostgresLogonForm::Target() const {
  auto or_ = [](const QLineEdit* e, const char* fallback) {
    std::string t = e->text().trimmed().toStdString();
    return t.empty() ? std::string(fallback) : t;
  };
  // For user bob, an empty host, port 5433 and database sales, this gives bob@(default
  // host):5433/sales.
  return or_(user_, "(default user)") + "@" + or_(host_, "(default host)") + ":" + or_(port_, "(default port)") + "/" +
         or_(database_, "(default database)");
}

// The leading CR LF and indent let this be appended to an exception's text as a second line.
std::string TPostgresLogonForm::DescribeTarget() const { return "\r\n  PostgreSQL server: " + Target(); }

void TPostgresLogonForm::LoadFromOption(TDBLogonOption& option) {
  // The static_cast assumes the caller passes a TPostgresDBLogonOption; SaveToOption makes the
  // same assumption.
  auto& o = static_cast<TPostgresDBLogonOption&>(option);
  host_->setText(Q(o.Host));
  // A port of 0 or less shows as an empty field, so the placeholder appears.
  port_->setText(o.Port > 0 ? QString::number(o.Port) : QString());
  database_->setText(Q(o.Database));
  user_->setText(Q(o.User));
  password_->setText(Q(o.Password));
  savePassword_->setChecked(o.SavePassword);
  schema_->setText(Q(o.Schema));
  int ssl = sslMode_->findData(Q(o.SSLMode));
  sslMode_->setCurrentIndex(ssl < 0 ? 0 : ssl);
}

void TPostgresLogonForm::SaveToOption(TDBLogonOption& option) {
  auto& o = static_cast<TPostgresDBLogonOption&>(option);
  o.Host = host_->text().trimmed().toStdString();
  // toInt gives 0 for empty text, which LoadFromOption shows as an empty field again.
  o.Port = port_->text().trimmed().toInt();
  o.Database = database_->text().trimmed().toStdString();
  o.User = user_->text().trimmed().toStdString();
  // A password may begin or end with blanks: it is taken as typed.
  o.Password = password_->text().toStdString();
  o.SavePassword = savePassword_->isChecked();
  o.Schema = schema_->text().trimmed().toStdString();
  // With the first entry selected this stores an empty string.
  o.SSLMode = sslMode_->currentData().toString().toStdString();
}

void TPostgresLogonForm::TestClicked() {
  if (!CheckInput()) return;
  SetStatus(tr("Testing ..."), palette().color(QPalette::WindowText));
  TWaitCursor wait;
  try {
    // A fresh option, so testing changes neither the form's option nor its connection.
    TPostgresDBLogonOption probe;
    SaveToOption(probe);
    // A failed validation becomes an exception, so it is reported like a failed connect.
    if (!probe.Validate()) throw EError(probe.ErrorMessage);
    std::unique_ptr<TUniConnection> c = TDBObjectFactory::CreateConnection("Postgres");
    probe.ApplyToConnection(*c);
    c->Connect();
    std::string version = c->ServerVersion();
    c->Disconnect();
    // The status is only set to success after Connect, ServerVersion and Disconnect have all
    // returned.
    SetStatus(tr("Successful! PostgreSQL %1").arg(Q(version)), QColor(0, 128, 0));
  } catch (const std::exception& e) {
    SetStatus(tr("Cannot Connect."), Qt::red);
    ReportError(Q(std::string(e.what()) + DescribeTarget()));
  }
}

void TPostgresLogonForm::NewClicked() {
  // A bad port stops the action before the name prompt opens.
  if (!CheckInput()) return;
  QString name = database_->text().trimmed();
  // The prompt is prefilled with the current database field; cancelling leaves everything as it
  // was.
  if (!InputQuery(this, tr("New Database"), tr("Name of the new database on the server:"), name)) return;
  name = name.trimmed();
  if (name.isEmpty()) return;
  TWaitCursor wait;
  try {
    TPostgresDBLogonOption probe;
    SaveToOption(probe);
    if (!probe.Validate()) throw EError(probe.ErrorMessage);
    // Connects to the maintenance database, since the requested one may not exist yet. The schema
    // is cleared because it belongs to the target database.
    probe.Database = kMaintenanceDatabase;
    probe.Schema.clear();
    std::unique_ptr<TUniConnection> c = TDBObjectFactory::CreateConnection("Postgres");
    probe.ApplyToConnection(*c);
    c->Connect();
    auto& pg = static_cast<TPgConnection&>(*c->ServerSession());
    const std::string wanted = name.toStdString();
    TUniServerResult rows;
    // The name goes in as a query parameter. If a row comes back, the database already exists: its
    // name goes into the field and no database is created.
    pg.QueryParams("SELECT 1 FROM pg_catalog.pg_database WHERE datname = $1", {wanted}, rows);
    if (!rows.Rows.empty()) {
      database_->setText(name);
      ReportError(tr("Database \"%1\" exists on the server already; Connect logs on to it.").arg(name));
      return;
    }
    // One query gives the user's name and whether the role may create databases, either through
    // CREATEDB or as a superuser. The boolean comes back as the text "t" or "f".
    pg.Query("SELECT current_user, rolcreatedb OR rolsuper FROM pg_catalog.pg_roles WHERE rolname = current_user",
             rows);
    // With no row or a null value, the user's name in the message stays empty, and permission
    // counts as missing.
    std::string user = !rows.Rows.empty() && rows.Rows[0][0] ? *rows.Rows[0][0] : std::string();
    bool may = !rows.Rows.empty() && rows.Rows[0][1] && *rows.Rows[0][1] == "t";
    if (!may) {
      ReportError(tr("The user \"%1\" may not create databases on this server: the role has neither the "
                     "CREATEDB privilege nor superuser rights. Ask the server's administrator to create "
                     "\"%2\" for you, or to grant CREATEDB (ALTER ROLE ... CREATEDB).")
                      .arg(Q(user), name));
      return;
    }
    // CREATE DATABASE cannot take a bound parameter, so the name is put in as an identifier quoted
    // by QuoteIdent.
    c->ExecSQL("CREATE DATABASE " + TPgConnection::QuoteIdent(wanted));
    c->Disconnect();
    // The field takes the new name, so a following Connect logs on to the new database.
    database_->setText(name);
    ClearError();
    SetStatus(tr("Database created."), QColor(0, 128, 0));
    ShowMessage(this, tr("Database \"%1\" created on the server.").arg(name));
  } catch (const std::exception& e) {
    // Any exception, including one from CREATE DATABASE, shows the status "Cannot Connect." The
    // early returns above report their reason without changing the status.
    SetStatus(tr("Cannot Connect."), Qt::red);
    ReportError(Q(std::string(e.what()) + DescribeTarget()));
  }
}

}  // namespace tabulon

/*
 * Implements the logon dialog's shared connect sequence and its SQLite form. TDBLogonFormBase
 * finds the status label and buttons by object name once a subclass has built them. ConnectClicked
 * then calls the virtual hooks in a fixed order: CheckInput, BeforeConnect, SaveToOption, the
 * option applying itself to the connection, then OpenConnection. Only after a real connection does
 * it save the settings under the connection's name and record the last connection for the current
 * Role. TSqliteLogonForm fills its recent-database list when a connection is assigned and loads a
 * chosen entry back into its controls. When a password is given, it tries each encryption
 * algorithm in turn. SetDBLogonOption must come before SetConnection, because ConnectionAssigned
 * reads the option.
 */
#include "ui/SqliteLogonForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/AppGlobals.h"
#include "core/RttiUtil.h"
#include "dbtarget/DBObjectFactory.h"
#include "dbtarget/sqlite/SqliteDBLogonOption.h"
#include "dbtarget/UniConnection.h"
#include "log/Log.h"
#include "platform/FileUtil.h"
#include "platform/Errors.h"
#include "platform/Utf8.h"
#include "ui/Dialogs.h"
#include "ui/HelpViewer.h"
#include "ui/PathEdit.h"
#include "ui/PostgresLogonForm.h"

namespace tabulon {

namespace {

// The same filter serves the path editor's open dialog and the New button's save dialog; Qt
// separates the entries with double semicolons.
const char* const kFileFilter = "SQLite DB Files (*.db *.db3 *.sqlite);;All Files (*)";

// Restores the cursor however the connect sequence ends.
struct TWaitCursor {
  // Setting the override cursor here and restoring it in the destructor keeps the two paired, even
  // when an exception or an early return leaves ConnectClicked's block.
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

// ---------------------------------------------------------------------------
// TDBLogonFormBase

TDBLogonFormBase::TDBLogonFormBase(QWidget* parent) : QDialog(parent) {}

// The connection is stored before the hook runs, so a subclass's ConnectionAssigned can already
// use Connection(), Role() and ServesTarget().
void TDBLogonFormBase::SetConnection(TUniConnection* connection) {
  connection_ = connection;
  ConnectionAssigned();
}

// The subclass must already have created widgets named lblConnect, btnConnect and btnHelp.
// connectWidth_ keeps the button's original minimum width, so SetFormUseMode can restore it after
// config mode widened it.
void TDBLogonFormBase::BindCommonControls() {
  status_ = findChild<QLabel*>("lblConnect");
  connect_ = findChild<QPushButton*>("btnConnect");
  help_ = findChild<QPushButton*>("btnHelp");
  connect(connect_, &QPushButton::clicked, this, &TDBLogonFormBase::ConnectClicked);
  connect(help_, &QPushButton::clicked, this, [this] { ShowHelp(this, "Desktop"); });
  connectWidth_ = connect_->minimumWidth();
}

// A function-local static built on the first call; each entry's kind name becomes the picker's
// item data, which the activated handler compares with Kind().
const std::vector<std::pair<std::string, QString>>& TDBLogonFormBase::Kinds() {
  static const std::vector<std::pair<std::string, QString>> kinds = {
      {"Sqlite", QStringLiteral("SQLite file")}, {"Postgres", QStringLiteral("PostgreSQL server")}};
  return kinds;
}

// The label goes back through the reference so the caller can place both widgets in its own
// layout; the combo is also kept in kind_ for SetFormUseMode.
QComboBox* TDBLogonFormBase::MakeKindPicker(QLabel*& label) {
  label = new QLabel(tr("Database &Kind"), this);
  label->setObjectName("lblDBKind");
  kind_ = new QComboBox(this);
  kind_->setObjectName("cbbDBKind");
  for (const auto& [name, caption] : Kinds()) kind_->addItem(caption, QString::fromStdString(name));
  label->setBuddy(kind_);
  connect(kind_, &QComboBox::activated, this, [this](int index) {
    // activated fires only on a user's choice, so the setCurrentIndex in SetFormUseMode never
    // requests a switch; picking the current kind again does nothing.
    std::string picked = kind_->itemData(index).toString().toStdString();
    if (picked == Kind()) return;
    // The other kind's dialog belongs to another logon object: this one closes
    // and the caller opens that one.
    requestedKind_ = picked;
    reject();
  });
  return kind_;
}

void TDBLogonFormBase::ReportError(const QString& text) { ShowMessage(this, text); }

// A stale kind request from an earlier showing is cleared first. Every widget that a mode changes
// is reset to its default before the switch applies the new mode, so the result is the same
// whatever mode came before.
void TDBLogonFormBase::SetFormUseMode(TFormUseMode mode) {
  mode_ = mode;
  requestedKind_.clear();
  if (kind_) {
    kind_->setCurrentIndex(kind_->findData(QString::fromStdString(Kind())));
    // Only the main window's logon can change the program's kind.
    kind_->setEnabled(mode == fumSingleLogon && ServesTarget());
  }
  connect_->setMinimumWidth(connectWidth_);
  connect_->setVisible(true);
  help_->setVisible(true);
  status_->setVisible(true);
  switch (mode) {
    case fumConfig:
      // Config mode widens the button 16 pixels past its size hint.
      connect_->setMinimumWidth(connect_->sizeHint().width() + 16);
      break;
    case fumSingleLogon:
      setWindowTitle("Logon - Tabulon");
      break;
    case fumSwitchLogon:
      connect_->setVisible(false);
      help_->setVisible(false);
      status_->setVisible(false);
      break;
    case fumMultiLogon:
      break;
  }
  // Config mode starts with an empty status line, every other mode with Not Connected.
  SetStatus(mode == fumConfig ? QString() : QStringLiteral("Not Connected."), palette().color(QPalette::WindowText));
  connect_->setText(mode == fumConfig ? tr("&Test Connection") : tr("&Connect"));
}

void TDBLogonFormBase::ShowModal() { exec(); }

// Example: if either factory is missing, or one factory serves both sides, the role is empty. With
// two distinct factories, a connection matching the source's gives Source and any other connection
// gives Dest.
std::string TDBLogonFormBase::Role() const {
  TDBObjectFactory* source = SourceDBObjectFactory();
  TDBObjectFactory* dest = DestDBObjectFactory();
  if (!source || !dest || source == dest) return std::string();
  return connection_ == &source->Connection() ? "Source" : "Dest";
}

// True only when this dialog edits the destination factory's own connection; it gates the kind
// picker, the New button and file creation in BeforeConnect.
bool TDBLogonFormBase::ServesTarget() const {
  TDBObjectFactory* dest = DestDBObjectFactory();
  return dest && connection_ == &dest->Connection();
}

void TDBLogonFormBase::SetStatus(const QString& text, const QColor& color) {
  status_->setText(text);
  QPalette p = status_->palette();
  p.setColor(QPalette::WindowText, color);
  status_->setPalette(p);
}

// A refused input returns before the status changes. The status is repainted at once because the
// connect below runs without returning to the event loop.
void TDBLogonFormBase::ConnectClicked() {
  if (!CheckInput()) return;
  SetStatus(tr("Connecting ..."), palette().color(QPalette::WindowText));
  status_->repaint();
  {
    TWaitCursor wait;
    try {
      BeforeConnect();
    } catch (const std::exception& e) {
      // Creating the file failed: its own message, nothing added.
      SetStatus(tr("Cannot Connect."), Qt::red);
      ReportError(QString::fromStdString(e.what()));
      return;
    }
    // Order matters: the form writes into the option, the option writes into the connection, and
    // only then does OpenConnection connect. The settings are saved only when Connected() holds,
    // so a failed attempt leaves the stored entries as they were.
    try {
      SaveToOption(*option_);
      option_->ApplyToConnection(*connection_);
      OpenConnection();
      if (connection_->Connected()) {
        std::string name = option_->GetConnectionName(*connection_);
        option_->SaveToRegistry(name);
        option_->SetLastConnection(Role(), name);
        TLog::Global().Debug(option_->Describe());
      }
      SetStatus(mode_ == fumConfig ? tr("Successful!") : tr("Connected."), QColor(0, 128, 0));
    } catch (const std::exception& e) {
      SetStatus(tr("Cannot Connect."), Qt::red);
      // The kind's DescribeTarget text is appended to the error message; for SQLite it is the file
      // path.
      ReportError(QString::fromStdString(std::string(e.what()) + DescribeTarget()));
      return;
    }
  }
  // Only single-logon mode closes the dialog on success; the other modes leave it open.
  if (mode_ == fumSingleLogon && connection_->Connected()) accept();
}

// ---------------------------------------------------------------------------
// TSqliteLogonForm

const char* const TSqliteLogonForm::kEncryptionAlgorithms[7] = {"leTripleDES", "leBlowfish", "leAES128", "leAES192",
                                                                "leAES256",    "leCast128",  "leRC4"};

// Builds every control first, since BindCommonControls and SetFormUseMode at the end look widgets
// up by name and use the button's width.
TSqliteLogonForm::TSqliteLogonForm(QWidget* parent) : TDBLogonFormBase(parent) {
  setObjectName("SqliteLogonForm");
  setWindowTitle("Logon - Tabulon");

  QLabel* kindLabel = nullptr;
  QComboBox* kind = MakeKindPicker(kindLabel);
  auto* recentLabel = new QLabel(tr("&Recent Databases"), this);
  recentLabel->setObjectName("Label1");
  recent_ = new QComboBox(this);
  recent_->setObjectName("cbbRecentDatabases");
  recent_->setMinimumContentsLength(30);
  recent_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  recentLabel->setBuddy(recent_);

  auto* fileLabel = new QLabel(tr("Sqlite &File"), this);
  fileLabel->setObjectName("lblFile");
  file_ = new TPathEdit(TPathEdit::pmFile, this);
  file_->setObjectName("edtSqliteFile");
  file_->SetFilter(kFileFilter);
  file_->SetDialogTitle(tr("Open SQLite File"));
  fileLabel->setBuddy(file_->LineEdit());
  new_ = new QPushButton(tr("&New "), this);
  new_->setObjectName("btnNew");
  new_->setToolTip(tr("Create a new, empty database file"));
  // Hidden until ConnectionAssigned shows it for the destination connection.
  new_->setVisible(false);

  auto* passwordLabel = new QLabel(tr("&Password"), this);
  passwordLabel->setObjectName("lbPassword");
  password_ = new QLineEdit(this);
  password_->setObjectName("edtPassword");
  password_->setEchoMode(QLineEdit::Password);
  passwordLabel->setBuddy(password_);

  savePassword_ = new QCheckBox(tr("&Save Password"), this);
  savePassword_->setObjectName("chkSavePassword");
  useUnicode_ = new QCheckBox(tr("Use &Unicode"), this);
  useUnicode_->setObjectName("chkUseUnicode");
  useUnicode_->setChecked(true);

  auto* status = new QLabel(tr("Not Connected"), this);
  status->setObjectName("lblConnect");
  auto* help = new QPushButton(tr("&Help"), this);
  help->setObjectName("btnHelp");
  help->setAutoDefault(false);
  auto* connectButton = new QPushButton(tr("&Connect"), this);
  connectButton->setObjectName("btnConnect");
  // Connect is the default button, so Enter in a field connects; Help is kept from becoming the
  // default when it has focus.
  connectButton->setDefault(true);

  auto* grid = new QGridLayout;
  grid->addWidget(kindLabel, 0, 0);
  grid->addWidget(kind, 0, 1, 1, 2);
  grid->addWidget(recentLabel, 1, 0);
  grid->addWidget(recent_, 1, 1, 1, 2);
  grid->addWidget(fileLabel, 2, 0);
  grid->addWidget(file_, 2, 1);
  grid->addWidget(new_, 2, 2);
  grid->addWidget(passwordLabel, 3, 0);
  grid->addWidget(password_, 3, 1, 1, 2);
  auto* checks = new QHBoxLayout;
  checks->addWidget(savePassword_);
  checks->addSpacing(12);
  checks->addWidget(useUnicode_);
  checks->addStretch(1);
  grid->addLayout(checks, 4, 1, 1, 2);
  grid->setColumnStretch(1, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(status, 1);
  buttons->addWidget(help);
  buttons->addWidget(connectButton);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addStretch(1);
  layout->addLayout(buttons);

  // Reading order for the keyboard.
  setTabOrder(kind, recent_);
  setTabOrder(recent_, file_->LineEdit());
  setTabOrder(file_->LineEdit(), file_->BrowseButton());
  setTabOrder(file_->BrowseButton(), new_);
  setTabOrder(new_, password_);
  setTabOrder(password_, savePassword_);
  setTabOrder(savePassword_, useUnicode_);
  setTabOrder(useUnicode_, help);
  setTabOrder(help, connectButton);

  connect(recent_, &QComboBox::activated, this, &TSqliteLogonForm::RecentChosen);
  connect(new_, &QPushButton::clicked, this, &TSqliteLogonForm::NewClicked);

  BindCommonControls();
  SetFormUseMode(fumSingleLogon);
  // A fixed border; wider than the classic 394 pixels, so that a database path
  // of a usual depth shows whole.
  QSize size = sizeHint().expandedTo(QSize(480, 220));
  // The dialog keeps this size and cannot be resized.
  setFixedSize(size);
}

QString TSqliteLogonForm::FileName() const { return file_->text().trimmed(); }

// filling_ stops RecentChosen from loading while items are added. The last connection for this
// Role is then selected, or the first entry when none was recorded or it is no longer listed. It
// is loaded by an explicit call, because setCurrentIndex does not emit activated.
void TSqliteLogonForm::ConnectionAssigned() {
  new_->setVisible(ServesTarget());
  filling_ = true;
  recent_->clear();
  std::vector<std::string> names = DBLogonOption()->GetSavedConnectionNames();
  for (const std::string& n : names) recent_->addItem(QString::fromStdString(n));
  filling_ = false;
  if (names.empty()) return;
  std::string last = DBLogonOption()->GetLastConnection(Role());
  int index = recent_->findText(QString::fromStdString(last));
  if (last.empty() || index < 0) index = 0;
  recent_->setCurrentIndex(index);
  RecentChosen(index);
}

// Ignores calls made while filling and the -1 of an empty combo. Otherwise it loads the named
// settings into the shared option object and copies them into the controls.
void TSqliteLogonForm::RecentChosen(int index) {
  if (filling_ || index < 0) return;
  TDBLogonOption& option = *DBLogonOption();
  option.LoadFromRegistry(recent_->itemText(index).toStdString());
  LoadFromOption(option);
}

// With no password, the connection opens with the default algorithm and an empty key, and any
// error propagates. With one, the seven algorithms are tried in the listed order and the first
// that connects wins. If all fail, the last error is thrown again as EError for ConnectClicked to
// report.
void TSqliteLogonForm::OpenConnection() {
  TUniConnection& c = *Connection();
  std::string password = Trim(password_->text().toStdString());
  if (password.empty()) {
    c.SpecificOptions.SetValue("EncryptionAlgorithm", "leDefault");
    c.SpecificOptions.SetValue("EncryptionKey", "");
    c.Connect();
    return;
  }
  std::string lastError;
  for (const char* algorithm : kEncryptionAlgorithms) {
    c.SpecificOptions.SetValue("EncryptionAlgorithm", algorithm);
    c.SpecificOptions.SetValue("EncryptionKey", password);
    try {
      c.Connect();
      return;
    } catch (const std::exception& e) {
      lastError = e.what();
    }
  }
  throw EError(lastError);
}

// Only a file name that is empty after trimming is refused, and focus moves to the path field.
bool TSqliteLogonForm::CheckInput() {
  if (!FileName().isEmpty()) return true;
  ShowMessage(this, tr("Please input Sqlite file name."));
  file_->LineEdit()->setFocus();
  return false;
}

void TSqliteLogonForm::BeforeConnect() {
  std::string name = FileName().toStdString();
  // Only the destination connection creates a missing file here; an exception from it reaches
  // ConnectClicked's first handler, which shows the message alone.
  if (ServesTarget() && !FileExists(name)) CreateDatabaseFile(name);
}

std::string TSqliteLogonForm::DescribeTarget() const { return "  Sqlite file: " + FileName().toStdString(); }

void TSqliteLogonForm::LoadFromOption(TDBLogonOption& option) {
  // The option is taken to be the SQLite subclass. UseUnicode is stored as text and read with a
  // default of false.
  auto& o = static_cast<TSqliteDBLogonOption&>(option);
  file_->setText(QString::fromStdString(o.Database));
  useUnicode_->setChecked(TextToBool(o.UseUnicode, false));
  password_->setText(QString::fromStdString(o.Password));
  savePassword_->setChecked(o.SavePassword);
}

void TSqliteLogonForm::SaveToOption(TDBLogonOption& option) {
  // Mirrors LoadFromOption: the password is trimmed and the Unicode flag written as the text True
  // or False.
  auto& o = static_cast<TSqliteDBLogonOption&>(option);
  o.Database = FileName().toStdString();
  o.Password = Trim(password_->text().toStdString());
  o.SavePassword = savePassword_->isChecked();
  o.UseUnicode = useUnicode_->isChecked() ? "True" : "False";
}

void TSqliteLogonForm::NewClicked() {
  // The save dialog opens in the folder of the current path and suggests the db extension.
  // Cancelling leaves the field unchanged; otherwise the path is set before creation, so it stays
  // even when creation fails.
  QString chosen = AskSaveFileName(this, tr("New SQLite File"), QFileInfo(FileName()).absolutePath(), kFileFilter, "db");
  if (chosen.isEmpty()) return;
  file_->setText(chosen);
  try {
    CreateDatabaseFile(chosen.toStdString());
  } catch (const std::exception& e) {
    ShowMessage(this, QString::fromStdString(e.what()));
  }
}

// Creates the file by connecting once with ForceCreateDatabase set and disconnecting again. The
// earlier ForceCreateDatabase value is put back on success and on failure, while Database, Direct,
// Password and EncryptionKey stay as set here.
void TSqliteLogonForm::CreateDatabaseFile(const std::string& fileName) {
  TUniConnection& c = *Connection();
  c.Disconnect();
  c.Database = fileName;
  std::string oldForce = c.SpecificOptions.Value("ForceCreateDatabase");
  c.SpecificOptions.SetValue("ForceCreateDatabase", "True");
  c.SpecificOptions.SetValue("Direct", "True");
  // The password typed so far protects the new file from its first page on.
  std::string password = Trim(password_->text().toStdString());
  c.Password = password;
  c.SpecificOptions.SetValue("EncryptionKey", password);
  try {
    c.Connect();
    c.Disconnect();
  } catch (...) {
    c.SpecificOptions.SetValue("ForceCreateDatabase", oldForce);
    throw;
  }
  c.SpecificOptions.SetValue("ForceCreateDatabase", oldForce);
}

void InstallLogonDialog() {
  // Each name maps to a factory that ignores its owner argument and returns a new form of that
  // kind.
  TRttiUtil::RegisterComponent("USqliteLogonForm.TSqliteLogonForm",
                               [](TComponent*) -> std::unique_ptr<TComponent> {
                                 return std::make_unique<TSqliteLogonForm>();
                               });
  TRttiUtil::RegisterComponent("UPostgresLogonForm.TPostgresLogonForm",
                               [](TComponent*) -> std::unique_ptr<TComponent> {
                                 return std::make_unique<TPostgresLogonForm>();
                               });
}

}  // namespace tabulon

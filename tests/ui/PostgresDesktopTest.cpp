// The desktop against a real PostgreSQL server (the test run's throwaway
// cluster, scripts/pg-test-server.sh): the logon dialog (right and wrong
// password, a server that is down, Test, New database, the kind picker), the
// object tree of two schemas and the information dialog, the SQL window (a
// query, a failing script, Cancel of a long statement), the table designer,
// and the file wizard into a new table whose saved session the command line
// runs again. What the program wrote is read back past every layer of ours,
// straight through libpq.
#include <Qsci/qsciscintilla.h>
#include <libpq-fe.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest/QtTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "DbTestSupport.h"
#include "app/GranarySessionObjectFactory.h"
#include "core/AppGlobals.h"
#include "dbtarget/DBDictionary.h"
#include "dbtarget/DBLogon.h"
#include "dbtarget/DBObjectFactory.h"
#include "dbtarget/DestTableCreator.h"
#include "dbtarget/UniConnection.h"
#include "dbtarget/postgres/PostgresDBLogonOption.h"
#include "dbtarget/postgres/PostgresTableCreator.h"
#include "platform/MyIniFile.h"
#include "platform/UserStore.h"
#include "session/ConvertTypeOptions.h"
#include "session/SessionManager.h"
#include "support/UiTest.h"
#include "ui/ConvertSessionUIFactory.h"
#include "ui/ConvertWizard.h"
#include "ui/CreateTableDlg.h"
#include "ui/DBObjectView.h"
#include "ui/MainForm.h"
#include "ui/PathEdit.h"
#include "batch/LogonBatchFileCreator.h"
#include "ui/FormManager.h"
#include "ui/LogonBatchFileCreateDlg.h"
#include "ui/OutputDlg.h"
#include "ui/PostgresLogonForm.h"
#include "ui/QueryModel.h"
#include "ui/SummaryDlg.h"
#include "ui/SmallDialogs.h"
#include "ui/SqlForm.h"
#include "ui/SqliteLogonForm.h"

using namespace tabulon;
using tabulon::uitest::Click;
using tabulon::uitest::Retype;
using tabulon::uitest::TDialogScript;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}
std::string Socket() { return Env("TABULON_PG_DIR"); }
std::string Port() { return Env("TABULON_PG_PORT"); }
std::string Password() { return Env("TABULON_PG_PASSWORD"); }
bool ServerReady() { return !Socket().empty() && !Port().empty(); }

// One statement (or several) as the server's superuser over the socket; the
// first value of the last result, or "ERROR: …".
std::string Pg(const std::string& sql) {
  std::string conninfo = "host=" + Socket() + " port=" + Port() + " user=tabulon dbname=postgres";
  PGconn* c = PQconnectdb(conninfo.c_str());
  std::string out;
  if (PQstatus(c) != CONNECTION_OK) {
    out = std::string("ERROR: ") + PQerrorMessage(c);
  } else {
    PGresult* r = PQexec(c, sql.c_str());
    ExecStatusType s = PQresultStatus(r);
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK)
      out = std::string("ERROR: ") + PQresultErrorMessage(r);
    else if (s == PGRES_TUPLES_OK && PQntuples(r) > 0)
      out = PQgetisnull(r, 0, 0) ? "<null>" : PQgetvalue(r, 0, 0);
    PQclear(r);
  }
  PQfinish(c);
  return out;
}

// A port on 127.0.0.1 where nothing listens: a server that is down.
int DeadPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

// A factory of the kind logged on to the test server (the socket, or TCP with
// the password), made the application's target while it lives.
struct TPgTarget {
  explicit TPgTarget(bool tcp = false) : factory("Postgres") {
    auto& o = static_cast<TPostgresDBLogonOption&>(factory.Logon().LogonOption());
    o.Host = tcp ? "127.0.0.1" : Socket();
    o.Port = std::atoi(Port().c_str());
    o.User = "tabulon";
    o.Database = "postgres";
    if (tcp) o.Password = Password();
    o.ApplyToConnection(factory.Connection());
    factory.Connection().Connect();
    SetDestDBObjectFactory(&factory);
  }
  ~TPgTarget() {
    SetDestDBObjectFactory(nullptr);
    factory.Connection().Disconnect();
  }
  TDBObjectFactory factory;
};

template <class T>
T* On(QWidget* w, const char* name) {
  T* t = w->findChild<T*>(name);
  if (!t) qWarning("no %s on %s", name, qPrintable(w->objectName()));
  return t;
}

// Picks an item of a drop-down as a user does with the keyboard.
void Pick(QComboBox* box, const QString& text) {
  int at = box->findText(text);
  QVERIFY2(at >= 0, qPrintable(text));
  box->setFocus();
  box->setCurrentIndex(at);
  emit box->activated(at);
}

// Fills the PostgreSQL logon dialog as a user types it.
void FillLogon(QWidget* form, const QString& host, const QString& port, const QString& user, const QString& password,
               const QString& database = "postgres") {
  Retype(On<QLineEdit>(form, "edtHost"), host);
  Retype(On<QLineEdit>(form, "edtPort"), port);
  Retype(On<QLineEdit>(form, "edtDatabase"), database);
  Retype(On<QLineEdit>(form, "edtUser"), user);
  Retype(On<QLineEdit>(form, "edtPassword"), password);
}

}  // namespace

class PostgresDesktopTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TDBObjectFactory> target;

  TPostgresLogonForm* Form() { return dynamic_cast<TPostgresLogonForm*>(target->Logon().LogonForm()); }
  // Opens the dialog as the main window does, without its modal loop.
  void OpenLogon() {
    if (!Form()) {
      // The dialog is made on the first logon; the modal one is closed at once.
      uitest::OnNextModal([](QWidget* w) { w->close(); });
      target->Logon().LogonByDialog();
    }
    QVERIFY(Form());
    Form()->SetConnection(&target->Connection());
    Form()->SetFormUseMode(fumSingleLogon);
    Form()->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form()));
  }

 private slots:
  void initTestCase() {
    if (!ServerReady()) QSKIP("no PostgreSQL test server (scripts/test.sh starts one)");
    InstallLogonDialog();
    InstallCreateTableDialog();
    Pg("DROP DATABASE IF EXISTS uipg_made");
    Pg("DROP ROLE IF EXISTS uipg_plain");
    Pg("CREATE ROLE uipg_plain LOGIN PASSWORD 'plain-pw-7' NOCREATEDB");
  }

  void cleanupTestCase() {
    if (!ServerReady()) return;
    Pg("DROP DATABASE IF EXISTS uipg_made");
    Pg("DROP ROLE IF EXISTS uipg_plain");
    Pg("DROP SCHEMA IF EXISTS uipg_a CASCADE; DROP SCHEMA IF EXISTS uipg_b CASCADE; DROP SCHEMA IF EXISTS uipg_w "
       "CASCADE; DROP SCHEMA IF EXISTS uipg_d CASCADE");
  }

  void init() {
    target = std::make_unique<TDBObjectFactory>("Postgres");
    SetDestDBObjectFactory(target.get());
  }

  void cleanup() {
    SetDestDBObjectFactory(nullptr);
    target.reset();
  }

  // Right password, wrong password, a server that is down: the outcome in the
  // status, libpq's own words inside the dialog, never the password typed.
  void logon_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("serverDown");
    QTest::addColumn<bool>("connects");
    QTest::addColumn<QString>("words");
    QTest::newRow("right password") << Q(Password()) << false << true << QString();
    QTest::newRow("wrong password") << "Wr0ng-Secret" << false << false << "password authentication failed";
    QTest::newRow("server down") << Q(Password()) << true << false << "Connection refused";
  }
  void logon() {
    QFETCH(QString, password);
    QFETCH(bool, serverDown);
    QFETCH(bool, connects);
    QFETCH(QString, words);
    OpenLogon();
    QCOMPARE(On<QComboBox>(Form(), "cbbDBKind")->currentText(), QString("PostgreSQL server"));
    QString port = serverDown ? QString::number(DeadPort()) : Q(Port());
    FillLogon(Form(), "127.0.0.1", port, "tabulon", password);
    Click(On<QPushButton>(Form(), "btnConnect"));
    QCOMPARE(target->Connection().Connected(), connects);
    QString status = On<QLabel>(Form(), "lblConnect")->text();
    if (connects) {
      QCOMPARE(status, QString("Connected."));
      QVERIFY(!Form()->isVisible());  // single logon: closed once connected
      QVERIFY(Form()->ErrorText().isEmpty());
      QCOMPARE(target->Dictionary().GetDefaultSchema(), std::string("public"));
    } else {
      QCOMPARE(status, QString("Cannot Connect."));
      QVERIFY(Form()->isVisible());  // the user can correct the settings
      QString error = Form()->ErrorText();
      QVERIFY2(error.contains(words), qPrintable(error));
      QVERIFY2(error.contains("PostgreSQL server: tabulon@127.0.0.1:" + port + "/postgres"), qPrintable(error));
      QVERIFY2(!error.contains(password), qPrintable(error));
      QVERIFY(On<QLabel>(Form(), "lblError")->isVisible());
      Form()->close();
    }
    target->Connection().Disconnect();
  }

  // "Save Password" keeps it enciphered in the recent list; the list of this
  // kind fills every field again when the dialog opens next.
  void recentConnectionSavesThePasswordEnciphered() {
    OpenLogon();
    FillLogon(Form(), "127.0.0.1", Q(Port()), "tabulon", Q(Password()));
    Retype(On<QLineEdit>(Form(), "edtSchema"), "public");
    Pick(On<QComboBox>(Form(), "cbbSSLMode"), "disable");
    On<QCheckBox>(Form(), "chkSavePassword")->setChecked(true);
    Click(On<QPushButton>(Form(), "btnConnect"));
    QVERIFY(target->Connection().Connected());
    target->Connection().Disconnect();
    std::string store = test::ReadAll(TUserStore::Default().FileName());
    QVERIFY2(store.find("PostgresList") != std::string::npos, store.c_str());
    QVERIFY2(store.find(Password()) == std::string::npos, "the password is in the store in clear");

    // A new dialog (a new program run) reads it back.
    target = std::make_unique<TDBObjectFactory>("Postgres");
    SetDestDBObjectFactory(target.get());
    OpenLogon();
    QCOMPARE(On<QComboBox>(Form(), "cbbRecentDatabases")->currentText(), Q("tabulon@127.0.0.1:" + Port() + ":postgres"));
    QCOMPARE(On<QLineEdit>(Form(), "edtHost")->text(), QString("127.0.0.1"));
    QCOMPARE(On<QLineEdit>(Form(), "edtPort")->text(), Q(Port()));
    QCOMPARE(On<QLineEdit>(Form(), "edtPassword")->text(), Q(Password()));
    QCOMPARE(On<QLineEdit>(Form(), "edtSchema")->text(), QString("public"));
    QCOMPARE(On<QComboBox>(Form(), "cbbSSLMode")->currentText(), QString("disable"));
    Click(On<QPushButton>(Form(), "btnConnect"));
    QVERIFY(target->Connection().Connected());
  }

  // Test tries the settings and keeps nothing open; a port that is no number is
  // refused before anything is tried.
  void testButtonTriesWithoutLoggingOn() {
    OpenLogon();
    FillLogon(Form(), "127.0.0.1", Q(Port()), "tabulon", Q(Password()));
    Click(On<QPushButton>(Form(), "btnTest"));
    QString status = On<QLabel>(Form(), "lblConnect")->text();
    QVERIFY2(status.startsWith("Successful! PostgreSQL "), qPrintable(status));
    QVERIFY(!target->Connection().Connected());
    QVERIFY(Form()->isVisible());
    Retype(On<QLineEdit>(Form(), "edtPassword"), "nope-nope");
    Click(On<QPushButton>(Form(), "btnTest"));
    QCOMPARE(On<QLabel>(Form(), "lblConnect")->text(), QString("Cannot Connect."));
    QVERIFY2(Form()->ErrorText().contains("password authentication failed"), qPrintable(Form()->ErrorText()));
    QVERIFY(!Form()->ErrorText().contains("nope-nope"));
    Form()->close();
  }

  // "New " creates a database when the role may, and says why not when it may
  // not; the database is then the one to log on to.
  void newCreatesADatabaseOrSaysWhyNot() {
    OpenLogon();
    TDialogScript dialogs;
    FillLogon(Form(), "127.0.0.1", Q(Port()), "uipg_plain", "plain-pw-7", "");
    dialogs.Inputs << "uipg_made";
    Click(On<QPushButton>(Form(), "btnNew"));
    QVERIFY2(Form()->ErrorText().contains("may not create databases"), qPrintable(Form()->ErrorText()));
    QVERIFY2(Form()->ErrorText().contains("CREATEDB"), qPrintable(Form()->ErrorText()));
    QCOMPARE(Pg("SELECT count(*) FROM pg_database WHERE datname = 'uipg_made'"), std::string("0"));

    FillLogon(Form(), "127.0.0.1", Q(Port()), "tabulon", Q(Password()), "");
    dialogs.Inputs << "uipg_made";
    Click(On<QPushButton>(Form(), "btnNew"));
    QCOMPARE(Pg("SELECT count(*) FROM pg_database WHERE datname = 'uipg_made'"), std::string("1"));
    QCOMPARE(On<QLineEdit>(Form(), "edtDatabase")->text(), QString("uipg_made"));
    QCOMPARE(dialogs.LastMessage(), QString("Database \"uipg_made\" created on the server."));
    Click(On<QPushButton>(Form(), "btnConnect"));
    QVERIFY(target->Connection().Connected());
    QCOMPARE(Q(target->Connection().Database), QString("uipg_made"));
    target->Connection().Disconnect();
  }

  // The kind picker of the SQLite dialog switches the main window's logon to
  // the PostgreSQL dialog; the kind is remembered for the next start.
  void kindPickerSwitchesToTheServerAndIsRemembered() {
    auto lite = std::make_unique<TDBObjectFactory>("Sqlite");
    SetDestDBObjectFactory(lite.get());
    std::unique_ptr<TDBObjectFactory> made;
    TDBFacade facade(lite.get());
    facade.SwitchKind = [&](const std::string& kind) {
      made = std::make_unique<TDBObjectFactory>(kind);
      SetDestDBObjectFactory(made.get());
      lite.reset();
      return made.get();
    };
    QStringList seen;
    uitest::OnNextModal([&](QWidget* first) {
      seen << first->objectName();
      uitest::OnNextModal(
          [&](QWidget* second) {
            seen << second->objectName();
            QCOMPARE(On<QComboBox>(second, "cbbDBKind")->currentText(), QString("PostgreSQL server"));
            FillLogon(second, "127.0.0.1", Q(Port()), "tabulon", Q(Password()));
            Click(On<QPushButton>(second, "btnConnect"));
          },
          first);
      QVERIFY(On<QComboBox>(first, "cbbDBKind")->isEnabled());
      Pick(On<QComboBox>(first, "cbbDBKind"), "PostgreSQL server");
    });
    QVERIFY(facade.Logon());
    QCOMPARE(seen, (QStringList{"SqliteLogonForm", "PostgresLogonForm"}));
    QCOMPARE(facade.Factory()->GetDBType(), std::string("Postgres"));
    QVERIFY(facade.Factory()->Connection().Connected());
    QCOMPARE(TDBFacade::LastKind(), std::string("Postgres"));
    facade.Factory()->Connection().Disconnect();
    SetDestDBObjectFactory(nullptr);
  }

  // server → database → both schemas with their tables and views; a table of
  // the second schema selected makes it the schema of every command; the
  // information dialog tells where the session is, never the password.
  void treeOfTwoSchemasAndDatabaseInformation() {
    Pg("DROP SCHEMA IF EXISTS uipg_a CASCADE; DROP SCHEMA IF EXISTS uipg_b CASCADE;"
       "CREATE SCHEMA uipg_a; CREATE SCHEMA uipg_b;"
       "CREATE TABLE uipg_a.kunden (id int); CREATE TABLE uipg_a.\"Aufträge\" (id int);"
       "CREATE VIEW uipg_a.v_kunden AS SELECT * FROM uipg_a.kunden;"
       "CREATE TABLE uipg_b.lager (sku text); INSERT INTO uipg_b.lager VALUES ('A-1'), ('B-2')");
    TPgTarget pg(true);
    TMainForm main(&pg.factory);
    main.SetLogonOnShow(false);
    main.show();
    main.ObjectView().Connect(&pg.factory);
    TDBObjectView& view = main.ObjectView();
    QTreeWidget* tree = main.Tree();
    QCOMPARE(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* server = tree->topLevelItem(0);
    QVERIFY2(server->text(0).startsWith(Q("127.0.0.1:" + Port() + " (PostgreSQL ")), qPrintable(server->text(0)));
    QCOMPARE(server->child(0)->text(0), QString("postgres"));
    std::vector<std::string> schemas = view.SchemaNodes();
    QVERIFY(std::find(schemas.begin(), schemas.end(), "uipg_a") != schemas.end());
    QVERIFY(std::find(schemas.begin(), schemas.end(), "uipg_b") != schemas.end());
    QVERIFY(std::find(schemas.begin(), schemas.end(), "pg_catalog") == schemas.end());
    QCOMPARE(view.ObjectNodes("uipg_a", false), (std::vector<std::string>{"Aufträge", "kunden"}));
    QCOMPARE(view.ObjectNodes("uipg_a", true), (std::vector<std::string>{"v_kunden"}));
    QCOMPARE(view.ObjectNodes("uipg_b", false), (std::vector<std::string>{"lager"}));
    QVERIFY(view.ObjectNodes("uipg_b", true).empty());
    QCOMPARE(view.Schema(), std::string("public"));  // the session's schema
    QVERIFY(main.findChild<QComboBox*>("cbbSchema")->isVisible());

    // Select "lager" in the second schema, as a click does.
    QTreeWidgetItem* lager = nullptr;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
      if ((*it)->text(0) == "lager") lager = *it;
    QVERIFY(lager);
    tree->setCurrentItem(lager);
    QCOMPARE(view.SelectedTable(), std::string("lager"));
    QCOMPARE(view.Schema(), std::string("uipg_b"));
    QCOMPARE(main.findChild<QComboBox*>("cbbSchema")->currentText(), QString("uipg_b"));
    QVERIFY(view.ActDropTable()->isEnabled());
    // The data of the table opens in an SQL window, qualified by its schema.
    main.ViewData();
    auto* sql = main.findChild<TSqlForm*>();
    QVERIFY(sql);
    QCOMPARE(sql->Sql(), QString("select * from \"uipg_b\".\"lager\""));
    QTRY_VERIFY(sql->GridShown());
    QCOMPARE(sql->Model()->rowCount(), 2);

    // A table made elsewhere shows after Refresh; the selection stays.
    Pg("CREATE TABLE uipg_b.neu (x int)");
    view.Refresh();
    QCOMPARE(view.ObjectNodes("uipg_b", false), (std::vector<std::string>{"lager", "neu"}));
    QCOMPARE(view.SelectedTable(), std::string("lager"));

    // Database Information: server, host, database, user, encoding, SSL.
    TDBInfoDlg info(&main, [] { return std::string(); }, [&] { return pg.factory.Connection().DatabaseInfo(); });
    info.show();
    QString text = info.Text();
    for (const QString& want : {QString("[Target DB]"), QString("Server: PostgreSQL "), QString("Host: 127.0.0.1"),
                                Q("Port: " + Port()), QString("Database: postgres"), QString("User: tabulon"),
                                QString("Server encoding: UTF8"), QString("SSL: off")})
      QVERIFY2(text.contains(want), qPrintable(want + " not in:\n" + text));
    QVERIFY2(!text.contains(Q(Password())), qPrintable(text));
    info.close();
    main.FormManager().CloseAll();
  }

  // A query's rows in the grid; a script that fails in its second statement
  // keeps the first one's work and shows the server's message and where it
  // points, in red.
  void queryAndFailingScript() {
    Pg("DROP SCHEMA IF EXISTS uipg_d CASCADE; CREATE SCHEMA uipg_d;"
       "CREATE TABLE uipg_d.t (id int primary key, name text);"
       "INSERT INTO uipg_d.t VALUES (1, 'Zoë'), (2, 'Jürgen'), (3, NULL)");
    TPgTarget pg;
    TSqlForm form;
    form.SetDatabase(&pg.factory);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    form.SetSql("select id, name from uipg_d.t order by id");
    form.Run();
    QVERIFY(form.GridShown());
    QCOMPARE(form.Model()->rowCount(), 3);
    QCOMPARE(form.Model()->columnCount(), 2);
    QCOMPARE(form.Model()->index(1, 1).data().toString(), QString("Jürgen"));
    QVERIFY2(form.StatusText().startsWith("3 record(s)"), qPrintable(form.StatusText()));

    form.SetSql("insert into uipg_d.t values (4, 'vier');\nselec oops;\ninsert into uipg_d.t values (5, 'fünf');");
    form.Run();
    QVERIFY(!form.GridShown());
    QString memo = form.MessageText();
    QVERIFY2(memo.contains("syntax error at or near \"selec\""), qPrintable(memo));
    QVERIFY2(memo.contains("LINE 1: selec oops"), qPrintable(memo));
    QVERIFY2(form.findChild<QTextEdit*>("memInfo")->toHtml().contains("#ff0000"), "the error is not red");
    QCOMPARE(Pg("SELECT string_agg(id::text, ',' ORDER BY id) FROM uipg_d.t"), std::string("1,2,3,4"));

    // The window goes on working, and a statement that changes rows says how many.
    form.SetSql("update uipg_d.t set name = upper(name) where id < 3");
    form.Run();
    QVERIFY2(form.MessageText().contains("2 Affected"), qPrintable(form.MessageText()));
    QCOMPARE(Pg("SELECT name FROM uipg_d.t WHERE id = 2"), std::string("JÜRGEN"));
  }

  // Cancel stops a long statement on the server within a second; the window
  // says so and the connection goes on working.
  void cancelStopsALongStatementOnTheServer() {
    TPgTarget pg;
    TSqlForm form;
    form.SetDatabase(&pg.factory);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.SetSql("select pg_sleep(30)");
    QElapsedTimer sinceCancel;
    QTimer::singleShot(500, &form, [&] {
      QVERIFY(form.IsRunning());
      QVERIFY(form.findChild<QAction*>("actCancel")->isEnabled());
      sinceCancel.start();
      form.findChild<QAction*>("actCancel")->trigger();
    });
    QElapsedTimer total;
    total.start();
    form.Run();
    QVERIFY(sinceCancel.isValid());
    QVERIFY2(sinceCancel.elapsed() < 1000, qPrintable(QString::number(sinceCancel.elapsed())));
    QVERIFY(total.elapsed() < 5000);
    QVERIFY2(form.MessageText().contains("Interrupted"), qPrintable(form.MessageText()));
    form.SetSql("select 41 + 1");
    form.Run();
    QVERIFY(form.GridShown());
    QCOMPARE(form.Model()->index(0, 0).data().toString(), QString("42"));
  }

  // The designer offers PostgreSQL's types, makes auto-increment an identity
  // column, shows PostgreSQL's statement and creates the table on the server.
  void designerCreatesATableOnTheServer() {
    Pg("DROP SCHEMA IF EXISTS uipg_d CASCADE; CREATE SCHEMA uipg_d");
    TPgTarget pg;
    TPostgresTableCreator creator;
    creator.SetExecutor(&pg.factory.SqlExecutor());
    TCreateTableDlg dlg;
    dlg.SetCreator(&creator);
    dlg.SetDictionary(&pg.factory.Dictionary());
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto* schema = dlg.findChild<QComboBox*>("cbbSchema");
    QVERIFY(schema->isVisible());
    Pick(schema, "uipg_d");
    Retype(dlg.findChild<QLineEdit*>("edtTableName"), "Bestellung");
    auto* g = dlg.findChild<QTableWidget*>("grdColumns");
    for (int i = 0; i < 3; ++i) Click(dlg.findChild<QToolButton*>("btnInsertColumn"));
    QCOMPARE(g->rowCount(), 3);
    auto set = [&](int r, const char* name, const char* type) {
      g->item(r, TCreateTableDlg::clmFieldName)->setText(name);
      g->item(r, TCreateTableDlg::clmDataType)->setText(type);
    };
    set(0, "id", "bigint");
    set(1, "Kunde", "varchar(80)");
    set(2, "Datum", "timestamp");
    // Not Null, Primary Key and Auto Increament of the first row, by keyboard.
    for (int c : {TCreateTableDlg::clmNotNull, TCreateTableDlg::clmPK, TCreateTableDlg::clmAutoInc}) {
      g->setFocus();
      g->setCurrentCell(0, c);
      QTest::keyClick(g, Qt::Key_Space);
    }
    // The type list of the cell's editor is PostgreSQL's.
    g->setFocus();
    g->setCurrentCell(1, TCreateTableDlg::clmDataType);
    QTest::keyClick(g, Qt::Key_F2);
    QComboBox* editor = nullptr;
    for (QComboBox* c : g->viewport()->findChildren<QComboBox*>())
      if (c->isVisible()) editor = c;
    QVERIFY(editor);
    QStringList types;
    for (int i = 0; i < editor->count(); ++i) types << editor->itemText(i);
    QTest::keyClick(editor, Qt::Key_Escape);
    for (const char* t : {"bigint", "double precision", "timestamptz", "uuid", "jsonb", "bytea"})
      QVERIFY2(types.contains(t), qPrintable(types.join(",")));
    QVERIFY2(!types.contains("nvarchar(255)") && !types.contains("clob"), qPrintable(types.join(",")));
    QCOMPARE(g->item(1, TCreateTableDlg::clmDataType)->text(), QString("varchar(80)"));
    QString sqlText = dlg.DesignSql();
    QVERIFY2(sqlText.contains("\"uipg_d\".\"Bestellung\""), qPrintable(sqlText));
    QVERIFY2(sqlText.contains("\"id\" bigint"), qPrintable(sqlText));
    QVERIFY2(sqlText.contains("GENERATED BY DEFAULT AS IDENTITY"), qPrintable(sqlText));
    QVERIFY2(!sqlText.contains("["), qPrintable(sqlText));
    dlg.ShowSqlView(true);
    QCOMPARE(dlg.findChild<QsciScintilla*>("synSql")->text(), sqlText);
    dlg.ShowSqlView(false);

    QString outcome;
    uitest::OnNextModal(
        [&](QWidget* w) {
          if (auto* f = qobject_cast<TSqlMessageForm*>(w)) outcome = f->Message();
          w->close();
        },
        &dlg);
    Click(dlg.findChild<QPushButton*>("OKBtn"));
    QCOMPARE(outcome, QString("Table created."));
    QCOMPARE(Pg("SELECT attidentity FROM pg_attribute WHERE attrelid = 'uipg_d.\"Bestellung\"'::regclass AND "
                "attname = 'id'"),
             std::string("d"));
    QCOMPARE(Pg("SELECT format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid = "
                "'uipg_d.\"Bestellung\"'::regclass AND attname = 'Kunde'"),
             std::string("character varying(80)"));
    Pg("INSERT INTO uipg_d.\"Bestellung\" (\"Kunde\") VALUES ('a'), ('b')");
    QCOMPARE(Pg("SELECT max(id) FROM uipg_d.\"Bestellung\""), std::string("2"));
  }

  // The batch-file window names the server, never the password; the session
  // it writes keeps the logon, the password enciphered.
  void batchFileWindowNamesTheServerWithoutThePassword() {
    test::TTempDir dir;
    std::string sessionFile = dir.Write("nacht.ldr", "[Load]\nConvertType=TxtToTable\n");
    TPostgresDBLogonOption logon;
    logon.Host = "127.0.0.1";
    logon.Port = std::atoi(Port().c_str());
    logon.Database = "postgres";
    logon.User = "tabulon";
    logon.Password = Password();
    RegisterBatchFileDialog();
    TLogonBatchFileCreator creator;
    creator.SetLogonOptions(nullptr, &logon);
    auto opener = TLogonBatchFileCreateDlg::ScriptOpener();
    TLogonBatchFileCreateDlg::ScriptOpener() = [](const std::string&) {};
    TDialogScript dialogs;
    QString type, params;
    uitest::OnNextModal([&](QWidget* w) {
      type = On<QLabel>(w, "lblDestType")->text();
      params = On<QLabel>(w, "lblDestParams")->text();
      Click(On<QPushButton>(w, "btnOK"));
    });
    creator.ShowDialogFor(sessionFile);
    TLogonBatchFileCreateDlg::ScriptOpener() = opener;
    QCOMPARE(dialogs.LastMessage(), "File " + Q(dir.File("nacht.sh")) + " Created.");
    QCOMPARE(type, QString("Postgres (Target DB)"));
    QVERIFY2(params.contains(Q("pg_host=\"127.0.0.1\" pg_port=\"" + Port() + "\"")), qPrintable(params));
    QVERIFY2(params.contains("pg_user=\"tabulon\""), qPrintable(params));
    QVERIFY2(!params.contains(Q(Password())), qPrintable(params));
    std::string session = test::ReadAll(sessionFile);
    QVERIFY2(session.find("DBType=Postgres") != std::string::npos, session.c_str());
    QVERIFY2(session.find(Password()) == std::string::npos, session.c_str());
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
      if (entry.path().extension() == ".sh")
        QVERIFY2(test::ReadAll(entry.path().string()).find(Password()) == std::string::npos, "password in the script");
  }

  void wizardIntoANewServerTableAndTheCommandLineRunsItsSession();
};

// The one-file wizard into a new table of a schema: the target page lists the
// schema's tables, New Table creates it on the server from the proposal (types
// PostgreSQL's), the run stores every row; the saved session names the server
// (no password in clear) and the command line runs it unchanged.
void PostgresDesktopTest::wizardIntoANewServerTableAndTheCommandLineRunsItsSession() {
  Pg("DROP SCHEMA IF EXISTS uipg_w CASCADE; CREATE SCHEMA uipg_w; CREATE TABLE uipg_w.alt (x int)");
  test::TTempDir dir;
  std::string csv = dir.Write("bestellungen.csv", uitest::OrdersCsvText(10));
  std::string sessionFile = dir.File("bestellungen.ldr");
  TPgTarget pg(true);
  SetCreateTableDialogMaker([] { return std::make_unique<TCreateTableDlg>(); });
  TGranarySessionObjectFactory factory;
  factory.BuildRegistries();
  TConvertSessionUIFactory ui{factory};
  TSessionManager manager{nullptr};
  manager.SetSaveDialog([&](TTaskSession&) -> std::optional<TSessionSaveChoice> {
    return TSessionSaveChoice{sessionFile, false};
  });
  TDialogScript dialogs;
  auto wizard = std::make_unique<T1To1Wizard>(TConvertTypeOptions::CreateFromConvertType("TxtToTable"), ui, &manager);
  wizard->Start();
  QWidget* source = wizard->SourcePage();
  uitest::Type(On<TPathEdit>(source, "edtDataFile")->LineEdit(), Q(csv));
  Click(On<QPushButton>(source, "btnNext"));

  QWidget* dest = wizard->DestPage();
  QVERIFY(dest->isVisible());
  auto* schema = On<QComboBox>(dest, "cbbDestSchema");
  QVERIFY(schema->isVisible());
  Pick(schema, "uipg_w");
  auto* tables = On<QComboBox>(dest, "cbbDestTable");
  QVERIFY(tables->findText("alt") >= 0);  // the schema's own tables
  QStringList proposed;
  QString outcome;
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [&, timer] {
    auto* dlg = qobject_cast<TCreateTableDlg*>(QApplication::activeModalWidget());
    if (!dlg || !dlg->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    auto* g = dlg->findChild<QTableWidget*>("grdColumns");
    for (int r = 0; r < g->rowCount(); ++r) proposed << g->item(r, 0)->text() + "=" + g->item(r, 1)->text();
    uitest::OnNextModal(
        [&](QWidget* m) {
          if (auto* f = qobject_cast<TSqlMessageForm*>(m)) outcome = f->Message();
          m->close();
        },
        dlg);
    Click(dlg->findChild<QPushButton*>("OKBtn"));
  });
  timer->start();
  Click(On<QToolButton>(dest, "btnNewTable"));
  QCOMPARE(outcome, QString("Table created."));
  QVERIFY2(proposed.contains("OrderID=integer"), qPrintable(proposed.join(",")));
  QVERIFY2(proposed.filter("OrderDate=timestamp").size() == 1, qPrintable(proposed.join(",")));
  QCOMPARE(tables->currentText(), QString("bestellungen"));
  QCOMPARE(Pg("SELECT count(*) FROM pg_tables WHERE schemaname = 'uipg_w' AND tablename = 'bestellungen'"),
           std::string("1"));
  Click(On<QPushButton>(dest, "btnNext"));
  QWidget* summary = wizard->SummaryPage();
  QVERIFY2(summary->isVisible(), qPrintable(dialogs.Messages.join("\n")));
  On<TPathEdit>(summary, "edtLogFile")->setText(Q(dir.File("wizard.log")));
  Click(On<QPushButton>(summary, "btnNext"));
  auto* run = wizard->RunPage();
  QVERIFY(run->isVisible());
  QString output = On<QPlainTextEdit>(run, "memOutput")->toPlainText();
  QVERIFY2(output.contains("10 records"), qPrintable(output));
  QCOMPARE(Pg("SELECT count(*) FROM uipg_w.bestellungen"), std::string("10"));
  QCOMPARE(Pg("SELECT \"Customer\" FROM uipg_w.bestellungen WHERE \"OrderID\" = 1004"), std::string("Øresund A/S"));
  QCOMPARE(Pg("SELECT \"OrderDate\"::date::text FROM uipg_w.bestellungen WHERE \"OrderID\" = 1001"),
           std::string("2024-03-15"));

  // The saved session names the server; the password only enciphered.
  Click(On<QPushButton>(run, "btnSaveConfig"));
  QVERIFY(QFile::exists(Q(sessionFile)));
  wizard.reset();
  SetCreateTableDialogMaker(nullptr);
  std::string text = test::ReadAll(sessionFile);
  QVERIFY2(text.find("[TargetDB]") != std::string::npos, text.c_str());
  QVERIFY2(text.find("DBType=Postgres") != std::string::npos, text.c_str());
  QVERIFY2(text.find("Host=127.0.0.1") != std::string::npos, text.c_str());
  QVERIFY2(text.find(Password()) == std::string::npos, "the password is in the session in clear");

  // The command line, given the session alone, appends the same rows again.
  auto r = test::RunProgram(TABULON_EXE, {"session=" + sessionFile, "logfile=" + dir.File("cmd.log")});
  QVERIFY2(r.exitCode == 0, (r.out + r.err).c_str());
  QCOMPARE(Pg("SELECT count(*) FROM uipg_w.bestellungen"), std::string("20"));
  QCOMPARE(Pg("SELECT count(DISTINCT \"OrderID\") FROM uipg_w.bestellungen"), std::string("10"));
}

TABULON_UI_TEST_MAIN(PostgresDesktopTest)
#include "PostgresDesktopTest.moc"

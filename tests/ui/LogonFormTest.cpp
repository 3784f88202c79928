// The logon dialog driven through its widgets: creating a database file, logging on
// to plain and encrypted files, the recent list and what it saves, the messages of
// bad input, the modes, and the modal path the core's logon object takes.
#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QtTest>

#include "core/AppGlobals.h"
#include "dbtarget/DBDictionary.h"
#include "dbtarget/DBLogon.h"
#include "dbtarget/DBObjectFactory.h"
#include "dbtarget/sqlite/SqliteDBLogonOption.h"
#include "dbtarget/UniConnection.h"
#include "platform/FileUtil.h"
#include "platform/UserStore.h"
#include "log/DebugHelper.h"
#include "support/UiTest.h"
#include "ui/PathEdit.h"
#include "ui/SqliteLogonForm.h"

using namespace tabulon;
using tabulon::uitest::Click;
using tabulon::uitest::Retype;
using tabulon::uitest::TDialogScript;

class LogonFormTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir;
  std::unique_ptr<TDBObjectFactory> target;
  int files = 0;

  TSqliteLogonForm* Form() { return static_cast<TSqliteLogonForm*>(target->Logon().LogonForm()); }
  template <class T>
  T* Child(const char* name) {
    T* w = Form()->findChild<T*>(name);
    if (!w) qFatal("no control %s", name);
    return w;
  }
  QLineEdit* FileEdit() { return Child<TPathEdit>("edtSqliteFile")->LineEdit(); }
  QString Status() { return Child<QLabel>("lblConnect")->text(); }
  QColor StatusColor() { return Child<QLabel>("lblConnect")->palette().color(QPalette::WindowText); }
  QString NewPath() { return dir.filePath(QString("db%1.db").arg(++files)); }

  // Opens the dialog as the main window does, without its modal loop.
  void Open() {
    Form()->SetConnection(&target->Connection());
    Form()->SetFormUseMode(fumSingleLogon);
    Form()->show();
    QVERIFY(QTest::qWaitForWindowExposed(Form()));
  }
  void LogOnWith(const QString& file, const QString& password) {
    Retype(FileEdit(), file);
    Retype(Child<QLineEdit>("edtPassword"), password);
    Click(Child<QPushButton>("btnConnect"));
  }
  std::string StoreText() { return test::ReadAll(TUserStore::Default().FileName()); }

 private slots:
  void initTestCase() { InstallLogonDialog(); }

  void init() {
    target = std::make_unique<TDBObjectFactory>("Sqlite");
    SetDestDBObjectFactory(target.get());
    QVERIFY(Form() != nullptr);
  }

  void cleanup() {
    SetDestDBObjectFactory(nullptr);
    target.reset();
  }

  void layoutNamesAndCaption() {
    Open();
    QCOMPARE(Form()->windowTitle(), QString("Logon - Tabulon"));
    QCOMPARE(Status(), QString("Not Connected."));
    QCOMPARE(Child<QPushButton>("btnConnect")->text().remove('&'), QString("Connect"));
    QVERIFY(Child<QPushButton>("btnConnect")->isDefault());
    QVERIFY(Child<QCheckBox>("chkUseUnicode")->isChecked());
    QVERIFY(!Child<QCheckBox>("chkSavePassword")->isChecked());
    QCOMPARE(Child<QLineEdit>("edtPassword")->echoMode(), QLineEdit::Password);
    QVERIFY(Form()->width() >= 394 && Form()->height() >= 193);
    QCOMPARE(Form()->minimumSize(), Form()->maximumSize());  // a fixed border
  }

  // The target's dialog creates a database file with "New " and by logging on to a
  // file that does not exist; each time the program is connected and the file saved
  // as the last database used.
  void newFileAndMissingFileAreCreated() {
    Open();
    QVERIFY(Child<QPushButton>("btnNew")->isVisible());
    TDialogScript script;
    QString made = NewPath();
    script.SaveFiles << made;
    Click(Child<QPushButton>("btnNew"));
    QVERIFY(QFileInfo::exists(made));
    QCOMPARE(FileEdit()->text(), made);
    QVERIFY(!target->Connection().Connected());
    Click(Child<QPushButton>("btnConnect"));
    QVERIFY(target->Connection().Connected());
    QCOMPARE(Status(), QString("Connected."));
    QCOMPARE(StatusColor(), QColor(0, 128, 0));
    QVERIFY(!Form()->isVisible());  // single logon: closed once connected
    QCOMPARE(Form()->result(), int(QDialog::Accepted));

    target->Connection().Disconnect();
    Open();
    QString missing = NewPath();
    LogOnWith(missing, "");
    QVERIFY(target->Connection().Connected());
    QVERIFY(QFileInfo::exists(missing));
    auto& option = target->Logon().LogonOption();
    QCOMPARE(option.GetLastConnection(""), missing.toStdString());
    std::vector<std::string> names = option.GetSavedConnectionNames();
    QVERIFY(std::find(names.begin(), names.end(), made.toStdString()) != names.end());
    QVERIFY(std::find(names.begin(), names.end(), missing.toStdString()) != names.end());
    QVERIFY(script.Messages.isEmpty());
  }

  // Bad input: each a message in words, the status red, the dialog open, and no
  // connection.
  void badInputSaysWhyAndStaysOpen() {
    SetDestDBObjectFactory(nullptr);  // a connection that is not the target's: no creating
    Open();
    QVERIFY(!Child<QPushButton>("btnNew")->isVisible());
    QString folder = dir.path();
    QString garbage = dir.filePath("notes.db");
    {
      QFile f(garbage);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(QByteArray("This is a text file, not a database.\n").repeated(200));
    }
    struct Case {
      QString file;
      const char* message;
    } cases[] = {
        {"", "Please input Sqlite file name."},
        {"   ", "Please input Sqlite file name."},
        {dir.filePath("none.db"), "the file does not exist"},
        {dir.filePath("no/such/folder/x.db"), "does not exist"},
        {folder, "it is a folder"},
        {garbage, "the file is not a database"},
    };
    for (const Case& c : cases) {
      TDialogScript script;
      LogOnWith(c.file, "");
      QVERIFY2(script.LastMessage().contains(c.message), qPrintable(c.file + ": " + script.LastMessage()));
      QVERIFY(!target->Connection().Connected());
      QVERIFY(Form()->isVisible());
      if (c.file.trimmed().isEmpty()) {
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(FileEdit()));
      } else {
        QVERIFY2(script.LastMessage().endsWith("  Sqlite file: " + c.file), qPrintable(script.LastMessage()));
        QCOMPARE(Status(), QString("Cannot Connect."));
        QCOMPARE(StatusColor(), QColor(Qt::red));
      }
    }
    QVERIFY(!QFileInfo::exists(dir.filePath("none.db")));  // nothing created on the way
    QCOMPARE(QFileInfo(garbage).size(), qint64(37 * 200));
  }

  // Created with a password, the file opens only with it; a saved password is kept
  // enciphered in a file only the user can read.
  void encryptedDatabase() {
    Open();
    QString file = NewPath();
    Child<QCheckBox>("chkSavePassword")->setChecked(false);
    LogOnWith(file, "s3cret pass");
    QVERIFY(target->Connection().Connected());
    target->Connection().ExecSQL("create table orders (id integer primary key, amount real)");
    target->Connection().Disconnect();
    QFile raw(file);
    QVERIFY(raw.open(QIODevice::ReadOnly));
    QVERIFY(!raw.readAll().startsWith("SQLite format 3"));  // enciphered from the first page

    // From the recent list: the file, and no password (it was not saved).
    Open();
    QCOMPARE(FileEdit()->text(), file);
    QCOMPARE(Child<QLineEdit>("edtPassword")->text(), QString());
    struct Attempt {
      QString password;
      const char* message;
    } wrong[] = {{"", "needs its password"}, {"not-it-9z", "wrong password"}};
    for (const Attempt& a : wrong) {
      TDialogScript script;
      QElapsedTimer timer;
      timer.start();
      LogOnWith(file, a.password);
      qInfo("failed logon with '%s' took %lld ms", qPrintable(a.password), timer.elapsed());
      QVERIFY2(script.LastMessage().contains(a.message), qPrintable(script.LastMessage()));
      QCOMPARE(Status(), QString("Cannot Connect."));
      QVERIFY(!target->Connection().Connected());
    }
    Child<QCheckBox>("chkSavePassword")->setChecked(true);
    LogOnWith(file, "s3cret pass");
    QVERIFY(target->Connection().Connected());
    QCOMPARE(target->Dictionary().GetTables(""), std::vector<std::string>{"orders"});

    std::vector<std::string> saved = target->Logon().LogonOption().GetSavedConnectionNames();
    QVERIFY(std::find(saved.begin(), saved.end(), file.toStdString()) != saved.end());
    std::string store = StoreText();
    QVERIFY2(store.find("s3cret") == std::string::npos, store.c_str());
    struct stat st {};
    QCOMPARE(::stat(TUserStore::Default().FileName().c_str(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0600);
    // Nothing the program logged holds the password, right or wrong.
    QString logged = QString::fromStdString(TDebugHelper::GetLog());
    QVERIFY(!logged.isEmpty());
    QVERIFY(!logged.contains("s3cret") && !logged.contains("not-it-9z"));

    // The saved password comes back with the recent entry.
    target->Connection().Disconnect();
    Open();
    QCOMPARE(Child<QLineEdit>("edtPassword")->text(), QString("s3cret pass"));
    QVERIFY(Child<QCheckBox>("chkSavePassword")->isChecked());
  }

  // The recent list shows the last database used; choosing another entry loads its
  // file and settings.
  void recentListLoadsTheChosenEntry() {
    QString a = NewPath(), b = NewPath();
    Open();
    Child<QCheckBox>("chkUseUnicode")->setChecked(false);
    LogOnWith(a, "");
    QVERIFY(target->Connection().Connected());
    target->Connection().Disconnect();
    Open();
    Child<QCheckBox>("chkUseUnicode")->setChecked(true);
    LogOnWith(b, "");
    target->Connection().Disconnect();

    Open();
    auto* recent = Child<QComboBox>("cbbRecentDatabases");
    QVERIFY(recent->findText(a) >= 0 && recent->findText(b) >= 0);
    QCOMPARE(recent->currentText(), b);
    QCOMPARE(FileEdit()->text(), b);
    recent->setFocus();
    // Choosing with the keyboard, as a user does.
    int steps = recent->findText(a) - recent->currentIndex();
    for (int i = 0; i < std::abs(steps); ++i) QTest::keyClick(recent, steps > 0 ? Qt::Key_Down : Qt::Key_Up);
    QCOMPARE(FileEdit()->text(), a);
    QVERIFY(!Child<QCheckBox>("chkUseUnicode")->isChecked());
  }

  void modesShowTheirControls() {
    Form()->SetConnection(&target->Connection());
    struct Case {
      TFormUseMode mode;
      const char* button;
      const char* status;
      bool connectVisible;
    } cases[] = {
        {fumConfig, "Test Connection", "", true},
        {fumSingleLogon, "Connect", "Not Connected.", true},
        {fumSwitchLogon, "Connect", "Not Connected.", false},
    };
    Form()->show();
    for (const Case& c : cases) {
      Form()->SetFormUseMode(c.mode);
      QCOMPARE(Child<QPushButton>("btnConnect")->text().remove('&'), QString(c.button));
      QCOMPARE(Status(), QString(c.status));
      QCOMPARE(Child<QPushButton>("btnConnect")->isVisible(), c.connectVisible);
      QCOMPARE(Child<QPushButton>("btnHelp")->isVisible(), c.connectVisible);
      QCOMPARE(Child<QLabel>("lblConnect")->isVisible(), c.connectVisible);
    }
    // The configuration mode says "Successful!".
    Form()->SetFormUseMode(fumConfig);
    LogOnWith(NewPath(), "");
    QCOMPARE(Status(), QString("Successful!"));
    QVERIFY(Form()->isVisible());  // only a single logon closes the dialog
  }

  void keyboardReachesEveryControl() {
    Open();
    QTest::keyClick(Form(), Qt::Key_F, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(FileEdit()));
    QTest::keyClick(Form(), Qt::Key_P, Qt::AltModifier);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(Child<QLineEdit>("edtPassword")));
    QStringList order;
    Child<QComboBox>("cbbRecentDatabases")->setFocus();
    for (int i = 0; i < 9; ++i) {
      order << QApplication::focusWidget()->objectName();
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QStringList expected = {"cbbRecentDatabases", "", "", "btnNew", "edtPassword",
                            "chkSavePassword", "chkUseUnicode", "btnHelp", "btnConnect"};
    // The path edit's line edit and browse button carry no names of their own.
    QCOMPARE(order.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
      if (!expected[i].isEmpty()) QCOMPARE(order[i], expected[i]);
  }

  // The core's logon object shows the dialog modally and answers whether it connected.
  void logonByDialogConnects() {
    QString file = NewPath();
    QTimer::singleShot(0, this, [&] {
      Retype(FileEdit(), file);
      QTest::keyClick(FileEdit(), Qt::Key_Return);  // the default button connects
    });
    QVERIFY(target->Logon().LogonByDialog());
    QVERIFY(target->Connection().Connected());

    target->Connection().Disconnect();
    QTimer::singleShot(0, this, [&] { Form()->reject(); });  // closed without connecting
    QVERIFY(!target->Logon().LogonByDialog());
  }
};

TABULON_UI_TEST_MAIN(LogonFormTest)
#include "LogonFormTest.moc"

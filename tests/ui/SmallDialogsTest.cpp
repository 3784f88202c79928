// The main window's small dialogs driven through their widgets: database
// information, tab rename, the log viewer, the settings and the about box.
#include <QClipboard>
#include <QFile>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest/QtTest>

#include "Version.h"
#include "dbtarget/DBObjectFactory.h"
#include "dbtarget/UniConnection.h"
#include "log/Log.h"
#include "platform/AnsiCodePage.h"
#include "platform/FileUtil.h"
#include "platform/MyIniFile.h"
#include "platform/UserStore.h"
#include "dbtarget/sqlite/SqliteDBLogonOption.h"
#include "settings/DBImportSettings.h"
#include "settings/DBReadSettings.h"
#include "settings/DownloadSettings.h"
#include "settings/PlatformSettings.h"
#include "support/UiTest.h"
#include "ui/SmallDialogs.h"
#include "ui/StartTaskDlg.h"

using namespace tabulon;
using tabulon::uitest::Click;
using tabulon::uitest::Retype;
using tabulon::uitest::TDialogScript;

namespace {
// Walks every toolbar under w and returns the button the toolbar made for the action whose
// objectName matches; qobject_cast gives nullptr if that widget is not a QToolButton.
QToolButton* ToolButton(QWidget* w, const char* action) {
  for (auto* bar : w->findChildren<QToolBar*>())
    for (QAction* a : bar->actions())
      if (a->objectName() == action) return qobject_cast<QToolButton*>(bar->widgetForAction(a));
  // Reached when no toolbar holds such an action, so a Click on the result gets nullptr.
  return nullptr;
}
}  // namespace

// QtTest runs each private slot below as a separate test function, in declaration order.
class SmallDialogsTest : public QObject {
  Q_OBJECT

 private slots:
  // The start dialog by keyboard: it opens on its first entry, Tab goes in reading
  // order, and Enter chooses the entry that has the focus.
  void startDialogByKeyboard() {
    using TTask = TStartTaskDlg::TTask;
    // Each case is the keys pressed in order and the task the dialog must answer, e.g. Tab, Tab,
    // Shift+Tab, Return goes first, second, third entry, back to the second, and chooses
    // ImportFolder.
    const struct {
      std::vector<QKeyCombination> keys;
      TTask chosen;
    } cases[] = {
        {{Qt::Key_Return}, TTask::ImportFile},
        {{Qt::Key_Tab, Qt::Key_Tab, Qt::SHIFT | Qt::Key_Tab, Qt::Key_Return}, TTask::ImportFolder},
        {{Qt::Key_Tab, Qt::SHIFT | Qt::Key_Tab, Qt::Key_Return}, TTask::ImportFile},
        {{Qt::Key_Tab, Qt::Key_Return}, TTask::ImportFolder},
        {{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Space}, TTask::OpenFileSession},
        {{Qt::Key_Escape}, TTask::None},
    };
    for (const auto& c : cases) {
      TStartTaskDlg dlg;
      QStringList focusPath;
      // exec() blocks in its own event loop, so the keys are sent from a zero-delay timer that
      // fires once that loop is running.
      QTimer::singleShot(0, &dlg, [&] {
        dlg.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        for (QKeyCombination k : c.keys) {
          QWidget* at = dlg.focusWidget();
          // Stops early once a key has closed the dialog or nothing holds the focus, so no key
          // lands on a hidden widget.
          if (!at || !dlg.isVisible()) break;
          // The names of the focused widgets form the failure message, showing where the focus
          // went.
          focusPath << at->objectName();
          QTest::keyClick(at, k.key(), k.keyboardModifiers());
        }
        // A sequence that never closes the dialog still ends exec(), here with the rejected
        // answer, instead of hanging the test.
        if (dlg.isVisible()) dlg.reject();
      });
      dlg.exec();
      QVERIFY2(dlg.Task() == c.chosen, qPrintable(focusPath.join(" > ")));
    }
  }

  void dbInfoShowsEachDatabaseThatHasADescription() {
    struct Case {
      std::string source, dest;
      QString text;
    } cases[] = {
        {"", "", ""},
        {"", "DB Type: Sqlite\r\nVersion: 3.40.1", "[Target DB]\nDB Type: Sqlite\nVersion: 3.40.1\n\n"},
        {"DB Type: Txt", "", "[Source DB]\nDB Type: Txt\n\n"},
        {"S", "T", "[Source DB]\nS\n\n[Target DB]\nT\n\n"},
    };
    for (const Case& c : cases) {
      // Each section appears only for a non-empty description, CR LF becomes LF, and every section
      // ends with a blank line; both empty gives empty text.
      TDBInfoDlg dlg(nullptr, [&] { return c.source; }, [&] { return c.dest; });
      dlg.show();
      QCOMPARE(dlg.Text(), c.text);
    }
    // Filled anew each time it is shown; Copy takes the whole text.
    std::string dest = "first";
    // The lambda captures dest by reference, so changing it between shows tests that the text is
    // read again on each show.
    TDBInfoDlg dlg(nullptr, [] { return std::string(); }, [&] { return dest; });
    dlg.show();
    dlg.hide();
    dest = "second";
    dlg.show();
    QCOMPARE(dlg.Text(), QString("[Target DB]\nsecond\n\n"));
    Click(ToolButton(&dlg, "actCopy"));
    // Copy puts exactly the shown text on the system clipboard.
    QCOMPARE(QApplication::clipboard()->text(), dlg.Text());
    Click(ToolButton(&dlg, "actClose"));
    QVERIFY(!dlg.isVisible());
  }

  // Uses a real Sqlite connection in a temporary folder, which is deleted when dir leaves scope.
  void dbInfoOfARealConnection() {
    QTemporaryDir dir;
    TDBObjectFactory db("Sqlite");
    std::string file = dir.filePath("shop.db").toStdString();
    db.Connection().Database = file;
    // Lets Connect create the database file, since none exists yet in the new folder.
    db.Connection().SpecificOptions.SetValue("ForceCreateDatabase", "True");
    db.Connection().Connect();
    TDBInfoDlg dlg(nullptr, [] { return std::string(); }, [&] { return db.Connection().DatabaseInfo(); });
    dlg.show();
    QVERIFY2(dlg.Text().startsWith("[Target DB]\n"), qPrintable(dlg.Text()));
    // The description must name the connected file, so the path is searched for in the text.
    QVERIFY2(dlg.Text().contains(QString::fromStdString(file)), qPrintable(dlg.Text()));
  }

  void tabRenameAnswersTheNewName() {
    struct Case {
      QString typed;
      bool ok;
      QString answer;
    } cases[] = {{"Orders 2024", true, "Orders 2024"}, {"  Padded  ", true, "Padded"}, {"   ", true, ""},
                 {"Ignored", false, ""}};
    for (const Case& c : cases) {
      TTabRenameDlg dlg;
      // Execute runs modally, so the widgets are checked and driven from a timer that fires inside
      // its loop.
      QTimer::singleShot(0, &dlg, [&] {
        QCOMPARE(dlg.findChild<QLabel*>("lblCurrentName")->text(), QString("Query1"));
        auto* edit = dlg.findChild<QLineEdit*>("edtNewName");
        QCOMPARE(edit->text(), QString("Query1"));
        Retype(edit, c.typed);
        Click(dlg.findChild<QPushButton*>(c.ok ? "btnOK" : "btnCancel"));
      });
      QCOMPARE(dlg.Execute("Query1"), c.answer);
    }
  }

  void logViewerShowsTheProcessLog() {
    // A distinctive line makes an accidental match with other log output unlikely; on failure only
    // the last 300 characters are printed.
    TLog::Global().Info("a line the viewer must show 7f3a");
    TLogViewerForm form;
    QCOMPARE(form.windowTitle(), QString("Log"));
    QVERIFY2(form.Text().contains("a line the viewer must show 7f3a"), qPrintable(form.Text().right(300)));
  }

  void optionsAreStoredAndAppliedOnOk() {
    std::string ini = ConfigIniFileName();
    // Starts with no config file, so FileExists shows whether a dialog wrote one.
    std::remove(ini.c_str());
    {
      TLoadOptionDlg dlg;  // Cancel stores nothing
      dlg.show();
      Retype(dlg.findChild<QSpinBox*>("spnCommitCount"), "5");
      Click(dlg.findChild<QPushButton*>("btnCancel"));
      QVERIFY(!FileExists(ini));
    }
    TLoadOptionDlg dlg;
    dlg.show();
    auto* types = dlg.findChild<QComboBox*>("cbbDefaultFieldType");
    QVERIFY(types->findText("clob") >= 0 && types->findText("nvarchar(255)") >= 0);
    types->setCurrentIndex(types->findText("clob"));
    Retype(dlg.findChild<QSpinBox*>("spnCommitCount"), "250");
    Retype(dlg.findChild<QSpinBox*>("spnStallTimeout"), "45");
    Retype(dlg.findChild<QSpinBox*>("spnReadBuffer"), "200");
    auto* page = dlg.findChild<QComboBox*>("cbbAnsiCodePage");

    // An unknown code page is refused with its name; nothing is stored yet.
    Retype(page->lineEdit(), "klingon-1");
    {
      // The script records the message the refused OK raises, which LastMessage then returns.
      TDialogScript script;
      Click(dlg.findChild<QPushButton*>("btnOK"));
      QCOMPARE(script.LastMessage(), QString("Unknown code page: klingon-1"));
      QVERIFY(dlg.isVisible());
      // The refusal leaves the dialog open and writes nothing, so the refused entry never reaches
      // the file.
      QVERIFY(!FileExists(ini));
    }
    Retype(page->lineEdit(), "windows-1251");
    Click(dlg.findChild<QPushButton*>("btnOK"));
    QVERIFY(!dlg.isVisible());

    // Each value goes under its own section: DBImport, Platform, Download and DBRead.
    TMyIniFile file(ini);
    QCOMPARE(file.ReadString("DBImport", "DefaultFieldType", ""), std::string("clob"));
    QCOMPARE(file.ReadInteger("DBImport", "CommitCount", 0), int64_t(250));
    QCOMPARE(file.ReadString("Platform", "AnsiCodePage", ""), std::string("windows-1251"));
    QCOMPARE(file.ReadInteger("Download", "StallTimeout", 0), int64_t(45));
    QCOMPARE(file.ReadInteger("DBRead", "ReadBuffer", 0), int64_t(200));
    // OK also sets the in-process settings, not only the file.
    QCOMPARE(TDBImportSettings::DefaultFieldType, std::string("clob"));
    QCOMPARE(TDBImportSettings::CommitCount, 250);
    QCOMPARE(TDownloadSettings::StallSeconds, 45L);
    QCOMPARE(TDBReadSettings::ReadBuffer, 200);
    QCOMPARE(AnsiCodePage().Decode("\xC6"), std::string("\xD0\x96"));  // Ж in windows-1251

    // Read back by the next start, the dialog shows what was stored.
    TDBImportSettings::LoadSettings();
    // A new dialog must show the values just loaded back from the file.
    TLoadOptionDlg again;
    QCOMPARE(again.findChild<QComboBox*>("cbbDefaultFieldType")->currentText(), QString("clob"));
    QCOMPARE(again.findChild<QSpinBox*>("spnCommitCount")->value(), 250);
    QCOMPARE(again.findChild<QComboBox*>("cbbAnsiCodePage")->currentText(), QString("windows-1251"));
    // Switches the process code page back from windows-1251 to windows-1252 after this test.
    SelectAnsiCodePage("windows-1252");
  }

  // A new pass phrase is stored in config.ini (readable by its owner only), the
  // saved logon password is enciphered again under it and still reads back as it
  // was; the phrase itself is never shown.
  void newPassPhraseKeepsSavedPasswords() {
    std::string ini = ConfigIniFileName();
    // No config file, so the only pass phrase in effect is the one the dialog stores.
    std::remove(ini.c_str());
    TSqliteDBLogonOption saved;
    saved.Database = "/data/locked.db";
    saved.Password = "s3cret";
    saved.SavePassword = true;
    saved.SaveToRegistry(saved.Database);
    // The stored form of the password before the change, compared with the stored form after it.
    std::string before = TUserStore::Default().ReadValue(saved.ItemKey(saved.Database), "Password").value_or("");

    TLoadOptionDlg dlg;
    dlg.show();
    auto* phrase = dlg.findChild<QLineEdit*>("edtPassPhrase");
    QCOMPARE(phrase->echoMode(), QLineEdit::Password);
    // The phrase field starts empty, so the current phrase is never shown.
    QCOMPARE(phrase->text(), QString());
    Retype(phrase, "correct horse");
    TDialogScript script;
    Click(dlg.findChild<QPushButton*>("btnOK"));
    QVERIFY(!dlg.isVisible());
    // One password was saved above, so one is reported as enciphered again.
    QVERIFY2(script.LastMessage().contains("1 saved password(s) were enciphered again"), qPrintable(script.LastMessage()));

    QCOMPARE(TMyIniFile(ini).ReadString("Security", "PasswordPassPhrase", ""), std::string("correct horse"));
    // Masking with the group and other read bits must leave no permission set.
    QCOMPARE(QFile::permissions(QString::fromStdString(ini)) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    std::string after = TUserStore::Default().ReadValue(saved.ItemKey(saved.Database), "Password").value_or("");
    // The stored form changes under the new phrase yet stays non-empty.
    QVERIFY(after != before && !after.empty());
    TSqliteDBLogonOption loaded;
    loaded.LoadFromRegistry(saved.Database);
    // Loading deciphers with the new phrase back to the original password.
    QCOMPARE(loaded.Password, std::string("s3cret"));

    // Left empty, the phrase stays as it is.
    TLoadOptionDlg again;
    again.show();
    Click(again.findChild<QPushButton*>("btnOK"));
    // OK with an empty phrase field keeps the stored phrase unchanged.
    QCOMPARE(TMyIniFile(ini).ReadString("Security", "PasswordPassPhrase", ""), std::string("correct horse"));
    // Removes the config file so the stored phrase does not carry into later tests.
    std::remove(ini.c_str());
  }

  void aboutNamesVersionsAndLicences() {
    TAboutDlg dlg;
    QCOMPARE(dlg.windowTitle(), QString("About Tabulon"));
    QString text = dlg.Text();
    QVERIFY(text.contains(QString("Tabulon ") + kTabulonVersion));
    // Checks the form of the version numbers, not exact values, so the library versions built in
    // do not matter.
    QVERIFY2(QRegularExpression("SQLite 3\\.\\d+\\.\\d+").match(text).hasMatch(), qPrintable(text));
    QVERIFY2(QRegularExpression("SQLCipher \\d+\\.\\d+").match(text).hasMatch(), qPrintable(text));
    for (const char* lib : {"Qt 6", "QScintilla", "PCRE2", "libcurl", "OpenSSL"}) QVERIFY(text.contains(lib));
  }
};

TABULON_UI_TEST_MAIN(SmallDialogsTest)
#include "SmallDialogsTest.moc"

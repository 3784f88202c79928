// The dialogs around the wizards, driven through their widgets: the URL page
// against a local test server (a good file, 404, a stalled transfer cancelled),
// the "Select Convert Type" question, the session save dialog, and the batch file
// window that writes the script (run here) and its crontab line (through a fake
// crontab command, never the user's).
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimeEdit>
#include <QToolButton>
#include <QtTest/QtTest>
#include <cstdlib>

#include "DbTestSupport.h"
#include "app/GranarySessionObjectFactory.h"
#include "batch/LogonBatchFileCreator.h"
#include "batch/LogonBatchOptions.h"
#include "core/AppGlobals.h"
#include "dbtarget/DBObjectFactory.h"
#include "dbtarget/sqlite/SqliteDBLogonOption.h"
#include "dbtarget/UniQuery.h"
#include "session/ConvertSession.h"
#include "session/ConvertTypeOptions.h"
#include "session/SessionManager.h"
#include "support/UiTest.h"
#include "ui/ConvertSessionUIFactory.h"
#include "ui/ConvertWizard.h"
#include "ui/LogonBatchFileCreateDlg.h"
#include "ui/OpenUrlDlg.h"
#include "ui/PathEdit.h"
#include "ui/SessionSaveDlg.h"

using namespace tabulon;
using tabulon::uitest::Click;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Looks up a child widget of type T anywhere under page by object name. On a miss it logs the name
// and the page's object name and returns null, so a failing test shows which widget was missing
// before the null is dereferenced.
template <class T>
T* On(QWidget* page, const char* name) {
  T* t = page->findChild<T*>(name);
  if (!t) qWarning("no %s on %s", name, qPrintable(page->objectName()));
  return t;
}

std::string Scalar(TUniConnection& c, const std::string& sql) {
  TUniQuery q(&c);
  q.SetSQL(sql);
  q.Open();
  return q.Eof() ? std::string("<none>") : q.AsString(0);
}

}  // namespace

class SessionAndBatchDialogsTest : public QObject {
  Q_OBJECT

 private:
  // The HTTP test server, started once for the whole class and killed at the end. Every URL test
  // builds its addresses from base.
  QProcess server;
  QString base;

 private slots:
  void initTestCase() {
    server.start("python3", {Q(test::DataFile("http/test_server.py"))});
    QVERIFY(server.waitForStarted(10000));
    QVERIFY(uitest::WaitUntil([&] { return server.canReadLine(); }, 10000));
    base = "http://127.0.0.1:" + QString::fromLatin1(server.readLine()).trimmed();
  }
  // Waiting after the kill keeps the server process from outliving the test run.
  void cleanupTestCase() {
    server.kill();
    server.waitForFinished(5000);
  }

  // QtTest runs each private slot as a separate test, in the order declared here.
  void urlPageDownloadsThenTheSourcePageReadsTheFile();
  void noCrontabCommandSaysCronIsNotInstalled();
  void urlPageSaysWhatWentWrongAndCancels();
  void selectConvertTypeAnswersFileOrUrl();
  void saveDialogChecksTheName();
  void batchScriptImportsLikeTheWizardAndIsScheduled();
};

void SessionAndBatchDialogsTest::urlPageDownloadsThenTheSourcePageReadsTheFile() {
  test::TTempDir dir;
  TGranarySessionObjectFactory factory;
  factory.BuildRegistries();
  TConvertSessionUIFactory ui(factory);
  TSessionManager manager(nullptr);
  std::string sessionFile = dir.File("web.ldr");
  // The save prompt is replaced by a callback that always answers with the temp session path, so
  // saving never opens a modal dialog that would block the test.
  manager.SetSaveDialog([&](TTaskSession&) { return std::optional<TSessionSaveChoice>(TSessionSaveChoice{sessionFile}); });
  uitest::TDialogScript dialogs;
  auto type = TConvertTypeOptions::CreateFromConvertType("TxtToTable");
  // Setting the store type to "Url" before the wizard is built is what puts the URL page first.
  // Steps().Name(0) checks this below.
  type->SourceStoreType = "Url";
  T1To1Wizard w(std::move(type), ui, &manager);
  QCOMPARE(w.Pages().size(), size_t{5});
  QCOMPARE(Q(w.Steps().Name(0)), QString("Url"));
  w.Start();
  TOpenUrlDlg* page = w.UrlPage();
  QVERIFY(page->isVisible());
  // The URL page is the first step, so its Back is hidden, while the source page after it keeps
  // one.
  QVERIFY(page->BackButton()->isHidden());
  QVERIFY(!w.SourcePage()->BackButton()->isHidden());
  // Next before a download says what is missing.
  Click(page->NextButton());
  QVERIFY(page->isVisible());
  QVERIFY(!On<QLabel>(page, "lblProblem")->isHidden());
  std::string target = dir.File("web.csv");
  uitest::Type(On<QLineEdit>(page, "edtUrl"), base + "/file.csv");
  uitest::Retype(On<TPathEdit>(page, "edtSaveTo")->LineEdit(), Q(target));
  Click(On<QPushButton>(page, "btnDownload"));
  // The download runs in the background. The test polls Downloading() for up to ten seconds
  // instead of sleeping a fixed time.
  QVERIFY(uitest::WaitUntil([&] { return !page->Downloading(); }, 10000));
  QCOMPARE(On<QProgressBar>(page, "pbDownload")->value(), 100);
  // The exact bytes are compared, CRLF line ends included, so the file is written as served, with
  // no line-end translation.
  QCOMPARE(Q(test::ReadAll(target)), QString("id,name\r\n1,Ann\r\n2,Bob\r\n"));
  Click(page->NextButton());
  QVERIFY(w.SourcePage()->isVisible());
  QCOMPARE(On<TPathEdit>(w.SourcePage(), "edtDataFile")->text(), Q(target));
  // Besides filling the source page, the URL is kept in the source options as parameter "Url".
  // That is what lets a saved session reopen at the URL page.
  QCOMPARE(w.Session().SourceSetOptions().SourceOptions().GetParam("Url"), base.toStdString() + "/file.csv");
  // Saved and loaded, the session opens at the URL page with both filled.
  w.Config().SaveAllOptions();
  w.Session().SaveToFile(sessionFile);
  // The store type is read from the file before the wizard is built, because it decides which
  // pages the new wizard has.
  auto type2 = TConvertTypeOptions::LoadFromSessionFile(sessionFile);
  QCOMPARE(Q(type2->SourceStoreType), QString("Url"));
  T1To1Wizard again(std::move(type2), ui, &manager);
  again.LoadSession(sessionFile);
  QVERIFY(again.UrlPage()->isVisible());
  QCOMPARE(On<QLineEdit>(again.UrlPage(), "edtUrl")->text(), base + "/file.csv");
  QCOMPARE(On<TPathEdit>(again.UrlPage(), "edtSaveTo")->text(), Q(target));
}

void SessionAndBatchDialogsTest::urlPageSaysWhatWentWrongAndCancels() {
  test::TTempDir dir;
  uitest::TDialogScript dialogs;
  TOpenUrlDlg page;
  page.show();
  // A file already holding "old" shows that a failed download leaves an existing target as it was.
  std::string target = dir.Write("keep.csv", "old");
  uitest::Type(On<QLineEdit>(&page, "edtUrl"), base + "/missing");
  uitest::Retype(On<TPathEdit>(&page, "edtSaveTo")->LineEdit(), Q(target));
  Click(On<QPushButton>(&page, "btnDownload"));
  QVERIFY(uitest::WaitUntil([&] { return !page.Downloading(); }, 10000));
  QVERIFY2(On<QLabel>(&page, "lblProblem")->text().contains("HTTP error 404"),
           qPrintable(On<QLabel>(&page, "lblProblem")->text()));
  QCOMPARE(Q(test::ReadAll(target)), QString("old"));
  QVERIFY(!page.IsDownloaded());

  // A server that stops sending: Cancel ends the transfer at once, nothing is left.
  std::string stalled = dir.File("stalled.csv");
  // Retype replaces the text, so the new URL does not get appended to the one typed before.
  uitest::Retype(On<QLineEdit>(&page, "edtUrl"), base + "/slow");
  uitest::Retype(On<TPathEdit>(&page, "edtSaveTo")->LineEdit(), Q(stalled));
  Click(On<QPushButton>(&page, "btnDownload"));
  // The slow path keeps the transfer open, so right after the click the page is still downloading
  // and Next stays disabled.
  QVERIFY(page.Downloading());
  QVERIFY(!page.NextButton()->isEnabled());
  // The 300 ms wait lets the transfer start before it is cancelled.
  QTest::qWait(300);
  Click(On<QPushButton>(&page, "btnCancelDownload"));
  QVERIFY(uitest::WaitUntil([&] { return !page.Downloading(); }, 3000));
  QCOMPARE(On<QLabel>(&page, "lblProblem")->text(), QString("Download cancelled"));
  // After a cancel neither the target nor its ".part" file may remain.
  QVERIFY(!QFile::exists(Q(stalled)));
  QVERIFY(!QFile::exists(Q(stalled + ".part")));
  QVERIFY(page.NextButton()->isEnabled());
  QVERIFY(On<QPushButton>(&page, "btnDownload")->isEnabled());

  // The page goes while its URL is being typed: the edit's focus-out on the way
  // must not reach the page that is going (the sanitizer run checks it).
  page.activateWindow();
  // The window must really be active for the edit to take focus. The focus-out then happens while
  // the page is destroyed at the end of this scope.
  QVERIFY(QTest::qWaitForWindowActive(&page));
  uitest::Retype(On<QLineEdit>(&page, "edtUrl"), base + "/orders.csv");
  QVERIFY(On<QLineEdit>(&page, "edtUrl")->hasFocus());
}

void SessionAndBatchDialogsTest::selectConvertTypeAnswersFileOrUrl() {
  TSelectSourceFileTypeDlg dlg;
  QCOMPARE(dlg.windowTitle(), QString("Select Convert Type"));
  QVERIFY(On<QWidget>(&dlg, "rgSourceFormat")->isHidden());
  QCOMPARE(dlg.SourceFrom(), QString("File"));
  dlg.show();
  auto* url = On<QRadioButton>(&dlg, "rbUrl");
  // The click lands six pixels in from the left at half height, rather than at the widget's
  // centre.
  QTest::mouseClick(url, Qt::LeftButton, {}, QPoint(6, url->height() / 2));
  Click(On<QPushButton>(&dlg, "btnNext"));
  QVERIFY(dlg.Accepted());
  QCOMPARE(dlg.SourceFrom(), QString("Url"));
  // A dialog closed without pressing Next reports that it was not accepted.
  TSelectSourceFileTypeDlg closed;
  closed.show();
  closed.close();
  QVERIFY(!closed.Accepted());
}

void SessionAndBatchDialogsTest::saveDialogChecksTheName() {
  test::TTempDir dir;
  TGranarySessionObjectFactory factory;
  factory.BuildRegistries();
  auto session = factory.NewSession(TConvertTypeOptions::CreateFromConvertType("TxtToTable"));
  uitest::TDialogScript dialogs;
  TSessionSaveDlg dlg(*session);
  QCOMPARE(dlg.windowTitle(), QString("Save Session"));
  QCOMPARE(On<QPushButton>(&dlg, "btnSaveAndMakeBatch")->text(), QString("Save && Make Batch File"));
  dlg.show();
  // With no file chosen, OK only shows a message and the dialog stays open.
  Click(On<QPushButton>(&dlg, "btnOK"));
  QCOMPARE(dialogs.LastMessage(), QString("Please choose/enter Sessoin file."));
  QVERIFY(dlg.isVisible());
  // Browsed, without extension: the session's own is added and the file made.
  dialogs.SaveFiles << Q(dir.File("nightly"));
  Click(On<QToolButton>(&dlg, "btnBrowse"));
  Click(On<QPushButton>(&dlg, "btnSaveAndMakeBatch"));
  QVERIFY(!dlg.isVisible());
  QVERIFY(dlg.Choice().has_value());
  // The name was given without an extension, so ".ldr" is added: "nightly" becomes "nightly.ldr".
  QCOMPARE(Q(dlg.Choice()->FileName), Q(dir.File("nightly.ldr")));
  QVERIFY(dlg.Choice()->MakeBatchFile);
  QVERIFY(QFile::exists(Q(dir.File("nightly.ldr"))));
}

// A machine without cron: the message says that, not how starting a program failed.
void SessionAndBatchDialogsTest::noCrontabCommandSaysCronIsNotInstalled() {
  ::setenv("TABULON_CRONTAB", "tabulon-test-no-such-crontab", 1);
  // Each string stays empty unless its call throws. If a call doesn't throw, the comparison below
  // fails on an empty text.
  QString read, write;
  try {
    TLogonBatchFileCreateDlg::ReadCrontab();
  } catch (const std::exception& e) {
    read = e.what();
  }
  try {
    TLogonBatchFileCreateDlg::WriteCrontab("* * * * * x\n");
  } catch (const std::exception& e) {
    write = e.what();
  }
  ::unsetenv("TABULON_CRONTAB");
  // Reading and writing both report the same message about cron.
  QCOMPARE(read, QString("cron is not installed (no crontab command)"));
  QCOMPARE(write, QString("cron is not installed (no crontab command)"));
}

void SessionAndBatchDialogsTest::batchScriptImportsLikeTheWizardAndIsScheduled() {
  test::TTempDir dir;
  std::string csv = dir.Write("stock.csv", "sku,qty\nA,1\nB,2\nC,3\n");
  std::string db = dir.File("stock.db");
  {
    // The block closes this connection before the import opens the same database file.
    auto c = uitest::OpenDb(db);
    c->ExecSQL("create table stock (sku text, qty integer)");
  }
  // The session file is written by hand in its key=value form, rather than produced by the wizard,
  // with the CSV as source and the stock table as target.
  std::string session = dir.Write("stock.ldr", "[Load]\nConvertType=TxtToTable\nSourceType=Txt\nDestType=Table\nSourceFile=" + csv +
                                                   "\nSourceDelimiter=,\nSourceHeader=-1\nDestTable=stock\n"
                                                   "LoadType=0\nDestFields=sku#varchar#|qty#integer#\n");
  // A fake crontab command keeps its table in a file.
  std::string tab = dir.Write("crontab.txt", "MAILTO=ops@example.org\n0 1 * * * /usr/bin/backup\n");
  // Called with "-l", the fake command prints the table file; called any other way, it replaces
  // the file with what it reads from stdin.
  std::string fake = dir.Write("fake-crontab.sh", "#!/bin/sh\nif [ \"$1\" = -l ]; then cat '" + tab +
                                                      "'; else cat > '" + tab + "'; fi\n");
  // The owner-execute bit is needed for the script to be run as a command.
  QFile::setPermissions(Q(fake), QFile::permissions(Q(fake)) | QFile::ExeOwner);
  ::setenv("TABULON_CRONTAB", fake.c_str(), 1);

  TSqliteDBLogonOption logon;
  logon.Database = db;
  RegisterBatchFileDialog();
  TLogonBatchFileCreator creator;
  creator.SetLogonOptions(nullptr, &logon);
  std::string opened;
  // Opening the finished script only records its path here. The opener is reset after the dialog,
  // so later tests never call into this test's locals.
  TLogonBatchFileCreateDlg::ScriptOpener() = [&](const std::string& path) { opened = path; };
  uitest::TDialogScript dialogs;
  // This answers yes to the question asked before the crontab is written.
  dialogs.QuestionAnswer = true;
  std::string script = dir.File("stock.sh");
  // The callback runs when the next modal widget appears, which is the dialog opened by
  // ShowDialogFor. Its defaults come from the session name: "stock.ldr" gives "stock.sh" and
  // "stock.log" in the same folder.
  uitest::OnNextModal([&](QWidget* w) {
    auto* dlg = dynamic_cast<TLogonBatchFileCreateDlg*>(w);
    QVERIFY(dlg);
    QCOMPARE(On<TPathEdit>(w, "edtBatchFile")->text(), Q(script));
    QCOMPARE(On<TPathEdit>(w, "edtLogFile")->text(), Q(dir.File("stock.log")));
    QVERIFY(On<QLabel>(w, "lblDestType")->text().endsWith("(Target DB)"));
    // Pointing the script at the built executable makes it run this build of the program.
    dlg->Options().SetProgramPath(TABULON_EXE);
    // Every six hours from 04:30.
    uitest::Retype(On<QLineEdit>(w, "edtEvery"), "PT6H0M");
    On<QTimeEdit>(w, "edtAt")->setTime(QTime(4, 30));
    QCOMPARE(dlg->ScheduleText(), QString("30 */6 * * *"));
    QVERIFY(dlg->CronLineText().contains(Q(script)));
    Click(On<QPushButton>(w, "btnSchedule"));
  });
  // This blocks until the modal dialog closes, so everything after it sees the finished script and
  // crontab.
  creator.ShowDialogFor(session);
  ::unsetenv("TABULON_CRONTAB");
  TLogonBatchFileCreateDlg::ScriptOpener() = [](const std::string&) {};

  // The line was shown before it was written, and only it was added.
  QVERIFY2(dialogs.Questions.size() == 1 && dialogs.Questions[0].contains("30 */6 * * * '" + Q(script) + "'"),
           qPrintable(dialogs.Questions.join("|")));
  // Both existing lines are kept, and the new line is appended with a trailing marker comment
  // naming the script.
  QCOMPARE(Q(test::ReadAll(tab)), QString("MAILTO=ops@example.org\n0 1 * * * /usr/bin/backup\n30 */6 * * * '") +
                                      Q(script) + "'  # tabulon: " + Q(script) + "\n");
  // The script runs the import with the target written into the session.
  QVERIFY(QFile::exists(Q(script)));
  // The script runs under /bin/sh with a 120-second limit. On failure its output is printed.
  auto r = test::RunProgram("/bin/sh", {script}, {}, 120);
  QVERIFY2(r.exitCode == 0, (r.out + r.err).c_str());
  auto c = uitest::OpenDb(db);
  // Joining sku and qty over the table gives "A1,B2,C3" only if all three CSV rows were imported.
  QCOMPARE(Scalar(*c, "select group_concat(sku || qty, ',') from stock"), std::string("A1,B2,C3"));
  // The log written by the script must report the three records loaded.
  QVERIFY(test::ReadAll(dir.File("stock.log")).find("3 records") != std::string::npos);
}

TABULON_UI_TEST_MAIN(SessionAndBatchDialogsTest)
#include "SessionAndBatchDialogsTest.moc"

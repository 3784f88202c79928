// The batch file dialog's logic without a window: the defaults of the boxes, the
// task parameter, "OK" and "Create && Schedule Task", and the creator that finds
// the window by its registered name.
#include <gtest/gtest.h>

#include "app/Tabulon.h"
#include "batch/LogonBatchFileCreator.h"
#include "common/TestUtil.h"
#include "dbtarget/DBLogon.h"
#include "dbtarget/DBObjectFactory.h"
#include "dbtarget/sqlite/SqliteDBLogonOption.h"
#include "platform/Errors.h"
#include "platform/FileUtil.h"
#include "platform/MyIniFile.h"
#include "session/SessionManager.h"

namespace tabulon {

// Stands in for the desktop's window: records what it was asked to show, and
// presses the button a test chooses when it is shown.
class TTestBatchDlg : public TBatchFileCreateDlg {
 public:
  // The dialog owns a TLogonBatchOptions, so the creator's cast to that type succeeds;
  // TPlainOptionsDlg below is the case where it fails.
  explicit TTestBatchDlg(TComponent* owner = nullptr)
      : TBatchFileCreateDlg(owner, std::make_unique<TLogonBatchOptions>()) {}

  enum TButton { bOk, bSchedule, bCancel };
  // The button and the hook are static because the creator builds the dialog through the registry,
  // and no instance exists that a test could set up beforehand.
  static inline TButton Press = bCancel;
  static inline std::function<void(TTestBatchDlg&)> OnShow;
  static inline std::vector<std::string> Log;  // what every dialog showed or did

  // The four box texts are logged, joined by "|", before the hook runs, so the log shows the
  // defaults the creator set and not what a hook changes later. Cancel calls neither accept
  // method, so no file is created.
  void Execute() override {
    Log.push_back("shown: " + SessionFileLabel + "|" + SessionFileText + "|" + LogFileText + "|" + BatchFileText);
    if (OnShow) OnShow(*this);
    if (Press == bOk) Accept();
    if (Press == bSchedule) AcceptAndSchedule();
  }

 protected:
  // These overrides turn the desktop actions into log lines, which tests compare in order.
  void ShowMessage(const std::string& text) override { Log.push_back("message: " + text); }
  void OpenBatchFile(const std::string& path) override { Log.push_back("edit: " + path); }
  void ShowTaskScheduler(const std::string& path) override { Log.push_back("schedule: " + path); }
};

// Its options are a plain TBatchOptions, so the creator refuses this dialog with a cast error, as
// WindowWithOtherOptionsIsRefused checks.
class TPlainOptionsDlg : public TBatchFileCreateDlg {
 public:
  class TPlainOptions : public TBatchOptions {
    // Does nothing, so the options class is complete without writing any file.
    void CreateBatchFile() override {}
  };
  explicit TPlainOptionsDlg(TComponent* owner = nullptr)
      : TBatchFileCreateDlg(owner, std::make_unique<TPlainOptions>()) {}
  void Execute() override {}
  void ShowMessage(const std::string&) override {}
};

namespace {

using test::TTempDir;

TEST(BatchFileDefaults, FromTheSessionFile) {
  struct Case {
    const char* session;
    const char* log;
    const char* batch;
  } cases[] = {
      {"/jobs/daily.ldr", "/jobs/daily.log", "/jobs/daily.sh"},
      {"/jobs/week.ldm", "/jobs/week.log", "/jobs/week.sh"},
      {"/a.ldr/x.ldr", "/a.ldr/x.log", "/a.ldr/x.sh"},       // a folder named like the file keeps its name
      {"/jobs/noext", "/jobs/noext.log", "/jobs/noext.sh"},  // never the session file itself
      {"/jobs/two.dots.ldr", "/jobs/two.dots.log", "/jobs/two.dots.sh"},
      {"/my jobs/d $x.ldr", "/my jobs/d $x.log", "/my jobs/d $x.sh"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    // Only the last extension of the file name is replaced, by .log and .sh; the folder is kept as
    // written, the extension is added when there is none, and an empty session gives empty
    // defaults.
    TBatchFileDefaults d = BatchFileDefaults(c.session);
    EXPECT_EQ(d.LogFile, c.log) << c.session;
    EXPECT_EQ(d.BatchFile, c.batch) << c.session;
  }
}

TEST(BatchFileCreateDlg, ParamNameTaskChangesLabelAndParameter) {
  struct Case {
    const char* name;
    const char* label;
    const char* param;
  } cases[] = {
      {"task", "Task File", "task"},          {"TASK", "Task File", "task"},        {"", "Session File", "session"},
      {"session", "Session File", "session"}, {"tasks", "Session File", "session"},
  };
  for (const auto& c : cases) {
    TTestBatchDlg dlg;
    // Only "task", in any case, switches to the task label; the stored parameter is lower case,
    // and anything else, empty and "tasks" included, falls back to session.
    dlg.SetParamName(c.name);
    EXPECT_EQ(dlg.SessionFileLabel, c.label) << c.name;
    EXPECT_EQ(dlg.Options().ParamName, c.param) << c.name;
  }
}

class BatchDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registering under this class name makes the creator build a TTestBatchDlg wherever it
    // creates its dialog by that name.
    TRttiUtil::RegisterComponent(kLogonBatchFileCreateDlgClass, [](TComponent* owner) -> std::unique_ptr<TComponent> {
      return std::make_unique<TTestBatchDlg>(owner);
    });
    // The log and the button are static and outlive each test, so every test starts from an empty
    // log and Cancel.
    TTestBatchDlg::Log.clear();
    TTestBatchDlg::Press = TTestBatchDlg::bCancel;
    TTestBatchDlg::OnShow = [this](TTestBatchDlg& dlg) {
      // A fixed program path makes the script text that OkCreatesAnnouncesAndOpensTheFile compares
      // predictable.
      dlg.Options().SetProgramPath("/usr/bin/tabulon");
      // The dialog is gone after the showing: keep what it held.
      auto* options = dynamic_cast<TLogonBatchOptions*>(&dlg.Options());
      // When the cast fails the copied fields keep their defaults, so tests assert this flag
      // before comparing pointers.
      isLogonOptions = options != nullptr;
      if (!options) return;
      shownSource = options->SourceLogonOption;
      shownDest = options->DestLogonOption;
      shownParam = options->ParamName;
    };
    // Accept checks that both the database and the session exist; the session holds only a Load
    // section, so any TargetDB section found later was written by the creator.
    logon.Database = dir.Write("t.db", "");
    logon.Password = "pw";
    session = dir.Write("daily.ldr", "[Load]\nDestTable=t\n");
    // No source logon is given; the dialog receives the destination logon by address, which tests
    // compare with &logon.
    creator.SetLogonOptions(nullptr, &logon);
  }
  // The hook captures this fixture, so it is cleared to keep a later test from calling it on a
  // destroyed fixture.
  void TearDown() override { TTestBatchDlg::OnShow = nullptr; }

  TTempDir dir;
  TSqliteDBLogonOption logon;
  TLogonBatchFileCreator creator;
  std::string session;
  bool isLogonOptions = false;
  TLogonOption* shownSource = nullptr;
  TLogonOption* shownDest = nullptr;
  std::string shownParam;
};

TEST_F(BatchDialogTest, ShowDialogForPresetsTheBoxesAndHandsOverTheLogon) {
  // With Cancel pressed, the boxes show the session path and the defaults that BatchFileDefaults
  // derives from it.
  creator.ShowDialogFor(session);
  ASSERT_EQ(TTestBatchDlg::Log.size(), 1u);
  EXPECT_EQ(TTestBatchDlg::Log[0],
            "shown: Session File|" + session + "|" + dir.File("daily.log") + "|" + dir.File("daily.sh"));
  ASSERT_TRUE(isLogonOptions);
  EXPECT_EQ(shownDest, &logon);
  EXPECT_EQ(shownSource, nullptr);
  EXPECT_FALSE(FileExists(dir.File("daily.sh")));  // Cancel writes nothing
}

TEST_F(BatchDialogTest, ShowDialogStartsEmptyAndTaskCreatorsSayTask) {
  creator.ParamName = "task";
  // Without a session the three boxes stay empty, so the logged line ends in three separators.
  creator.ShowDialog();
  ASSERT_EQ(TTestBatchDlg::Log.size(), 1u);
  EXPECT_EQ(TTestBatchDlg::Log[0], "shown: Task File|||");
  EXPECT_EQ(shownParam, "task");
}

TEST_F(BatchDialogTest, OkCreatesAnnouncesAndOpensTheFile) {
  TTestBatchDlg::Press = TTestBatchDlg::bOk;
  creator.ShowDialogFor(session);
  std::string batch = dir.File("daily.sh");
  // The first entry is the shown line, taken from the log itself; after it, OK shows the creation
  // message and then opens the file, in that order.
  EXPECT_EQ(TTestBatchDlg::Log, (std::vector<std::string>{TTestBatchDlg::Log[0], "message: File " + batch + " Created.",
                                                          "edit: " + batch}));
  // The script is a shebang line followed by one command, with the program, the session and the
  // log file in double quotes.
  EXPECT_EQ(test::ReadAll(batch),
            "#!/bin/sh\n\"/usr/bin/tabulon\"  session=\"" + session + "\" logfile=\"" + dir.File("daily.log") + "\"\n");
  // Accepting also writes the target logon into a TargetDB section of the session file.
  EXPECT_TRUE(TMyIniFile(session).SectionExists("TargetDB"));
}

TEST_F(BatchDialogTest, ScheduleCreatesAndHandsTheFileToTheTaskList) {
  TTestBatchDlg::Press = TTestBatchDlg::bSchedule;
  creator.ShowDialogFor(session);
  std::string batch = dir.File("daily.sh");
  // Scheduling hands the batch file to the task scheduler, and shows no message and opens no file.
  EXPECT_EQ(TTestBatchDlg::Log, (std::vector<std::string>{TTestBatchDlg::Log[0], "schedule: " + batch}));
  EXPECT_TRUE(FileExists(batch));
}

TEST_F(BatchDialogTest, FailedChecksShowTheMessageAndCreateNothing) {
  struct Case {
    TTestBatchDlg::TButton button;
    std::function<void(TTestBatchDlg&)> change;
    std::string message;
  } cases[] = {
      {TTestBatchDlg::bOk, [](TTestBatchDlg& d) { d.LogFileText = ""; }, "Please enter log file name."},
      {TTestBatchDlg::bSchedule, [](TTestBatchDlg& d) { d.BatchFileText = ""; }, "Please enter batch file name."},
      {TTestBatchDlg::bOk, [this](TTestBatchDlg&) { logon.Database = dir.File("gone.db"); },
       "File " + dir.File("gone.db") + " not exists."},
      {TTestBatchDlg::bOk, [this](TTestBatchDlg& d) { d.SessionFileText = dir.File("gone.ldr"); },
       "Session file " + dir.File("gone.ldr") + " not exists."},
  };
  for (const auto& c : cases) {
    // SetUp runs again for each case, so the log, the button, the hook, the logon and the session
    // file start fresh; the case that moves the database would otherwise carry over.
    SetUp();
    auto show = TTestBatchDlg::OnShow;
    // Wraps the fixture's hook so the logon data is still copied before the case applies its
    // change.
    TTestBatchDlg::OnShow = [&](TTestBatchDlg& d) {
      show(d);
      c.change(d);
    };
    TTestBatchDlg::Press = c.button;
    creator.ShowDialogFor(session);
    // Exactly two entries, the shown line and the message, show that a failed check neither opens
    // nor schedules anything.
    ASSERT_EQ(TTestBatchDlg::Log.size(), 2u) << c.message;
    EXPECT_EQ(TTestBatchDlg::Log[1], "message: " + c.message);
    EXPECT_FALSE(FileExists(dir.File("daily.sh")));
    // The session text is unchanged, so a failed check writes no TargetDB section either.
    EXPECT_EQ(test::ReadAll(session), "[Load]\nDestTable=t\n");
  }
}

TEST_F(BatchDialogTest, WindowWithOtherOptionsIsRefused) {
  // Registering the class name again replaces the fixture's factory for this test only.
  TRttiUtil::RegisterComponent(kLogonBatchFileCreateDlgClass, [](TComponent* owner) -> std::unique_ptr<TComponent> {
    return std::make_unique<TPlainOptionsDlg>(owner);
  });
  try {
    creator.CreateDialog();
    ADD_FAILURE() << "no error";
  } catch (const EError& e) {
    // The message names the expected type and the type the dialog really holds.
    EXPECT_STREQ(e.what(), "Cast Error: TBatchOptions to TLogonBatchOptions, Real type: TPlainOptions");
  }
}

TEST(BatchFileCreatorOfTheApp, GetsTheTargetLogonOption) {
  TApp::SetCommandLine("/usr/bin/tabulon", {"logfile="});
  TTabulon& app = TTabulon::Instance();
  TLogonBatchFileCreator& creator = app.GetBatchFileCreator();
  ASSERT_NE(app.DestDBObjectFactory(), nullptr);
  // The creator holds the address of the destination factory's own logon option, so both refer to
  // one object.
  EXPECT_EQ(creator.DestLogonOption, &app.DestDBObjectFactory()->Logon().LogonOption());
  EXPECT_EQ(creator.SourceLogonOption, nullptr);  // a text source has no database
  EXPECT_EQ(creator.ParamName, "");
  // The session manager is given this same creator object.
  EXPECT_EQ(app.GetSessionManager().BatchFileCreator(), &creator);
  app.Run();  // frees the application object
  EXPECT_FALSE(TApp::Exists());
  // The command line is reset so that later tests do not see this program path.
  TApp::SetCommandLine("", {});
}

}  // namespace
}  // namespace tabulon

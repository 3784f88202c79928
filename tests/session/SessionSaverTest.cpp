// Saving sessions through the session manager without windows: the save dialog's
// name checks, the ask-to-save question, saving with "Save && Make Batch File",
// and the wizard's save/load agent — with the dialogs replaced by test doubles.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>

#include "batch/BatchFileCreator.h"
#include "common/TestUtil.h"
#include "log/Log.h"
#include "log/MemoryLogAppender.h"
#include "platform/Errors.h"
#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/MyIniFile.h"
#include "session/ConvertSessionSaveLoadAgent.h"
#include "session/SessionFiles.h"
#include "session/SessionManager.h"
#include "session/SessionSaver.h"
#include "session/TaskSession.h"

namespace tabulon {
namespace {

using test::TTempDir;

// A session of one key; reading a file that cannot be read raises, as real
// sessions do.
class TOneKeySession : public TTaskSession {
 public:
  // The default extension "ldr" and the section "Load" given here are what the save dialog double
  // passes to CheckSessionFileName, so a name typed without an extension ends in ".ldr".
  TOneKeySession() { SetFileSetting({"SaverTestList", "Load File(*.ldr)|*.ldr", "ldr", "Load"}); }
  std::string Value;
  // Set by a case to mark the session as blank; the manager never asks to save a blank session.
  bool Blank = false;

  void SaveOptions(const std::string& fileName) override { TMyIniFile(fileName).WriteString("Load", "Value", Value); }
  void LoadFromFile(const std::string& fileName) override {
    // The base load runs first; the read after it makes a path that cannot be read, such as a
    // folder, raise before Value changes.
    TTaskSession::LoadFromFile(fileName);
    DetectSectionName(fileName);  // raises when the file cannot be read
    Value = TMyIniFile(fileName).ReadString("Load", "Value", "");
  }
  bool SameAs(const TTaskSession& other) const override {
    // The cast makes a session of any other type compare unequal.
    auto* o = dynamic_cast<const TOneKeySession*>(&other);
    return o && o->Value == Value;
  }
  bool IsBlank() const override { return Blank; }
  std::unique_ptr<TTaskSession> NewOfSameType() const override { return std::make_unique<TOneKeySession>(); }
  std::string Description() const override { return "TxtToTable\r\nFrom: a.csv\r\nTo: t"; }
};

// Records the session files the batch file dialog was opened for.
class TRecordingBatchCreator : public TBatchFileCreator {
 public:
  std::vector<std::string> Shown;
  class TDlg : public TBatchFileCreateDlg {
   public:
    explicit TDlg(TRecordingBatchCreator& owner) : TBatchFileCreateDlg(nullptr, nullptr), owner_(owner) {}
    void SetSessionFile(const std::string& path) override { SessionFileText = path; }
    // Records the path instead of showing a window, so a test can see which session file the batch
    // dialog was opened for.
    void Execute() override { owner_.Shown.push_back(SessionFileText); }
    void ShowMessage(const std::string&) override {}

   private:
    // A reference to the creator, so the creator must outlive every dialog it makes.
    TRecordingBatchCreator& owner_;
  };
  std::unique_ptr<TBatchFileCreateDlg> CreateDialog() override { return std::make_unique<TDlg>(*this); }
};

// The folder where a name without a folder is saved: the user's documents folder plus the
// program's own subfolder.
std::string Documents() { return UserDocumentsBaseFolder() + "Tabulon/"; }

// ---- the save dialog's name check ----

TEST(SessionFileCheck, NamesBecomeFiles) {
  TTempDir dir;
  std::string existing = dir.Write("kept.ldr", "[Load]\nValue=1\n");
  std::string keep = CurrentDirectory();
  // A relative name resolves against the current folder, so it is moved into the temporary folder
  // here and moved back after the loop.
  ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
  struct Case {
    std::string text;
    std::string file;
  } cases[] = {
      {"my session", Documents() + "my_session.ldr"},  // a bare name goes to the documents folder
      {"  padded  ", Documents() + "padded.ldr"},
      {"two  blanks.ldm", Documents() + "two__blanks.ldm"},  // an extension of its own stays
      {dir.File("sub dir x"), dir.File("sub dir x.ldr")},    // with a folder, blanks stay
      {dir.File("it's \"$x\" `y`"), dir.File("it's \"$x\" `y`.ldr")},
      {dir.Path() + "\\back.ldr", dir.File("back.ldr")},
      {"rel/../rel x", dir.File("rel x.ldr")},  // relative to the current folder
      {"~/home made", HomeFolder() + "home made.ldr"},
      {existing, existing},
  };
  // The check creates the file it accepts, so every name must exist afterwards. Blanks become
  // underscores only for a bare name, a backslash becomes a separator, "~" expands to the home
  // folder, and ".." is resolved.
  for (const auto& c : cases) {
    TSessionFileCheck check = CheckSessionFileName(c.text, "ldr");
    EXPECT_TRUE(check.Ok) << c.text << ": " << check.Message;
    EXPECT_EQ(check.FileName, c.file) << c.text;
    EXPECT_TRUE(FileExists(c.file)) << c.text;
  }
  ASSERT_EQ(::chdir(keep.c_str()), 0);
  // A name that did not exist is created holding a single newline.
  EXPECT_EQ(test::ReadAll(Documents() + "my_session.ldr"), "\n");  // created with one empty line
  EXPECT_EQ(test::ReadAll(existing), "[Load]\nValue=1\n");         // an existing file is left alone
}

TEST(SessionFileCheck, BadNamesKeepTheDialogOpen) {
  TTempDir dir;
  std::string blocker = dir.Write("blocker", "a file where a folder should be");
  // A folder named folder.ldr makes the last case fail with "Is a directory".
  ASSERT_EQ(::mkdir(dir.File("folder.ldr").c_str(), 0700), 0);
  struct Case {
    std::string text;
    std::string message;
  } cases[] = {
      {"", "Please choose/enter Sessoin file."},
      {" \t ", "Please choose/enter Sessoin file."},
      {dir.Path() + "/", "Please choose/enter Sessoin file."},
      {dir.File("missing/x"), "Can not create Session file \"" + dir.File("missing/x.ldr") +
                                  "\": No such file or directory, please select another file."},
      {blocker + "/x.ldr",
       "Can not create Session file \"" + blocker + "/x.ldr\": Not a directory, please select another file."},
      {dir.File("folder"),
       "Can not create Session file \"" + dir.File("folder.ldr") + "\": Is a directory, please select another file."},
  };
  // An empty name, one of only blanks and a path that ends in a separator all give the same
  // prompt; any other failure quotes the full name with its extension and the system's error text.
  for (const auto& c : cases) {
    TSessionFileCheck check = CheckSessionFileName(c.text, "ldr");
    EXPECT_FALSE(check.Ok) << c.text;
    EXPECT_EQ(check.Message, c.message) << c.text;
  }
}

TEST(SessionFileCheck, UnusableDocumentsFolder) {
  TTempDir dir;
  std::string blocker = dir.Write("docs", "a file where the documents folder should be");
  std::string keep = std::getenv("XDG_DOCUMENTS_DIR");
  ::setenv("XDG_DOCUMENTS_DIR", blocker.c_str(), 1);
  // The documents folder now points at a file, so its subfolder cannot be made; the error text
  // depends on the system, so only its start and end are compared.
  TSessionFileCheck check = CheckSessionFileName("my session", "ldr");
  ::setenv("XDG_DOCUMENTS_DIR", keep.c_str(), 1);
  EXPECT_FALSE(check.Ok);
  std::string start = "Can not create Session file \"" + blocker + "/Tabulon/my_session.ldr\": ";
  EXPECT_EQ(check.Message.rfind(start, 0), 0u) << check.Message;
  EXPECT_NE(check.Message.find(", please select another file."), std::string::npos) << check.Message;
}

TEST(SessionSaveDescription, ShowsTheNameOnOneLine) {
  TOneKeySession s;
  // An unsaved session is described by its Description, with each CRLF turned into two blanks
  // ("TxtToTable\r\nFrom" becomes "TxtToTable  From"); once FileName is set, the file name is
  // shown instead.
  EXPECT_EQ(SessionSaveDescription(s), "Save Session (TxtToTable  From: a.csv  To: t)");
  s.FileName = "/jobs/a.ldr";
  EXPECT_EQ(SessionSaveDescription(s), "Save Session (/jobs/a.ldr)");
}

// ---- the manager ----

class SessionManagerTest : public ::testing::Test {
 public:
  void SetUp() override {
    // The doubles capture this, so each test steers them through answer, typed and makeBatch and
    // reads back questions and dialogs.
    manager.SetConfirm([this](const std::string& text) {
      questions.push_back(text);
      return answer;
    });
    manager.SetSaveDialog([this](TTaskSession& s) -> std::optional<TSessionSaveChoice> {
      dialogs.push_back(s.DisplayName());
      // No typed text stands for Cancel.
      if (!typed) return std::nullopt;
      TSessionFileCheck check = CheckSessionFileName(*typed, s.DefaultExt);
      // A refused name reaches the manager's caller as an EError that carries the check's message.
      if (!check.Ok) throw EError(check.Message);
      return TSessionSaveChoice{check.FileName, makeBatch};
    });
  }
  // A session saved to dir/a.ldr with Value "1".
  void SaveFirst() {
    session.Value = "1";
    // Each call writes a new numbered file (a1.ldr, a2.ldr and so on), so cases run in a loop
    // never reuse one; saving sets FileName.
    session.SaveToFile(dir.File("a" + std::to_string(++saved) + ".ldr"));
  }
  void Reset() {
    session.FileName.clear();
    session.Value.clear();
    session.Blank = false;
    questions.clear();
    dialogs.clear();
  }

  TTempDir dir;
  TRecordingBatchCreator batch;
  TSessionManager manager{&batch};
  TOneKeySession session;
  bool answer = true;
  std::optional<std::string> typed;  // what the user types into the save dialog; none: Cancel
  bool makeBatch = false;
  std::vector<std::string> questions, dialogs;
  int saved = 0;
};

TEST_F(SessionManagerTest, AsksOnlyForChangedSessions) {
  struct Case {
    const char* what;
    std::function<void(SessionManagerTest&)> prepare;
    bool asked;
  } cases[] = {
      {"new session", [](SessionManagerTest&) {}, true},
      {"blank session", [](SessionManagerTest& t) { t.session.Blank = true; }, false},
      {"saved, unchanged", [](SessionManagerTest& t) { t.SaveFirst(); }, false},
      {"saved, then changed",
       [](SessionManagerTest& t) {
         t.SaveFirst();
         t.session.Value = "2";
       },
       true},
      {"file gone unreadable",
       [](SessionManagerTest& t) {
         t.SaveFirst();
         t.session.Value.clear();  // would compare equal to a file read as empty
         DeleteFileAt(t.session.FileName);
         // Putting a folder where the file was makes the reload raise.
         ASSERT_EQ(::mkdir(t.session.FileName.c_str(), 0700), 0);
       },
       true},
  };
  for (const auto& c : cases) {
    for (bool yes : {true, false}) {
      Reset();
      answer = yes;
      c.prepare(*this);
      // AskSave is true only when it asked and the answer was yes. A blank session, or one equal
      // to its saved file, is not asked about; a file that can no longer be read counts as a
      // change.
      EXPECT_EQ(manager.AskSave(session), c.asked && yes) << c.what;
      if (c.asked) {
        ASSERT_EQ(questions.size(), 1u) << c.what;
        // The question puts DisplayName after a CRLF.
        EXPECT_EQ(questions[0], "Save changed session now?\r\n" + session.DisplayName()) << c.what;
      } else {
        EXPECT_TRUE(questions.empty()) << c.what;
      }
    }
  }
}

TEST_F(SessionManagerTest, WithoutAConfirmationNothingIsAsked) {
  TSessionManager bare(nullptr);
  // No confirmation or save dialog was set on this manager: AskSave answers false without asking,
  // and Save raises EError.
  EXPECT_FALSE(bare.AskSave(session));
  EXPECT_THROW(bare.Save(session), EError);
}

TEST_F(SessionManagerTest, SaveWritesTheChosenFileAndKeepsABackup) {
  SaveFirst();
  std::string file = session.FileName;
  session.Value = "2";
  typed = file;
  EXPECT_TRUE(manager.Save(session));
  // The dialog is opened for DisplayName, which is the file name once the session has been saved.
  EXPECT_EQ(dialogs, std::vector<std::string>{file});
  EXPECT_EQ(TMyIniFile(file).ReadString("Load", "Value", ""), "2");
  // The file's previous contents are kept in file + ".bak" before it is overwritten.
  EXPECT_EQ(TMyIniFile(file + ".bak").ReadString("Load", "Value", ""), "1");
  EXPECT_TRUE(batch.Shown.empty());  // "OK" opens no batch file dialog
}

// The dialog's check of a new name makes the file; that is no earlier session to
// keep a backup of.
TEST_F(SessionManagerTest, ANewSessionLeavesNoBackup) {
  session.Value = "1";
  typed = dir.File("new.ldr");
  EXPECT_TRUE(manager.Save(session));
  EXPECT_EQ(TMyIniFile(dir.File("new.ldr")).ReadString("Load", "Value", ""), "1");
  EXPECT_FALSE(FileExists(dir.File("new.ldr.bak")));
  // The check's one-line placeholder is replaced, not written before the section.
  EXPECT_EQ(test::ReadAll(dir.File("new.ldr")).rfind("[Load]", 0), 0u);  // no blank line before the section
}

TEST_F(SessionManagerTest, BareNameWithBlankGoesToTheDocumentsFolder) {
  session.Value = "v";
  typed = "my session";
  EXPECT_TRUE(manager.Save(session));
  EXPECT_EQ(session.FileName, Documents() + "my_session.ldr");
  EXPECT_EQ(TMyIniFile(session.FileName).ReadString("Load", "Value", ""), "v");
  // An unsaved session's DisplayName is its Description.
  EXPECT_EQ(dialogs, std::vector<std::string>{"TxtToTable\r\nFrom: a.csv\r\nTo: t"});
}

TEST_F(SessionManagerTest, SaveAndMakeBatchFileOpensTheBatchDialogForTheFile) {
  session.Value = "v";
  typed = dir.File("job");
  makeBatch = true;
  EXPECT_TRUE(manager.Save(session));
  // The batch dialog gets the final name, with the extension added by the check.
  EXPECT_EQ(batch.Shown, std::vector<std::string>{dir.File("job.ldr")});
}

TEST_F(SessionManagerTest, CancelSavesNothing) {
  typed.reset();
  makeBatch = true;
  EXPECT_FALSE(manager.Save(session));  // never saved: no file
  EXPECT_TRUE(session.FileName.empty());
  SaveFirst();
  session.Value = "changed";
  // A session saved earlier keeps its file when the dialog is cancelled, so the answer is true
  // while the file still holds the old value.
  EXPECT_TRUE(manager.Save(session));  // the answer says whether the session's file exists
  EXPECT_EQ(TMyIniFile(session.FileName).ReadString("Load", "Value", ""), "1");
  EXPECT_TRUE(batch.Shown.empty());
}

TEST_F(SessionManagerTest, FailedSaveReachesTheCallerAndOpensNoBatchDialog) {
  session.Value = "v";
  // The dialog accepted a file the save then cannot write (its folder vanished).
  manager.SetSaveDialog([this](TTaskSession&) -> std::optional<TSessionSaveChoice> {
    // This dialog skips the name check, so the failure comes from the save itself.
    return TSessionSaveChoice{dir.File("gone/x.ldr"), true};
  });
  EXPECT_THROW(manager.Save(session), EError);
  EXPECT_TRUE(batch.Shown.empty());
}

// ---- the wizard's agent ----

class TRecordingMapper : public TSessionFormMapper {
 public:
  std::vector<std::string> Calls;
  bool Valid = true;
  bool FailSave = false;
  const TOneKeySession* Session = nullptr;  // its value is recorded on load
  // Records the session's Value at load time, so a test can check that the file was read before
  // the controls were filled.
  void LoadSessionOptions() override { Calls.push_back("load " + (Session ? Session->Value : "")); }
  void SaveSessionOptions() override {
    Calls.push_back("save");
    // Stands for controls that cannot be read into the records.
    if (FailSave) throw EError("Can not save session");
  }
  bool IsInputValid() override {
    Calls.push_back("valid");
    return Valid;
  }
};

class SaveLoadAgentTest : public SessionManagerTest {
 protected:
  TRecordingMapper mapper;
  // The agent works on the fixture's session, mapper and manager, so the dialog and confirmation
  // doubles from SessionManagerTest apply.
  TConvertSessionSaveLoadAgent agent{session, mapper, manager};
};

TEST_F(SaveLoadAgentTest, LoadReadsTheFileThenFillsTheControls) {
  std::string file = dir.Write("x.ldr", "[Load]\nValue=from file\n");
  mapper.Session = &session;
  agent.LoadSession(file);
  EXPECT_EQ(session.FileName, file);
  EXPECT_EQ(mapper.Calls, std::vector<std::string>{"load from file"});  // the controls see the file's values
  // A folder cannot be read, so loading raises EError.
  EXPECT_THROW(agent.LoadSession(dir.Path()), EError);                  // a folder cannot be read
}

TEST_F(SaveLoadAgentTest, SaveNeedsValidInput) {
  typed = dir.File("s");
  mapper.Valid = false;
  EXPECT_FALSE(agent.SaveSession());
  EXPECT_EQ(mapper.Calls, std::vector<std::string>{"valid"});
  // Invalid input stops before the controls are copied and before the save dialog.
  EXPECT_TRUE(dialogs.empty());

  mapper.Valid = true;
  mapper.Calls.clear();
  EXPECT_TRUE(agent.SaveSession());
  // With valid input the controls go into the records before the dialog opens.
  EXPECT_EQ(mapper.Calls, (std::vector<std::string>{"valid", "save"}));
  EXPECT_TRUE(FileExists(dir.File("s.ldr")));
}

TEST_F(SaveLoadAgentTest, AskSaveOnClose) {
  struct Case {
    const char* what;
    bool answer;  // the user's answer to "Save changed session now?"
    bool valid;
    bool failSave;  // the controls cannot be read
    bool mayClose;
    bool dialogShown;
  } cases[] = {
      {"no", false, true, false, true, false},
      {"yes, valid input", true, true, false, true, true},
      {"yes, invalid input", true, false, false, false, false},
      {"broken controller", true, true, true, true, false},
  };
  // Each case types a file named after its own text, so whether that file exists shows whether the
  // dialog's choice was written. A "no" answer or a failing copy of the controls still allows
  // closing; invalid input after "yes" keeps the window open.
  for (const auto& c : cases) {
    Reset();
    session.Value = "new";
    typed = dir.File(std::string(c.what));
    answer = c.answer;
    mapper.Valid = c.valid;
    mapper.FailSave = c.failSave;
    mapper.Calls.clear();
    EXPECT_EQ(agent.AskSaveOnClose(), c.mayClose) << c.what;
    EXPECT_EQ(mapper.Calls.front(), "save") << c.what;  // controls go into the records first
    EXPECT_EQ(dialogs.size(), c.dialogShown ? 1u : 0u) << c.what;
    EXPECT_EQ(FileExists(dir.File(std::string(c.what) + ".ldr")), c.dialogShown) << c.what;
  }
}

TEST_F(SaveLoadAgentTest, FailingSaveOnCloseAllowsClosingAndIsLogged) {
  // Collects error-level log entries during the close.
  TMemoryLogAppender errors(0, llError);
  TLog::Global().AddAppender(&errors);
  session.Value = "new";
  typed = "";  // the dialog fails: "Please choose/enter Sessoin file."
  // The dialog's refusal is logged instead of raised, and closing is still allowed.
  EXPECT_TRUE(agent.AskSaveOnClose());
  // Removed before the local appender goes out of scope.
  TLog::Global().RemoveAppender(&errors);
  EXPECT_NE(errors.GetText().find("Please choose/enter Sessoin file."), std::string::npos) << errors.GetText();
}

TEST(SaveLoadAgent, WithoutAnApplicationThereIsNoManager) {
  TOneKeySession session;
  TRecordingMapper mapper;
  // Built without a manager, so saving has nothing to save through and raises EError with a fixed
  // text.
  TConvertSessionSaveLoadAgent agent(session, mapper);
  try {
    agent.SaveSession();
    ADD_FAILURE() << "no error";
  } catch (const EError& e) {
    EXPECT_STREQ(e.what(), "TConvertApp not create.");
  }
}

}  // namespace
}  // namespace tabulon

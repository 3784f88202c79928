// Batch options: the checks and their messages, the logon sections written into
// the session file, password masking, and the shell script — run for real with a
// stand-in program, so hostile file names show whether they can change what the
// script does.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "batch/LogonBatchOptions.h"
#include "core/AppGlobals.h"
#include "common/TestUtil.h"
#include "dbtarget/CryptUtil.h"
#include "dbtarget/sqlite/SqliteDBLogonOption.h"
#include "platform/Errors.h"
#include "platform/FileUtil.h"
#include "platform/MyIniFile.h"

namespace tabulon {
namespace {

using test::TTempDir;

// A session holding only a Load section; tests compare the file with this text to show that
// nothing was written into it.
const char* const kSessionText = "[Load]\nConvertType=TxtToTable\nDestTable=t\n";

class BatchOptionsTest : public ::testing::Test {
 public:
  void SetUp() override {
    database = dir.Write("target.db", "");
    logon.Database = database;
    logon.Password = "s3cret pass";
    logon.UseUnicode = "True";
    session = dir.Write("daily.ldr", kSessionText);
    // The options point at the logon by address, so changing the logon later in a test changes
    // what CreateBatchFile writes; the password rewrite below depends on this.
    options.DestLogonOption = &logon;
    options.SessionFile = session;
    options.LogFile = dir.File("daily.log");
    options.BatchFile = dir.File("daily.sh");
  }

  TTempDir dir;
  TSqliteDBLogonOption logon;
  TLogonBatchOptions options;
  std::string database, session;
};

// Cases that break two values at once show the order of the checks: the logon first, then the
// session, log and batch names, then whether the session exists, then invalid characters, then
// whether paths are the same. Each run reports only the first failure.
TEST_F(BatchOptionsTest, ChecksInOrderWithTheirMessages) {
  struct Case {
    const char* what;
    std::function<void(BatchOptionsTest&)> change;
    std::string message;  // "%d" stands for the temporary folder
  } cases[] = {
      {"valid", [](BatchOptionsTest&) {}, ""},
      {"no database", [](BatchOptionsTest& t) { t.logon.Database = ""; }, "Please choose Sqlite file."},
      {"missing database", [](BatchOptionsTest& t) { t.logon.Database = t.dir.File("no.db"); },
       "File %d/no.db not exists."},
      {"logon before the names",
       [](BatchOptionsTest& t) {
         t.logon.Database = "";
         t.options.SessionFile = "";
       },
       "Please choose Sqlite file."},
      {"no session", [](BatchOptionsTest& t) { t.options.SessionFile = ""; }, "Please enter sessoin file name."},
      {"blank session", [](BatchOptionsTest& t) { t.options.SessionFile = "  "; }, "Please enter sessoin file name."},
      {"session before log",
       [](BatchOptionsTest& t) {
         t.options.SessionFile = "";
         t.options.LogFile = "";
       },
       "Please enter sessoin file name."},
      {"no log", [](BatchOptionsTest& t) { t.options.LogFile = ""; }, "Please enter log file name."},
      {"log before batch",
       [](BatchOptionsTest& t) {
         t.options.LogFile = "";
         t.options.BatchFile = "";
       },
       "Please enter log file name."},
      {"no batch", [](BatchOptionsTest& t) { t.options.BatchFile = ""; }, "Please enter batch file name."},
      {"missing session", [](BatchOptionsTest& t) { t.options.SessionFile = t.dir.File("gone.ldr"); },
       "Session file %d/gone.ldr not exists."},
      {"trailing blank", [](BatchOptionsTest& t) { t.options.LogFile = t.dir.File("daily.log "); },
       "Invalid file name \"%d/daily.log \"."},
      {"trailing tab", [](BatchOptionsTest& t) { t.options.BatchFile = t.dir.File("daily.sh\t"); },
       "Invalid file name \"%d/daily.sh\t\"."},
      {"line break", [](BatchOptionsTest& t) { t.options.BatchFile = t.dir.File("a\nb.sh"); },
       "Invalid file name \"%d/a\nb.sh\"."},
      {"log is the session", [](BatchOptionsTest& t) { t.options.LogFile = t.dir.Path() + "/./daily.ldr"; },
       "Log file can not be the session file."},
      {"batch is the session", [](BatchOptionsTest& t) { t.options.BatchFile = t.session; },
       "Batch file can not be the session file or the log file."},
      {"batch is the log", [](BatchOptionsTest& t) { t.options.BatchFile = t.options.LogFile; },
       "Batch file can not be the session file or the log file."},
  };
  for (const auto& c : cases) {
    // SetUp runs again for every case, so each change starts from the valid values, and files from
    // an earlier case are overwritten.
    SetUp();
    c.change(*this);
    std::string expected = c.message;
    // Only the first "%d" is replaced, which is enough because each message names one file.
    if (size_t p = expected.find("%d"); p != std::string::npos) expected.replace(p, 2, dir.Path());
    // Validate returns true only when the message is empty. The "/./" case shows that paths are
    // compared after they are normalized, not as raw strings.
    EXPECT_EQ(options.Validate(), expected.empty()) << c.what;
    EXPECT_EQ(options.ErrorMessage, expected) << c.what;
  }
}

TEST_F(BatchOptionsTest, BatchFileThroughALinkToTheSessionIsRefused) {
  std::string link = dir.File("link.sh");
  // The link has its own name but leads to the session file, so the sameness check follows links
  // instead of comparing names.
  ASSERT_EQ(::symlink(session.c_str(), link.c_str()), 0);
  options.BatchFile = link;
  EXPECT_FALSE(options.Validate());
  EXPECT_EQ(options.ErrorMessage, "Batch file can not be the session file or the log file.");
}

TEST_F(BatchOptionsTest, FailedCheckWritesNothing) {
  options.LogFile = "";
  // An invalid option makes CreateBatchFile throw EError before either file is touched.
  EXPECT_THROW(options.CreateBatchFile(), EError);
  EXPECT_EQ(test::ReadAll(session), kSessionText);
  EXPECT_FALSE(FileExists(options.BatchFile));
}

TEST_F(BatchOptionsTest, WritesTheTargetLogonSectionWithTheCipheredPassword) {
  options.CreateBatchFile();
  std::string text = test::ReadAll(session);
  EXPECT_EQ(text.rfind(kSessionText, 0), 0u) << text;  // the session's own keys stay
  EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
  EXPECT_EQ(text.find("[SourceDB]"), std::string::npos);  // this product has no source database
  TMyIniFile ini(session);
  EXPECT_EQ(ini.ReadString("TargetDB", "Database", ""), database);
  EXPECT_EQ(ini.ReadString("TargetDB", "DBType", ""), "Sqlite");
  // The stored value is ciphered text, which DecryptPassword turns back into the logon password.
  EXPECT_EQ(DecryptPassword(ini.ReadString("TargetDB", "Password", "")), "s3cret pass");

  // What the command line reads back is what was written.
  TSqliteDBLogonOption back;
  back.LoadFromIni(session, "TargetDB");
  EXPECT_EQ(back.Database, database);
  EXPECT_EQ(back.Password, "s3cret pass");

  // Running it again rewrites the section in place.
  logon.Password = "other";
  options.CreateBatchFile();
  back.LoadFromIni(session, "TargetDB");
  EXPECT_EQ(back.Password, "other");
  // Exactly two sections remain after two runs, so the second run added no duplicate TargetDB
  // section.
  EXPECT_EQ(TMyIniFile(session).ReadSections(), (std::vector<std::string>{"Load", "TargetDB"}));
}

// The password goes into the session file, which becomes readable by its owner
// only; the script, which others may need to run, holds no password at all.
TEST_F(BatchOptionsTest, ThePasswordStaysInAPrivateSessionFileAndOutOfTheScript) {
  // The session starts readable by everyone, and umask 022 would leave group and others able to
  // read, so a 0600 result shows that CreateBatchFile sets the mode itself.
  ASSERT_EQ(::chmod(session.c_str(), 0644), 0);
  mode_t old = ::umask(022);
  options.CreateBatchFile();
  ::umask(old);
  struct stat st;
  ASSERT_EQ(::stat(session.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  std::string cipher = TMyIniFile(session).ReadString("TargetDB", "Password", "");
  ASSERT_FALSE(cipher.empty());
  std::string script = test::ReadAll(options.BatchFile);
  EXPECT_EQ(script.find("s3cret"), std::string::npos) << script;
  // Neither the cleartext nor its ciphered form nor the word password appears in the script.
  EXPECT_EQ(script.find(cipher), std::string::npos) << script;
  EXPECT_EQ(script.find("password"), std::string::npos) << script;
  ASSERT_EQ(::stat(options.BatchFile.c_str(), &st), 0);
  // Under umask 022 the script gets 0755, so other users can run it.
  EXPECT_EQ(st.st_mode & 0777, 0755u);
}

TEST_F(BatchOptionsTest, SourceLogonGoesToItsOwnSection) {
  TSqliteDBLogonOption source;
  source.Database = dir.Write("source.db", "");
  // A source logon, when one is given, goes under SourceDB, and TargetDB is still written.
  options.SourceLogonOption = &source;
  options.CreateBatchFile();
  TMyIniFile ini(session);
  EXPECT_EQ(ini.ReadString("SourceDB", "Database", ""), source.Database);
  EXPECT_EQ(ini.ReadString("TargetDB", "Database", ""), database);
}

TEST_F(BatchOptionsTest, ScriptIsOneExecutableShellLine) {
  options.SetProgramPath("/opt/tabulon/bin/tabulon");
  options.CreateBatchFile();
  std::string script = test::ReadAll(options.BatchFile);
  EXPECT_EQ(script, "#!/bin/sh\n\"/opt/tabulon/bin/tabulon\"  session=\"" + session + "\" logfile=\"" +
                        options.LogFile + "\"\n");
  // The script has LF line ends only; under /bin/sh a CR would become part of the last argument.
  EXPECT_EQ(script.find('\r'), std::string::npos);
  struct stat st;
  ASSERT_EQ(::stat(options.BatchFile.c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);

  // An older file without the executable bit is replaced and made executable.
  ASSERT_EQ(::chmod(options.BatchFile.c_str(), 0640), 0);
  options.CreateBatchFile();
  ASSERT_EQ(::stat(options.BatchFile.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0750u);
  EXPECT_EQ(test::ReadAll(options.BatchFile), script);
}

TEST_F(BatchOptionsTest, TaskFilesUseTheirParameterName) {
  options.SetProgramPath("/usr/bin/tabulon");
  // Only the parameter name changes; the session path still follows it in quotes.
  options.ParamName = "task";
  EXPECT_EQ(options.CommandLine(),
            "\"/usr/bin/tabulon\"  task=\"" + session + "\" logfile=\"" + options.LogFile + "\"");
}

TEST_F(BatchOptionsTest, RelativeNamesBecomeAbsolute) {
  std::string keep = CurrentDirectory();
  // CommandLine resolves relative names against the current directory and removes ".." parts; the
  // directory is restored before any assertion, so a failure cannot leave it changed.
  ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
  options.SessionFile = "daily.ldr";
  options.LogFile = "logs/../daily.log";
  options.SetProgramPath("/usr/bin/tabulon");
  std::string line = options.CommandLine();
  ASSERT_EQ(::chdir(keep.c_str()), 0);
  EXPECT_EQ(line, "\"/usr/bin/tabulon\"  session=\"" + session + "\" logfile=\"" + dir.File("daily.log") + "\"");
}

TEST_F(BatchOptionsTest, RunningProgramIsTheDefault) {
  // Without SetProgramPath, ProgramPath gives the absolute path of the running test program.
  std::string path = options.ProgramPath();
  EXPECT_EQ(path, RunningProgramPath());
  EXPECT_EQ(path.front(), '/');
  EXPECT_TRUE(FileExists(path));
}

// The desktop executable is started by the command; scripts it writes must run the
// command, which it names when it exists.
TEST_F(BatchOptionsTest, ScriptsNameTheCommandThatStartedTheDesktop) {
  std::string command = dir.Write("tabulon", "#!/bin/sh\n");
  SetCommandLineProgram(command);
  EXPECT_EQ(RunningProgramPath(), command);
  EXPECT_EQ(options.ProgramPath(), command);
  SetCommandLineProgram(dir.File("gone/tabulon"));
  // A command path that does not exist is ignored, and an empty one falls back to a file that
  // exists.
  EXPECT_NE(RunningProgramPath(), dir.File("gone/tabulon"));
  SetCommandLineProgram("");
  EXPECT_TRUE(FileExists(RunningProgramPath()));
}

TEST_F(BatchOptionsTest, WriteFailuresNameTheFile) {
  std::string blocker = dir.Write("blocker", "a file where a folder should be");
  // A regular file stands where a folder is needed, so the script cannot be created; the
  // EInOutError text must name the batch path, and nothing is left at it.
  options.BatchFile = blocker + "/daily.sh";
  try {
    options.CreateBatchFile();
    ADD_FAILURE() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find(options.BatchFile), std::string::npos) << e.what();
  }
  EXPECT_FALSE(FileExists(options.BatchFile));
}

// ---- the script run for real ----

// A stand-in for the program: records every argument it gets, one per line.
std::string WriteStandIn(const std::string& folder, const std::string& record) {
  std::string path = folder + "/stand in.sh";
  // Prints each argument in brackets on its own line into the record file, so any splitting,
  // expansion or lost character shows up as a different record.
  WriteFileBytes(path, "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '" + record + "'\n", 0755);
  return path;
}

TEST_F(BatchOptionsTest, HostileNamesReachTheProgramUnchanged) {
  // Each name carries shell syntax: quotes, expansions, command substitution, separators, globs, a
  // tab, a trailing backslash and a leading blank. The script must pass every one of them through
  // as literal text.
  const char* names[] = {
      "my session",
      "quote\"d",
      "single'quote",
      "$HOME",
      "${PATH}x",
      "`touch pwned`",
      "$(touch pwned)",
      "back\\slash",
      "semi;colon && touch pwned",
      "glob*?[a]",
      "h\xC3\xA9llo \xE2\x82\xAC",
      "-dash",
      "tab\tinside",
      "!bang",
      "end\\",
      " leading blank",
  };
  std::string record = dir.File("record.txt");
  // The program itself lives in a folder with a hostile name too.
  std::string programDir = dir.File("bin $USER \"q\" 'x' `id` \\");
  ASSERT_EQ(::mkdir(programDir.c_str(), 0700), 0);
  options.SetProgramPath(WriteStandIn(programDir, record));
  for (const char* name : names) {
    // mkdir, not ForceDirectories: a "\" is a folder separator to the latter.
    std::string folder = dir.File(std::string("d ") + name);
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0) << name;
    options.SessionFile = folder + "/" + name + ".ldr";
    WriteFileBytes(options.SessionFile, kSessionText);
    options.LogFile = folder + "/" + name + ".log";
    options.BatchFile = folder + "/" + name + ".sh";
    // Validate must accept all of these; a leading blank is allowed, unlike the trailing blank
    // refused in the checks above.
    ASSERT_TRUE(options.Validate()) << name << ": " << options.ErrorMessage;
    options.CreateBatchFile();
    // The record is deleted before each run, so a script that fails to start cannot pass on the
    // record of the previous name.
    DeleteFileAt(record);
    // Run from the test's folder, so a script that went wrong litters only there.
    std::string keep = CurrentDirectory();
    ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
    test::TRunResult r = test::RunProgram(options.BatchFile, {});
    ASSERT_EQ(::chdir(keep.c_str()), 0);
    EXPECT_EQ(r.exitCode, 0) << name << r.err;
    // The program receives exactly two arguments, session= and logfile=, each followed by its path
    // byte for byte.
    EXPECT_EQ(test::ReadAll(record), "[session=" + options.SessionFile + "]\n[logfile=" + options.LogFile + "]\n")
        << name;
    // No pwned file in either folder shows that no embedded command ran.
    EXPECT_FALSE(FileExists(folder + "/pwned")) << name;
    EXPECT_FALSE(FileExists(dir.File("pwned"))) << name;
  }
}

// ---- masking ----

TEST(BatchMasking, PasswordValuesAreHidden) {
  struct Case {
    const char* text;
    const char* masked;
  } cases[] = {
      {" sqlite_database=\"/d.db\" sqlite_password=\"secret\" sqlite_unicode=\"True\"",
       " sqlite_database=\"/d.db\" sqlite_password=\"******\" sqlite_unicode=\"True\""},
      {" sqlite_password=\"\" x=\"1\"", " sqlite_password=\"\" x=\"1\""},  // none to hide
      {" sqlite_database=\"/d.db\"", " sqlite_database=\"/d.db\""},
      {"password=secret", "password=secret"},                          // not quoted: not a value to hide
      {" sqlite_password=\"unclosed", " sqlite_password=\"******\""},  // hidden to the end
      {"a password=\"x\" b password=\"y\" c", "a password=\"******\" b password=\"******\" c"},
  };
  // Each quoted value after password= becomes six asterisks. Empty quotes and unquoted values are
  // left alone, and a missing closing quote masks everything to the end of the text.
  for (const auto& c : cases) EXPECT_EQ(MaskPassword(c.text), c.masked) << c.text;
}

TEST(BatchMasking, LogonParametersNeverShowThePassword) {
  TSqliteDBLogonOption logon;
  logon.UseUnicode = "True";
  // Passwords that contain quotes or their own password= text must still come out as exactly six
  // asterisks.
  for (const char* password : {"plain", "with \"quote\" inside", "password=\"x\"", "\""}) {
    for (const char* database : {"/d.db", "/odd/password=\"x.db"}) {
      logon.Password = password;
      logon.Database = database;
      TLogonBatchOptions options;
      options.DestLogonOption = &logon;
      std::string shown = options.DestParamsMasked();
      EXPECT_NE(shown.find("sqlite_password=\"******\""), std::string::npos) << shown;
      std::string withoutDb = shown;
      // Everything before the password parameter, the database value included, is cut off, so the
      // exact comparison covers only what follows it.
      withoutDb.erase(0, withoutDb.find(" sqlite_password"));
      EXPECT_EQ(withoutDb, " sqlite_password=\"******\" sqlite_unicode=\"True\"") << password << " " << database;
      // With no source logon, the source string is empty.
      EXPECT_EQ(options.SourceParamsMasked(), "");
    }
  }
}

TEST(BatchMasking, PanelCaptions) {
  TSqliteDBLogonOption logon;
  TLogonBatchOptions options;
  // Without a logon both the caption and the type name are empty; with one, the caption is the
  // type name followed by the panel role in parentheses.
  EXPECT_EQ(options.DestCaption(), "");
  EXPECT_EQ(options.DestDBTypeName(), "");
  options.DestLogonOption = &logon;
  EXPECT_EQ(options.DestDBTypeName(), "Sqlite");
  EXPECT_EQ(options.DestCaption(), "Sqlite (Target DB)");
  EXPECT_EQ(options.SourceCaption(), "");
  options.SourceLogonOption = &logon;
  EXPECT_EQ(options.SourceCaption(), "Sqlite (Source DB)");
}

}  // namespace
}  // namespace tabulon

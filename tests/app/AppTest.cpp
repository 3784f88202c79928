// The application chain: construction, the one-instance rule, the accessors, and
// the choice between command-line mode and the desktop.
#include <gtest/gtest.h>

#include "app/GranarySessionObjectFactory.h"
#include "app/Tabulon.h"
#include "common/TestUtil.h"
#include "core/AppGlobals.h"
#include "dbtarget/UniConnection.h"
#include "platform/FileUtil.h"
#include "log/DebugHelper.h"
#include "log/Log.h"
#include "log/MemoryLogAppender.h"
#include "platform/Locale.h"

namespace tabulon {

// Opens the protected construction path to the tests.
class TTestTabulon : public TTabulon {
 public:
  // Calls CreateInstance directly so a second construction can be attempted while an application
  // already exists.
  static TTabulon& Create() { return CreateInstance<TTabulon>(); }
};

class TFailingApp : public TGranary {
 public:
  // Its session factory hook throws, so construction fails partway through; the test checks the
  // failure is reported once and no instance is left.
  static void Create() { CreateInstance<TFailingApp>(); }

 protected:
  std::unique_ptr<TConvertSessionObjectFactory> CreateSessionObjectFactory() override {
    throw EError("factory broken");
  }
};

namespace {

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reports.clear();
    // Error texts are collected instead of shown, so tests can compare exactly what was reported.
    TApp::SetErrorReporter([this](const std::string& text) { reports.push_back(text); });
    guiRuns = 0;
    // Desktop mode calls this runner instead of opening a window; each call is counted and
    // delegated to OnGui.
    TGranary::SetGuiRunner([this](TGranary& app) {
      ++guiRuns;
      return OnGui(app);
    });
  }
  void TearDown() override {
    // The command-line path with no processor frees the application, so each test starts with
    // none, as TypedAccessorsRefuseBeforeConstruction asserts.
    if (TApp::Exists()) TConvertApp::Instance().Run();  // frees it (command line with no processor)
    TApp::SetErrorReporter(nullptr);
    TGranary::SetGuiRunner(nullptr);
    TApp::SetCommandLine("", {});
  }
  // The default desktop run does nothing and exits with 0.
  std::function<int(TGranary&)> OnGui = [](TGranary&) { return 0; };
  std::vector<std::string> reports;
  int guiRuns = 0;
};

TEST_F(AppTest, TypedAccessorsRefuseBeforeConstruction) {
  ASSERT_FALSE(TApp::Exists());
  struct Case {
    std::function<void()> call;
    const char* text;
  } cases[] = {{[] { TApp::Instance(); }, "TApp not create."},
               {[] { TConvertApp::Instance(); }, "TConvertApp not create."},
               {[] { TDBConvertApp::Instance(); }, "TDBConvertApp not create."}};
  // With no application, each accessor throws an EError naming its own class.
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no error";
    } catch (const EError& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
  }
}

TEST_F(AppTest, ConstructionPublishesTheFactories) {
  // One argument selects command-line mode; the last part of the path gives AppName "tabulon".
  TApp::SetCommandLine("/usr/local/bin/tabulon", {"logfile=x.log"});
  TTabulon& app = TTabulon::Instance();
  EXPECT_EQ(&TTabulon::Instance(), &app);
  // The same object is returned through the base class accessor.
  EXPECT_EQ(&TDBConvertApp::Instance(), &app);
  EXPECT_EQ(app.AppName(), "tabulon");
  EXPECT_NE(dynamic_cast<TGranarySessionObjectFactory*>(SessionObjectFactory()), nullptr);
  // True only once the factory's registries are built during construction.
  EXPECT_TRUE(SessionObjectFactory()->IsSessionFile("x.ldr"));  // registries are built
  EXPECT_EQ(SourceDBObjectFactory(), nullptr);                  // a text source has no database
  EXPECT_EQ(app.SourceDBType(), "");
  ASSERT_NE(DestDBObjectFactory(), nullptr);
  EXPECT_EQ(DestDBObjectFactory()->GetDBType(), "Sqlite");
  EXPECT_NE(SourceConvertObjectFactory(), nullptr);
  EXPECT_NE(DestConvertObjectFactory(), nullptr);
  EXPECT_FALSE(DBDatesAsText());
}

TEST_F(AppTest, SecondConstructionIsSilentlyRefused) {
  TApp::SetCommandLine("tabulon", {"x"});
  TTabulon& first = TTabulon::Instance();
  // A second construction throws EAbort, not EError, reports nothing, and the first instance stays
  // in place.
  EXPECT_THROW(TTestTabulon::Create(), EAbort);
  EXPECT_EQ(&TApp::Instance(), &first);
  EXPECT_TRUE(reports.empty());  // silent
}

TEST_F(AppTest, ConstructionFailureIsReportedThenCancelledSilently) {
  EXPECT_THROW(TFailingApp::Create(), EAbort);
  EXPECT_FALSE(TApp::Exists());
  // The factory's EError text is reported once before the EAbort cancels construction.
  EXPECT_EQ(reports, (std::vector<std::string>{"factory broken"}));
}

TEST_F(AppTest, AnyArgumentMeansCommandLineAndNoWindow) {
  TApp::SetCommandLine("/opt/tabulon", {"whatever-unknown"});
  TDebugHelper::ClearLog();
  TTabulon& app = TTabulon::Instance();
  EXPECT_TRUE(app.IsCommandLine());
  // An unknown argument runs nothing, so the exit code is nonzero, and the desktop runner is never
  // called.
  int code = app.Run();
  EXPECT_EQ(guiRuns, 0);
  EXPECT_NE(code, 0);              // nothing ran
  EXPECT_FALSE(TApp::Exists());    // Run frees the application object
  EXPECT_EQ(SessionObjectFactory(), nullptr);
  EXPECT_EQ(DestDBObjectFactory(), nullptr);
  // The start line is logged at debug level even though nothing ran.
  EXPECT_NE(TDebugHelper::GetLog().find("[debug]\tStart tabulon"), std::string::npos);
}

TEST_F(AppTest, NoArgumentRunsTheDesktopWithInteractiveLogs) {
  TApp::SetCommandLine("/opt/tabulon", {});
  bool sawLogs = false, hadErrors = false;
  OnGui = [&](TGranary& app) {
    // Inside the desktop run, IsGUI is set and an error marker log at llError is attached.
    sawLogs = app.IsGUI && ErrorMarkerLog() != nullptr && ErrorMarkerLog()->Level == llError;
    TLog::Global().Error("something failed");
    hadErrors = HasErrors();
    // The given text is reported, not the logged message, and the error state is cleared.
    ReportErrorsIfAny("Convert Has Exception.");
    EXPECT_FALSE(HasErrors());
    return 0;
  };
  TTabulon& app = TTabulon::Instance();
  EXPECT_FALSE(app.IsCommandLine());
  EXPECT_EQ(app.Run(), 0);
  EXPECT_EQ(guiRuns, 1);
  EXPECT_TRUE(sawLogs);
  EXPECT_TRUE(hadErrors);
  EXPECT_EQ(reports, (std::vector<std::string>{"Convert Has Exception."}));
  // After the window closes the marker log is detached, so errors logged later are no longer
  // tracked.
  EXPECT_EQ(ErrorMarkerLog(), nullptr);  // detached and freed after the window closed
  EXPECT_FALSE(HasErrors());
}

TEST_F(AppTest, UnhandledDesktopErrorIsLoggedReportedAndClearsMarkers) {
  TApp::SetCommandLine("/opt/tabulon", {});
  OnGui = [&](TGranary& app) {
    TLog::Global().Error("earlier");
    // HandleException reports and logs its text and also clears the marker left by the earlier
    // error.
    app.HandleException("boom");
    EXPECT_FALSE(HasErrors());
    return 0;
  };
  TDebugHelper::ClearLog();
  TTabulon::Instance().Run();
  EXPECT_EQ(reports, (std::vector<std::string>{"boom"}));
  EXPECT_NE(TDebugHelper::GetLog().find("[error]\tboom"), std::string::npos);
}

TEST_F(AppTest, AppNameDropsTheFirstExeCaseSensitively) {
  struct Case {
    const char* path;
    const char* name;
  } cases[] = {{"/x/Tabulon.exe", "Tabulon"}, {"/x/TABULON.EXE", "TABULON.EXE"}, {"a.exe.exe", "a.exe"},
               {"/usr/bin/tabulon", "tabulon"}};
  for (const auto& c : cases) {
    TApp::SetCommandLine(c.path, {"x"});
    EXPECT_EQ(TTabulon::Instance().AppName(), c.name);
    // Running frees each instance so the next case constructs a new one with its own path.
    TConvertApp::Instance().Run();
  }
}

TEST_F(AppTest, SystemInfoNamesLanguageAndDecimalSeparator) {
  TLocaleInfo de;
  de.LanguageName = "German (Germany)";
  de.DecimalSeparator = ",";
  TScopedLocale scope(de);
  TApp::SetCommandLine("tabulon", {"x"});
  std::string info = TTabulon::Instance().GetSystemInfo();
  // GetSystemInfo joins its lines with "\r\n" and reads the language and separator from the
  // current locale.
  EXPECT_NE(info.find("\r\nSystem Language: German (Germany)\r\nSystem Decimal Separator: ,"), std::string::npos);
  EXPECT_FALSE(info.substr(0, info.find("\r\n")).empty());  // the operating system's text comes first
}

// The database information texts come from the target's connection: empty (and
// no version line) while nothing is open; the engine, file, size and encryption
// of a plain and of an encrypted file once connected.
TEST_F(AppTest, DatabaseInformationComesFromTheConnection) {
  test::TTempDir dir;
  TApp::SetCommandLine("tabulon", {"x"});
  TTabulon::Instance();
  TDBConvertApp& app = TDBConvertApp::Instance();
  EXPECT_EQ(app.GetDestDBInfo(), "");
  EXPECT_EQ(app.GetSourceDBInfo(), "");  // this product has no source database
  // Before any connection both texts are empty and no DB Version line appears.
  EXPECT_EQ(app.GetSystemInfo().find("DB Version"), std::string::npos);

  TUniConnection& c = app.DestDBObjectFactory()->Connection();
  struct Case {
    const char* name;
    const char* password;
    const char* version;     // the start of the version text
    const char* encryption;  // the encryption line
  } cases[] = {
      {"plain.db", "", "3.", "\r\nEncryption: none"},
      {"secret.db", "pw 1", "3.", "\r\nEncryption: SQLCipher"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    c.Database = dir.File(k.name);
    c.Password = k.password;
    // Makes Connect create the file when it does not exist yet.
    c.SpecificOptions.SetValue("ForceCreateDatabase", "True");
    c.Connect();
    c.ExecSQL("create table t (a text)");
    // The blob gives the file a real size, so the Size line can be compared with FileSize.
    c.ExecSQL("insert into t values (zeroblob(20000))");
    std::string version = c.ServerVersion();
    // For the encrypted file the version text also carries the cipher version in parentheses.
    if (*k.password) version += " (SQLCipher " + TUniConnection::CipherVersion() + ")";
    std::string info = app.GetDestDBInfo();
    // rfind with start position 0 finds the text only at the very start, so this checks that the
    // info begins with it.
    EXPECT_EQ(info.rfind("DB Type: Sqlite\r\nVersion: " + version + "\r\n", 0), 0u) << info;
    EXPECT_NE(info.find("\r\nFile: " + c.Database + "\r\n"), std::string::npos) << info;
    EXPECT_NE(info.find("\r\nSize: " + std::to_string(FileSize(c.Database)) + " bytes"), std::string::npos) << info;
    EXPECT_NE(info.find(k.encryption), std::string::npos) << info;
    EXPECT_NE(info.find("\r\nSQLite Version: 3."), std::string::npos) << info;
    EXPECT_NE(info.find("\r\nSQLCipher Version: "), std::string::npos) << info;
    // Which of the two engines holds this file is said outright.
    EXPECT_NE(info.find(std::string("\r\nThis database is stored by: ") + (*k.password ? "SQLCipher (SQLite " : "SQLite 3.")),
              std::string::npos)
        << info;
    EXPECT_EQ(info.find("password protected") != std::string::npos, *k.password != '\0') << info;
    // For the empty password a control character is searched instead, since searching for an empty
    // text would always find it at position 0.
    EXPECT_EQ(info.find(k.password[0] ? k.password : "\x01"), std::string::npos) << "the password is never shown";
    std::string system = app.GetSystemInfo();
    EXPECT_NE(system.find("\r\nDest DB Version: " + version), std::string::npos) << system;
    EXPECT_EQ(system.find("Source DB Version"), std::string::npos) << system;
    c.Disconnect();
    // Disconnecting empties the text again, so the next case starts from nothing.
    EXPECT_EQ(app.GetDestDBInfo(), "");
  }
  EXPECT_FALSE(TUniConnection::CipherVersion().empty());
}

}  // namespace
}  // namespace tabulon

// Logon options (store, ini, command line, validation, description) and the logon
// object (by ini, by parameters, failures, EnsureConnected).
#include <gtest/gtest.h>

#include <functional>

#include "common/QuietLogonForm.h"
#include "common/TestUtil.h"
#include "core/RttiUtil.h"
#include "dbtarget/CryptUtil.h"
#include "dbtarget/DBLogon.h"
#include "dbtarget/sqlite/SqliteDBLogonOption.h"
#include "dbtarget/UniConnection.h"
#include "dbtarget/UniQuery.h"
#include "platform/FileUtil.h"
#include "platform/MyIniFile.h"
#include "platform/UserStore.h"

namespace tabulon {
namespace {

using test::TTempDir;

// The store key under which saved connections live. It is deleted before and after each test, so
// entries from other runs never appear.
const char* kRoot = "Software\\Quillbrook\\SqliteList";

class LogonTest : public ::testing::Test {
 protected:
  void SetUp() override { TUserStore::Default().DeleteKey(kRoot); }
  void TearDown() override { TUserStore::Default().DeleteKey(kRoot); }

  // A database file with one table; answers its path.
  std::string MakeDatabase(const std::string& name, const std::string& password = "") {
    std::string file = dir.File(name);
    TUniConnection c;
    c.ProviderName = "SQLite";
    c.Database = file;
    c.Password = password;
    c.SpecificOptions.SetValue("ForceCreateDatabase", "True");
    c.Connect();
    c.ExecSQL("create table t (v)");
    return file;
  }

  // Each string is one "name=value" line added to the list.
  static TNameValueList Params(std::initializer_list<std::string> lines) {
    TNameValueList p;
    for (const auto& l : lines) p.AddLine(l);
    return p;
  }

  TTempDir dir;
};

// Only DBType, UseSSH and UseUnicode appear in the description. The password never does, and
// neither does the database.
TEST_F(LogonTest, OptionIdentityAndDescription) {
  TSqliteDBLogonOption o;
  EXPECT_EQ(o.GetDBType(), "Sqlite");
  EXPECT_EQ(o.GetTypeName(), "Sqlite");
  EXPECT_EQ(o.GetRegistryRoot(), kRoot);
  o.UseUnicode = "True";
  o.Password = "never shown";
  EXPECT_EQ(o.Describe(), "DBType: Sqlite, UseSSH: 0, UseUnicode: True");
}

// Validate sets ErrorMessage on each failure and clears it on success.
TEST_F(LogonTest, ValidateNamesTheMissingFile) {
  TSqliteDBLogonOption o;
  EXPECT_FALSE(o.Validate());
  EXPECT_EQ(o.ErrorMessage, "Please choose Sqlite file.");
  o.Database = dir.File("nope.db");
  EXPECT_FALSE(o.Validate());
  EXPECT_EQ(o.ErrorMessage, "File " + dir.File("nope.db") + " not exists.");
  o.Database = MakeDatabase("yes.db");
  EXPECT_TRUE(o.Validate());
  EXPECT_EQ(o.ErrorMessage, "");
}

// Prefixed keys win over bare ones when both are given, and key matching ignores case. Values are
// trimmed of outer blanks but keep inner ones. The unicode flag arrives lower-cased ("TRUE"
// becomes "true"), and "False" is the default when it is absent.
TEST_F(LogonTest, CommandLineKeys) {
  struct Case {
    TNameValueList params;
    std::string database, password, unicode;
  } cases[] = {
      {Params({"sqlite_database= /d/a.db ", "sqlite_password=pw", "sqlite_unicode=TRUE"}), "/d/a.db", "pw", "true"},
      {Params({"database=/d/b.db", "password= p w "}), "/d/b.db", "p w", "False"},
      {Params({"SQLITE_DATABASE=/d/c.db", "database=/d/other.db"}), "/d/c.db", "", "False"},
      {Params({"session=x.ldr"}), "", "", "False"},
  };
  for (auto& c : cases) {
    TSqliteDBLogonOption o;
    o.LoadFromParams(c.params);
    EXPECT_EQ(o.Database, c.database);
    EXPECT_EQ(o.Password, c.password);
    EXPECT_EQ(o.UseUnicode, c.unicode);
  }
  TSqliteDBLogonOption o;
  o.Database = "/d/a b.db";
  o.Password = "pw";
  o.UseUnicode = "True";
  // The output starts with a blank, and every value is wrapped in double quotes, so paths with
  // blanks survive.
  EXPECT_EQ(o.GetCmdLineParams(), " sqlite_database=\"/d/a b.db\" sqlite_password=\"pw\" sqlite_unicode=\"True\"");
}

// The password is written enciphered, with PasswordEncrypted set to -1, even though SavePassword
// is off. Booleans are stored as -1 and 0, other sections are left untouched, and the raw file
// never holds the clear password.
TEST_F(LogonTest, IniSectionKeepsThePasswordEncipheredEvenWithoutSavePassword) {
  std::string ini = dir.Write("s.ldr", "[Load]\nSourceFileName=a.csv\n");
  TSqliteDBLogonOption o;
  o.Database = "/data/x.db";
  o.Password = "s3cret";
  o.SavePassword = false;
  o.UseUnicode = "True";
  o.SaveToIni(ini, "TargetDB");
  TMyIniFile f(ini);
  EXPECT_EQ(f.ReadString("TargetDB", "Password", ""), EncryptPassword("s3cret"));
  EXPECT_EQ(f.ReadString("TargetDB", "PasswordEncrypted", ""), "-1");
  EXPECT_EQ(f.ReadString("TargetDB", "SavePassword", ""), "0");
  EXPECT_EQ(f.ReadString("TargetDB", "DBType", ""), "Sqlite");
  EXPECT_EQ(f.ReadString("TargetDB", "UseUnicode", ""), "-1");
  EXPECT_EQ(f.ReadString("Load", "SourceFileName", ""), "a.csv");  // other sections untouched
  EXPECT_EQ(test::ReadAll(ini).find("s3cret"), std::string::npos);

  TSqliteDBLogonOption back;
  back.LoadFromIni(ini, "TargetDB");
  EXPECT_EQ(back.Database, "/data/x.db");
  EXPECT_EQ(back.Password, "s3cret");
  EXPECT_TRUE(back.PasswordEncrypted);
  EXPECT_FALSE(back.SavePassword);
  EXPECT_EQ(back.UseUnicode, "True");
}

// Entries are keyed by the database path. A path with backslashes is kept whole, and the LastTime
// subkey is not listed as a connection. The password is stored only when SavePassword is on, and
// never in clear text.
TEST_F(LogonTest, StoreKeepsThePasswordOnlyWhenAskedAndListsPaths) {
  TSqliteDBLogonOption o;
  o.Database = "/home/u/db/one.db";
  o.Password = "pw1";
  o.SavePassword = true;
  o.SaveToRegistry(o.Database);
  o.Database = "C:\\data\\two.db";  // a path typed the Windows way
  o.SavePassword = false;
  o.SaveToRegistry(o.Database);
  TUserStore::Default().CreateKey(std::string(kRoot) + "\\LastTime");

  EXPECT_EQ(o.GetSavedConnectionNames(), (std::vector<std::string>{"/home/u/db/one.db", "C:\\data\\two.db"}));
  TSqliteDBLogonOption a, b;
  a.LoadFromRegistry("/home/u/db/one.db");
  EXPECT_EQ(a.Database, "/home/u/db/one.db");
  EXPECT_EQ(a.Password, "pw1");
  EXPECT_TRUE(a.SavePassword);
  b.LoadFromRegistry("C:\\data\\two.db");
  EXPECT_EQ(b.Password, "");
  EXPECT_FALSE(b.SavePassword);
  EXPECT_EQ(test::ReadAll(TUserStore::Default().FileName()).find("pw1"), std::string::npos);

  // The last connection is kept per role name, so the "Dest" role starts empty.
  o.SetLastConnection("", "/home/u/db/one.db");
  EXPECT_EQ(o.GetLastConnection(""), "/home/u/db/one.db");
  EXPECT_EQ(o.GetLastConnection("Dest"), "");
}

// A password without the PasswordEncrypted flag is read as plain text. With the flag set, text
// that is not hex raises an error instead of being returned.
TEST_F(LogonTest, StoredPasswordsReadAsWritten) {
  std::string key = std::string(kRoot) + "\\" + EncodeConnectionKeyName("/x.db");
  TUserStore& store = TUserStore::Default();
  store.WriteValue(key, "Password", "plain");  // no "PasswordEncrypted"
  TSqliteDBLogonOption o;
  o.LoadFromRegistry("/x.db");
  EXPECT_EQ(o.Password, "plain");
  EXPECT_EQ(o.UseUnicode, "False");

  store.WriteValue(key, "PasswordEncrypted", "True");
  store.WriteValue(key, "Password", "not hex!");
  try {
    o.LoadFromRegistry("/x.db");
    ADD_FAILURE();
  } catch (const EError& e) {
    EXPECT_STREQ(e.what(), "Error: not a Hex String");
  }
}

TEST_F(LogonTest, LogonByIniAndParamsConnect) {
  std::string plain = MakeDatabase("plain.db");
  std::string secret = MakeDatabase("secret.db", "k3y");
  std::string ini = dir.File("s.ldr");
  TSqliteDBLogonOption o;
  o.Database = secret;
  o.Password = "k3y";
  o.SaveToIni(ini, "TargetDB");

  // The constructor sets the provider and its options before any logon.
  TDBLogon logon("Sqlite");
  EXPECT_EQ(logon.Connection().ProviderName, "SQLite");
  EXPECT_EQ(logon.Connection().SpecificOptions.Value("Direct"), "True");
  EXPECT_EQ(logon.Connection().SpecificOptions.Value("NativeDate"), "False");
  EXPECT_EQ(logon.Provider().GetProviderName(), "SQLite");
  EXPECT_TRUE(logon.LogonByIni(ini, "TargetDB"));
  EXPECT_TRUE(logon.Connection().IsEncrypted());
  EXPECT_EQ(logon.GetConnectionName(), secret);

  logon.Logoff();
  EXPECT_FALSE(logon.IsConnected());
  // The second logon gives no password and must not reuse the key from the ini logon.
  EXPECT_TRUE(logon.LogonByParams(Params({"sqlite_database=" + plain})));
  EXPECT_FALSE(logon.Connection().IsEncrypted());  // the earlier key does not stick
  EXPECT_EQ(logon.GetConnectionName(), plain);
}

// Each failure raises an error that starts with the route (cmd or ini) and the database path,
// followed by the cause. The correct password never appears, and the connection stays closed.
TEST_F(LogonTest, FailedLogonsSayHowAndWhich) {
  std::string secret = MakeDatabase("secret.db", "right");
  TDBLogon logon("Sqlite");
  struct Case {
    std::function<bool()> run;
    std::string start;
    std::string part;
  } cases[] = {
      {[&] { return logon.LogonByParams(Params({"database=" + secret, "password=wrong"})); },
       "Can not via cmd login database " + secret + ". ", "wrong password"},
      {[&] { return logon.LogonByParams(Params({"database=" + dir.File("no/such.db")})); },
       "Can not via cmd login database " + dir.File("no/such.db") + ". ", "does not exist"},
      {[&] {
         std::string ini = dir.Write("bad.ldr", "[TargetDB]\nDatabase=/d/x.db\nPasswordEncrypted=-1\nPassword=xyz\n");
         return logon.LogonByIni(ini, "TargetDB");
       },
       "Can not via ini login database /d/x.db. ", "Error: not a Hex String"},
  };
  for (auto& c : cases) {
    try {
      c.run();
      ADD_FAILURE() << c.start;
    } catch (const EError& e) {
      std::string m = e.what();
      EXPECT_EQ(m.rfind(c.start, 0), 0u) << m;
      EXPECT_NE(m.find(c.part), std::string::npos) << m;
      EXPECT_EQ(m.find("right"), std::string::npos) << "a password in a message: " << m;
    }
    EXPECT_FALSE(logon.IsConnected());
  }
}

TEST_F(LogonTest, EnsureConnectedReopensOrReports) {
  std::string file = MakeDatabase("e.db");
  TDBLogon logon("Sqlite");
  std::vector<std::string> shown;
  // The handler is static and shared, so it is reset to nullptr at the end to keep later tests
  // from collecting messages.
  TDBLogon::SetMessageHandler([&](const std::string& m) { shown.push_back(m); });
  ASSERT_TRUE(logon.LogonByParams(Params({"sqlite_database=" + file})));
  logon.Logoff();
  // After Logoff, EnsureConnected reconnects without reporting anything. Once the file is deleted,
  // it returns false and reports exactly once.
  EXPECT_TRUE(logon.EnsureConnected());
  EXPECT_TRUE(shown.empty());
  logon.Logoff();
  DeleteFileAt(file);
  EXPECT_FALSE(logon.EnsureConnected());
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find("does not exist"), std::string::npos);
  TDBLogon::SetMessageHandler(nullptr);
}

// With no form registered, LogonForm is null and LogonByDialog throws. Constructing a logon for a
// kind without classes throws too.
TEST_F(LogonTest, NoDialogWithoutTheDesktopAndTheDialogOnceItIsThere) {
  TDBLogon logon("Sqlite");
  EXPECT_EQ(logon.LogonForm(), nullptr);
  EXPECT_THROW(logon.LogonByDialog(), EError);
  EXPECT_THROW(TDBLogon("Oracle"), EError);  // no classes for that kind

  // The program makes its target before the desktop registers the dialog: the
  // logon made then still shows it.
  TRttiUtil::RegisterComponent("USqliteLogonForm.TSqliteLogonForm",
                               [](TComponent*) -> std::unique_ptr<TComponent> { return std::make_unique<test::TQuietLogonForm>(); });
  // The form is registered after the logon object exists and is still used, so the form is looked
  // up when the dialog is requested. The quiet form answers the file stored in its static File().
  test::TQuietLogonForm::File() = dir.File("late.db");
  // The file chosen through the dialog does not exist yet, so creation is forced.
  logon.Connection().SpecificOptions.SetValue("ForceCreateDatabase", "True");
  EXPECT_TRUE(logon.LogonByDialog());
  ASSERT_NE(logon.LogonForm(), nullptr);
  // The form edits the logon's own option object, checked by address.
  EXPECT_EQ(static_cast<test::TQuietLogonForm*>(logon.LogonForm())->Option, &logon.LogonOption());
  EXPECT_EQ(logon.Connection().Database, dir.File("late.db"));
  logon.Logoff();
}

}  // namespace
}  // namespace tabulon

// A generated script run end to end: the real program imports a file into a
// password-protected database whose logon it finds only in the session file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "batch/LogonBatchOptions.h"
#include "common/TestUtil.h"
#include "dbtarget/sqlite/SqliteDBLogonOption.h"
#include "dbtarget/UniConnection.h"
#include "dbtarget/UniQuery.h"
#include "platform/FileUtil.h"

namespace tabulon {
namespace {

// Opens a SQLite connection with a password; create sets ForceCreateDatabase for the first open,
// which makes the file and its table, and later opens use the existing file.
std::unique_ptr<TUniConnection> Open(const std::string& file, const std::string& password, bool create) {
  auto c = std::make_unique<TUniConnection>();
  c->ProviderName = "SQLite";
  c->Database = file;
  c->Password = password;
  if (create) c->SpecificOptions.SetValue("ForceCreateDatabase", "True");
  c->Connect();
  return c;
}

TEST(BatchRun, ScriptImportsThroughTheSessionsLogonSection) {
  test::TTempDir dir;
  // The folder name holds a blank, a $ and single quotes, so the script's quoting is tested on the
  // whole path.
  std::string folder = dir.File("my jobs $HOME 'q'");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  std::string database = folder + "/target.db";
  Open(database, "s3cret pass", true)->ExecSQL("create table t (id integer, name text)");
  std::string csv = folder + "/people.csv";
  WriteFileBytes(csv, "id,name\n1,Ann\n2,Bob\n");
  std::string session = folder + "/daily run.ldr";
  // The session describes the import but has no logon; CreateBatchFile adds the TargetDB section
  // that the program needs to open the database.
  WriteFileBytes(session, "[Load]\nConvertType=TxtToTable\nSourceType=Txt\nDestType=Table\nSourceFile=" + csv +
                              "\nSourceHeader=-1\nSourceDelimiter=,\nDestTable=t\nLoadType=0\n"
                              "DestFields=id#integer##|name#text##\n");

  TSqliteDBLogonOption logon;
  logon.Database = database;
  logon.Password = "s3cret pass";
  TLogonBatchOptions options;
  options.DestLogonOption = &logon;
  options.SetProgramPath(TABULON_EXE);
  options.SessionFile = session;
  options.LogFile = folder + "/daily run.log";
  options.BatchFile = folder + "/daily run.sh";
  ASSERT_TRUE(options.Validate()) << options.ErrorMessage;
  options.CreateBatchFile();
  // Only the ciphered password reaches the session file, never the cleartext.
  EXPECT_EQ(test::ReadAll(session).find("s3cret"), std::string::npos);

  test::TRunResult r = test::RunProgram(options.BatchFile, {});
  std::string log = test::ReadAll(options.LogFile);
  EXPECT_EQ(r.exitCode, 0) << r.err << log;
  // The log shows the session path on an info line ending in CRLF and an End Convert line, so the
  // program read this session and finished.
  EXPECT_NE(log.find("] [info]\t" + session + "\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("End Convert"), std::string::npos) << log;

  auto c = Open(database, "s3cret pass", false);
  TUniQuery q(c.get());
  // Names are joined in id order, so the result does not depend on the order in which rows are
  // stored.
  q.SetSQL("select group_concat(name, ',') from (select name from t order by id)");
  q.Open();
  EXPECT_EQ(q.AsString(0), "Ann,Bob");
}

}  // namespace
}  // namespace tabulon

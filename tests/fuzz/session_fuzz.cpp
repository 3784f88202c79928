// A session file of arbitrary text loaded end to end: LoadSession reads every
// option record, and the engine runs its items into an in-memory database over a
// small sandbox of source files. Keys that reach out of the sandbox (downloads,
// SQL files, log files, moving files) are dropped, and the paths of SourceFile,
// DataFile and DataFolder are taken into the sandbox. Property: loading and
// running fail only with an error that carries a message, never otherwise; and
// in append and replace mode the rows the run reports as converted are the rows
// the tables hold.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/GranarySessionObjectFactory.h"
#include "app/Startup.h"
#include "core/AppGlobals.h"
#include "dbtarget/DBConvertObjectFactory.h"
#include "dbtarget/DBObjectFactory.h"
#include "dbtarget/TableDestOptions.h"
#include "dbtarget/UniConnection.h"
#include "dbtarget/UniQuery.h"
#include "engine/ConvertSessionExecutor.h"
#include "engine/Outputer.h"
#include "platform/FileUtil.h"
#include "platform/Utf8.h"
#include "session/ConvertSession.h"

namespace {

using namespace tabulon;

struct TWorld {
  std::string sandbox;
  std::unique_ptr<TDBObjectFactory> db;
  std::unique_ptr<TDBConvertObjectFactory> convert;
  std::unique_ptr<TGranarySessionObjectFactory> sessions;
};

TWorld& World() {
  static TWorld* world = [] {
    char tmpl[] = "/tmp/tabulon-fuzz-XXXXXX";
    if (!::mkdtemp(tmpl)) std::abort();
    std::string root = tmpl;
    ::setenv("HOME", (root + "/home").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root + "/home/.local/share").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root + "/home/.config").c_str(), 1);
    ::setenv("XDG_DOCUMENTS_DIR", (root + "/home/Documents").c_str(), 1);
    RunStartupActions();
    auto* w = new TWorld;
    w->sandbox = root + "/s";
    w->db = std::make_unique<TDBObjectFactory>("Sqlite");
    TUniConnection& c = w->db->Connection();
    c.Database = ":memory:";
    c.SpecificOptions.SetValue("ForceCreateDatabase", "True");
    c.Connect();
    w->convert = std::make_unique<TDBConvertObjectFactory>();
    w->convert->SetConnection(&c);
    SetDestDBObjectFactory(w->db.get());
    SetDestConvertObjectFactory(w->convert.get());
    w->sessions = std::make_unique<TGranarySessionObjectFactory>();
    w->sessions->BuildRegistries();
    return w;
  }();
  return *world;
}

// Keeps letters, digits, ".", "_" and "-" of a name, so it stays in the sandbox.
std::string SandboxName(std::string_view value) {
  std::string out;
  for (char c : value)
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-')
      out += c;
  if (out == "." || out == "..") out.clear();
  return out.substr(0, 40);
}

std::string Sandboxed(const std::string& text, const std::string& sandbox) {
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    size_t eq = line.find('=');
    if (eq != std::string::npos) {
      std::string key = AsciiLower(Trim(line.substr(0, eq)));
      if (key == "sourceurl" || key == "savetosqlfile" || key == "logfile" || key == "movefiles" ||
          key == "movetofolder")
        continue;
      if (key == "sourcefile" || key == "datafile" || key == "datafolder") {
        std::string name = SandboxName(line.substr(eq + 1));
        line = line.substr(0, eq + 1) + (name.empty() ? std::string() : sandbox + "/" + name);
      }
    }
    out += line + "\n";
  }
  return out;
}

int64_t Count(TUniConnection& c, const char* table) {
  TUniQuery q(&c);
  q.SetSQL(std::string("select count(*) from ") + table);
  q.Open();
  return q.AsInteger(0);
}

// Runs leave rejected-rows files, backups and logs among the sources; left
// there, later folder runs take them in and each input runs slower and depends
// on the ones before it. Every input starts from the same few files.
void ResetSandbox(const std::string& sandbox) {
  std::error_code ignored;
  std::filesystem::remove_all(sandbox, ignored);
  ForceDirectories(sandbox + "/in/sub");
  WriteFileBytes(sandbox + "/d.csv", "id,name,born\r\n1,Ann,1990-01-02\r\n2,Bob,31.12.2001\r\n3,\"C, D\",\r\n");
  WriteFileBytes(sandbox + "/e.txt", "a;b\n1;2\n\n3\n");
  WriteFileBytes(sandbox + "/in/a.csv", "id,name\n10,x\n11,y\n");
  WriteFileBytes(sandbox + "/in/b.csv", "id,name\n12,z\n");
  WriteFileBytes(sandbox + "/in/sub/c.csv", "id,name\n13,w\n");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TWorld& w = World();
  if (size < 1) return 0;
  ResetSandbox(w.sandbox);
  TUniConnection& c = w.db->Connection();
  c.ExecSQL("drop table if exists t");
  c.ExecSQL("drop table if exists u");
  c.ExecSQL("create table t (id integer primary key, name text, born date)");
  c.ExecSQL("create table u (a text, b double)");
  std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string file = w.sandbox + ((data[0] & 1) ? "/s.ldm" : "/s.ldr");
  WriteFileBytes(file, Sandboxed(text, w.sandbox));
  std::unique_ptr<TConvertSession> session;
  try {
    session = w.sessions->LoadSession(file);
  } catch (const std::exception& e) {
    if (!*e.what()) __builtin_trap();  // every refusal says why
    return 0;
  }
  TLogConvertOutputer outputer;
  outputer.FileName = w.sandbox + "/run.log";
  DeleteFileAt(outputer.FileName);
  TConvertSessionExecutor executor;
  executor.SetOutputer(&outputer);
  executor.SetSession(session.get());
  try {
    executor.Execute();
  } catch (const std::exception& e) {
    if (!*e.what()) __builtin_trap();
    return 0;
  }
  if (c.InTransaction()) __builtin_trap();  // every item ends its transaction
  auto* dest = dynamic_cast<TTableDestOptions*>(&session->DestSetOptions().DestOptions());
  if (dest && (dest->TableOptions.LoadType == "Append" || dest->TableOptions.LoadType == "Replace") &&
      dest->TableOptions.SaveToSqlFile.empty()) {
    if (Count(c, "t") + Count(c, "u") != executor.TotalConverted()) __builtin_trap();
  }
  return 0;
}

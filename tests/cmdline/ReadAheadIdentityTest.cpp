// The executable imports the same rows into SQLite, writes the same rejected rows
// and the same log whether rows are read ahead on a thread of their own
// (TABULON_OVERLAP=1) or by the loop itself (TABULON_OVERLAP=0): narrow typed
// rows, messy multi-line quoted values, failing rows with an error limit, and a
// folder of files into one table, and targets where a failing row keeps the rows
// before it in the same statement.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <functional>
#include <regex>

#include "common/SqliteFile.h"
#include "common/TestUtil.h"
#include "platform/FileUtil.h"

namespace tabulon {
namespace {

using test::TTempDir;

// Every row of the table, every column as SQLite quotes it (type included).
std::string Dump(const std::string& db) {
  sqlite3* h = nullptr;
  std::string out;
  // If the database cannot be opened, the marker text is returned instead of rows, so two failing
  // runs still compare equal.
  if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return "cannot open";
  sqlite3_stmt* st = nullptr;
  // Ordering by rowid compares rows in the order they were stored. If prepare fails, st stays null
  // and the dump is empty, which the check that rows are not empty then catches.
  if (sqlite3_prepare_v2(h, "select * from t order by rowid", -1, &st, nullptr) == SQLITE_OK) {
    int n = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
      for (int i = 0; i < n; ++i) {
        // The type is read before the text because sqlite3_column_text may convert the value. The
        // prefix keeps integer 1 and text "1" apart, and NULL gives type 5 with empty text.
        int type = sqlite3_column_type(st, i);
        const unsigned char* t = sqlite3_column_text(st, i);
        out += std::to_string(type) + ":" + (t ? reinterpret_cast<const char*>(t) : "") + "|";
      }
      out += "\n";
    }
  }
  sqlite3_finalize(st);
  sqlite3_close(h);
  return out;
}

// Timestamps, elapsed times and the run's own folder are replaced, so logs written under "inline"
// and "ahead" can be compared byte for byte.
std::string Masked(const std::string& text, const std::string& folder) {
  // The patterns are static so they are built only once for all calls.
  static const std::regex stamp(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3})");
  static const std::regex elapsed(R"(Elapsed: [0-9:.]+)");
  std::string t = std::regex_replace(std::regex_replace(text, stamp, "<time>"), elapsed, "Elapsed: <t>");
  // Every occurrence of the folder path is replaced, including those inside file paths of the
  // session, database and sources.
  for (size_t p; (p = t.find(folder)) != std::string::npos;) t.replace(p, folder.size(), "<dir>");
  return t;
}

// Writes a header plus rows 1 to n, each ending in CRLF, with row(i) supplying the text of row i.
std::string Rows(int n, const std::function<std::string(int)>& row) {
  std::string text = "id,name,born,amount,flag,note\r\n";
  for (int i = 1; i <= n; ++i) text += row(i) + "\r\n";
  return text;
}

const char* const kTable =
    "create table t (id integer primary key, name text, born date, amount real, flag integer, note text)";

// files holds name and bytes pairs written into the run's "in" folder. folder selects the TxtSet
// session over the whole folder instead of files[0]. table is the create statement run before the
// import.
struct TCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;
  // These keys are appended after the defaults. LoadType=0 is added only when they name no
  // LoadType.
  std::string keys;
  bool folder = false;
  std::string arg;  // one more command-line argument
  std::string table = kTable;
};

struct TOutcome {
  int exitCode = -1;
  std::string rows, log, bad;
};

class ReadAheadIdentityTest : public ::testing::Test {
 protected:
  TOutcome Run(const TCase& c, bool ahead) {
    // Each mode gets its own subfolder, so the two runs never share a database, log or
    // rejected-rows file.
    std::string sub = dir.File(ahead ? "ahead" : "inline");
    ::mkdir(sub.c_str(), 0700);
    ::mkdir((sub + "/in").c_str(), 0700);
    // dir.Write takes a path relative to the temp folder, so the mode prefix is rebuilt here
    // rather than reusing sub.
    for (const auto& [name, bytes] : c.files) dir.Write(std::string(ahead ? "ahead" : "inline") + "/in/" + name, bytes);
    std::string db = sub + "/t.db";
    test::Exec(db, c.table);
    std::string keys = std::string("[Load]\r\n") +
                       (c.folder ? "ConvertType=TxtSetToTable\r\nSourceType=TxtSet\r\nDataFolder=" + sub +
                                       "/in\r\nFilter=*.csv\r\n"
                                 : "ConvertType=TxtToTable\r\nSourceType=Txt\r\nSourceFile=" + sub + "/in/" +
                                       c.files[0].first + "\r\n") +
                       "DestType=Table\r\nSourceDelimiter=,\r\nSourceQuotedBy=\"\r\nSourceHeader=-1\r\nDestTable=t\r\n" +
                       (c.keys.find("LoadType=") == std::string::npos ? "LoadType=0\r\n" : "") +
                       "DestFields=id#integer##|name#text##|born#date#dd.mm.yyyy#|amount#real##|"
                       "flag#integer##|note#text##\r\n" + c.keys;
    std::string session = dir.Write(std::string(ahead ? "ahead" : "inline") + (c.folder ? "/s.ldm" : "/s.ldr"), keys);
    std::string log = sub + "/run.log";
    std::vector<std::string> args = {"session=" + session, "logfile=" + log, "sqlite_database=" + db};
    if (!c.arg.empty()) args.push_back(c.arg);
    // TABULON_OVERLAP is the only difference between the two runs; 300 is passed as the run's time
    // limit.
    test::TRunResult r =
        test::RunProgram(TABULON_EXE, args, {std::string("TABULON_OVERLAP=") + (ahead ? "1" : "0")}, 300);
    TOutcome o;
    o.exitCode = r.exitCode;
    o.rows = Dump(db);
    o.log = Masked(test::ReadAll(log), sub);
    for (const auto& [name, bytes] : c.files)
      o.bad += name + ":" + test::ReadAll(sub + "/in/" + ChangeFileExt(name, "") + "_bad.txt") + "\n";
    return o;
  }
  TTempDir dir;
};

// For i=1 this gives "1,Name 1,02.02.1951,1.1,1," followed by the note. Days stay within 1 to 28,
// so every generated date exists in every month.
std::string Narrow(int i) {
  char born[16];
  std::snprintf(born, sizeof born, "%02d.%02d.%04d", 1 + i % 28, 1 + i % 12, 1950 + i % 70);
  return std::to_string(i) + ",Name " + std::to_string(i % 999) + "," + born + "," + std::to_string(i % 99999) + "." +
         std::to_string(i % 100) + "," + std::to_string(i % 2) + ",K\xC3\xB6ln";
}

TEST_F(ReadAheadIdentityTest, SameRowsRejectedRowsAndLogWithAndWithoutReadingAhead) {
  const TCase cases[] = {
      {"narrow", {{"n.csv", Rows(4000, Narrow)}}, "ErrorsToAllow=0\r\n", false, ""},
      {"narrow in one transaction", {{"n.csv", Rows(2500, Narrow)}}, "ErrorsToAllow=0\r\n", false, "commit_count=0"},
      {"messy multi-line",
       {{"m.csv", Rows(2000, [](int i) {
           // Every fifth row gets a quoted note holding line breaks, doubled quotes and a blank
           // line, and every 13th an extra column. For i=65 the fifth-row case wins because it is
           // checked first.
           std::string r = std::to_string(i) + ",\"Doe, " + std::to_string(i) + "\",01.02.1990,1.5,1,";
           if (i % 5 == 0) return r + "\"line one\r\nline \"\"two\"\"\r\n\r\nline four\"";
           if (i % 13 == 0) return r + "\"a,b\",extra";
           return r + "plain";
         })}},
       "SourceMultiLine=-1\r\nErrorsToAllow=0\r\n", false, ""},
      {"failing rows and an error limit",
       {{"f.csv", Rows(3000, [](int i) {
           // Failing rows are 450, 900 and so on (6), 700, 1400, 2100 and 2800 (4), and 1100 and
           // 2200 (2): 12 in all, more than ErrorsToAllow=5. Row 700 reuses id 699.
           if (i % 450 == 0) return std::to_string(i) + ",x,01.01.2000,not a number,1,n";  // cannot convert
           if (i % 700 == 0) return std::to_string(i - 1) + ",x,01.01.2000,1,1,n";          // duplicate key
           if (i % 1100 == 0) return std::to_string(i) + ",x,31.02.2000,1,1,n";             // no such day
           return Narrow(i);
         })}},
       "ErrorsToAllow=5\r\n", false, ""},
      {"a folder into one table",
       {{"a.csv", Rows(1500, Narrow)},
        {"b.csv", Rows(3, [](int i) { return std::to_string(i) + ",dup,01.01.2000,1,1,n"; })},  // keys taken by a.csv
        {"c.csv", Rows(1200, [](int i) { return Narrow(i + 2000); })}},
       "ErrorsToAllow=0\r\n", true, ""},
      // Where a failing row keeps the rows before it in its statement, rows are
      // written one statement each, whether read ahead or not.
      {"a key that keeps a failing statement's earlier rows",
       {{"k.csv", Rows(2000, [](int i) { return Narrow(i % 300 == 0 ? i - 1 : i); })}}, "ErrorsToAllow=0\r\n", false,
       "", "create table t (id integer primary key on conflict fail, name text, born date, amount real, flag integer, "
           "note text)"},
      {"upsert, keys repeated within the file and within one statement's rows",
       {{"u.csv", Rows(3000, [](int i) { return Narrow(i % 7 == 0 ? i - 3 : (i % 500 == 0 ? 1 : i)); })}},
       "LoadType=3\r\nUpdateKey=id\r\nErrorsToAllow=0\r\n", false, ""},
      {"a trigger failing some rows",
       {{"g.csv", Rows(2000, Narrow)}}, "ErrorsToAllow=0\r\n", false, "",
       std::string(kTable) + "; create trigger tr before insert on t when new.id % 97 = 0 "
                             "begin select raise(fail, 'no multiples of 97'); end"},
  };
  // Both folders are removed after each case, because the next case's Run reuses the same
  // subfolder names.
  for (const TCase& c : cases) {
    TOutcome inlineRun = Run(c, false);
    TOutcome aheadRun = Run(c, true);
    // Without this check, two runs that stored nothing would pass as identical.
    EXPECT_NE(inlineRun.rows, "") << c.name;
    EXPECT_EQ(aheadRun.exitCode, inlineRun.exitCode) << c.name;
    EXPECT_EQ(aheadRun.rows, inlineRun.rows) << c.name;
    EXPECT_EQ(aheadRun.bad, inlineRun.bad) << c.name;
    EXPECT_EQ(aheadRun.log, inlineRun.log) << c.name;
    test::RemoveTree(dir.File("inline"));
    test::RemoveTree(dir.File("ahead"));
  }
}

}  // namespace
}  // namespace tabulon

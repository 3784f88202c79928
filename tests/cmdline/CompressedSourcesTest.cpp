// Compressed sources and standard input through the tabulon executable: the rows
// stored, the rejected rows, the messages and the exit status, for each format,
// for damaged files, for a folder of mixed files and for pipes.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "common/Compressors.h"
#include "common/SqliteFile.h"
#include "common/TestUtil.h"
#include "platform/FileUtil.h"
#include "platform/Utf8.h"

namespace tabulon {
namespace {

using std::string_literals::operator""s;
using test::TTempDir;

// Multi-line quoted values and a row the table refuses (its id is no integer).
const std::string kCsv =
    "id,name,note\r\n"
    "1,Ann,\"two\r\nlines\"\r\n"
    "2,Bj\xC3\xB6rn,plain\r\n"
    "x,Bad,\"not a number\"\r\n"
    "3,\"Cy, Jr.\",\"with \"\"quotes\"\"\"\r\n";

const test::TRows kStored = {{"1", "Ann", "two\r\nlines"}, {"2", "Bj\xC3\xB6rn", "plain"}, {"3", "Cy, Jr.", "with \"quotes\""}};

std::string Numbered(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) text += std::to_string(i) + ",n" + std::to_string(i) + ",v\n";
  return text;
}

class CompressedSourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db = dir.File("t.db");
    test::Exec(db, "create table t (id integer not null check (typeof(id) = 'integer'), name text, note text)");
    log = dir.File("run.log");
  }
  std::string Session(const std::string& source, const std::string& extra = "") {
    return dir.Write("s.ldr", "[Load]\r\nConvertType=TxtToTable\r\nSourceType=Txt\r\nDestType=Table\r\nSourceFile=" + source +
                                  "\r\nSourceDelimiter=,\r\nSourceQuotedBy=\"\r\nSourceHeader=-1\r\nSourceMultiLine=-1\r\nDestTable=t\r\n" +
                                  extra);
  }
  test::TRunResult Run(const std::string& session) {
    return test::RunProgram(TABULON_EXE, {"session=" + session, "logfile=" + log, "sqlite_database=" + db}, {}, 120);
  }
  // Through the shell, with `producer` piped into the program's standard input.
  test::TRunResult Piped(const std::string& producer, const std::string& session) {
    return test::RunProgram(
        "/bin/sh", {"-c", "(" + producer + ") | \"$0\" session=\"$1\" logfile=\"$2\" sqlite_database=\"$3\"", TABULON_EXE,
                    session, log, db},
        {}, 120);
  }
  test::TRows Stored() { return test::Select(db, "select id, name, note from t order by id"); }
  std::string Count() { return test::Query(db, "select count(*) from t"); }

  TTempDir dir;
  std::string db, log;
};

TEST_F(CompressedSourcesTest, EachFormatImportsLikeThePlainFile) {
  const std::string wide = "\xFF\xFE"s + Utf8ToUtf16(kCsv, false);
  struct Case {
    std::string name, file, bytes;
  } cases[] = {
      {"gzip", "a.csv.gz", test::Gzip(kCsv)},
      {"zstd", "a.csv.zst", test::Zstd(kCsv)},
      {"xz", "a.csv.xz", test::Xz(kCsv)},
      {"bzip2", "a.csv.bz2", test::Bzip2(kCsv)},
      {"gzip UTF-16", "w.csv.gz", test::Gzip(wide)},
      {"zstd UTF-16", "w.csv.zst", test::Zstd(wide)},
      {"concatenated gzip members", "m.csv.gz", test::CompressInPieces("gzip", kCsv, 3)},
      {"zstd frames", "f.csv.zst", test::CompressInPieces("zstd", kCsv, 4)},
      {"gzip named .csv", "g.csv", test::Gzip(kCsv)},
      {"plain named .gz", "p.csv.gz", kCsv},
  };
  for (const auto& c : cases) {
    test::Exec(db, "delete from t");
    const std::string file = dir.Write(c.file, c.bytes);
    test::TRunResult r = Run(Session(file));
    // The refused row makes the status 1; it goes to a plain-text file named
    // after the source without its compression suffix.
    EXPECT_EQ(r.exitCode, 1) << c.name << ": " << r.err;
    EXPECT_EQ(Stored(), kStored) << c.name;
    const std::string stem = file.substr(0, file.find('.', file.rfind('/')));
    const std::string bad = test::ReadAll(stem + "_bad.txt");
    EXPECT_NE(bad.find("\"x\",\"Bad\""), std::string::npos) << c.name << ": " << bad;
    ::unlink((stem + "_bad.txt").c_str());
  }
}

// Every complete row before the fault is stored; the item fails, saying what
// was wrong and where; the status is 1.
TEST_F(CompressedSourcesTest, DamagedFilesFailAfterTheirCompleteRows) {
  const std::string text = "id,name,note\n" + Numbered(1, 30000);
  for (const char* f : {"gzip", "zstd", "xz", "bzip2"}) {
    test::Exec(db, "delete from t");
    const std::string whole = test::Compress(f, text);
    const std::string file = dir.Write("cut.csv", whole.substr(0, whole.size() * 2 / 3));
    test::TRunResult r = Run(Session(file));
    EXPECT_EQ(r.exitCode, 1) << f << ": " << r.err;
    const std::string all = r.err + test::ReadAll(log);
    EXPECT_NE(all.find("could not be read"), std::string::npos) << f << ": " << all;
    EXPECT_NE(all.find(std::string(f)), std::string::npos) << f << ": " << all;
    const long stored = std::stol(Count());
    EXPECT_GT(stored, 0) << f;
    EXPECT_LT(stored, 30000) << f;
    // The rows stored are the first ones, without a gap.
    EXPECT_EQ(test::Query(db, "select max(id) from t"), std::to_string(stored)) << f;
    // The message names the line where the data broke off: the next one.
    EXPECT_NE(all.find("Line " + std::to_string(stored + 2) + " of file"), std::string::npos) << f << ": " << all;
  }
  // A bad check sum at the end: every row is stored, and still the item fails.
  test::Exec(db, "delete from t");
  std::string badCrc = test::Gzip(text);
  badCrc[badCrc.size() - 6] ^= 0x55;
  test::TRunResult r = Run(Session(dir.Write("crc.csv.gz", badCrc)));
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(Count(), "30000");
  EXPECT_NE((r.err + test::ReadAll(log)).find("incorrect data check"), std::string::npos) << r.err;
}

TEST_F(CompressedSourcesTest, ACompressedFileWithoutTextIsEmptyAsAnEmptyFileIs) {
  for (const char* f : {"gzip", "zstd", "xz", "bzip2"}) {
    test::TRunResult r = Run(Session(dir.Write("empty.csv", test::Compress(f, ""))));
    EXPECT_EQ(r.exitCode, 1) << f << ": " << r.err;
    EXPECT_NE((r.err + test::ReadAll(log)).find("The file is empty"), std::string::npos) << f << ": " << r.err;
  }
  // The plain empty file says the same.
  test::TRunResult r = Run(Session(dir.Write("plain.csv", "")));
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE((r.err + test::ReadAll(log)).find("The file is empty"), std::string::npos) << r.err;
}

TEST_F(CompressedSourcesTest, FolderOfMixedFilesIntoOneTable) {
  ::mkdir(dir.File("in").c_str(), 0755);
  dir.Write("in/a.csv", "id,name,note\n" + Numbered(1, 100));
  dir.Write("in/b.csv.gz", test::Gzip("id,name,note\n" + Numbered(101, 200)));
  dir.Write("in/c.csv.zst", test::Zstd("id,name,note\n" + Numbered(201, 300)));
  dir.Write("in/d.csv.xz", test::Xz("id,name,note\n" + Numbered(301, 400)));
  dir.Write("in/e.csv.bz2", test::Bzip2("id,name,note\n" + Numbered(401, 500)));
  struct Case {
    const char* filter;
    const char* rows;
  } cases[] = {{"*.*", "500"}, {"*.csv.gz", "100"}};
  for (const auto& c : cases) {
    test::Exec(db, "delete from t");
    std::string session =
        dir.Write("many.ldm", "[Load]\r\nConvertType=TxtSetToTable\r\nSourceType=TxtSet\r\nDestType=Table\r\nDataFolder=" +
                                  dir.File("in") + "\r\nFilter=" + c.filter +
                                  "\r\nSourceDelimiter=,\r\nSourceHeader=-1\r\nDestTable=t\r\n");
    test::TRunResult r = Run(session);
    EXPECT_EQ(r.exitCode, 0) << c.filter << ": " << r.err << test::ReadAll(log);
    EXPECT_EQ(Count(), c.rows) << c.filter;
  }
  EXPECT_EQ(test::Query(db, "select min(id) || '-' || max(id) from t"), "101-200");
}

TEST_F(CompressedSourcesTest, StandardInputFromAPipe) {
  const std::string text = "id,name,note\n" + Numbered(1, 20000);
  const std::string gz = dir.Write("in.gz", test::Gzip(text));
  const std::string plain = dir.Write("in.txt", text);
  struct Case {
    std::string name, producer, rows;
    int exit;
    std::string says;
  } cases[] = {
      {"plain", "cat '" + plain + "'", "20000", 0, ""},
      {"gzip", "cat '" + gz + "'", "20000", 0, ""},
      // A slow writer: the run waits for it and ends with its last line.
      {"slow", "printf 'id,name,note\\n'; for i in 1 2 3 4 5; do printf '%s,n,v\\n' $i; sleep 0.2; done", "5", 0, ""},
      // A writer killed inside a line: what arrived before it is stored.
      {"killed", "exec sh -c 'printf \"id,name,note\\n1,a,b\\n2,c,d\\n3,e\"; kill -9 $$'", "2", 1,
       "Standard input ended inside line 4"},
      {"cut gzip", "head -c 20000 '" + gz + "'", "", 1, "gzip data ends too early"},
      // Nothing piped in, as an empty file: the item fails and says so.
      {"nothing", "true", "0", 1, "Standard input is empty"},
  };
  for (const auto& c : cases) {
    test::Exec(db, "delete from t");
    test::TRunResult r = Piped(c.producer, Session("-"));
    EXPECT_EQ(r.exitCode, c.exit) << c.name << ": " << r.err << test::ReadAll(log);
    if (c.rows == "0") {
      EXPECT_EQ(Count(), "0") << c.name;
    } else if (!c.rows.empty()) {
      EXPECT_EQ(Count(), c.rows) << c.name;
    } else {
      EXPECT_GT(std::stol(Count()), 0) << c.name;
    }
    if (!c.says.empty()) {
      EXPECT_NE((r.err + test::ReadAll(log)).find(c.says), std::string::npos) << c.name << ": " << r.err;
    }
  }
}

}  // namespace
}  // namespace tabulon

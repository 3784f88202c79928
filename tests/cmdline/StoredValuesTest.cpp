// What an import stores, end to end through the executable: dates SQLite's date
// functions read, numbers read in the notation they are written in, UTF-8 files
// and sessions read as UTF-8, a line that is not UTF-8 read alone as ANSI, and a
// file read in an encoding that does not fit it failing the item.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

#include "common/SqliteFile.h"
#include "common/TestUtil.h"
#include "platform/FileUtil.h"
#include "platform/Utf8.h"

namespace tabulon {
namespace {

using test::TTempDir;
using test::Select;
using test::Exec;
using test::TRows;

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
  return n;
}

constexpr const char* kFolder = "M\xC3\xBCller Daten";

class StoredValuesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = dir.File(kFolder);  // a folder name with ü, written into the session
    ForceDirectories(folder);
    db = folder + "/t.db";
    log = folder + "/run.log";
    Exec(db,
         "create table t (name text, born date, seen datetime, amount real, qty integer);"
         "create table h (id integer, name text)");
  }
  // A UTF-8 session file without a mark, as an editor here writes it.
  std::string Session(const std::string& csv, const std::string& extra) {
    return WriteFile("s.ldr", "[Load]\nConvertType=TxtToTable\nSourceType=Txt\nDestType=Table\nSourceFile=" + csv +
                                  "\nSourceDelimiter=;\nSourceQuotedBy=\"\nSourceHeader=-1\nLoadType=0\n"
                                  "ErrorsToAllow=100\n" + extra);
  }
  std::string WriteFile(const std::string& name, const std::string& bytes) {
    return dir.Write(std::string(kFolder) + "/" + name, bytes);
  }
  test::TRunResult Run(const std::string& session) {
    return test::RunProgram(TABULON_EXE, {"session=" + session, "sqlite_database=" + db, "logfile=" + log}, {}, 120);
  }
  std::string Log() { return test::ReadAll(log); }

  TTempDir dir;
  std::string folder, db, log;
};

const char* const kPeopleFields =
    "DestTable=t\nDestFields=name#text##|born#date#dd.mm.yyyy#|seen#datetime#mm/dd/yyyy hh:mi:ss AM#|"
    "amount#real##|qty#integer##\n";

// Dates as zero-padded ISO text, amounts in their own notation, accents intact:
// read back through SQLite's own functions.
TEST_F(StoredValuesTest, DatesAndNumbersSQLiteCanUse) {
  std::string csv = WriteFile("people.csv",
                              "name;born;seen;amount;qty\n"
                              "Jos\xC3\xA9;1.2.1975;1/2/2020 1:05:09 PM;200;1\n"
                              "Zo\xC3\xAB;15.10.2001;12/31/2020 11:59:00 PM;-62,3;2\n"
                              "Ann;3.4.1999;2/3/2021 9:00:00 AM;-29,99;3\n"
                              "Bob;;;(12);4\n"
                              "Cy;9.9.2009;9/9/2009 12:00:00 AM;1,234;5\n");
  auto r = Run(Session(csv, kPeopleFields));
  EXPECT_EQ(r.exitCode, 0) << Log();
  EXPECT_EQ(Select(db, "select name, born, typeof(born), date(born), seen, datetime(seen), typeof(amount), "
                       "amount, typeof(qty) from t order by born"),
            (TRows{
                {"Bob", "<null>", "null", "<null>", "<null>", "<null>", "real", "-12.0", "integer"},
                {"Jos\xC3\xA9", "1975-02-01", "text", "1975-02-01", "2020-01-02 13:05:09", "2020-01-02 13:05:09",
                 "real", "200.0", "integer"},
                {"Ann", "1999-04-03", "text", "1999-04-03", "2021-02-03 09:00:00", "2021-02-03 09:00:00", "real",
                 "-29.99", "integer"},
                {"Zo\xC3\xAB", "2001-10-15", "text", "2001-10-15", "2020-12-31 23:59:00", "2020-12-31 23:59:00",
                 "real", "-62.3", "integer"},
                {"Cy", "2009-09-09", "text", "2009-09-09", "2009-09-09 00:00:00", "2009-09-09 00:00:00", "real",
                 "1.234", "integer"},  // the column's notation: the decimal comma of -62,3
            }));
  EXPECT_EQ(Select(db, "select round(sum(amount), 3), julianday(max(seen)) - julianday(min(seen)), "
                       "cast(julianday('2020-01-02') - julianday(born) as integer) from t where name = 'Jos\xC3\xA9'"),
            (TRows{{"200.0", "0.0", "16406"}}));
  EXPECT_EQ(Select(db, "select round(sum(amount), 3) from t"), (TRows{{"96.944"}}));
  // The log is UTF-8 (the session's path holds ü) and names the column's notation.
  std::string text = Log();
  EXPECT_TRUE(IsValidUtf8(text));
  EXPECT_NE(text.find(folder + "/s.ldr"), std::string::npos) << text;
}

TEST_F(StoredValuesTest, IntegersBeyondSixtyFourBitsAreRejected) {
  std::string csv = WriteFile("big.csv",
                              "id;name\n9223372036854775807;max\n9223372036854775808;over\n"
                              "100000000000000000000000000;far\n-9223372036854775808;min\n");
  auto r = Run(Session(csv, "DestTable=h\nDestFields=id#integer##|name#text##\n"));
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(Select(db, "select id, typeof(id), name from h order by name"),
            (TRows{{"9223372036854775807", "integer", "max"}, {"-9223372036854775808", "integer", "min"}}));
  std::string text = Log();
  EXPECT_NE(text.find("'9223372036854775808' is out of range for an integer field"), std::string::npos) << text;
  EXPECT_NE(text.find("'100000000000000000000000000' is out of range for an integer field"), std::string::npos);
}

// One line in windows-1252 inside a UTF-8 file: that line alone is read in the
// code page, and the log says which line, once. (Left to "Auto Detect", a file
// whose first MiB holds such a line is read as ANSI as a whole.)
TEST_F(StoredValuesTest, OneLineThatIsNotUtf8) {
  std::string csv = WriteFile("mixed.csv", "id;name\n1;Jos\xC3\xA9\n2;Ren\xE9\n3;Zo\xC3\xAB\n");
  auto r = Run(Session(csv, "DestTable=h\nDestFields=id#integer##|name#text##\nSourceEncodingName=UTF-8\n"));
  EXPECT_EQ(r.exitCode, 0) << Log();
  EXPECT_EQ(Select(db, "select name from h order by id"),
            (TRows{{"Jos\xC3\xA9"}, {"Ren\xC3\xA9"}, {"Zo\xC3\xAB"}}));
  std::string text = Log();
  EXPECT_EQ(Count(text, "line 3 is not valid UTF-8; read as windows-1252"), 1u) << text;
}

// A file read in an encoding that does not fit it fails its item with a message
// that names the encoding, and stores nothing.
TEST_F(StoredValuesTest, AnEncodingThatDoesNotFitFailsTheItem) {
  const std::string text = "id;name\r\n1;Ann\r\n2;Bob\r\n3;Cy\r\n";
  const std::string le = "\xFF\xFE" + Utf8ToUtf16(text, false);
  struct Case {
    const char* name;
    std::string bytes;
    const char* encoding;
    const char* message;
  } cases[] = {
      {"Utf8AsUnicode", text, "Unicode", "hold no line break, although they hold line-break bytes"},
      {"Utf16LeAsBigEndian", le, "Unicode Big Endian",
       "starts with the byte order mark of \"Unicode\", but its encoding is set to \"Unicode Big Endian\""},
      {"Utf16LeAsUtf8", le, "UTF-8", "starts with the byte order mark of \"Unicode\""},
      {"Utf16WithoutMarkAsUtf8", Utf8ToUtf16(text, false), "UTF-8", "holds a NUL in every other byte"},
      {"Utf16WithoutMarkAsAnsi", Utf8ToUtf16(text, true), "Ansi", "holds a NUL in every other byte"},
      {"Utf8MarkAsAnsi", "\xEF\xBB\xBF" + text, "Ansi", "starts with the byte order mark of \"UTF-8\""},
  };
  for (const auto& c : cases) {
    std::remove(log.c_str());
    std::string csv = WriteFile(std::string(c.name) + ".csv", c.bytes);
    auto r = Run(Session(csv, "DestTable=h\nDestFields=id#integer##|name#text##\nSourceEncodingName=" +
                                  std::string(c.encoding) + "\n"));
    EXPECT_EQ(r.exitCode, 1) << c.name << "\n" << Log();  // the only item was tried and failed before a row
    EXPECT_NE(Log().find(c.message), std::string::npos) << c.name << "\n" << Log();
    EXPECT_EQ(Select(db, "select count(*) from h"), (TRows{{"0"}})) << c.name;
  }
  // Read in the encoding that fits, the same files import; a header alone is an
  // import of no rows.
  struct Good {
    std::string bytes;
    const char* encoding;
    const char* rows;
  } good[] = {{text, "UTF-8", "3"},
              {le, "Unicode", "6"},
              {Utf8ToUtf16(text, true), "Auto Detect", "9"},
              {"id;name", "UTF-8", "9"},
              {"\xFF\xFE" + Utf8ToUtf16("id;name\r\n", false), "Unicode", "9"}};
  for (const auto& g : good) {
    std::string csv = WriteFile("good.csv", g.bytes);
    auto r = Run(Session(csv, "DestTable=h\nDestFields=id#integer##|name#text##\nSourceEncodingName=" +
                                  std::string(g.encoding) + "\n"));
    EXPECT_EQ(r.exitCode, 0) << g.encoding << "\n" << Log();
    EXPECT_EQ(Select(db, "select count(*) from h"), (TRows{{g.rows}})) << g.encoding;
  }
}

}  // namespace
}  // namespace tabulon

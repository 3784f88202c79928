// `tabulon import SOURCE... TARGET`, through the executable: a new database and
// table typed from the file, an existing table filled by names, the four modes,
// several files into one table, a dry run that writes nothing, a saved session
// that makes the same table again, and options that stop the command before
// anything is written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "common/Compressors.h"
#include "common/SqliteFile.h"
#include "common/TestUtil.h"
#include "platform/FileUtil.h"

namespace tabulon {
namespace {

using test::Exec;
using test::Query;
using test::Select;
using test::TRows;
using test::TTempDir;

// Counts the occurrences of part in text. The search resumes one byte after each hit, so overlaps
// count: "aaa" with "aa" gives 2. An empty part gives text.size()+1. The tests use it to see that
// an error took exactly one "tabulon: " line.
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
  return n;
}

// ASCII text as UTF-16 LE with its byte order mark.
std::string Utf16Le(const std::string& ascii) {
  // Each ASCII byte followed by a zero byte is its UTF-16 LE code unit, so "id" becomes FF FE 69
  // 00 64 00. This holds only for bytes below 0x80.
  std::string out = "\xFF\xFE";
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

// A bank export: semicolons, a header, dates written dd.mm.yyyy, amounts with a
// decimal comma and thousands points, account codes with leading zeros.
const char* const kBank =
    "Buchungstag;Empf\xC3\xA4nger;Betrag;Konto;Anzahl\r\n"
    "15.03.2024;Stadtwerke;-62,30;00712;1\r\n"
    "16.03.2024;Gehalt;2.450,00;01067;2\r\n"
    "01.04.2024;\"Miete; April\";-1.250,50;00990;3\r\n";

// Both helpers run the real executable, with 120 passed to RunProgram as its limit. Every test
// gets its own temporary folder.
class ImportCommandTest : public ::testing::Test {
 protected:
  test::TRunResult Import(std::vector<std::string> args) {
    // The "import" subcommand is put in front of the test's arguments.
    args.insert(args.begin(), "import");
    return test::RunProgram(TABULON_EXE, args, {}, 120);
  }
  // Through the shell, with `input` (a file of the test) on standard input.
  test::TRunResult Piped(const std::string& input, std::vector<std::string> args) {
    // The shell gets the executable as $0 and the remaining arguments as "$@", so arguments with
    // spaces stay whole. The input file is redirected onto standard input.
    std::vector<std::string> sh = {"-c", "\"$0\" import \"$@\" < \"" + input + "\"", TABULON_EXE};
    sh.insert(sh.end(), args.begin(), args.end());
    return test::RunProgram("/bin/sh", sh, {}, 120);
  }
  TTempDir dir;
};

TEST_F(ImportCommandTest, NewDatabaseAndTableTakeTheTypesOfTheFile) {
  std::string csv = dir.Write("bank.csv", kBank);
  std::string db = dir.File("shop.db");
  // The target file does not exist yet, so the database and the table are both created. The table
  // is named bank after bank.csv.
  test::TRunResult r = Import({csv, db});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("created " + db), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("3 rows imported"), std::string::npos) << r.err;
  TRows rows = Select(db,
                      "select typeof(Buchungstag), Buchungstag, typeof(\"Empf\xC3\xA4nger\"), typeof(Betrag), Betrag,"
                      " typeof(Konto), Konto, typeof(Anzahl) from bank order by rowid");
  ASSERT_EQ(rows.size(), 3u);
  // A dd.mm.yyyy date becomes ISO text. A decimal comma becomes a real, so -62,30 is stored as
  // -62.3. A code with leading zeros stays text, keeping 00712. Small whole numbers become
  // integers.
  EXPECT_EQ(rows[0],
            (std::vector<std::string>{"text", "2024-03-15", "text", "real", "-62.3", "text", "00712", "integer"}));
  // In "2.450,00" the point is a thousands separator, giving 2450.0.
  EXPECT_EQ(rows[1][4], "2450.0");
  EXPECT_EQ(rows[2][4], "-1250.5");
  EXPECT_EQ(rows[2][6], "00990");
  // The semicolon inside quotes belongs to the value and does not split the field.
  EXPECT_EQ(Query(db, "select \"Empf\xC3\xA4nger\" from bank where Anzahl = 3"), "Miete; April");
  // Nothing but the table: without a session file there is nothing to resume from.
  EXPECT_EQ(Query(db, "select group_concat(name) from sqlite_master"), "bank");
  // The table's own types say what the columns hold.
  std::string create = Query(db, "select sql from sqlite_master where name = 'bank'");
  EXPECT_NE(create.find("Betrag"), std::string::npos) << create;
  EXPECT_EQ(Query(db, "select lower(type) from pragma_table_info('bank') where name = 'Anzahl'"), "integer");
  // The leading-zero column is declared varchar(255), not a numeric type.
  EXPECT_EQ(Query(db, "select lower(type) from pragma_table_info('bank') where name = 'Konto'"), "varchar(255)")
      << create;
}

// What the command detects on its own, and what the options change.
TEST_F(ImportCommandTest, LayoutIsDetectedUnlessGiven) {
  // Each case gives the file's text, extra options, a query and the rows it must return. The table
  // is always t, named after t.csv.
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> options;
    std::string select;
    TRows rows;
  } cases[] = {
      {"a quoted value over two lines",
       "id,note\r\n1,\"two\r\nlines\"\r\n2,plain\r\n",
       {},
       "select id, replace(note, char(13, 10), '/') from t",
       {{"1", "two/lines"}, {"2", "plain"}}},
      {"a title line skipped",
       "Export of 2024\nid;name\n1;Ann\n",
       {"--skip", "1"},
       "select id, name from t",
       {{"1", "Ann"}}},
      {"a tab-separated file", "id\tname\n1\tAnn\n", {}, "select id, name from t", {{"1", "Ann"}}},
      {"a delimiter given", "id|name,x\n1|Ann,y\n", {"-d", "|"}, "select * from t", {{"1", "Ann,y"}}},
      {"no header",
       "1,Ann\n2,Bob\n",
       {"--no-header", "--columns", "1=id,2=name"},
       "select id, name from t",
       {{"1", "Ann"}, {"2", "Bob"}}},
      {"UTF-16 with its mark", Utf16Le("id,n\n1,A\n"), {}, "select id, n from t", {{"1", "A"}}},
  };
  for (const auto& c : cases) {
    std::string csv = dir.Write("t.csv", c.text);
    std::string db = dir.File("t.db");
    // The database is deleted so each case makes a new table. Otherwise the previous case's table
    // would be filled by column names.
    std::remove(db.c_str());
    std::vector<std::string> args = {csv, db};
    args.insert(args.end(), c.options.begin(), c.options.end());
    test::TRunResult r = Import(args);
    EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
    EXPECT_EQ(Select(db, c.select), c.rows) << c.name;
  }
}

// --columns picks and renames, --type overrides a proposal, --null and
// --date-format apply to one column.
TEST_F(ImportCommandTest, OptionsShapeTheNewTable) {
  std::string csv = dir.Write("bank.csv", kBank);
  std::string db = dir.File("shop.db");
  // --columns keeps three of the five fields and renames two; Konto keeps its name. --null matches
  // the raw text -62,30 of the renamed amount. --date-format names day by its new name. --pk makes
  // day the key.
  test::TRunResult r = Import({csv, db, "--columns", "Buchungstag=day,Betrag=amount,Konto", "--type", "Konto=integer",
                               "--null", "amount=-62,30", "--date-format", "day=dd.mm.yyyy", "--pk", "day"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // --type turns Konto into integer, so 00712 is stored as 712. The other types are the command's
  // own proposals.
  EXPECT_EQ(Select(db, "select name, lower(type), pk from pragma_table_info('bank') order by cid"),
            (TRows{{"day", "datetime", "1"}, {"amount", "double", "0"}, {"Konto", "integer", "0"}}));
  EXPECT_EQ(Select(db, "select day, amount, typeof(Konto), Konto from bank order by day"),
            (TRows{{"2024-03-15", "<null>", "integer", "712"},
                   {"2024-03-16", "2450.0", "integer", "1067"},
                   {"2024-04-01", "-1250.5", "integer", "990"}}));
}

TEST_F(ImportCommandTest, AnExistingTableIsFilledByColumnNames) {
  // The fields in another order and case; "IBAN Kontoinhaber" maps onto the name
  // the table designer would have made of it.
  std::string csv = dir.Write("people.csv", "Name,id,IBAN Kontoinhaber\nAnn,1,DE01\nBob,2,DE02\n");
  std::string db = dir.File("t.db");
  // The table's columns are in another order and case than the header fields.
  Exec(db, "create table people (ID integer primary key, iban_kontoinhaber text, name text)");
  test::TRunResult r = Import({csv, db, "--table", "people"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The table exists already, so nothing is reported as created.
  EXPECT_EQ(r.err.find("created"), std::string::npos) << r.err;
  EXPECT_EQ(Select(db, "select ID, name, iban_kontoinhaber from people order by ID"),
            (TRows{{"1", "Ann", "DE01"}, {"2", "Bob", "DE02"}}));
}

TEST_F(ImportCommandTest, ColumnsThatMatchNoFieldStopBeforeAnythingIsWritten) {
  std::string csv = dir.Write("people.csv", "id,name,shoe size,eyes\n1,Ann,38,blue\n");
  std::string db = dir.File("t.db");
  Exec(db, "create table people (id integer, name text)");
  std::string before = test::ReadAll(db);
  // Two header fields match no table column. The command exits 2 with one message naming both, and
  // the database file keeps every byte.
  test::TRunResult r = Import({csv, db});
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_EQ(Count(r.err, "tabulon: "), 1u) << r.err;
  EXPECT_NE(r.err.find("\"shoe size\", \"eyes\""), std::string::npos) << r.err;
  EXPECT_EQ(test::ReadAll(db), before);
  EXPECT_EQ(Query(db, "select count(*) from people"), "0");
  // By position the first two columns fill the two fields; four do not fit.
  r = Import({csv, db, "--by-position"});
  // By position, four source columns against two fields are still refused.
  EXPECT_EQ(r.exitCode, 2) << r.err;
  // Narrowing the source to id and name makes every column match, so the import goes ahead.
  r = Import({csv, db, "--columns", "id,name"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Select(db, "select id, name from people"), (TRows{{"1", "Ann"}}));
}

TEST_F(ImportCommandTest, ModesReplaceUpdateAndUpsertByKey) {
  std::string db = dir.File("t.db");
  Exec(db,
       "create table p (id integer primary key, name text, score real);"
       "insert into p values (1, 'old1', 1), (2, 'old2', 2), (9, 'old9', 9)");
  std::string csv = dir.Write("p.csv", "id,name,score\n1,Ann,1.5\n2,Bob,2.5\n3,Cy,3.5\n");
  // Every case starts from rows 1, 2 and 9. Upsert changes 1 and 2 and adds 3. Update changes 1
  // and 2, but 3 matches no key: exit 1 and no insert. Replace empties the table first, so 9 is
  // gone. Upsert without a key exits 2 and leaves the table as it was.
  struct Case {
    std::vector<std::string> options;
    int exit;
    TRows rows;
  } cases[] = {
      {{"--mode", "upsert", "--key", "id"}, 0, {{"1", "Ann"}, {"2", "Bob"}, {"3", "Cy"}, {"9", "old9"}}},
      {{"--mode", "update", "-k", "id"}, 1, {{"1", "Ann"}, {"2", "Bob"}, {"9", "old9"}}},  // 3 matches no key
      {{"--mode", "replace"}, 0, {{"1", "Ann"}, {"2", "Bob"}, {"3", "Cy"}}},
      {{"--mode", "upsert"}, 2, {{"1", "old1"}, {"2", "old2"}, {"9", "old9"}}},  // no key
  };
  for (const auto& c : cases) {
    // The table is reset before each case because every mode changes it.
    Exec(db, "delete from p; insert into p values (1, 'old1', 1), (2, 'old2', 2), (9, 'old9', 9)");
    std::vector<std::string> args = {csv, db, "--table", "p"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    test::TRunResult r = Import(args);
    // c.options[1] is the mode name, used to label failures.
    EXPECT_EQ(r.exitCode, c.exit) << c.options[1] << ": " << r.err;
    EXPECT_EQ(Select(db, "select id, name from p order by id"), c.rows) << c.options[1];
  }
}

TEST_F(ImportCommandTest, UpsertIntoANewTableKeysItByTheKey) {
  std::string db = dir.File("new.db");
  std::string csv = dir.Write("p.csv", "id,name\n1,Ann\n2,Bob\n");
  // The first upsert creates table p, keyed by id.
  ASSERT_EQ(Import({csv, db, "--mode", "upsert", "--key", "id"}).exitCode, 0);
  // This rewrites the same file, so the second run reads the new rows.
  dir.Write("p.csv", "id,name\n2,Bea\n3,Cy\n");
  test::TRunResult r = Import({csv, db, "--mode", "upsert", "--key", "id"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Select(db, "select id, name from p order by id"), (TRows{{"1", "Ann"}, {"2", "Bea"}, {"3", "Cy"}}));
  // id became the primary key, which lets the second upsert replace row 2 instead of adding one.
  EXPECT_EQ(Query(db, "select pk from pragma_table_info('p') where name = 'id'"), "1");
}

TEST_F(ImportCommandTest, SeveralFilesAndAFolderGoIntoOneTable) {
  ::mkdir(dir.File("in").c_str(), 0755);
  std::string a = dir.Write("in/a.csv", "id,amount\n1,2.5\n2,3\n");
  std::string b = dir.Write("in/b.csv", "id,amount\n3,4\n");
  dir.Write("in/notes.txt", "not a source\n");
  std::string db = dir.File("t.db");
  // Two files named: the second one's whole numbers do not make the column integer.
  test::TRunResult r = Import({a, b, db, "--table", "sales"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Query(db, "select count(*) from sales"), "3");
  EXPECT_EQ(Query(db, "select group_concat(typeof(amount)) from sales"), "real,real,real");
  // The folder with a filter: every .csv file once more.
  r = Import({dir.File("in"), db, "--table", "sales", "--filter", "*.csv"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Query(db, "select count(*) from sales"), "6");
  // Each file's name in a column of its own, when asked.
  r = Import({a, b, dir.File("named.db"), "--table", "sales", "--file-name-column"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Select(dir.File("named.db"), "select id, FileName from sales order by id"),
            (TRows{{"1", "a.csv"}, {"2", "a.csv"}, {"3", "b.csv"}}));
  // Combined with saving an .ldm session, the option is refused with exit 2.
  r = Import({a, b, dir.File("named.db"), "--table", "sales", "--file-name-column", "-s", dir.File("s.ldm")});
  EXPECT_EQ(r.exitCode, 2) << r.err;
  // A pattern the shell did not expand names the same files.
  r = Import({dir.File("in") + "/*.csv", db, "--table", "sales", "-q"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Query(db, "select count(*) from sales"), "9");
}

TEST_F(ImportCommandTest, DryRunWritesNothing) {
  std::string csv = dir.Write("bank.csv", kBank);
  std::string db = dir.File("shop.db");
  // The dry run creates neither the database nor a rejected-rows file. Standard output shows the
  // detected delimiter, the create statement and sample values with the types they would take.
  test::TRunResult r = Import({csv, db, "--dry-run"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_FALSE(FileExists(db));
  EXPECT_FALSE(FileExists(dir.File("bank_bad.txt")));
  EXPECT_NE(r.out.find("delimiter \";\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("create table [bank]"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("2024-03-15 (text)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("-62.3 (real)"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("00712 (text)"), std::string::npos) << r.out;
  // Asked for, the session is saved; still no database.
  r = Import({csv, db, "--dry-run", "--save-session", dir.File("bank.ldr")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(FileExists(dir.File("bank.ldr")));
  EXPECT_FALSE(FileExists(db));
  // An existing database keeps every byte; its table's definition is what the rows meet.
  // Its definition's checks too: the row they refuse is said, and no rejected-rows file is made.
  Exec(db,
       "create table bank (Buchungstag date, Betrag text, Konto text, Anzahl integer check (Anzahl < 3), "
       "\"Empf\xC3\xA4nger\" text)");
  std::string before = test::ReadAll(db);
  r = Import({csv, db, "-n"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(test::ReadAll(db), before);
  EXPECT_NE(r.out.find("-62,30 (text)"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("create table"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("first 2 rows as they would be stored"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("1 of the first 3 rows would be rejected"), std::string::npos) << r.out;
  EXPECT_FALSE(FileExists(dir.File("bank_bad.txt")));
}

TEST_F(ImportCommandTest, ASavedSessionMakesTheSameTableAgain) {
  std::string csv = dir.Write("bank.csv", kBank);
  std::string db = dir.File("shop.db");
  std::string ldr = dir.File("bank.ldr");
  // The session is saved with Anzahl as primary key, so the table it makes again has that key too.
  test::TRunResult r = Import({csv, db, "--save-session", ldr, "--pk", "Anzahl"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("session saved: " + ldr), std::string::npos) << r.err;
  std::string fresh = dir.Write("fresh.db", "");
  // The session file alone is the first argument. sqlite_database points it at an empty file
  // instead of shop.db.
  r = test::RunProgram(TABULON_EXE, {ldr, "sqlite_database=" + fresh}, {}, 120);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string schema = "select sql from sqlite_master where name = 'bank'";
  // The schema and the stored values are compared, so the saved session must reproduce the
  // detected types and formats.
  EXPECT_EQ(Query(fresh, schema), Query(db, schema));
  const std::string all = "select typeof(Buchungstag), Buchungstag, Betrag, typeof(Betrag), Konto, Anzahl from bank";
  EXPECT_EQ(Select(fresh, all), Select(db, all));
  // Its own [TargetDB] names the database: run again, the key refuses the rows.
  r = test::RunProgram(TABULON_EXE, {ldr}, {}, 120);
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_EQ(Query(db, "select count(*) from bank"), "3");
}

TEST_F(ImportCommandTest, StandardInputPlainOrCompressedMakesATypedTable) {
  std::string plain = dir.Write("bank.csv", kBank);
  std::string packed = dir.Write("bank.gz", test::Gzip(kBank));
  // Standard input has no file name, so the gzip data must be recognised from its content. Both
  // inputs must give the same typed rows.
  for (const std::string& input : {plain, packed}) {
    std::string db = dir.File(input == plain ? "plain.db" : "packed.db");
    // "-" names standard input, and --table is needed because there is no file name to derive the
    // table name from.
    test::TRunResult r = Piped(input, {"-", db, "--table", "bank"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("3 rows imported"), std::string::npos) << r.err;
    EXPECT_EQ(Select(db, "select typeof(Buchungstag), Buchungstag, typeof(Betrag), Betrag, Konto from bank order by rowid"),
              (TRows{{"text", "2024-03-15", "real", "-62.3", "00712"},
                     {"text", "2024-03-16", "real", "2450.0", "01067"},
                     {"text", "2024-04-01", "real", "-1250.5", "00990"}}))
        << input;
  }
  // Saved as a session that reads standard input again.
  std::string ldr = dir.File("piped.ldr");
  std::string first = dir.File("first.db");
  ASSERT_EQ(Piped(plain, {"-", first, "-t", "bank", "--save-session", ldr}).exitCode, 0);
  // The saved session reads standard input again through SourceFile=-.
  EXPECT_NE(test::ReadAll(ldr).find("SourceFile=-"), std::string::npos);
  std::string again = dir.Write("again.db", "");
  // The session made from the plain file is fed the gzip file and must store identical rows.
  test::TRunResult r = test::RunProgram(
      "/bin/sh", {"-c", "\"$0\" \"$1\" sqlite_database=\"$2\" < \"$3\"", TABULON_EXE, ldr, again, packed}, {}, 120);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Select(again, "select * from bank order by rowid"), Select(first, "select * from bank order by rowid"));
  // Nothing on standard input: a clear stop, no database.
  std::string none = dir.Write("none.csv", "");
  // Empty standard input stops with exit 2 and one message, before any database is created.
  r = Piped(none, {"-", dir.File("none.db"), "-t", "t"});
  EXPECT_EQ(r.exitCode, 2) << r.err;
  EXPECT_EQ(Count(r.err, "tabulon: "), 1u) << r.err;
  EXPECT_FALSE(FileExists(dir.File("none.db")));
}

TEST_F(ImportCommandTest, ACompressedFileNamesItsTableWithoutItsSuffixes) {
  std::string packed = dir.Write("orders-2024.csv.gz", test::Gzip("id,total\n1,2.5\n2,3\n"));
  std::string db = dir.File("o.db");
  test::TRunResult r = Import({packed, db});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Both suffixes .csv and .gz are dropped, and the hyphen becomes an underscore: orders_2024.
  EXPECT_EQ(Query(db, "select group_concat(name) from sqlite_master"), "orders_2024");
  EXPECT_EQ(Query(db, "select sum(total) from orders_2024"), "5.5");
}

TEST_F(ImportCommandTest, BadCommandLinesStopWithOneLine) {
  std::string csv = dir.Write("a.csv", "id\n1\n");
  // A binary header followed by zero bytes. The explicit length 13 keeps the embedded zero bytes
  // that a plain literal would cut off.
  std::string binary = dir.Write("binary.csv", std::string("\x7F"
                                                           "ELF\0\0\0\x01\x02\0\0\0\0",
                                                           13) +
                                                   std::string(64, '\0'));
  std::string empty = dir.Write("empty.csv", "");
  ::mkdir(dir.File("folder.db").c_str(), 0755);
  struct Case {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{csv, dir.File("t.db"), "--delimter", ";"}, "unknown option '--delimter' \u2014 did you mean '--delimiter'?"},
      {{csv}, "no TARGET database after the source"},
      {{csv, dir.File("folder.db")}, "is a folder; name the database file"},
      {{dir.File("missing.csv"), dir.File("t.db")}, "does not exist"},
      {{csv, dir.File("t.db"), "--mode", "merge"}, "--mode is append, replace, update or upsert"},
      {{csv, dir.File("t.db"), "--skip", "-1"}, "--skip needs a whole number"},
      {{csv, dir.File("t.db"), "--skip", "99999999999"}, "--skip needs a whole number"},
      {{csv, dir.File("t.db"), "--type", "id=integer)"}, "is not a type name"},
      {{csv, dir.File("t.db"), "--save-session", dir.File("a.ldm")}, "saved as a .ldr file"},
      {{binary, dir.File("t.db")}, "cannot read the source \"" + binary + "\""},
      {{empty, dir.File("t.db")}, "cannot read the source \"" + empty + "\""},
      {{csv, dir.File("t.db"), "--columns", "id,nope"}, "--columns: the source has no column 'nope'"},
      {{csv, dir.File("t.db"), "--mode", "update"}, "--mode update needs --key COL"},
      {{"-", dir.File("t.db")}, "standard input has no name to make a table name of; give --table NAME"},
      {{csv, "-", dir.File("t.db"), "-t", "x"}, "standard input ('-') must be the only source"},
      {{csv, dir.File("t.db"), "--schema", "s"}, "--schema goes with a postgresql:// TARGET"},
      {{csv, "mysql://u:secret@h/db"}, "is neither an SQLite database file nor a postgresql:// URI"},
  };
  // Every case must exit 2 with exactly one "tabulon: " line and create no t.db.
  for (const auto& c : cases) {
    test::TRunResult r = Import(c.args);
    EXPECT_EQ(r.exitCode, 2) << c.says << ": " << r.err;
    EXPECT_EQ(Count(r.err, "tabulon: "), 1u) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_FALSE(FileExists(dir.File("t.db"))) << c.says;
    // The mysql URI carries a password in its user part, and no message may echo it.
    EXPECT_EQ(r.err.find("secret"), std::string::npos) << r.err;
  }
  // The same choices refused onto a table that exists (an empty --columns once
  // imported every column there), the table left as it was.
  std::string have = dir.File("have.db");
  // An existing table checks that empty or unknown --columns are refused there as well.
  test::Exec(have, "create table a (id integer)");
  for (const auto& c : std::vector<Case>{{{csv, have, "--columns", ","}, "--columns names no column"},
                                         {{csv, have, "--columns", "nope"}, "--columns: the source has no column 'nope'"}}) {
    test::TRunResult r = Import(c.args);
    EXPECT_EQ(r.exitCode, 2) << c.says << ": " << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(test::Query(have, "select count(*) from a"), "0") << c.says;
  }
  // --help is no error: it exits 0 and prints the usage on standard output.
  test::TRunResult help = Import({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("--dry-run"), std::string::npos);
}

}  // namespace
}  // namespace tabulon

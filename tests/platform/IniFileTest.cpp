/*
 * Checks the INI layer. TIniDocument parses text in memory: sections and keys are found without
 * case, values lose blanks at their ends and one pair of matching quotes, and writes edit the text
 * in place. TMyIniFile puts a file behind it. Reads see the file as it is on disk, and writes save
 * at once, keeping the file's encoding unless the ANSI page lacks a character. It also limits read
 * length, reads hex integers and narrows the mode of files that hold a secret.
 */
#include "platform/IniFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/TestUtil.h"
#include "platform/AnsiCodePage.h"
#include "platform/MyIniFile.h"

namespace tabulon {
namespace {

using test::ReadAll;
using test::TTempDir;

TEST(IniDocument, NamesCompareWithoutCaseAndQuotesAreRemoved) {
  TIniDocument doc(
      "; comment\r\n[LOAD]\r\nSourceFile = \"/data/a.csv\" \r\nsourcedelimiter=';'\r\nMixed='x\"\r\n"
      "Empty=\r\nEq=a=b\r\n[Other]\r\nSourceFile=other\r\n");
  // Section and key both match without case, and the blanks and the double quotes around the value
  // are removed.
  EXPECT_EQ(doc.Read("load", "SOURCEFILE").value(), "/data/a.csv");
  // Single quotes are removed as well, leaving the one-character delimiter.
  EXPECT_EQ(doc.Read("Load", "SourceDelimiter").value(), ";");
  EXPECT_EQ(doc.Read("Load", "Mixed").value(), "'x\"");  // quotes must match to be removed
  // An empty value is present, unlike a missing key or section, which gives no value at all.
  EXPECT_EQ(doc.Read("Load", "Empty").value(), "");
  // Only the first = separates key from value.
  EXPECT_EQ(doc.Read("Load", "Eq").value(), "a=b");
  EXPECT_FALSE(doc.Read("Load", "Missing").has_value());
  EXPECT_FALSE(doc.Read("Nope", "SourceFile").has_value());
  // Sections and keys keep the spelling and order they have in the text.
  EXPECT_EQ(doc.Sections(), (std::vector<std::string>{"LOAD", "Other"}));
  EXPECT_EQ(doc.Keys("load"), (std::vector<std::string>{"SourceFile", "sourcedelimiter", "Mixed", "Empty", "Eq"}));
}

// What is written reads back as written: values with blanks at their ends or a
// pair of quotes around them are stored inside double quotes, others as they are.
TEST(MyIniFile, ValuesReadBackAsWritten) {
  TTempDir dir;
  struct Case {
    const char* value;
    const char* stored;  // the text after "=" in the file
  } cases[] = {
      {"plain", "plain"},
      {"a \"b\" c", "a \"b\" c"},
      {" ", "\" \""},  // a blank delimiter
      {"  lead", "\"  lead\""},
      {"trail\t", "\"trail\t\""},
      {"\"quoted\"", "\"\"quoted\"\""},
      {"'single'", "\"'single'\""},
      {"''", "\"''\""},
      {"\"", "\""},
      {"'x\"", "'x\""},
      {"", ""},
  };
  int n = 0;
  // A lone double quote or mismatched quotes are stored bare, since reading removes only a
  // matching pair.
  for (const auto& c : cases) {
    std::string file = dir.File("v" + std::to_string(++n) + ".ini");
    TMyIniFile(file).WriteString("Load", "K", c.value);
    // A new file holds just the section line and the key, each ending with LF.
    EXPECT_EQ(ReadAll(file), std::string("[Load]\nK=") + c.stored + "\n") << c.value;
    // The default "?" would appear only if the key were lost; the empty value reads back as empty.
    EXPECT_EQ(TMyIniFile(file).ReadString("Load", "K", "?"), c.value);
  }
}

TEST(IniDocument, WriteReplacesInPlaceAppendsToSectionAndAddsSections) {
  TIniDocument doc("[Load]\nConvertType=TxtToTable\nDestTable=old\n\n[TargetDB]\nDatabase=x.db\n");
  // The key matches without case, and its line is replaced in place with the spelling given to
  // Write.
  doc.Write("LOAD", "desttable", "new");
  // A new key goes after the section's last key, before the blank line that follows it.
  doc.Write("Load", "LoadType", "2");
  // An unknown section is added at the end of the text.
  doc.Write("Extra", "Key", "v");
  EXPECT_EQ(doc.Text(),
            "[Load]\nConvertType=TxtToTable\ndesttable=new\nLoadType=2\n\n[TargetDB]\nDatabase=x.db\n"
            "[Extra]\nKey=v\n");
}

TEST(IniDocument, LineBreaksInAValueCannotAddKeys) {
  TIniDocument doc;
  // CR and LF each become a blank, so the value stays on one line and adds no section or key.
  doc.Write("Load", "SourceFile", "a.csv\r\n[TargetDB]\nPassword=x");
  EXPECT_FALSE(doc.SectionExists("TargetDB"));
  // The CRLF pair gave two blanks and the lone LF one.
  EXPECT_EQ(doc.Read("Load", "SourceFile").value(), "a.csv  [TargetDB] Password=x");
}

TEST(IniDocument, KeepsTheLineEndOfTheText) {
  TIniDocument crlf("[A]\r\nx=1\r\n");
  crlf.Write("A", "y", "2");
  // Added lines use the CRLF found in the text, while a document begun empty uses LF.
  EXPECT_EQ(crlf.Text(), "[A]\r\nx=1\r\ny=2\r\n");
  TIniDocument fresh;
  fresh.Write("A", "x", "1");
  EXPECT_EQ(fresh.Text(), "[A]\nx=1\n");
}

TEST(IniDocument, DeleteKeyAndEraseSection) {
  TIniDocument doc("[A]\nx=1\ny=2\n[B]\nz=3\n[a]\nw=4\n");
  EXPECT_TRUE(doc.DeleteKey("a", "X"));
  // A second delete finds nothing and returns false.
  EXPECT_FALSE(doc.DeleteKey("a", "X"));
  doc.EraseSection("A");  // both spellings go
  EXPECT_EQ(doc.Text(), "[B]\nz=3\n");
}

TEST(MyIniFile, ReadLimitIs307200Characters) {
  TTempDir dir;
  std::string longValue(400000, 'x');
  std::string exact(300000, 'y');
  std::string path = dir.Write("s.ldr", "[Load]\nA=" + longValue + "\nB=" + exact + "\n");
  TMyIniFile ini(path);
  // A value is cut at 307200 characters, 300 times 1024; the 300000-character value comes back
  // whole.
  EXPECT_EQ(ini.ReadString("Load", "A", "").size(), 307200u);
  EXPECT_EQ(ini.ReadString("Load", "B", ""), exact);
}

TEST(MyIniFile, IntegersAndBooleans) {
  TTempDir dir;
  std::string path = dir.Write("s.ini", "[S]\nDec=-42\nHex=0x1F\nHEX2=0XfF\nBad=12a\nBlank=\nTrue=-1\nZero=0\n");
  TMyIniFile ini(path);
  struct Case {
    const char* key;
    int64_t expected;
  } cases[] = {{"Dec", -42}, {"Hex", 31}, {"HEX2", 255}, {"Bad", 7}, {"Blank", 7}, {"Missing", 7}};
  // Signed decimal and hex with 0x or 0X in any case are read. Trailing letters, a blank value or
  // a missing key give the default 7.
  for (const auto& c : cases) EXPECT_EQ(ini.ReadInteger("S", c.key, 7), c.expected) << c.key;
  // ReadBool goes through the integer: -1 is true and 0 is false.
  EXPECT_TRUE(ini.ReadBool("S", "True", false));
  EXPECT_FALSE(ini.ReadBool("S", "Zero", true));
  // An unreadable value gives the default.
  EXPECT_FALSE(ini.ReadBool("S", "Bad", false));
  EXPECT_TRUE(ini.ReadBool("S", "Missing", true));
}

TEST(MyIniFile, WritesGoToDiskAtOnceAndKeepOtherSections) {
  TTempDir dir;
  std::string path = dir.Write("s.ldr", "[Load]\r\nDestTable=a\r\n[TargetDB]\r\nDatabase=/x.db\r\n");
  TMyIniFile ini(path);
  EXPECT_EQ(ini.ReadString("Load", "DestTable", ""), "a");
  ini.WriteString("Load", "DestTable", "b");
  ini.WriteInteger("Load", "LoadType", 3);
  ini.WriteBool("Load", "MapColumns", true);
  // The CRLF line ends stay, the new keys join the end of their section, and true is stored as 1.
  EXPECT_EQ(ReadAll(path), "[Load]\r\nDestTable=b\r\nLoadType=3\r\nMapColumns=1\r\n[TargetDB]\r\nDatabase=/x.db\r\n");
  // A second object sees the change, and the first sees an outside change.
  EXPECT_EQ(TMyIniFile(path).ReadString("load", "loadtype", ""), "3");
  test::TTempDir other;
  dir.Write("s.ldr", "[Load]\nDestTable=changed outside\n");
  EXPECT_EQ(ini.ReadString("Load", "DestTable", ""), "changed outside");
  // The section list also comes from the rewritten text.
  EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Load"}));
}

TEST(MyIniFile, MissingFileReadsDefaultsAndIsCreatedByTheFirstWrite) {
  TTempDir dir;
  TMyIniFile ini(dir.File("new.ini"));
  // A missing file gives the defaults and no sections, and reading does not create it.
  EXPECT_EQ(ini.ReadString("A", "B", "dflt"), "dflt");
  EXPECT_FALSE(ini.SectionExists("A"));
  ini.WriteString("A", "B", "v");
  // The first write creates the file, with LF line ends.
  EXPECT_EQ(ReadAll(dir.File("new.ini")), "[A]\nB=v\n");
}

// A new file is written in UTF-8, the system's text encoding (it was windows-1252).
TEST(MyIniFile, NewFilesAreUtf8) {
  TTempDir dir;
  TMyIniFile ini(dir.File("s.ldr"));
  ini.WriteString("Load", "SourceFile", "/data/Empf\xC3\xA4nger.csv");
  ini.WriteString("Load", "DestTable", "t");
  // Non-ASCII text is written as UTF-8 bytes, with no byte order mark.
  EXPECT_EQ(ReadAll(dir.File("s.ldr")), "[Load]\nSourceFile=/data/Empf\xC3\xA4nger.csv\nDestTable=t\n");
  EXPECT_EQ(ini.ReadString("Load", "SourceFile", ""), "/data/Empf\xC3\xA4nger.csv");
  // Begun with ASCII only, it stays UTF-8 when a later value needs more.
  TMyIniFile later(dir.File("a.ldr"));
  later.WriteString("Load", "DestTable", "t");
  later.WriteString("Load", "SourceFile", "/data/M\xC3\xBCller.csv");
  // Starting with ASCII did not make the file ANSI, so the later non-ASCII value is stored as
  // UTF-8.
  EXPECT_EQ(ReadAll(dir.File("a.ldr")), "[Load]\nDestTable=t\nSourceFile=/data/M\xC3\xBCller.csv\n");
}

// A file read in the ANSI code page keeps it, until a character the page lacks
// would be lost: the file then turns UTF-8 with its byte order mark.
TEST(MyIniFile, AnsiFilesStayAnsiAndTurnUtf8WhenThePageLacksACharacter) {
  TTempDir dir;
  // These bytes are not valid UTF-8, so the file is read in the ANSI page.
  std::string path = dir.Write("s.ldr", "[Load]\nSourceFile=/data/M\xFCller.csv\n");  // windows-1252 bytes
  TMyIniFile ini(path);
  ini.WriteString("Load", "LoadType", "1");
  // The earlier value keeps its ANSI bytes when another key is added.
  EXPECT_EQ(ReadAll(path), "[Load]\nSourceFile=/data/M\xFCller.csv\nLoadType=1\n");
  // Reading converts the value to UTF-8.
  EXPECT_EQ(ini.ReadString("Load", "SourceFile", ""), "/data/M\xC3\xBCller.csv");
  ini.WriteString("Load", "DestTable", "\xD0\x94\xD0\xB0");
  EXPECT_EQ(ReadAll(path),
            "\xEF\xBB\xBF[Load]\nSourceFile=/data/M\xC3\xBCller.csv\nLoadType=1\nDestTable=\xD0\x94\xD0\xB0\n");
  EXPECT_EQ(ini.ReadString("Load", "DestTable", ""), "\xD0\x94\xD0\xB0");
}

TEST(MyIniFile, Utf16FilesAreReadAndStayUtf16) {
  TTempDir dir;
  std::string text = "[Load]\r\nDestTable=t\xC3\xA4\r\n";
  std::string bytes = "\xFF\xFE";
  // Builds UTF-16LE after the FF FE mark, with each ASCII character followed by a zero byte.
  for (unsigned char c : std::string("[Load]\r\nDestTable=t")) bytes += std::string{static_cast<char>(c), '\0'};
  bytes += std::string("\xE4\x00\r\x00\n\x00", 6);
  std::string path = dir.Write("u.ldr", bytes);
  TMyIniFile ini(path);
  // Read as UTF-16, the value comes back as UTF-8.
  EXPECT_EQ(ini.ReadString("Load", "DestTable", ""), "t\xC3\xA4");
  ini.WriteString("Load", "LoadType", "1");
  std::string after = ReadAll(path);
  // After the write the file still starts with the UTF-16 mark, and a fresh object reads the new
  // key.
  EXPECT_EQ(after.substr(0, 2), "\xFF\xFE");
  EXPECT_EQ(TMyIniFile(path).ReadString("Load", "LoadType", ""), "1");
}

// Without a mark, a file that is valid UTF-8 is read as UTF-8 (what editors here
// write) and stays UTF-8 without a mark when written; anything else is ANSI.
TEST(MyIniFile, FilesWithoutAMarkAreUtf8WhenTheyAreValidUtf8) {
  TTempDir dir;
  struct Case {
    const char* name;
    std::string bytes;
    const char* value;
    TIniEncoding encoding;
  } cases[] = {
      {"Utf8", "[Load]\nSourceFile=/data/M\xC3\xBCller.csv\n", "/data/M\xC3\xBCller.csv", TIniEncoding::ieUtf8},
      {"Ansi", "[Load]\nSourceFile=/data/M\xFCller.csv\n", "/data/M\xC3\xBCller.csv", TIniEncoding::ieAnsi},
      {"Ascii", "[Load]\nSourceFile=/data/x.csv\n", "/data/x.csv", TIniEncoding::ieUtf8},
      {"Utf8Mark", "\xEF\xBB\xBF[Load]\nSourceFile=\xE2\x82\xAC\n", "\xE2\x82\xAC", TIniEncoding::ieUtf8Bom},
  };
  for (const auto& c : cases) {
    TIniEncoding encoding{};
    // DecodeIniBytes returns the text as UTF-8 and reports through the pointer which encoding it
    // found.
    EXPECT_EQ(TIniDocument(DecodeIniBytes(c.bytes, &encoding)).Read("Load", "SourceFile").value_or("?"), c.value)
        << c.name;
    // Pure ASCII counts as UTF-8; only bytes that are not valid UTF-8 make a file ANSI.
    EXPECT_EQ(encoding, c.encoding) << c.name;
  }
  std::string path = dir.Write("u.ldr", cases[0].bytes);
  TMyIniFile ini(path);
  EXPECT_EQ(ini.ReadString("Load", "SourceFile", ""), "/data/M\xC3\xBCller.csv");
  ini.WriteString("Load", "DestTable", "t\xC3\xA4");
  // A file read as UTF-8 without a mark is written back the same way.
  EXPECT_EQ(ReadAll(path), "[Load]\nSourceFile=/data/M\xC3\xBCller.csv\nDestTable=t\xC3\xA4\n");
}

TEST(MyIniFile, IntegerParsing) {
  int64_t v = 0;
  // Blanks around the number are allowed.
  EXPECT_TRUE(TryParseIniInteger(" 12 ", v));
  EXPECT_EQ(v, 12);
  EXPECT_TRUE(TryParseIniInteger("0xFFFFFFFFFFFFFFFF", v));
  // Hex is taken as 64 unsigned bits, so sixteen Fs give -1.
  EXPECT_EQ(v, -1);
  // A decimal too big for 64 bits fails instead of wrapping.
  EXPECT_FALSE(TryParseIniInteger("99999999999999999999", v));
  EXPECT_FALSE(TryParseIniInteger("0x", v));
  EXPECT_FALSE(TryParseIniInteger("-", v));
  // A prefix or sign with no digits fails, and so does a fraction.
  EXPECT_FALSE(TryParseIniInteger("1.5", v));
}


// Returns the permission bits, or 01000 when stat fails, a value no compared mode can equal.
unsigned ModeOf(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 01000;
}

// Files holding an enciphered password (or the phrase its key comes from) are
// readable by their owner only; others keep the mode they were made with.
TEST(MyIniFile, FilesHoldingASecretAreReadableByTheOwnerOnly) {
  TTempDir dir;
  // With umask 022, a file made without a secret gets 0644, which tells it apart from the 0600 of
  // a secret.
  mode_t old = ::umask(022);
  struct Case {
    const char* name;
    std::string before;    // the file's text before the write ("" none)
    unsigned beforeMode;   // its mode
    const char* section;   // the key written
    const char* key;
    const char* value;
    unsigned mode;         // the mode after the write
  } cases[] = {
      {"new session with a password", "", 0, "TargetDB", "Password", "a148faa8d76b100a", 0600},
      {"older session file made private", "[Load]\nDestTable=t\n", 0644, "TargetDB", "Password", "a148faa8d76b100a",
       0600},
      {"other key of a file already holding one", "[TargetDB]\nPassword=a1b2\n", 0664, "Load", "DestTable", "t", 0600},
      {"owner bits kept", "[TargetDB]\nPassword=a1b2\n", 0700, "Load", "DestTable", "t", 0700},
      {"config.ini with the pass phrase", "[DBImport]\nDefaultFieldType=text\n", 0644, "Security",
       "PasswordPassPhrase", "my phrase", 0600},
      {"ssh password", "", 0, "TargetDB", "SSHPassword", "00ff", 0600},
      {"empty password", "", 0, "TargetDB", "Password", "", 0644},
      {"only the flags", "", 0, "TargetDB", "SavePassword", "-1", 0644},
      {"no secret, mode kept", "[Load]\nDestTable=t\n", 0640, "Load", "DestTable", "u", 0640},
  };
  int n = 0;
  for (const auto& c : cases) {
    std::string file = dir.File("f" + std::to_string(++n) + ".ini");
    // A case with text starts from an existing file of the given mode; the others start with no
    // file.
    if (!c.before.empty()) {
      dir.Write("f" + std::to_string(n) + ".ini", c.before);
      ASSERT_EQ(::chmod(file.c_str(), c.beforeMode), 0);
    }
    TMyIniFile(file).WriteString(c.section, c.key, c.value);
    // Writing a non-empty Password, SSHPassword or PasswordPassPhrase leaves only the owner's
    // bits, keeping those already set. Any write to a file that already holds Password does the
    // same. An empty password or the SavePassword flag does not count as a secret.
    EXPECT_EQ(ModeOf(file), c.mode) << c.name;
    // The change of mode does not alter what is stored.
    EXPECT_EQ(TMyIniFile(file).ReadString(c.section, c.key, "?"), c.value) << c.name;
  }
  ::umask(old);
}

}  // namespace
}  // namespace tabulon

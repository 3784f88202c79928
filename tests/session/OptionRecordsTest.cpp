// The records every session has: conversion type, row selection, miscellaneous.
#include <gtest/gtest.h>

#include "common/TestUtil.h"
#include "platform/MyIniFile.h"
#include "session/ConvertMiscOptions.h"
#include "session/ConvertRowsSelectOptions.h"
#include "session/ConvertTypeOptions.h"
#include "session/SessionFiles.h"

namespace tabulon {
namespace {

using test::TTempDir;

// CreateFromConvertType splits the convert type name at "To" into SourceType and DestType, and a
// "Set" suffix marks the many side: "TxtSetToTable" is N-to-1, "TxtToTable" is 1-to-1 and
// "TableSetToTxtSet" is N-to-N. ItemTypeOf drops the suffix, so "TxtSet" gives "Txt".
// SourceStoreType stays empty unless it is set.
TEST(ConvertTypeOptions, ShapesFromTheTypeNames) {
  auto set = TConvertTypeOptions::CreateFromConvertType("TxtSetToTable");
  EXPECT_EQ(set->SourceType, "TxtSet");
  EXPECT_EQ(set->DestType, "Table");
  EXPECT_EQ(set->SourceStoreType, "");
  EXPECT_TRUE(set->IsNTo1());
  EXPECT_FALSE(set->Is1To1());
  EXPECT_EQ(TConvertTypeOptions::ItemTypeOf(set->SourceType), "Txt");

  auto one = TConvertTypeOptions::CreateFromConvertType("TxtToTable");
  EXPECT_TRUE(one->Is1To1());
  auto many = TConvertTypeOptions::CreateFromConvertType("TableSetToTxtSet");
  EXPECT_TRUE(many->IsNToN());
  // DescribeType prints the four fields in a fixed order, and an empty SourceStoreType still keeps
  // its key with nothing after it.
  EXPECT_EQ(many->DescribeType(),
            "ConvertType: TableSetToTxtSet, SourceType: TableSet, DestType: TxtSet, SourceStoreType: ");
  // "Set" is matched case-sensitively.
  TConvertTypeOptions odd;
  odd.SourceType = "Txtset";
  odd.DestType = "Table";
  EXPECT_TRUE(odd.Is1To1());
}

TEST(ConvertTypeOptions, SaveLoadCompareAndClone) {
  TTempDir dir;
  std::string file = dir.File("s.ldr");
  auto o = TConvertTypeOptions::CreateFromConvertType("TxtToTable");
  o->SourceStoreType = "Url";
  // SaveToFile writes the four keys under the given section in the order ConvertType, SourceType,
  // DestType, SourceStoreType, with "\n" line ends.
  o->SaveToFile(file, "Load");
  EXPECT_EQ(test::ReadAll(file), "[Load]\nConvertType=TxtToTable\nSourceType=Txt\nDestType=Table\nSourceStoreType=Url\n");
  TConvertTypeOptions back;
  // The section name is matched without regard to case: the file holds "[Load]" and is read as
  // "load", yet every field comes back.
  back.LoadFromFile(file, "load");
  EXPECT_TRUE(back.SameAs(*o));
  // SameAs compares the values exactly, so changing the case of a single value makes the records
  // differ.
  back.DestType = "table";
  EXPECT_FALSE(back.SameAs(*o));  // case-sensitive

  TConvertTypeOptions partial;
  partial.ConvertType = "TxtSetToTable";
  // Clone derives the item types from ConvertType, so a record with only ConvertType set comes
  // back with SourceType and DestType filled in.
  auto clone = partial.Clone();
  EXPECT_EQ(clone->SourceType, "TxtSet");
  EXPECT_EQ(clone->DestType, "Table");
}

TEST(ConvertTypeOptions, LoadFromSessionFileNeedsBothItemTypes) {
  TTempDir dir;
  // CRLF line ends and an upper-case "[LOAD]" are accepted.
  std::string good = dir.Write("a.ldr", "[LOAD]\r\nConvertType=TxtToTable\r\nSourceType=Txt\r\nDestType=Table\r\n");
  auto o = TConvertTypeOptions::LoadFromSessionFile(good);
  ASSERT_TRUE(o);
  EXPECT_EQ(o->ConvertType, "TxtToTable");
  std::string half = dir.Write("b.ldr", "[Load]\nConvertType=TxtToTable\nSourceType=Txt\n");
  // An empty pointer comes back unless both SourceType and DestType are found in the Load section;
  // the next case has both keys under another section and also gives none.
  EXPECT_FALSE(TConvertTypeOptions::LoadFromSessionFile(half));
  std::string none = dir.Write("c.ldr", "[Other]\nSourceType=Txt\nDestType=Table\n");
  EXPECT_FALSE(TConvertTypeOptions::LoadFromSessionFile(none));
  std::string url = dir.Write("d.ldr", "[Load]\nSourceStoreType=Url\n");
  TConvertTypeOptions t;
  // ReadSourceStoreType reads only that key, so a file holding nothing else still works.
  t.ReadSourceStoreType(url);
  EXPECT_EQ(t.SourceStoreType, "Url");
}

TEST(SessionFiles, DetectSectionName) {
  TTempDir dir;
  struct Case {
    const char* text;
    const char* section;
  } cases[] = {
      {"[LOAD]\nA=1\n", "Load"},
      {"[Export]\nx=1\n[Import]\n", "Import"},           // the order of the search decides, not the file's
      {"[Other]\nNote=see [load] here\n", "Load"},        // found inside a value too
      {"[convert]\n", "Convert"},
      {"no sections at all\n", ""},
  };
  // Each case overwrites the same s.ldr. Section names come back in a fixed spelling whatever
  // their case in the file. The whole text is searched, so a bracketed name inside a value matches
  // too, and a file with no known name gives an empty string.
  for (const auto& c : cases) EXPECT_EQ(DetectSectionName(dir.Write("s.ldr", c.text)), c.section) << c.text;
  // A UTF-16LE file with a byte order mark is recognised as well: the wide "[LOAD]" still yields
  // "Load".
  std::string u16("\xFF\xFE[\0L\0O\0A\0D\0]\0", 14);
  EXPECT_EQ(DetectSectionName(dir.Write("u.ldr", u16)), "Load");
  // A file that cannot be opened raises instead of giving an empty name.
  EXPECT_THROW(DetectSectionName(dir.File("missing.ldr")), std::exception);
}

TEST(RowsSelectOptions, PartWindowAndPersistence) {
  TTempDir dir;
  std::string file = dir.File("s.ldr");
  TConvertRowsSelectOptions r;
  r.LoadRowsType = "part";
  // IsPart compares LoadRowsType without regard to case, so "part" counts.
  EXPECT_TRUE(r.IsPart());
  r.LoadRowsType = "All";
  EXPECT_FALSE(r.IsPart());
  r.LoadRowsType = "Part";
  r.LoadRows = 100;
  r.SkipRows = 5;
  // LoadRowsType, LoadRows and SkipRows make a round trip through the file, and SameAs compares
  // all three.
  r.SaveToFile(file, "Load");
  TConvertRowsSelectOptions back;
  back.LoadFromFile(file, "Load");
  EXPECT_TRUE(back.SameAs(r));
  back.SkipRows = 6;
  EXPECT_FALSE(back.SameAs(r));

  TConvertRowsSelectOptions empty;
  // A LoadRows value that is not a number reads as 0, and the missing keys give an empty type and
  // no skipped rows.
  empty.LoadFromFile(dir.Write("e.ldr", "[Load]\nLoadRows=abc\n"), "Load");
  EXPECT_EQ(empty.LoadRowsType, "");
  EXPECT_EQ(empty.LoadRows, 0);
  EXPECT_EQ(empty.SkipRows, 0);
}

TEST(MiscOptions, ErrorsToAllowDefaultsTo50WhenAbsent) {
  TTempDir dir;
  TConvertMiscOptions fresh;
  EXPECT_EQ(fresh.ErrorsToAllow, 0);  // a new record
  TConvertMiscOptions m;
  m.LoadFromFile(dir.Write("a.ldr", "[Load]\nLogFile=/tmp/x.log\n"), "Load");
  // The 50 comes from the loader when the key is missing, unlike the 0 of a record that was only
  // constructed.
  EXPECT_EQ(m.ErrorsToAllow, 50);
  EXPECT_EQ(m.LogFile, "/tmp/x.log");
  m.LoadFromFile(dir.Write("b.ldr", "[Load]\nErrorsToAllow=0\n"), "Load");
  EXPECT_EQ(m.ErrorsToAllow, 0);  // no limit
  TConvertMiscOptions other = m;
  other.LogFile = "other.log";
  EXPECT_FALSE(other.SameAs(m));
  m.SaveToFile(dir.File("c.ldr"), "Load");
  // Saving writes both keys in the order ErrorsToAllow, LogFile, even when LogFile is empty.
  EXPECT_EQ(test::ReadAll(dir.File("c.ldr")), "[Load]\nErrorsToAllow=0\nLogFile=\n");
}

TEST(Records, SameAsRefusesOtherRecordKinds) {
  TConvertMiscOptions m;
  TConvertRowsSelectOptions r;
  // SameAs checks the record's kind first, so records of different classes are never equal,
  // whichever side the call is made from.
  EXPECT_FALSE(m.SameAs(r));
  EXPECT_FALSE(r.SameAs(m));
  // Describe starts with a fixed header line naming the class, ended by CRLF.
  EXPECT_EQ(m.Describe().rfind("DataConvertModel class TConvertMiscOptions\r\n", 0), 0u);
}

}  // namespace
}  // namespace tabulon

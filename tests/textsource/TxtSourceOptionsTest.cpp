// The text source record: session keys with their older fall-backs, sampling,
// the column selection and the reader it hands to the conversion.
#include "textsource/TxtSourceOptions.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "common/TestUtil.h"
#include "log/Log.h"
#include "log/MemoryLogAppender.h"
#include "platform/Errors.h"
#include "textsource/StringUtil.h"
#include "values/TableStruct.h"

namespace tabulon {
namespace {

using test::TTempDir;

std::unique_ptr<TTxtSourceOptions> Load(const std::string& session) {
  auto o = std::make_unique<TTxtSourceOptions>();
  o->LoadFromFile(session, "Load");
  return o;
}

TEST(TxtSourceOptions, OldKeysLoadATabSeparatedFileWithHeader) {
  TTempDir dir;
  std::string data = dir.Write("old.txt", "id\tname\n1\tAnn\n");
  auto o = Load(dir.Write("s.ldr", "[Load]\nDataFile=" + data + "\nDelimiter=TAB\nHeader=1\n"));
  EXPECT_EQ(o->SourceFile(), data);
  EXPECT_EQ(o->ParseOptions.Delimiter, U'\t');
  EXPECT_TRUE(o->ParseOptions.Header);
  EXPECT_EQ(o->ItemName, "old");
  o->PrepareConvert();
  EXPECT_EQ(o->SourceColumnNames, (std::vector<std::string>{"id", "name"}));
  EXPECT_EQ(o->SampleRows, (TSampleRows{{"1", "Ann"}}));
}

TEST(TxtSourceOptions, PrimaryKeyFalseStillReadsTheFallback) {
  TTempDir dir;
  auto o = Load(dir.Write("s.ldr", "[Load]\nSourceHeader=0\nHeader=1\nSourceMultiLine=0\nMultiLine=-1\n"
                                   "SourceEncodingName=Auto Detect\nEncodingName=UTF-8\n"
                                   "SourceColumnCount=0\nColumnCount=4\nSourceDelimiter=WHITESPACE\n"));
  EXPECT_TRUE(o->ParseOptions.Header);
  EXPECT_TRUE(o->ParseOptions.MultiLine);
  EXPECT_EQ(o->ParseOptions.EncodingName, "UTF-8");
  EXPECT_EQ(o->ParseOptions.ColumnCount, 4);
  EXPECT_EQ(o->ParseOptions.Delimiter, U' ');
  EXPECT_EQ(o->ParseOptions.QuotedBy, 0u);  // no quote key: none
}

TEST(TxtSourceOptions, ColumnsRoundTripAsOneBasedPositions) {
  TTempDir dir;
  std::string session = dir.Write("s.ldr", "[Load]\nColumns=2|1\nSelectedColumnNames=b|a\nMapColumns=1\n");
  auto o = Load(session);
  EXPECT_EQ(o->Columns, (std::vector<int>{1, 0}));
  EXPECT_TRUE(o->MapColumns);
  std::string out = dir.File("out.ldr");
  o->SaveToFile(out, "Load");
  std::string text = test::ReadAll(out);
  EXPECT_NE(text.find("Columns=2|1\n"), std::string::npos);
  EXPECT_NE(text.find("SelectedColumnNames=b|a\n"), std::string::npos);
  EXPECT_NE(text.find("MapColumns=1\n"), std::string::npos);
  EXPECT_NE(text.find("SourceHeader=0\n"), std::string::npos);
  EXPECT_TRUE(Load(out)->SameAs(*o));
}

TEST(TxtSourceOptions, SaveWritesTheKeysInOrderAndSourceFileOnce) {
  TTempDir dir;
  TTxtSourceOptions o;
  o.SetSourceFile("/data/a.csv");
  o.FileChoice.FileName = "/data/chosen.csv";
  o.ParseOptions.Header = true;
  o.ParseOptions.Delimiter = ';';
  o.SaveToFile(dir.File("s.ldr"), "Load");
  EXPECT_EQ(test::ReadAll(dir.File("s.ldr")),
            "[Load]\nColumns=\nSelectedColumnNames=\nMapColumns=0\nSourceFile=/data/chosen.csv\nSourceUrl=\n"
            "SourceEncodingName=Auto Detect\nTxtStartRow=1\nSourceDelimiter=;\nSourceQuotedBy=\"\n"
            "SourceHeader=-1\nSourceMultiLine=0\nSourceColumnCount=0\n");
}

TEST(TxtSourceOptions, SampleHoldsAtMostTenRowsAndSelectsAll) {
  TTempDir dir;
  std::string csv = "a,b\n";
  for (int i = 0; i < 25; ++i) csv += std::to_string(i) + ",x" + std::to_string(i) + "\n";
  std::string few = dir.Write("few.csv", "a,b\n1,2\n3,4\n");
  TTxtSourceOptions o;
  o.FileChoice.FileName = dir.Write("many.csv", csv);
  o.ParseOptions.Header = true;
  o.PrepareConvert();
  EXPECT_EQ(o.SampleRows.size(), 10u);
  EXPECT_EQ(o.SampleRows[9], (std::vector<std::string>{"9", "x9"}));
  EXPECT_EQ(o.Columns, (std::vector<int>{0, 1}));
  EXPECT_EQ(o.SelectedColumnNames, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(o.IsPlainSelection());
  EXPECT_EQ(o.DataReader(), o.Reader());
  o.FileChoice.FileName = few;
  o.PrepareConvert();
  EXPECT_EQ(o.SampleRows.size(), 2u);
}

// Loading a session, preparing the item and the run each refresh the sample: the
// file is read for it once while it and the way it is read stay the same.
TEST(TxtSourceOptions, SampleIsReadOnceAndAgainWhenFileOrSettingsChange) {
  TTempDir dir;
  TMemoryLogAppender log(1000, llDebug);
  TLog::Global().AddAppender(&log);
  // Each opening of the file logs its encoding twice: when opened, and when set.
  auto opens = [&] { return CountOccurrences("BlockTextReader EncodingName", log.GetText()) / 2; };
  std::string f = dir.Write("s.csv", "a;b\n1;2\n");
  TTxtSourceOptions o;
  o.FileChoice.FileName = f;
  o.ParseOptions.Header = true;
  o.ParseOptions.Delimiter = U';';
  o.Refresh();
  o.PrepareConvert();
  o.Refresh();
  EXPECT_EQ(opens(), 1u);
  EXPECT_EQ(o.SampleRows, (TSampleRows{{"1", "2"}}));
  o.ParseOptions.Delimiter = U',';  // read another way
  o.Refresh();
  EXPECT_EQ(opens(), 2u);
  EXPECT_EQ(o.SampleRows, (TSampleRows{{"1;2"}}));
  dir.Write("s.csv", "a,b\n1,2\n3,4\n");  // the file changed
  o.Refresh();
  EXPECT_EQ(opens(), 3u);
  EXPECT_EQ(o.SampleRows, (TSampleRows{{"1", "2"}, {"3", "4"}}));
  std::remove(f.c_str());  // a file gone is reported, not answered from memory
  EXPECT_THROW(o.Refresh(), EError);
  EXPECT_TRUE(o.SampleRows.empty());
  TLog::Global().RemoveAppender(&log);
}

TEST(TxtSourceOptions, SelectionOfMoreColumnsThanTheFileHasSelectsAll) {
  TTempDir dir;
  TTxtSourceOptions o;
  o.FileChoice.FileName = dir.Write("d.csv", "a,b\n1,2\n");
  o.ParseOptions.Header = true;
  o.Columns = {0, 5};
  o.SelectedColumnNames = {"a", "zz"};
  o.PrepareConvert();
  EXPECT_EQ(o.Columns, (std::vector<int>{0, 1}));
  EXPECT_EQ(o.SelectedColumnNames, (std::vector<std::string>{"a", "b"}));
}

TEST(TxtSourceOptions, MappedColumnsGiveAWrappedReader) {
  TTempDir dir;
  TTxtSourceOptions o;
  o.FileChoice.FileName = dir.Write("d.csv", "a,b,c\n1,2,3\n");
  o.ParseOptions.Header = true;
  o.MapColumns = true;
  o.Columns = {2, 0};
  o.SelectedColumnNames = {"c", "a"};
  o.PrepareConvert();
  EXPECT_FALSE(o.IsPlainSelection());
  TDataReader* r = o.DataReader();
  ASSERT_NE(r, o.Reader());
  r->Open();
  EXPECT_EQ(r->ColumnCount(), 2);
  EXPECT_EQ(r->ColumnName(0), "c");
  EXPECT_EQ(r->ColumnValue(0), "3");
  EXPECT_EQ(r->ColumnValue(1), "1");
  r->Close();
  EXPECT_EQ(o.TableStruct().FieldNames, (std::vector<std::string>{"c", "a"}));
}

TEST(TxtSourceOptions, FieldTypesFromTheSample) {
  TTempDir dir;
  TTxtSourceOptions o;
  o.FileChoice.FileName = dir.Write("d.csv", "id,name,born\n1,Ann,2020-01-02\n2,Bob,2020-01-03\n");
  o.ParseOptions.Header = true;
  o.PrepareConvert();
  o.DetectFieldTypes();
  EXPECT_EQ(o.FieldTypes().Join("|"), "id=ftInteger|name=ftString|born=ftDateTime");
}

TEST(TxtSourceOptions, MissingAndEmptyFilesFailWhenTheReaderIsConfigured) {
  TTempDir dir;
  TTxtSourceOptions o;
  o.FileChoice.FileName = dir.File("missing.csv");
  try {
    o.PrepareConvert();
    FAIL() << "no error";
  } catch (const EError& e) {
    EXPECT_EQ(std::string(e.what()), "Can not find file: " + dir.File("missing.csv"));
  }
  o.FileChoice.FileName = dir.Write("empty.csv", "");
  EXPECT_THROW(o.PrepareConvert(), EError);
}

TEST(TxtSourceOptions, NamesParamsAndDescription) {
  TTxtSourceOptions o;
  o.FileChoice.FileName = "/data/x.csv";
  EXPECT_EQ(o.SourceName(), "/data/x.csv");
  EXPECT_EQ(o.SourceShortName(), "x.csv");
  o.SetParam("URL", "http://127.0.0.1/x.csv");
  EXPECT_EQ(o.GetParam("url"), "http://127.0.0.1/x.csv");
  EXPECT_EQ(o.SourceName(), "http://127.0.0.1/x.csv");
  EXPECT_EQ(o.GetParam("DataFile"), "/data/x.csv");
  EXPECT_EQ(o.GetParam("other"), "");
  EXPECT_EQ(o.Describe(), "DataConvertModel class TTxtSourceOptions\r\nSource:http://127.0.0.1/x.csv");
  o.SetType = kSetTypeNTo1;
  o.SetSourcePath("/in/sub/f.2024.csv");
  EXPECT_EQ(o.SourceFile(), "/in/sub/f.2024.csv");
  EXPECT_EQ(o.SourceName(), "/in/sub/f.2024.csv");
  EXPECT_EQ(o.ItemName, "f.2024");
}

TEST(TxtSourceOptions, SameAsComparesSelectionAndParseOptions) {
  TTxtSourceOptions a, b;
  a.FileChoice.FileName = b.FileChoice.FileName = "/d/x.csv";
  EXPECT_TRUE(a.SameAs(b));
  b.ParseOptions.StartRow = 2;
  EXPECT_FALSE(a.SameAs(b));
  b.ParseOptions.StartRow = 1;
  b.FileChoice.FileName = "/d/y.csv";
  EXPECT_FALSE(a.SameAs(b));
  b.FileChoice.FileName = "/d/x.csv";
  b.MapColumns = true;
  EXPECT_FALSE(a.SameAs(b));
}

TEST(TxtSourceOptions, FailedDownloadKeepsTheFileAndSaysSo) {
  TTempDir dir;
  std::string data = dir.Write("d.csv", "a\n1\n");
  try {
    Load(dir.Write("s.ldr", "[Load]\nSourceFile=" + data + "\nSourceUrl=http://127.0.0.1:1/d.csv\n"));
    FAIL() << "no error";
  } catch (const EError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Download exception: ", 0), 0u) << e.what();
  }
  EXPECT_EQ(test::ReadAll(data), "a\n1\n");
}

}  // namespace
}  // namespace tabulon

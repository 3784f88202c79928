// Real-looking files through the text page's layout detection and the new
// table's type proposals: the header flag, the delimiter, a type per column.
#include <gtest/gtest.h>

#include "common/ProposalFixtures.h"
#include "common/TestUtil.h"
#include "core/FieldType.h"
#include "settings/DBImportSettings.h"
#include "textsource/FieldTypeSampling.h"
#include "textsource/TxtReadParser.h"
#include "textsource/TxtReader.h"
#include "textsource/TxtSourceOptions.h"
#include "values/TableStruct.h"

namespace tabulon {
namespace {

using test::TTempDir;

// Joins the field type names with '|' in field-name order, so the result can be compared with Join
// of the fixture's expected types.
std::string Types(TTxtSourceOptions& o) {
  std::string out;
  for (const auto& name : o.TableStruct().FieldNames)
    out += (out.empty() ? "" : "|") + FieldTypeName(o.TableStruct().FieldTypeOf(name));
  return out;
}

// Joins the pieces with '|', with no separator before the first piece.
std::string Join(const std::vector<std::string>& v) {
  std::string out;
  for (const auto& s : v) out += (out.empty() ? "" : "|") + s;
  return out;
}

// For each fixture, layout detection runs first, starting at row 1 with comma and double quote as
// the starting guesses. Its header, delimiter and quote proposals are then copied into the source
// options. PrepareConvert is called before DetectFieldTypes, and the proposed types must match the
// fixture's list.
TEST(ProposalFiles, HeaderDelimiterAndFieldTypes) {
  TTempDir dir;
  for (const auto& f : test::ProposalFixtures()) {
    std::string file = dir.Write(f.Name, f.Content);
    TTxtReadParser layout;
    layout.Update({file, "Auto Detect", 1, false, false, U',', U'"', 0});
    EXPECT_EQ(layout.DetectedHeader(), f.Header) << f.Name;
    EXPECT_EQ(layout.DetectedDelimiter(), f.Delimiter) << f.Name;

    TTxtSourceOptions o;
    o.FileChoice.FileName = file;
    o.ParseOptions.Header = layout.DetectedHeader();
    o.ParseOptions.Delimiter = layout.DetectedDelimiter();
    o.ParseOptions.QuotedBy = layout.DetectedQuote();
    o.PrepareConvert();
    o.DetectFieldTypes();
    EXPECT_EQ(Types(o), Join(f.Types)) << f.Name;
  }
}

// The records read follow the settings: the whole file below the size limit,
// else the first records only, so a late fraction is missed on purpose.
TEST(ProposalFiles, SampleLimitsComeFromTheSettings) {
  TTempDir dir;
  // The fixture is picked by index, so the name check makes a reordered fixture list fail here
  // instead of testing the wrong file.
  const auto& late = test::ProposalFixtures()[4];
  ASSERT_EQ(late.Name, "country_rates.csv");
  std::string file = dir.Write(late.Name, late.Content);
  // Both limits are process-wide settings, so their values are saved here and restored at the end,
  // keeping other tests unaffected.
  const int64_t below = TDBImportSettings::SampleWholeFileBelow, records = TDBImportSettings::SampleRecords;
  // With the saved limits, SampleRecordLimit gives 0 for this file. Once the whole-file limit
  // drops to 100, the file counts as large and the limit becomes SampleRecords, 1000.
  EXPECT_EQ(SampleRecordLimit(file), 0);
  TDBImportSettings::SampleWholeFileBelow = 100;
  TDBImportSettings::SampleRecords = 1000;
  EXPECT_EQ(SampleRecordLimit(file), 1000);
  TTxtSourceOptions o;
  o.FileChoice.FileName = file;
  o.ParseOptions.Header = true;
  o.ParseOptions.Delimiter = U';';
  o.PrepareConvert();
  o.DetectFieldTypes();
  EXPECT_EQ(Types(o), "ftInteger|ftString|ftInteger");
  TDBImportSettings::SampleWholeFileBelow = below;
  TDBImportSettings::SampleRecords = records;
}

// With the default limits the whole file is sampled, so the reason for rate names the value and
// line that rule out integers.
TEST(ProposalFiles, ReasonsNameTheLine) {
  TTempDir dir;
  const auto& late = test::ProposalFixtures()[4];
  TTxtSourceOptions o;
  o.FileChoice.FileName = dir.Write(late.Name, late.Content);
  o.ParseOptions.Header = true;
  o.ParseOptions.Delimiter = U';';
  o.PrepareConvert();
  o.DetectFieldTypes();
  EXPECT_EQ(o.TableStruct().FieldTypeReasons.Value("rate"),
            "every value is a number written with a decimal comma; a value `2,2` on line 1002 is not whole");
}

// If the stop flag is already set, SampleFieldTypes gives an empty optional. Once it is cleared,
// the same call yields one proposal per column, here 2 for "a,b".
TEST(ProposalFiles, AStoppedSampleAnswersNothing) {
  TTempDir dir;
  TTxtReader reader;
  reader.SetFileName(dir.Write("a.csv", "a,b\n1,2\n"));
  std::atomic<bool> stop{true};
  EXPECT_FALSE(SampleFieldTypes(reader, 0, &stop).has_value());
  stop = false;
  auto p = SampleFieldTypes(reader, 0, &stop);
  ASSERT_TRUE(p.has_value());
  EXPECT_EQ(p->size(), 2u);
}

}  // namespace
}  // namespace tabulon

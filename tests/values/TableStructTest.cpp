// Field type inference and date format resolution from a source sample.
#include "values/TableStruct.h"

#include <gtest/gtest.h>

#include "platform/Errors.h"
#include "platform/Locale.h"
#include "values/DataTypeUtil.h"

namespace tabulon {
namespace {

// Each value becomes a one-field row in column 0.
TSampleRows Column(std::initializer_list<std::string> values) {
  TSampleRows rows;
  for (const auto& v : values) rows.push_back({v});
  return rows;
}

// Types are read after the field names are set and are looked up by name. Traced cases: 255
// characters stays string while 256 makes the column memo. "201901" and spreadsheet serials stay
// integer rather than date. A single value that is not a date, whether first or last, makes the
// column text.
TEST(TableStruct, FieldTypesFromTheSample) {
  struct Case {
    const char* name;
    TSampleRows rows;
    TFieldType type;
  } cases[] = {
      {"integers", Column({"1", "2", "300"}), ftInteger},
      {"a fraction makes it float", Column({"1", "2.5"}), ftFloat},
      {"text", Column({"1", "x"}), ftString},
      {"64-bit whole numbers are integers", Column({"3000000000", "1"}), ftInteger},
      {"only empty and N/A", Column({"", "n/a", "N/A"}), ftString},
      {"one long value", Column({"1", std::string(256, 'x'), "2"}), ftMemo},
      {"255 characters is not long", Column({std::string(255, 'x')}), ftString},
      {"dates", Column({"2020-01-02", "2020-01-03"}), ftDateTime},
      {"time stamps with fractions", Column({"2020-01-02 03:04:05.123"}), ftTimeStamp},
      {"spreadsheet serials stay integers", Column({"43831", "43832"}), ftInteger},
      {"yyyymm stays integer", Column({"201901", "201902"}), ftInteger},
      {"a date type needs every value a date", Column({"abc", "2020-01-02"}), ftString},
      {"a last value that is no date", Column({"2020-01-02", "abc"}), ftString},
  };
  for (const auto& c : cases) {
    TTableStruct s;
    s.SetFieldNames({"f"});
    s.ReadSourceSampleForFieldTypes(c.rows);
    EXPECT_EQ(FieldTypeName(s.FieldTypeOf("f")), FieldTypeName(c.type)) << c.name;
  }
}

// The float test follows the locale's decimal comma, so "1,5" counts and "1.5" does not.
TEST(TableStruct, FloatsFollowTheSystemDecimalSeparator) {
  TLocaleInfo de;
  de.DecimalSeparator = ",";
  TScopedLocale scope(de);
  EXPECT_TRUE(IsFloatColumn(Column({"1,5", "2"}), 0));
  EXPECT_FALSE(IsFloatColumn(Column({"1.5"}), 0));
  EXPECT_TRUE(IsNumberColumn(Column({"1.5"}), 0));  // the point-only test ignores the locale
  EXPECT_FALSE(IsNumberColumn(Column({"1,5"}), 0));
}

// An empty sample leaves every named field as ftString. A row with fewer values than field names
// throws an EError that names the first field without a source column, together with its index and
// the column count.
TEST(TableStruct, NoRowsLeaveStringsAndTooFewColumnsFail) {
  TTableStruct s;
  s.SetFieldNames({"a", "b"});
  s.ReadSourceSampleForFieldTypes({});
  EXPECT_EQ(s.FieldTypeList().Join("|"), "a=ftString|b=ftString");
  try {
    s.ReadSourceSampleForFieldTypes({{"1"}});
    FAIL() << "no error";
  } catch (const EError& e) {
    EXPECT_STREQ(e.what(),
                 "TTableStruct.ReadSourceSampleForFieldTypes, FieldName: b FieldIndex: 1 >  Source Column Count: 1 - 1");
  }
}

// "Auto Detect" entries are resolved in any letter case. A column whose values are not dates gets
// the default "yyyy-mm-dd hh24:mi:ss". Explicit layouts and entries for names that are not fields
// stay as they are, and no auto entry is left afterwards. A row too short to reach an
// auto-detected field throws.
TEST(TableStruct, AutoDetectDatesResolveFromTheSample) {
  TTableStruct s;
  s.SetFieldNames({"born", "note"});
  s.DateFormats.Put("born", "Auto Detect");
  s.DateFormats.Put("note", "AUTO DETECT");
  s.DateFormats.Put("other", "dd.mm.yyyy");
  EXPECT_TRUE(s.HasAutoDetectDates());
  s.ReadSourceSample({{"2020-01-02", "x"}, {"2020-01-03", "y"}});
  EXPECT_NE(s.DateFormats.Value("born"), "Auto Detect");
  EXPECT_EQ(s.DateFormats.Value("note"), "yyyy-mm-dd hh24:mi:ss");  // not dates: the default
  EXPECT_EQ(s.DateFormats.Value("other"), "dd.mm.yyyy");
  EXPECT_FALSE(s.HasAutoDetectDates());
  TTableStruct t;
  t.SetFieldNames({"a", "b"});
  t.DateFormats.Put("b", "Auto Detect");
  EXPECT_THROW(t.ReadSourceSample({{"1"}}), EError);
}

// For file targets, date columns get a DateFormats entry and only numeric columns go into
// NumberFields; the text column "t" is left out of it.
TEST(TableStruct, SampleForFileTargets) {
  TTableStruct s;
  s.SetFieldNames({"d", "n", "t"});
  s.ReadSourceSampleForToFile({{"2020-01-02", "1.5", "x"}, {"2020-01-03", "2", "y"}});
  EXPECT_TRUE(s.DateFormats.HasName("d"));
  EXPECT_EQ(s.NumberFields, std::vector<std::string>{"n"});
}

// A timestamp field counts as date-time, and an unknown name does not. Clear empties the field
// names and the table name, and resets LoadType to "Replace".
TEST(TableStruct, ClearAndDateTimeFields) {
  TTableStruct s;
  s.SetFieldNames({"a"});
  s.FieldTypes["a"] = ftTimeStamp;
  s.TableName = "t";
  s.LoadType = "Append";
  EXPECT_TRUE(s.IsDateTimeField("a"));
  EXPECT_FALSE(s.IsDateTimeField("missing"));
  s.Clear();
  EXPECT_TRUE(s.FieldNames.empty());
  EXPECT_EQ(s.LoadType, "Replace");
  EXPECT_EQ(s.TableName, "");
}

}  // namespace
}  // namespace tabulon

// Field type proposals value by value: number notations read as the import reads
// them, whole numbers in 64 bits, leading zeros, date layouts every value
// matches, and the reasons given; the header proposal from a first line and the
// lines below it.
#include "values/FieldTypeProposal.h"

#include <gtest/gtest.h>

#include "core/FieldType.h"
#include "platform/Locale.h"

namespace tabulon {
namespace {

// Each value becomes a one-field row, so all of a case's values land in column 0 and the row
// numbers quoted in reasons count them from 1 in the order given.
TSampleRows Column(std::initializer_list<std::string> values) {
  TSampleRows rows;
  for (const auto& v : values) rows.push_back({v});
  return rows;
}

// Traced cases: "9223372036854775808" is one above the largest signed 64-bit value, so that column
// becomes float. "1,234" alone reads as a thousands group and stays integer, but next to "2,5" it
// follows the column's decimal comma. "01067" keeps the column as text because of its leading
// zero. A single 256-character value makes the column memo.
TEST(FieldTypeProposal, ColumnsOfValues) {
  struct Case {
    const char* name;
    TSampleRows rows;
    TFieldType type;
    // Checked as a substring of the proposal's reason, not as the whole text.
    const char* reason;  // a part of the reason
  } cases[] = {
      {"whole numbers", Column({"1", "-2", "300"}), ftInteger, "every value is a whole number"},
      {"64-bit whole numbers stay integers", Column({"3000000000", "-9223372036854775808"}), ftInteger, "whole"},
      {"beyond 64 bits is a float", Column({"1", "9223372036854775808"}), ftFloat,
       "a value `9223372036854775808` on row 2 does not fit 64 bits"},
      {"decimal commas", Column({"-10,7", "-1.234,56", "5"}), ftFloat,
       "every value is a number written with a decimal comma; a value `-10,7` on row 1 is not whole"},
      {"a late fraction", Column({"1", "2", "3", "2,2"}), ftFloat, "a value `2,2` on row 4 is not whole"},
      {"decimal points", Column({"2.5", "3"}), ftFloat, "every value is a number;"},
      {"thousands groups are whole", Column({"1.234.567", "12"}), ftInteger, "whole"},
      {"parentheses and a trailing minus", Column({"(12)", "12-", "3"}), ftInteger, "whole"},
      {"dollar amounts", Column({"$12.50", "$3"}), ftFloat, "number"},
      {"an ambiguous value takes the column's notation", Column({"2,5", "1,234"}), ftFloat, "decimal comma"},
      {"an ambiguous value alone reads as thousands", Column({"1,234", "5"}), ftInteger, "whole"},
      {"leading zeros keep text", Column({"10115", "01067"}), ftString,
       "a value `01067` on row 2 has a leading zero"},
      {"a zero alone is a number", Column({"0", "0,5"}), ftFloat, "decimal comma"},
      {"words", Column({"1", "Berlin"}), ftString, "a value `Berlin` on row 2 is not a number"},
      {"yes/no words are no numbers", Column({"yes", "no"}), ftString, "not a number"},
      {"codes in hexadecimal letters are no numbers", Column({"CAFE", "BEEF"}), ftString, "not a number"},
      {"empty, NULL texts and N/A are skipped", Column({"", "-", "null", "N/A", "7"}), ftInteger, "whole"},
      {"no values at all", Column({"", "n/a"}), ftString, "no values"},
      {"dates of one layout", Column({"15.03.2024", "16.03.2024"}), ftDateTime, "dd.mm.yyyy"},
      {"an ambiguous first date settles on a layout every value fits",
       Column({"01/02/2020", "13/02/2020"}), ftDateTime, "dd/mm/yyyy"},
      {"dates in two layouts are text", Column({"2024-03-15", "15.03.2024"}), ftString,
       "a value `15.03.2024` on row 2 is not a date of the layout"},
      {"a date after words is text", Column({"abc", "2020-01-02"}), ftString, "not a number"},
      {"time stamps with fractions", Column({"2020-01-02 03:04:05.123"}), ftTimeStamp, "fff"},
      {"spreadsheet serials stay integers", Column({"43831", "43832"}), ftInteger, "whole"},
      {"one long value", Column({"1", std::string(256, 'x')}), ftMemo, "row 2 is longer than 255"},
  };
  // Asks for exactly one column; the types are compared through FieldTypeName so that a failure
  // prints names, and the full reason is printed with the case name.
  for (const auto& c : cases) {
    auto p = ProposeFieldTypes(c.rows, 1);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(FieldTypeName(p[0].Type), FieldTypeName(c.type)) << c.name << ": " << p[0].Reason;
    EXPECT_NE(p[0].Reason.find(c.reason), std::string::npos) << c.name << ": " << p[0].Reason;
  }
}

// With a comma machine separator and no other value to settle it, "1,234" is a decimal fraction
// and "1.234" a thousands group.
TEST(FieldTypeProposal, TheMachineDecimalSeparatorDecidesAmbiguousValuesAlone) {
  TLocaleInfo de;
  de.DecimalSeparator = ",";
  TScopedLocale scope(de);
  EXPECT_EQ(ProposeFieldTypes(Column({"1,234"}), 1)[0].Type, ftFloat);
  EXPECT_EQ(ProposeFieldTypes(Column({"1.234"}), 1)[0].Type, ftInteger);
}

// Three columns are requested for two-field rows, so the third gets a proposal of its own and
// keeps text. A date column carries the layout it matched in DateFormat.
TEST(FieldTypeProposal, DateColumnsNameTheirLayout) {
  auto p = ProposeFieldTypes({{"15.03.2024", "x"}, {"16.03.2024", "y"}}, 3);
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(p[0].DateFormat, "dd.mm.yyyy");
  EXPECT_EQ(p[1].Type, ftString);
  EXPECT_EQ(p[2].Reason, "no values: text");  // a column no row reaches
}

// One reader and one format persist across all steps, so a notation seen earlier governs later
// values. The first "1,234" reads with the machine's point as "1234". "-1.234,56" then sets the
// column to a decimal comma, so the same "1,234" becomes "1.234".
TEST(FieldTypeProposal, NumberReaderFollowsTheColumnsNotation) {
  TNumberFormatParser parser;
  TNumberColumnReader reader(parser);
  std::string plain;
  TNumberFormat format;
  struct Step {
    const char* value;
    TNumberColumnReader::TResult result;
    const char* plain;
  } steps[] = {
      {"1,234", TNumberColumnReader::TResult::Number, "1234"},    // before any notation: the machine's
      {"-1.234,56", TNumberColumnReader::TResult::Number, "-1234.56"},
      {"1,234", TNumberColumnReader::TResult::Number, "1.234"},   // now the column's decimal comma
      {" 12- ", TNumberColumnReader::TResult::Number, "-12"},
      {"N/A", TNumberColumnReader::TResult::Null, ""},
      {"12 kg", TNumberColumnReader::TResult::NotNumber, ""},
  };
  for (const auto& s : steps) {
    // Cleared before each step so that text left from an earlier step cannot satisfy the check.
    plain.clear();
    EXPECT_EQ(reader.Read(s.value, plain, format), s.result) << s.value;
    // The plain text is checked only for Number results; for Null and NotNumber its contents are
    // not compared.
    if (s.result == TNumberColumnReader::TResult::Number) EXPECT_EQ(plain, s.plain) << s.value;
  }
}

// A header needs distinct, non-empty first-line names that are neither numbers nor dates, and at
// least one row below. When every column is text, a first-line value that appears again below in
// its column (here "Asien") rules out a header.
TEST(FieldTypeProposal, HeaderFromTheFirstLineAndTheLinesBelow) {
  struct Case {
    const char* name;
    std::vector<std::string> first;
    TSampleRows below;
    bool header;
  } cases[] = {
      {"names above numbers", {"a", "b", "c"}, {{"1", "2", "3"}, {"4", "5", "6"}}, true},
      {"names above dates and amounts", {"Datum", "Empf\xC3\xA4nger", "Betrag"}, {{"15.03.2024", "X", "-3,50"}}, true},
      {"a number in the first line", {"2023", "b"}, {{"1", "x"}}, false},
      {"a date in the first line", {"15.03.2024", "a"}, {{"16.03.2024", "b"}}, false},
      {"an empty name", {"", "b"}, {{"1", "2"}}, false},
      {"repeated names", {"a", "a"}, {{"1", "2"}}, false},
      {"text only, names never again", {"Land", "Stadt"}, {{"Japan", "Tokio"}, {"Peru", "Lima"}}, true},
      {"text only, a value again below", {"Japan", "Asien"}, {{"Peru", "Amerika"}, {"China", "Asien"}}, false},
      {"nothing below", {"a", "b"}, {}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(ProposeHeader(c.first, c.below), c.header) << c.name;
}

}  // namespace
}  // namespace tabulon

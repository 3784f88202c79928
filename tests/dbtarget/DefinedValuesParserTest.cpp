// Substitution variables of the SQL window: DEFINE lines and "&&name" references.
#include <gtest/gtest.h>

#include "dbtarget/DefinedValuesParser.h"

namespace tabulon {
namespace {

// Each case runs on a fresh parser, so definitions from one case cannot reach the next. The
// expected outputs pin these rules: only upper-case DEFINE introduces names, and it can appear
// anywhere in a line. Name lookup ignores case, and the first definition of a name wins. A
// reference to an unknown name stays as written.
TEST(DefinedValuesParser, SubstitutesDefinedNames) {
  struct Case {
    const char* what;
    std::string in, out;
  } cases[] = {
      {"plain definition", "DEFINE tbl=items\nselect * from &&tbl", "DEFINE tbl=items\nselect * from items"},
      {"blanks around =", "DEFINE tbl = items\nselect * from &&tbl", "DEFINE tbl = items\nselect * from items"},
      {"undefined stays", "DEFINE a=1\nselect &&b, &&a", "DEFINE a=1\nselect &&b, 1"},
      {"no define, no change", "select &&tbl from t", "select &&tbl from t"},
      {"quoted value keeps blanks", "DEFINE who=\"Ann Lee\"\nselect '&&who'", "DEFINE who=\"Ann Lee\"\nselect 'Ann Lee'"},
      {"several on one line", "DEFINE a=1 b=2\nselect &&a+&&b", "DEFINE a=1 b=2\nselect 1+2"},
      {"names looked up without case", "DEFINE TBL=items\nselect * from &&tbl", "DEFINE TBL=items\nselect * from items"},
      {"a reference in other case is defined too", "DEFINE tbl=x\nselect &&tbl, &&TBL",
       "DEFINE tbl=x\nselect x, x"},
      {"define later in a line", "-- DEFINE n=5\nselect &&n", "-- DEFINE n=5\nselect 5"},
      {"lower-case define is no definition", "define n=5\nselect &&n", "define n=5\nselect &&n"},
      {"CR LF lines", "DEFINE n=5\r\nselect &&n\r\n", "DEFINE n=5\r\nselect 5\r\n"},
      {"later definition of a name does not win", "DEFINE n=1\nDEFINE n=2\nselect &&n",
       "DEFINE n=1\nDEFINE n=2\nselect 1"},
  };
  for (const auto& c : cases) {
    TDefinedValuesParser p;
    p.SetText(c.in);
    EXPECT_EQ(p.Substitute(), c.out) << c.what;
  }
}

// The third line shows a DEFINE found after other text on its line. The quoted pair loses its
// quotes but keeps its inner blank. Pairs are listed in the order they are met, and the blank
// after "c=" is dropped.
TEST(DefinedValuesParser, CollectsNameValuePairs) {
  TDefinedValuesParser p;
  p.SetText("DEFINE a=1 \"b=two words\"\nselect 1\nx DEFINE c= 3");
  p.CollectDefines();
  EXPECT_EQ(p.Defines.Join("|"), "a=1|b=two words|c=3");
}

// Tab, CR and LF split words just as blanks do. Quotes are removed but hold what they enclose
// together as one word. An empty quoted word is skipped. An unclosed quote keeps its text instead
// of failing.
TEST(DefinedValuesParser, SplitsLikeACommandLine) {
  using V = std::vector<std::string>;
  EXPECT_EQ(TDefinedValuesParser::SplitCommandLine("  a\tb\r\nc "), (V{"a", "b", "c"}));
  EXPECT_EQ(TDefinedValuesParser::SplitCommandLine("x=\"1 2\" y"), (V{"x=1 2", "y"}));
  EXPECT_EQ(TDefinedValuesParser::SplitCommandLine("\"\" a"), (V{"a"}));
  EXPECT_EQ(TDefinedValuesParser::SplitCommandLine(""), V{});
  EXPECT_EQ(TDefinedValuesParser::SplitCommandLine("\"open"), (V{"open"}));
}

}  // namespace
}  // namespace tabulon

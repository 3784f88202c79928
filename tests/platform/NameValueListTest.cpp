/*
 * Checks TNameValueList's name=value lines: names match regardless of letter case, only the first
 * '=' splits a line, a line without '=' is a name whose value is empty, and SetValue with an empty
 * value removes the entry where Put keeps it.
 */
#include "platform/NameValueList.h"

#include <gtest/gtest.h>

namespace tabulon {
namespace {

TEST(NameValueList, NamesCompareWithoutCaseAndFirstEqualsSeparates) {
  TNameValueList list;
  list.AddLine("Birth=yyyy-mm-dd");
  list.AddLine("formula=a=b");
  list.AddLine("bare");
  EXPECT_EQ(list.Value("BIRTH"), "yyyy-mm-dd");
  EXPECT_EQ(list.Value("Formula"), "a=b");
  EXPECT_EQ(list.Name(2), "bare");
  EXPECT_EQ(list.ValueFromIndex(2), "");
  EXPECT_EQ(list.Value("missing"), "");
}

TEST(NameValueList, SetValueReplacesAppendsAndRemovesOnEmpty) {
  TNameValueList list;
  list.SetValue("a", "1");
  list.SetValue("b", "2");
  // A case-insensitive match replaces the entry in place and takes the new spelling, so the list
  // reads A=3 before b=2.
  list.SetValue("A", "3");
  EXPECT_EQ(list.Join("|"), "A=3|b=2");
  list.SetValue("b", "");
  EXPECT_EQ(list.Join("|"), "A=3");
  list.Put("c", "");
  EXPECT_EQ(list.Join("|"), "A=3|c=");
}

TEST(NameValueList, SetFromTextSplitsAtSeparator) {
  TNameValueList list;
  list.SetFromText("x=1|y=|z", '|');
  ASSERT_EQ(list.Count(), 3u);
  EXPECT_EQ(list.Value("x"), "1");
  EXPECT_TRUE(list.HasName("y"));
  list.SetFromText("", '|');
  EXPECT_TRUE(list.Empty());
}

}  // namespace
}  // namespace tabulon

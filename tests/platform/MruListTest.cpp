#include "platform/MruList.h"

#include <gtest/gtest.h>

namespace tabulon {
namespace {

TEST(MruList, NewestFirstNoDuplicatesTenAtMost) {
  TMruList list("Software\\Quillbrook\\Tabulon\\TestSessionList");
  for (int i = 0; i < 12; ++i) list.Add("/s/" + std::to_string(i) + ".ldr");
  list.Add("/s/5.ldr");
  auto items = list.Items();
  ASSERT_EQ(items.size(), 10u);
  EXPECT_EQ(items[0], "/s/5.ldr");
  EXPECT_EQ(items[1], "/s/11.ldr");
  EXPECT_EQ(items[9], "/s/2.ldr");  // 0 and 1 fell off; 5 only moved
  list.Remove("/s/11.ldr");
  EXPECT_EQ(list.Items().size(), 9u);
  // Another list object over the same key sees the same entries.
  EXPECT_EQ(TMruList("Software\\Quillbrook\\Tabulon\\TestSessionList").Items()[0], "/s/5.ldr");
  EXPECT_TRUE(TMruList().Items().empty());
}

}  // namespace
}  // namespace tabulon

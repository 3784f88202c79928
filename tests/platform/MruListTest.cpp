#include "platform/MruList.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/UserStore.h"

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

// Every run of a session adds it to its list: a run of the session already first
// leaves the store's file alone (it is rewritten whole for each changed entry).
TEST(MruList, AddingTheFirstNameAgainWritesNothing) {
  TMruList list("Software\\Quillbrook\\Tabulon\\TestUnchangedList");
  list.Add("/s/a.ldr");
  list.Add("/s/b.ldr");
  struct stat before {}, after {};
  ASSERT_EQ(::stat(TUserStore::Default().FileName().c_str(), &before), 0);
  list.Add("/s/b.ldr");
  ASSERT_EQ(::stat(TUserStore::Default().FileName().c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);  // a rewrite renames a new file into place
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"/s/b.ldr", "/s/a.ldr"}));
  list.Add("/s/a.ldr");
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"/s/a.ldr", "/s/b.ldr"}));
}

}  // namespace
}  // namespace tabulon

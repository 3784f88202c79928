/*
 * Tests TUserStore, a file of keys and named values addressed by registry-style paths. Missing
 * keys and values read as empty, and key paths and value names match regardless of letter case and
 * of backslash or slash. The file is readable by its owner only, any text survives being reread by
 * a second store over the same file, and deleting a key removes its subkeys but not its siblings.
 */
#include "platform/UserStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "common/TestUtil.h"
#include "platform/Folders.h"

namespace tabulon {
namespace {

using test::TTempDir;

TEST(UserStore, ReadWriteDeleteValues) {
  TTempDir dir;
  TUserStore store(dir.File("registry.ini"));
  EXPECT_FALSE(store.KeyExists("Software\\Quillbrook\\Tabulon"));
  EXPECT_FALSE(store.ReadValue("Software\\Quillbrook\\Tabulon", "NotShowLaunch").has_value());
  store.WriteValue("Software\\Quillbrook\\Tabulon", "NotShowLaunch", "-1");
  EXPECT_TRUE(store.KeyExists("software/quillbrook/TABULON"));
  EXPECT_EQ(store.ReadValue("SOFTWARE\\Quillbrook\\Tabulon", "notshowlaunch").value(), "-1");
  store.WriteValue("Software\\Quillbrook\\Tabulon", "NotShowLaunch", "0");
  // Writing an existing name again replaces its value instead of adding a second name.
  EXPECT_EQ(store.ValueNames("Software\\Quillbrook\\Tabulon"), (std::vector<std::string>{"NotShowLaunch"}));
  store.DeleteValue("Software\\Quillbrook\\Tabulon", "NotShowLaunch");
  EXPECT_FALSE(store.ValueExists("Software\\Quillbrook\\Tabulon", "NotShowLaunch"));
  // Deleting the last value of a key leaves the key itself in place.
  EXPECT_TRUE(store.KeyExists("Software\\Quillbrook\\Tabulon"));
}

TEST(UserStore, FileIsPrivateToItsOwner) {
  TTempDir dir;
  // The sub folder does not exist yet; the first WriteValue still leaves a file that stat finds.
  TUserStore store(dir.File("sub/registry.ini"));
  store.WriteValue("K", "Password", "secret");
  struct stat st;
  ASSERT_EQ(::stat(store.FileName().c_str(), &st), 0);
  // Only the permission bits are compared: 0600 means read and write for the owner and nothing for
  // anyone else.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(UserStore, AnyTextSurvivesAsNameOrValue) {
  TTempDir dir;
  TUserStore store(dir.File("registry.ini"));
  const std::string key = "Software\\Quillbrook\\SqliteList\\my [db]";
  struct Case {
    std::string name, value;
  } cases[] = {
      {"a=b", "x=y"},
      {" padded ", "  spaces kept  "},
      {"multi", "line one\r\nline two\n[Injected]\nKey=1"},
      {"percent", "100% and %41"},
      {"quoted", "\"as is\""},
      {"unicode \xC3\xA4", "\xD0\x94\xD0\xB0 \xE4\xB8\xAD"},
      {"empty", ""},
  };
  // All values are written through one store and read through a fresh one, so they must come from
  // the file and not from memory.
  for (const auto& c : cases) store.WriteValue(key, c.name, c.value);
  TUserStore again(store.FileName());
  for (const auto& c : cases) EXPECT_EQ(again.ReadValue(key, c.name).value_or("<missing>"), c.value) << c.name;
  // The multi-line value holds a bracketed line and Key=1; they must stay inside the value, so no
  // key of that name appears after rereading.
  EXPECT_FALSE(again.KeyExists("Injected"));
}

TEST(UserStore, SubKeysAndKeyDeletion) {
  TTempDir dir;
  TUserStore store(dir.File("registry.ini"));
  // A key created with no values still counts as a subkey of its parent.
  store.CreateKey("Software\\Quillbrook\\SqliteList\\first");
  store.WriteValue("Software\\Quillbrook\\SqliteList\\second\\deep", "x", "1");
  store.WriteValue("Software\\Quillbrook\\Tabulon", "y", "2");
  // SubKeys lists only direct children, so second appears although only second\deep holds a value.
  EXPECT_EQ(store.SubKeys("Software\\Quillbrook"), (std::vector<std::string>{"SqliteList", "Tabulon"}));
  EXPECT_EQ(store.SubKeys("Software\\Quillbrook\\SqliteList"), (std::vector<std::string>{"first", "second"}));
  EXPECT_TRUE(store.KeyExists("Software\\Quillbrook\\SqliteList\\first"));
  store.DeleteKey("Software\\Quillbrook\\SqliteList");
  EXPECT_TRUE(store.SubKeys("Software\\Quillbrook\\SqliteList").empty());
  EXPECT_EQ(store.ReadValue("Software\\Quillbrook\\Tabulon", "y").value(), "2");
}

TEST(UserStore, DefaultStoreLivesInTheConfigFolder) {
  EXPECT_EQ(TUserStore::Default().FileName(), UserConfigFolder() + "registry.ini");
}

}  // namespace
}  // namespace tabulon

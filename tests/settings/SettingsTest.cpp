#include <gtest/gtest.h>

#include <cstdlib>

#include "common/TestUtil.h"
#include "platform/AnsiCodePage.h"
#include "platform/FileUtil.h"
#include "platform/UserStore.h"
#include "settings/PlatformSettings.h"
#include "settings/RegistryUtil.h"

namespace tabulon {
namespace {

TEST(RegistryUtil, ReadCreatesAMissingValueEmpty) {
  const std::string key = "Software\\Quillbrook\\TabulonTest";
  EXPECT_FALSE(TUserStore::Default().ValueExists(key, "NotShowLaunch"));
  EXPECT_EQ(ReadRegString(key, "NotShowLaunch"), "");
  EXPECT_TRUE(TUserStore::Default().ValueExists(key, "NotShowLaunch"));
  WriteRegString(key, "NotShowLaunch", "-1");
  EXPECT_EQ(ReadRegString(key, "NotShowLaunch"), "-1");
}

TEST(RegistryUtil, UnwritableStoreIsSilent) {
  test::TTempDir dir;
  std::string blocker = dir.Write("cfg", "a file where the folder should be");
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  std::string keep = saved ? saved : "";
  ::setenv("XDG_CONFIG_HOME", blocker.c_str(), 1);
  EXPECT_NO_THROW(WriteRegString("Software\\Quillbrook\\Tabulon", "x", "1"));
  EXPECT_EQ(ReadRegString("Software\\Quillbrook\\Tabulon", "x"), "");
  ::setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
}

class PlatformSettingsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    DeleteFileAt(ConfigIniFileName());
    ::unsetenv("TABULON_ANSI_CODEPAGE");
    ForceAnsiCodePage(kDefaultAnsiCodePage);
  }
};

TEST_F(PlatformSettingsTest, CodePageFromConfigIniAndEnvironment) {
  LoadPlatformSettings();
  EXPECT_EQ(AnsiCodePage().Name(), "windows-1252");  // no config.ini
  EXPECT_FALSE(FileExists(ConfigIniFileName()));     // reading never creates it
  test::TTempDir dir;
  WriteFileBytes(ConfigIniFileName(), "[Platform]\r\nAnsiCodePage=windows-1251\r\n");
  LoadPlatformSettings();
  EXPECT_EQ(AnsiCodePage().Name(), "windows-1251");
  ::setenv("TABULON_ANSI_CODEPAGE", "ISO-8859-15", 1);
  LoadPlatformSettings();
  EXPECT_EQ(AnsiCodePage().Name(), "ISO-8859-15");
}

TEST_F(PlatformSettingsTest, UnknownCodePageKeepsTheDefault) {
  WriteFileBytes(ConfigIniFileName(), "[Platform]\nAnsiCodePage=klingon\n");
  LoadPlatformSettings();
  EXPECT_EQ(AnsiCodePage().Name(), "windows-1252");
}

}  // namespace
}  // namespace tabulon

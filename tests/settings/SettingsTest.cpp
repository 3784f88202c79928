/*
 * Tests settings kept in the per-user value store and in config.ini: reading and writing single
 * store values, the ANSI code page taken from config.ini or an environment variable, and the
 * static LoadSettings/SaveSettings of the settings classes. These settings live in static members
 * and shared files, so each test loads before it checks, and the fixtures delete config.ini and
 * reset the code page afterwards so that no test sees another's state.
 */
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
  // The value is expected to be absent at the start of the run; reading it returns "" and creates
  // it empty, so it exists afterwards.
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
    // The code page is set for the whole process, so it is put back to the default after every
    // test.
    ForceAnsiCodePage(kDefaultAnsiCodePage);
  }
};

TEST_F(PlatformSettingsTest, CodePageFromConfigIniAndEnvironment) {
  LoadPlatformSettings();
  // Without config.ini the default code page is used.
  EXPECT_EQ(AnsiCodePage().Name(), "windows-1252");  // no config.ini
  EXPECT_FALSE(FileExists(ConfigIniFileName()));     // reading never creates it
  test::TTempDir dir;
  WriteFileBytes(ConfigIniFileName(), "[Platform]\r\nAnsiCodePage=windows-1251\r\n");
  LoadPlatformSettings();
  EXPECT_EQ(AnsiCodePage().Name(), "windows-1251");
  ::setenv("TABULON_ANSI_CODEPAGE", "ISO-8859-15", 1);
  // The environment variable wins over config.ini.
  LoadPlatformSettings();
  EXPECT_EQ(AnsiCodePage().Name(), "ISO-8859-15");
}

TEST_F(PlatformSettingsTest, UnknownCodePageKeepsTheDefault) {
  WriteFileBytes(ConfigIniFileName(), "[Platform]\nAnsiCodePage=klingon\n");
  LoadPlatformSettings();
  // An unknown name keeps the default instead of failing.
  EXPECT_EQ(AnsiCodePage().Name(), "windows-1252");
}

}  // namespace
}  // namespace tabulon

#include "settings/AppSettings.h"
#include "settings/DBImportSettings.h"
#include "settings/DBReadSettings.h"

namespace tabulon {
namespace {

class ConfigIniTest : public ::testing::Test {
 protected:
  void TearDown() override { DeleteFileAt(ConfigIniFileName()); }
};

TEST_F(ConfigIniTest, ReadBufferFallsBackToUnloadWhen50OrMissing) {
  struct Case {
    const char* ini;
    int expected;
  } cases[] = {
      {"[Unload]\nReadBuffer=200\n", 200},                       // absent from DBRead
      {"[DBRead]\nReadBuffer=50\n[Unload]\nReadBuffer=200\n", 200},  // 50 counts as unset
      {"[DBRead]\nReadBuffer=80\n[Unload]\nReadBuffer=200\n", 80},
      {"[DBRead]\nReadBuffer=lots\n", 50},
      {"[DBRead]\nReadBuffer=0x20\n", 32},
  };
  // The DBRead value is used unless it is missing or 50, in which case Unload's value is taken; a
  // value that is not a number gives 50, and "0x20" is read as hexadecimal 32.
  for (const auto& c : cases) {
    WriteFileBytes(ConfigIniFileName(), c.ini);
    TDBReadSettings::LoadSettings();
    EXPECT_EQ(TDBReadSettings::ReadBuffer, c.expected) << c.ini;
  }
  DeleteFileAt(ConfigIniFileName());
  TDBReadSettings::LoadSettings();
  EXPECT_EQ(TDBReadSettings::ReadBuffer, 50);
}

TEST_F(ConfigIniTest, DefaultFieldTypeLoadsAndSaves) {
  TDBImportSettings::DefaultFieldType = "";
  // Loading without a file leaves the value as it was and does not create config.ini.
  TDBImportSettings::LoadSettings();  // no file: stays empty, file not created
  EXPECT_EQ(TDBImportSettings::DefaultFieldType, "");
  EXPECT_FALSE(FileExists(ConfigIniFileName()));
  TDBImportSettings::DefaultFieldType = "varchar(255)";
  TDBImportSettings::SaveSettings();
  TDBImportSettings::DefaultFieldType = "";
  TDBImportSettings::LoadSettings();
  EXPECT_EQ(TDBImportSettings::DefaultFieldType, "varchar(255)");
  // The value is saved under a [DBImport] section.
  EXPECT_NE(test::ReadAll(ConfigIniFileName()).find("[DBImport]"), std::string::npos);
}

TEST(AppSettings, NotShowLaunchDecidesTheStartDialog) {
  struct Case {
    const char* stored;  // nullptr: value absent
    bool show;
  } cases[] = {{nullptr, true}, {"-1", false}, {"True", false}, {"true", false}, {"0", true},
               {"False", true}, {"maybe", true}, {"", true}};
  // "-1" and "True" in any case hide the start dialog; an absent value, an empty one and any other
  // text show it.
  for (const auto& c : cases) {
    if (c.stored)
      WriteRegString(kProductRegistryKey, "NotShowLaunch", c.stored);
    else
      TUserStore::Default().DeleteValue(kProductRegistryKey, "NotShowLaunch");
    TAppSettings::LoadSettings();
    EXPECT_EQ(TAppSettings::ShowLaunch, c.show) << (c.stored ? c.stored : "(absent)");
  }
  // Absent: the value is created empty.
  TUserStore::Default().DeleteValue(kProductRegistryKey, "NotShowLaunch");
  TAppSettings::LoadSettings();
  // value_or tells an absent value from one that exists but is empty.
  EXPECT_EQ(TUserStore::Default().ReadValue(kProductRegistryKey, "NotShowLaunch").value_or("<none>"), "");
  TAppSettings::ShowLaunch = false;
  TAppSettings::SaveSettings();
  EXPECT_EQ(ReadRegString(kProductRegistryKey, "NotShowLaunch"), "-1");
  TAppSettings::ShowLaunch = true;
  TAppSettings::SaveSettings();
  // SaveSettings writes "-1" for a hidden start dialog and "0" for a shown one.
  EXPECT_EQ(ReadRegString(kProductRegistryKey, "NotShowLaunch"), "0");
}

}  // namespace
}  // namespace tabulon

#include "settings/DownloadSettings.h"

namespace tabulon {
namespace {

TEST_F(ConfigIniTest, DownloadStallTimeoutFromConfigIni) {
  struct Case {
    const char* ini;
    long expected;
  } cases[] = {
      {"[Download]\nStallTimeout=5\n", 5},
      {"[Download]\nStallTimeout=0\n", 30},
      {"[Download]\nStallTimeout=-4\n", 30},
      {"[Download]\nStallTimeout=soon\n", 30},
      {"[Download]\nStallTimeout=999999\n", 30},
      {"[Download]\n", 30},
  };
  // Only a positive number within the accepted range is kept, as 5 is; zero, a negative number,
  // text, a very large number such as 999999 or a missing key all give 30.
  for (const auto& c : cases) {
    WriteFileBytes(ConfigIniFileName(), c.ini);
    TDownloadSettings::LoadSettings();
    EXPECT_EQ(TDownloadSettings::StallSeconds, c.expected) << c.ini;
  }
  DeleteFileAt(ConfigIniFileName());
  TDownloadSettings::LoadSettings();
  // Without config.ini the timeout is also 30.
  EXPECT_EQ(TDownloadSettings::StallSeconds, 30);
}

}  // namespace
}  // namespace tabulon

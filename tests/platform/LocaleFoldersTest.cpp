// The locale and the per-user folders.
#include <gtest/gtest.h>

#include <cstdlib>

#include "common/TestUtil.h"
#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/Locale.h"

namespace tabulon {
namespace {

// SystemLocale() is read before the scope starts, so the final check compares with whatever the
// environment gave rather than a fixed separator.
TEST(Locale, InjectedValuesWinAndAreRestored) {
  std::string before = SystemLocale().DecimalSeparator;
  {
    TLocaleInfo de;
    de.DecimalSeparator = ",";
    de.LanguageName = "German (Germany)";
    // Index 2 is the third month name; it is stored as raw UTF-8 bytes and must come back byte for
    // byte.
    de.ShortMonthNames[2] = "M\xC3\xA4r";
    // The injected values replace what SystemLocale() returns only while this object lives; its
    // destructor at the closing brace puts the earlier values back.
    TScopedLocale scope(de);
    EXPECT_EQ(SystemLocale().DecimalSeparator, ",");
    EXPECT_EQ(SystemLocale().ShortMonthNames[2], "M\xC3\xA4r");
  }
  EXPECT_EQ(SystemLocale().DecimalSeparator, before);
}

// LC_ALL is set back to C.UTF-8 straight after the read, before any expectation, so a failing
// check cannot leave the C locale in place for later tests.
TEST(Locale, TheCLocaleReadsWithPointAndEnglishNames) {
  ::setenv("LC_ALL", "C", 1);
  TLocaleInfo info = ReadEnvironmentLocale();
  ::setenv("LC_ALL", "C.UTF-8", 1);
  EXPECT_EQ(info.DecimalSeparator, ".");
  EXPECT_EQ(info.TimeAMString, "AM");
  EXPECT_EQ(info.ShortMonthNames[0], "Jan");
  EXPECT_EQ(info.LongMonthNames[11], "December");
  EXPECT_EQ(info.LanguageName, "English (United States)");
}

// A locale name the system does not know leaves every field at its default, as shown by the point
// as decimal separator.
TEST(Locale, AnUnknownLocaleKeepsTheDefaults) {
  ::setenv("LC_ALL", "xx_YY.NOPE", 1);
  TLocaleInfo info = ReadEnvironmentLocale();
  ::setenv("LC_ALL", "C.UTF-8", 1);
  EXPECT_EQ(info.DecimalSeparator, ".");
}

// SetUp saves the four variables and TearDown writes them back; a variable that was unset comes
// back set to an empty string, because getenv's null is stored as "".
class FoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR"}) {
      const char* s = std::getenv(v);
      saved_.emplace_back(v, s ? s : "");
    }
  }
  void TearDown() override {
    for (auto& [k, v] : saved_) ::setenv(k.c_str(), v.c_str(), 1);
  }
  std::vector<std::pair<std::string, std::string>> saved_;
};

// With every XDG variable unset, all folders derive from HOME; each result ends in '/', and the
// config and documents folders also exist on disk once asked for.
TEST_F(FoldersTest, XdgVariablesDecideAndDefaultsFollowHome) {
  test::TTempDir dir;
  ::setenv("HOME", dir.Path().c_str(), 1);
  ::unsetenv("XDG_DATA_HOME");
  ::unsetenv("XDG_CONFIG_HOME");
  ::unsetenv("XDG_DOCUMENTS_DIR");
  EXPECT_EQ(UserDataBaseFolder(), dir.Path() + "/.local/share/");
  EXPECT_EQ(UserConfigFolder(), dir.Path() + "/.config/Tabulon/");
  EXPECT_TRUE(DirectoryExists(dir.Path() + "/.config/Tabulon"));
  EXPECT_EQ(DocumentsFolder(), dir.Path() + "/Documents/Tabulon/");
  EXPECT_TRUE(DirectoryExists(dir.Path() + "/Documents/Tabulon"));

  ::setenv("XDG_DATA_HOME", (dir.Path() + "/data").c_str(), 1);
  EXPECT_EQ(UserDataBaseFolder(), dir.Path() + "/data/");
  ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
  EXPECT_EQ(UserDataBaseFolder(), dir.Path() + "/.local/share/");
}

// DocumentsFolder reads XDG_DOCUMENTS_DIR from user-dirs.dirs under XDG_CONFIG_HOME, skipping the
// comment line and replacing $HOME, then appends the program's own subfolder.
TEST_F(FoldersTest, DocumentsFolderFromTheUserDirsFile) {
  test::TTempDir dir;
  ::setenv("HOME", dir.Path().c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (dir.Path() + "/cfg").c_str(), 1);
  ::unsetenv("XDG_DOCUMENTS_DIR");
  // The cfg folder is created first so that Write can put the file into it.
  ForceDirectories(dir.Path() + "/cfg");
  dir.Write("cfg/user-dirs.dirs", "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
  EXPECT_EQ(DocumentsFolder(), dir.Path() + "/Dokumente/Tabulon/");
}

}  // namespace
}  // namespace tabulon

// The password codec: known DES vectors, block lengths, bad stored texts, the
// pass phrase setting.
#include <gtest/gtest.h>

#include "common/TestUtil.h"
#include "dbtarget/CryptUtil.h"
#include "platform/Errors.h"
#include "platform/FileUtil.h"
#include "platform/MyIniFile.h"
#include "platform/UserStore.h"
#include "settings/PlatformSettings.h"

namespace tabulon {
namespace {

// Expected texts computed independently:
//   KEY=$(printf 58213 | md5sum | cut -c1-8 | tr a-f A-F)
//   printf password | openssl enc -des-ecb -provider legacy -provider default
//       -K $(printf $KEY | xxd -p) -nopad | xxd -p
TEST(CryptUtil, MatchesDesEcbUnderTheMd5DerivedKey) {
  EXPECT_EQ(EncryptPassword("password", "58213"), "cb8ce9db97ab4f80");
  EXPECT_EQ(EncryptPassword("pass", "58213"), "d2463ad7f4b778eb");  // padded with NULs
  EXPECT_EQ(DecryptPassword("CB8CE9DB97AB4F80", "58213"), "password");  // either case
}

TEST(CryptUtil, RoundTripsAndSizesByBlocks) {
  struct Case {
    std::string plain;
    size_t hexLength;
  } cases[] = {
      {"", 0},          {"a", 16},           {"12345678", 16}, {"123456789", 32},
      {"caf\xC3\xA9 pw", 16},  // U+00E9 is one 8-bit character
      {"with 'quote\" and ;", 48},
  };
  for (const auto& c : cases) {
    std::string hex = EncryptPassword(c.plain);
    EXPECT_EQ(hex.size(), c.hexLength) << c.plain;
    EXPECT_EQ(DecryptPassword(hex), c.plain);
  }
  EXPECT_NE(EncryptPassword("same", "11111"), EncryptPassword("same", "22222"));
}

TEST(CryptUtil, RejectsWhatItCannotRepresent) {
  try {
    EncryptPassword(std::string("ab\0", 3));
    ADD_FAILURE();
  } catch (const EError& e) {
    EXPECT_STREQ(e.what(), "Error: the last char is NULL char.");
  }
  for (const char* bad : {"zz", "cb8ce9db97ab4f8g", "cb8c e9db", "--"}) {
    try {
      DecryptPassword(bad);
      ADD_FAILURE() << bad;
    } catch (const EError& e) {
      EXPECT_STREQ(e.what(), "Error: not a Hex String") << bad;
    }
  }
  EXPECT_THROW(DecryptPassword("cb8ce9db"), EError);  // half a block
  // A trailing odd digit is ignored.
  EXPECT_EQ(DecryptPassword("cb8ce9db97ab4f801", "58213"), "password");
}

TEST(CryptUtil, PassPhraseComesFromConfigIni) {
  std::string ini = ConfigIniFileName();
  EXPECT_EQ(PasswordPassPhrase(), kDefaultPasswordPassPhrase);
  std::string before = EncryptPassword("secret");
  TMyIniFile(ini).WriteString(kPassPhraseSection, kPassPhraseKey, "99999");
  EXPECT_EQ(PasswordPassPhrase(), "99999");
  EXPECT_NE(EncryptPassword("secret"), before);
  EXPECT_EQ(DecryptPassword(EncryptPassword("secret")), "secret");
  DeleteFileAt(ini);
  EXPECT_EQ(EncryptPassword("secret"), before);
}

}  // namespace
}  // namespace tabulon

namespace tabulon {
namespace {

// Changing the pass phrase carries every saved password over: each one deciphers
// with the new phrase to what it was; a value that never was enciphered, or is not
// readable, stays as it is.
TEST(CryptUtil, SavedPasswordsAreEncipheredAgainUnderANewPhrase) {
  test::TTempDir dir;
  TUserStore store(dir.File("registry.ini"));
  const std::string root = "Software\\Quillbrook\\Tabulon\\DBLogon\\Sqlite";
  struct {
    const char* item;
    const char* plain;
    bool enciphered;
  } saved[] = {{"_$slash$_data_$slash$_shop.db", "s3cret", true},
               {"_$slash$_data_$slash$_ümlaut.db", "pässwörd", true},
               {"_$slash$_data_$slash$_old.db", "clear", false}};
  for (const auto& s : saved) {
    std::string key = root + "\\" + s.item;
    store.WriteValue(key, "PasswordEncrypted", s.enciphered ? "-1" : "0");
    store.WriteValue(key, "Password", s.enciphered ? EncryptPassword(s.plain, "58213") : s.plain);
  }
  store.WriteValue(root + "\\broken", "PasswordEncrypted", "-1");
  store.WriteValue(root + "\\broken", "Password", "not hex");
  store.WriteValue(root + "\\ssh", "SSHPasswordEncrypted", "-1");
  store.WriteValue(root + "\\ssh", "SSHPassword", EncryptPassword("tunnel", "58213"));

  EXPECT_EQ(ReencipherStoredPasswords(store, root, "58213", "a new phrase"), 3);
  for (const auto& s : saved) {
    std::string stored = store.ReadValue(root + "\\" + s.item, "Password").value_or("");
    EXPECT_EQ(s.enciphered ? DecryptPassword(stored, "a new phrase") : stored, s.plain) << s.item;
  }
  EXPECT_EQ(store.ReadValue(root + "\\broken", "Password").value_or(""), "not hex");
  EXPECT_EQ(DecryptPassword(store.ReadValue(root + "\\ssh", "SSHPassword").value_or(""), "a new phrase"), "tunnel");
}

}  // namespace
}  // namespace tabulon

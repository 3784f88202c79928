// The password codec of saved connections: DES (ECB) under a key derived by MD5
// from a pass phrase, written as hexadecimal text. It keeps stored passwords out
// of plain sight; it is not strong protection, since the pass phrase is a setting
// that anyone who can read config.ini can read too.
#pragma once

#include <string>
#include <string_view>

namespace tabulon {

// The built-in pass phrase, used when config.ini does not name another.
inline constexpr const char* kDefaultPasswordPassPhrase = "58213";
// config.ini section and key of the pass phrase setting.
inline constexpr const char* kPassPhraseSection = "Security";
inline constexpr const char* kPassPhraseKey = "PasswordPassPhrase";

// The pass phrase in force: config.ini's "Security"/"PasswordPassPhrase" when it
// is set, else the built-in one. Read on every call.
std::string PasswordPassPhrase();

// Enciphers a password: each character's low 8 bits (characters above U+00FF do
// not survive), padded with NULs to whole 8-byte blocks, DES-ECB under the key,
// two lower-case hex digits per byte. "" gives "". A password ending in U+0000
// fails with "Error: the last char is NULL char.".
std::string EncryptPassword(std::string_view plain);
std::string EncryptPassword(std::string_view plain, std::string_view passPhrase);

// Deciphers EncryptPassword's text (hex digits of either case; a trailing odd digit
// is ignored). Any other character fails with "Error: not a Hex String"; a text
// that does not fill whole 8-byte blocks fails with "Error: the enciphered password
// is incomplete". Trailing NULs are removed; bytes become U+0000…U+00FF.
std::string DecryptPassword(std::string_view hexText);
std::string DecryptPassword(std::string_view hexText, std::string_view passPhrase);

class TUserStore;

// Enciphers again, under `newPhrase`, every saved password of the per-user store
// below `root` (the values "Password" and "SSHPassword" of keys marked
// "PasswordEncrypted" / "SSHPasswordEncrypted"), read with `oldPhrase`; answers how
// many were changed. A value that does not decipher is left as it is.
int ReencipherStoredPasswords(TUserStore& store, const std::string& root, std::string_view oldPhrase,
                              std::string_view newPhrase);

}  // namespace tabulon

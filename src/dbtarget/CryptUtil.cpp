/*
 * Enciphers and deciphers stored passwords as lower-case hex of DES output, keyed from a pass
 * phrase, and re-enciphers saved passwords when the phrase changes. The one-argument forms get the
 * phrase from PasswordPassPhrase, which reads the settings file or falls back to the built-in
 * default. The two-argument forms take the phrase explicitly; ReencipherStoredPasswords uses them
 * to read with the old phrase and write with the new one.
 */
#include "dbtarget/CryptUtil.h"

#include <nettle/des.h>
#include <nettle/md5.h>

#include <cstdint>
#include <vector>

#include "platform/Errors.h"
#include "platform/FileUtil.h"
#include "platform/MyIniFile.h"
#include "platform/UserStore.h"
#include "platform/Utf8.h"
#include "settings/PlatformSettings.h"

namespace tabulon {

namespace {

// The first eight characters of the upper-case hex MD5 of the pass phrase, one
// byte each, are the DES key.
des_ctx MakeKey(std::string_view passPhrase) {
  md5_ctx md5;
  md5_init(&md5);
  md5_update(&md5, passPhrase.size(), reinterpret_cast<const uint8_t*>(passPhrase.data()));
  uint8_t digest[MD5_DIGEST_SIZE];
  md5_digest(&md5, sizeof digest, digest);
  static const char* hex = "0123456789ABCDEF";
  uint8_t key[DES_KEY_SIZE];
  // i/2 picks the digest byte and i%2 picks its high or low nibble. The eight key bytes are
  // therefore the hex characters of digest bytes 0 to 3.
  for (size_t i = 0; i < DES_KEY_SIZE; ++i) {
    uint8_t b = digest[i / 2];
    key[i] = static_cast<uint8_t>(hex[(i % 2 == 0) ? (b >> 4) : (b & 15)]);
  }
  des_ctx ctx;
  // Weak-key status is irrelevant: the key only has to be the same both ways.
  des_set_key(&ctx, key);
  return ctx;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string PasswordPassPhrase() {
  try {
    std::string file = ConfigIniFileName();
    if (FileExists(file)) {
      std::string phrase = TMyIniFile(file).ReadString(kPassPhraseSection, kPassPhraseKey, "");
      if (!phrase.empty()) return phrase;
    }
  } catch (const std::exception&) {
    // An unreadable settings file leaves the built-in phrase.
  }
  return kDefaultPasswordPassPhrase;
}

std::string EncryptPassword(std::string_view plain) { return EncryptPassword(plain, PasswordPassPhrase()); }

std::string EncryptPassword(std::string_view plain, std::string_view passPhrase) {
  std::vector<uint8_t> bytes;
  size_t pos = 0;
  char32_t last = 1;
  while (pos < plain.size()) {
    last = NextCodePoint(plain, pos);
    // Each code point contributes only its low eight bits, and DecryptPassword turns each byte
    // back into one code point.
    bytes.push_back(static_cast<uint8_t>(last & 0xFF));
  }
  if (bytes.empty()) return std::string();
  // Zero bytes are the padding that DecryptPassword strips, so a trailing zero could not come back
  // out.
  if (last == 0) throw EError("Error: the last char is NULL char.");
  // Pads with zeros to whole eight-byte blocks, so five code points become eight bytes and then
  // sixteen hex characters.
  bytes.resize((bytes.size() + DES_BLOCK_SIZE - 1) / DES_BLOCK_SIZE * DES_BLOCK_SIZE, 0);
  des_ctx key = MakeKey(passPhrase);
  std::vector<uint8_t> out(bytes.size());
  // With a length that is a multiple of the block size, nettle enciphers each block on its own,
  // with no chaining.
  des_encrypt(&key, bytes.size(), out.data(), bytes.data());
  static const char* hex = "0123456789abcdef";
  std::string text;
  for (uint8_t b : out) {
    text += hex[b >> 4];
    text += hex[b & 15];
  }
  return text;
}

std::string DecryptPassword(std::string_view hexText) { return DecryptPassword(hexText, PasswordPassPhrase()); }

std::string DecryptPassword(std::string_view hexText, std::string_view passPhrase) {
  for (char c : hexText)
    if (HexValue(c) < 0) throw EError("Error: not a Hex String");
  std::vector<uint8_t> bytes;
  // An odd final character has no pair and is dropped. The block check below then rejects any byte
  // count that is not a multiple of eight; for example, ten hex characters give five bytes and
  // raise.
  for (size_t i = 0; i + 1 < hexText.size(); i += 2)
    bytes.push_back(static_cast<uint8_t>(HexValue(hexText[i]) * 16 + HexValue(hexText[i + 1])));
  if (bytes.empty()) return std::string();
  if (bytes.size() % DES_BLOCK_SIZE != 0) throw EError("Error: the enciphered password is incomplete");
  des_ctx key = MakeKey(passPhrase);
  std::vector<uint8_t> out(bytes.size());
  des_decrypt(&key, bytes.size(), out.data(), bytes.data());
  while (!out.empty() && out.back() == 0) out.pop_back();
  // The trailing zero padding was removed above, and each remaining byte is appended as one code
  // point.
  std::string plain;
  for (uint8_t b : out) AppendUtf8(plain, b);
  return plain;
}

namespace {

bool StoredTrue(const TUserStore& store, const std::string& key, const char* name) {
  std::string v = store.ReadValue(key, name).value_or("");
  // Accepts "1", "-1", "True" or "true"; a missing value reads as empty and counts as not
  // enciphered.
  return v == "1" || v == "-1" || v == "True" || v == "true";
}

}  // namespace

int ReencipherStoredPasswords(TUserStore& store, const std::string& root, std::string_view oldPhrase,
                              std::string_view newPhrase) {
  int changed = 0;
  struct TSecret {
    const char* value;
    const char* flag;
  };
  static const TSecret secrets[] = {{"Password", "PasswordEncrypted"}, {"SSHPassword", "SSHPasswordEncrypted"}};
  // A depth-first walk over root and every key below it, using a stack of key paths joined with a
  // backslash.
  std::vector<std::string> pending{root};
  while (!pending.empty()) {
    std::string key = pending.back();
    pending.pop_back();
    for (const std::string& sub : store.SubKeys(key)) pending.push_back(key + "\\" + sub);
    for (const TSecret& s : secrets) {
      std::string stored = store.ReadValue(key, s.value).value_or("");
      // Only values whose flag marks them as enciphered are rewritten; plain or empty values stay
      // as stored.
      if (stored.empty() || !StoredTrue(store, key, s.flag)) continue;
      try {
        std::string plain = DecryptPassword(stored, oldPhrase);
        store.WriteValue(key, s.value, EncryptPassword(plain, newPhrase));
        // changed counts rewritten values, not keys, so a key with both secrets adds two.
        ++changed;
      } catch (const std::exception&) {
        // Not readable with the old phrase either: nothing to carry over.
      }
    }
  }
  return changed;
}

}  // namespace tabulon

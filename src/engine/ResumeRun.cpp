/*
 * Supports resuming an import from a checkpoint. ReadFileIdentity records a source file's size,
 * modification time and a SHA-256 over its first and last 64 KiB. IdentityChange compares that
 * identity with a checkpoint's and describes any difference in words. ResumeSessionKey picks the
 * name a checkpoint is stored under. GroupedNumber formats counts with comma groups.
 */
#include "engine/ResumeRun.h"

#include <nettle/sha2.h>

#include <algorithm>
#include <vector>

#include "platform/FileUtil.h"
#include "session/ConvertSession.h"
#include "session/ConvertTypeOptions.h"
#include "textsource/ByteStream.h"

namespace tabulon {

namespace {
constexpr int64_t kHashPart = 65536;

std::string Hex(const uint8_t* bytes, size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += digits[bytes[i] >> 4];
    s += digits[bytes[i] & 15];
  }
  return s;
}
}  // namespace

TFileIdentity ReadFileIdentity(const std::string& fileName) {
  TFileByteStream file(fileName);
  TFileIdentity id;
  id.Size = file.Size();
  id.Time = file.LastWriteTime();
  sha256_ctx ctx;
  sha256_init(&ctx);
  std::vector<char> part(static_cast<size_t>(kHashPart));
  // The first part is whatever ReadAt returns, up to 64 KiB, and a short file may give fewer
  // bytes.
  size_t n = file.ReadAt(0, part.data(), part.size());
  sha256_update(&ctx, n, reinterpret_cast<const uint8_t*>(part.data()));
  // The last part, where it is not the first one again.
  const int64_t tail = std::max(static_cast<int64_t>(n), id.Size - kHashPart);
  if (tail < id.Size) {
    n = file.ReadAt(tail, part.data(), static_cast<size_t>(id.Size - tail));
    sha256_update(&ctx, n, reinterpret_cast<const uint8_t*>(part.data()));
  }
  uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&ctx, sizeof digest, digest);
  id.Hash = Hex(digest, sizeof digest);
  return id;
}

std::string IdentityChange(const TResumeCheckpoint& checkpoint, const TFileIdentity& now) {
  std::vector<std::string> changes;
  if (checkpoint.ItemSize != now.Size)
    changes.push_back("its size changed from " + std::to_string(checkpoint.ItemSize) + " to " +
                      std::to_string(now.Size) + " bytes");
  if (checkpoint.ItemTime != now.Time) changes.push_back("its modification time changed");
  // The hash is compared only when the sizes match, since a size change is already reported and
  // would always change the hash as well.
  if (checkpoint.ItemHash != now.Hash && checkpoint.ItemSize == now.Size)
    changes.push_back("its first or last 64 KiB hold other bytes");
  std::string text;
  for (const auto& c : changes) text += (text.empty() ? "" : ", ") + c;
  return text;
}

std::string ResumeSessionKey(const TConvertSession& session) {
  if (!session.FileName.empty()) {
    try {
      return RealPath(session.FileName);
    } catch (const std::exception&) {
      return ExpandFileName(session.FileName);
    }
  }
  return session.ConvertTypeOptions().ConvertType + ": " + session.Description();
}

std::string GroupedNumber(int64_t n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before each digit that has a multiple of three digits left from it. For
    // 1234567, commas fall before index 1 and index 4, giving "1,234,567".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return n < 0 ? "-" + out : out;
}

}  // namespace tabulon

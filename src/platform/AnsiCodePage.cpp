/*
 * Builds a code page from two iconv converters. The constructor probes each byte to decide whether
 * the page is single-byte; if it is, the constructor fills a 256-entry decode table and a reverse
 * map. Decode, Encode and CanEncode then work from those tables without locking. Multi-byte pages
 * go through Convert instead, which serializes the shared converters under their mutex. The
 * process-wide current page is loaded lazily and kept in a map whose pages are never freed.
 */
#include "platform/AnsiCodePage.h"

#include <iconv.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/Errors.h"
#include "platform/Utf8.h"

namespace tabulon {

// Holds the iconv handles, with -1 meaning not opened, and the mutex Convert takes, because a
// handle carries state between calls. The destructor closes only the handles that opened.
struct TAnsiCodePage::Converters {
  std::mutex lock;
  iconv_t toUtf8 = reinterpret_cast<iconv_t>(-1);
  iconv_t fromUtf8 = reinterpret_cast<iconv_t>(-1);
  ~Converters() {
    if (toUtf8 != reinterpret_cast<iconv_t>(-1)) iconv_close(toUtf8);
    if (fromUtf8 != reinterpret_cast<iconv_t>(-1)) iconv_close(fromUtf8);
  }
};

namespace {

bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

TAnsiCodePage::TAnsiCodePage(const std::string& name) : name_(name), conv_(std::make_unique<Converters>()) {
  // "1251" becomes "CP1251"; a name with any non-digit, such as "windows-1252", passes unchanged.
  iconvName_ = AllDigits(name) ? "CP" + name : name;
  conv_->toUtf8 = iconv_open("UTF-8", iconvName_.c_str());
  conv_->fromUtf8 = iconv_open(iconvName_.c_str(), "UTF-8");
  // When this throws, the already built conv_ is destroyed, and its destructor closes whichever
  // direction did open.
  if (conv_->toUtf8 == reinterpret_cast<iconv_t>(-1) || conv_->fromUtf8 == reinterpret_cast<iconv_t>(-1))
    throw EError("Unknown code page: " + name);

  // Probe every byte alone: a page is single-byte when no byte starts a sequence
  // that needs more input.
  singleByte_ = true;
  for (int b = 0; b < 256; ++b) {
    char in = static_cast<char>(b);
    char outBuf[16];
    char* ip = &in;
    size_t il = 1;
    char* op = outBuf;
    size_t ol = sizeof outBuf;
    // Resets the converter state so that each probe starts fresh and an earlier byte cannot affect
    // the next.
    iconv(conv_->toUtf8, nullptr, nullptr, nullptr, nullptr);
    size_t r = iconv(conv_->toUtf8, &ip, &il, &op, &ol);
    Entry e{};
    // EINVAL means the lone byte is an incomplete sequence, that is a lead byte, so the page is
    // multi-byte and table building stops.
    if (r == static_cast<size_t>(-1) && errno == EINVAL) {
      singleByte_ = false;
      break;
    }
    size_t produced = sizeof outBuf - ol;
    // A byte iconv rejects, or whose output is empty or longer than four bytes, maps to the code
    // point of its own value. For example, 0x81 becomes the two bytes C2 81.
    if (r == static_cast<size_t>(-1) || produced == 0 || produced > 4) {
      std::string u;
      AppendUtf8(u, static_cast<char32_t>(b));
      e.len = static_cast<unsigned char>(u.size());
      for (size_t i = 0; i < u.size(); ++i) e.bytes[i] = u[i];
    } else {
      e.len = static_cast<unsigned char>(produced);
      for (size_t i = 0; i < produced; ++i) e.bytes[i] = outBuf[i];
    }
    decode_[static_cast<size_t>(b)] = e;
  }
  if (singleByte_) {
    // Walking from 255 down lets the lowest byte win when two bytes decode to the same code point,
    // since later writes overwrite earlier ones.
    for (int b = 255; b >= 0; --b) {
      const Entry& e = decode_[static_cast<size_t>(b)];
      size_t pos = 0;
      char32_t cp = NextCodePoint(std::string_view(e.bytes, e.len), pos);
      encode_[cp] = static_cast<unsigned char>(b);
    }
  }
}

TAnsiCodePage::~TAnsiCodePage() = default;

void TAnsiCodePage::DecodeAppend(std::string_view bytes, std::string& out) const {
  if (!singleByte_) {
    out += Convert(bytes, true, nullptr);
    return;
  }
  size_t start = out.size();
  // Grows the output by three bytes per input byte, then shrinks it to the bytes actually written.
  out.resize(start + bytes.size() * 3);
  char* o = out.data() + start;
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = s[i];
    // Bytes below 0x80 bypass the table and pass through as they are.
    if (c < 0x80) {
      *o++ = static_cast<char>(c);
    } else {
      const Entry& e = decode_[c];
      for (unsigned k = 0; k < e.len; ++k) *o++ = e.bytes[k];
    }
  }
  out.resize(static_cast<size_t>(o - out.data()));
}

std::string TAnsiCodePage::Decode(std::string_view bytes) const {
  std::string out;
  DecodeAppend(bytes, out);
  return out;
}

std::string TAnsiCodePage::Encode(std::string_view utf8) const {
  if (!singleByte_) return Convert(utf8, false, nullptr);
  std::string out;
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    unsigned char c = static_cast<unsigned char>(utf8[pos]);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++pos;
      continue;
    }
    // Each non-ASCII code point costs one output byte. A code point with no entry in the reverse
    // map yields a single '?', however many UTF-8 bytes it took.
    char32_t cp = NextCodePoint(utf8, pos);
    auto it = encode_.find(cp);
    out.push_back(it == encode_.end() ? '?' : static_cast<char>(it->second));
  }
  return out;
}

bool TAnsiCodePage::CanEncode(std::string_view utf8) const {
  if (!singleByte_) {
    bool lossy = false;
    Convert(utf8, false, &lossy);
    return !lossy;
  }
  size_t pos = 0;
  while (pos < utf8.size()) {
    if (static_cast<unsigned char>(utf8[pos]) < 0x80) {
      ++pos;
      continue;
    }
    size_t before = pos;
    char32_t cp = NextCodePoint(utf8, pos);
    // A U+FFFD that came from anything but a three-byte sequence is taken as invalid input and
    // fails. A literal U+FFFD goes on to the table lookup.
    if (cp == 0xFFFD && pos - before != 3) return false;
    if (encode_.find(cp) == encode_.end()) return false;
  }
  return true;
}

std::string TAnsiCodePage::Convert(std::string_view in, bool toUtf8, bool* lossy) const {
  std::lock_guard<std::mutex> guard(conv_->lock);
  iconv_t cd = toUtf8 ? conv_->toUtf8 : conv_->fromUtf8;
  // Resets the shared converter under the lock before each use, so calls from different threads
  // cannot mix their shift states.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  std::string out;
  // Starts at four output bytes per input byte plus 16. On E2BIG the buffer doubles and the loop
  // resumes where iconv stopped, because ip and il already point past the converted input.
  out.resize(in.size() * 4 + 16);
  char* ip = const_cast<char*>(in.data());
  size_t il = in.size();
  size_t used = 0;
  while (il > 0) {
    char* op = out.data() + used;
    size_t ol = out.size() - used;
    size_t r = iconv(cd, &ip, &il, &op, &ol);
    used = static_cast<size_t>(op - out.data());
    if (r != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
      continue;
    }
    // EILSEQ or EINVAL: one unusable character; replace it and go on.
    if (lossy) *lossy = true;
    // Makes room for the replacement: three bytes for U+FFFD or one byte for '?'.
    if (out.size() - used < 4) out.resize(out.size() * 2);
    // Decoding skips exactly one bad byte. Encoding skips one whole UTF-8 character, so a two-byte
    // "é" the page lacks costs a single '?'.
    if (toUtf8) {
      std::string rep;
      AppendUtf8(rep, 0xFFFD);
      out.replace(used, rep.size(), rep);
      used += rep.size();
      ++ip;
      --il;
    } else {
      out[used++] = '?';
      size_t pos = static_cast<size_t>(ip - in.data());
      size_t next = pos;
      NextCodePoint(in, next);
      ip += next - pos;
      il -= next - pos;
    }
  }
  // Flush any shift state of stateful encodings.
  char* op = out.data() + used;
  size_t ol = out.size() - used;
  iconv(cd, nullptr, nullptr, &op, &ol);
  used = static_cast<size_t>(op - out.data());
  out.resize(used);
  return out;
}

namespace {

// Guards loading and switching the current page; readers of an already set page get it from the
// atomic without taking this lock.
std::mutex pageLock;
// Pages are never freed, so a reference handed out stays valid after a switch.
std::map<std::string, std::unique_ptr<TAnsiCodePage>>& Pages() {
  static std::map<std::string, std::unique_ptr<TAnsiCodePage>> pages;
  return pages;
}
std::atomic<const TAnsiCodePage*> current{nullptr};

const TAnsiCodePage* Load(const std::string& name) {
  auto& pages = Pages();
  auto it = pages.find(name);
  if (it != pages.end()) return it->second.get();
  auto page = std::make_unique<TAnsiCodePage>(name);
  const TAnsiCodePage* p = page.get();
  pages.emplace(name, std::move(page));
  return p;
}

std::string EnvPage() {
  const char* v = std::getenv("TABULON_ANSI_CODEPAGE");
  return v ? std::string(v) : std::string();
}

}  // namespace

const TAnsiCodePage& AnsiCodePage() {
  // Once a page is set, the lock is skipped. Otherwise the check repeats under the lock, so only
  // one thread loads the initial page.
  if (const TAnsiCodePage* p = current.load(std::memory_order_acquire)) return *p;
  std::lock_guard<std::mutex> guard(pageLock);
  if (!current.load()) {
    std::string env = EnvPage();
    try {
      current = Load(env.empty() ? kDefaultAnsiCodePage : env);
    } catch (const EError&) {
      current = Load(kDefaultAnsiCodePage);
    }
  }
  return *current.load();
}

void SelectAnsiCodePage(const std::string& name) {
  std::string env = EnvPage();
  // A non-empty environment value wins, then the given name, then the default. For example,
  // environment "1251" with name "GBK" selects CP1251.
  std::string chosen = !env.empty() ? env : (!name.empty() ? name : kDefaultAnsiCodePage);
  std::lock_guard<std::mutex> guard(pageLock);
  // If Load throws for an unknown name, current keeps its previous page and nothing is cached.
  current = Load(chosen);
}

void ForceAnsiCodePage(const std::string& name) {
  std::lock_guard<std::mutex> guard(pageLock);
  current = Load(name.empty() ? kDefaultAnsiCodePage : name);
}

}  // namespace tabulon

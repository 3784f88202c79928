#include "platform/UserStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <memory>

#include "platform/Errors.h"
#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/IniFile.h"
#include "platform/Utf8.h"

namespace tabulon {

namespace {

// Stored names and values are one line each and may not confuse the ini rules:
// "%", line breaks, "=" and "]" in names and blanks at the ends are percent-escaped.
std::string Escape(std::string_view text, bool isName) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    bool edge = i == 0 || i + 1 == text.size();
    bool esc = c == '%' || c == '\r' || c == '\n' ||
               (isName && (c == '=' || c == ']' || c == '[' || c == ';' || (edge && c <= 32)));
    if (esc) {
      static const char* hex = "0123456789ABCDEF";
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string Unescape(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() + 0 && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string SectionOf(std::string_view key) { return Escape(NormalizeStoreKey(key), true); }

// Holds an exclusive lock on "<store>.lock" for one read-modify-write.
class TStoreLock {
 public:
  explicit TStoreLock(const std::string& fileName) {
    fd_ = ::open((fileName + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~TStoreLock() {
    if (fd_ >= 0) ::close(fd_);
  }

 private:
  int fd_ = -1;
};

TIniDocument Load(const std::string& fileName) { return LoadIniFile(fileName); }

void Save(const std::string& fileName, const TIniDocument& doc) {
  ForceDirectories(ExtractFilePath(fileName));
  // The store's own text is UTF-8 whatever the ANSI code page.
  TIniEncoding enc = TIniEncoding::ieUtf8Bom;
  SaveIniFile(fileName, doc, enc, 0600);
}

}  // namespace

std::string NormalizeStoreKey(std::string_view key) {
  std::string k;
  for (char c : key) k += (c == '/') ? '\\' : c;
  while (!k.empty() && k.back() == '\\') k.pop_back();
  while (!k.empty() && k.front() == '\\') k.erase(k.begin());
  return k;
}

TUserStore::TUserStore(std::string fileName) : fileName_(std::move(fileName)) {}

TUserStore& TUserStore::Default() {
  // Resolved on every call, so a change of XDG_CONFIG_HOME (tests) is honoured.
  static thread_local std::unique_ptr<TUserStore> store;
  std::string name = UserConfigFolder() + "registry.ini";
  if (!store || store->FileName() != name) store = std::make_unique<TUserStore>(name);
  return *store;
}

bool TUserStore::KeyExists(std::string_view key) const { return Load(fileName_).SectionExists(SectionOf(key)); }

void TUserStore::CreateKey(std::string_view key) {
  TStoreLock lock(fileName_);
  TIniDocument doc = Load(fileName_);
  std::string section = SectionOf(key);
  if (doc.SectionExists(section)) return;
  // An empty section: write and delete a placeholder value.
  doc.Write(section, "%00", "");
  doc.DeleteKey(section, "%00");
  Save(fileName_, doc);
}

void TUserStore::DeleteKey(std::string_view key) {
  TStoreLock lock(fileName_);
  TIniDocument doc = Load(fileName_);
  std::string norm = NormalizeStoreKey(key);
  for (const auto& s : doc.Sections()) {
    std::string name = Unescape(s);
    if (SameText(name, norm) || (name.size() > norm.size() && name[norm.size()] == '\\' &&
                                 SameText(std::string_view(name).substr(0, norm.size()), norm)))
      doc.EraseSection(s);
  }
  Save(fileName_, doc);
}

std::vector<std::string> TUserStore::SubKeys(std::string_view key) const {
  std::vector<std::string> result;
  std::string norm = NormalizeStoreKey(key);
  for (const auto& s : Load(fileName_).Sections()) {
    std::string name = Unescape(s);
    std::string rest;
    if (norm.empty()) {
      rest = name;
    } else if (name.size() > norm.size() && name[norm.size()] == '\\' &&
               SameText(std::string_view(name).substr(0, norm.size()), norm)) {
      rest = name.substr(norm.size() + 1);
    } else {
      continue;
    }
    std::string child = rest.substr(0, rest.find('\\'));
    bool seen = false;
    for (const auto& r : result) seen = seen || SameText(r, child);
    if (!seen && !child.empty()) result.push_back(child);
  }
  return result;
}

std::vector<std::string> TUserStore::ValueNames(std::string_view key) const {
  std::vector<std::string> names;
  for (const auto& k : Load(fileName_).Keys(SectionOf(key))) names.push_back(Unescape(k));
  return names;
}

bool TUserStore::ValueExists(std::string_view key, std::string_view name) const {
  return ReadValue(key, name).has_value();
}

std::optional<std::string> TUserStore::ReadValue(std::string_view key, std::string_view name) const {
  auto raw = Load(fileName_).ReadRaw(SectionOf(key), Escape(name, true));
  if (!raw) return raw;
  return Unescape(*raw);
}

void TUserStore::WriteValue(std::string_view key, std::string_view name, std::string_view value) {
  TStoreLock lock(fileName_);
  TIniDocument doc = Load(fileName_);
  doc.Write(SectionOf(key), Escape(name, true), Escape(value, false));
  Save(fileName_, doc);
}

void TUserStore::DeleteValue(std::string_view key, std::string_view name) {
  TStoreLock lock(fileName_);
  TIniDocument doc = Load(fileName_);
  if (doc.DeleteKey(SectionOf(key), Escape(name, true))) Save(fileName_, doc);
}

}  // namespace tabulon

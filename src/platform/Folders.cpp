/*
 * Resolves the per-user folders from environment variables, falling back to places under the home
 * folder, and answers each with a trailing "/". HomeFolder is the root of every fallback: HOME,
 * else the password database entry of the current user, else "/tmp". The documents base looks at
 * XDG_DOCUMENTS_DIR, then at the user-dirs.dirs file in the configuration base, then at
 * ~/Documents. DocumentsFolder and UserConfigFolder add "Tabulon/" to their base and create it, so
 * they can raise where the base functions cannot.
 */
#include "platform/Folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/FileUtil.h"
#include "platform/Utf8.h"

namespace tabulon {

namespace {

// An unset variable and one set to the empty string both give "", so callers treat them alike.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// Reads XDG_DOCUMENTS_DIR="$HOME/..." from the user-dirs file, when present.
std::string DocumentsFromUserDirs() {
  // UserConfigBaseFolder ends in "/", so plain concatenation gives the file path.
  std::string file = UserConfigBaseFolder() + "user-dirs.dirs";
  if (!FileExists(file)) return {};
  std::string text;
  // A file that exists but cannot be read counts as absent: this function answers empty and never
  // raises.
  try {
    text = ReadFileBytes(file);
  } catch (const std::exception&) {
    return {};
  }
  size_t pos = 0;
  while (pos < text.size()) {
    // A last line without a final newline is still examined, because eol falls back to the text's
    // end.
    size_t eol = text.find('\n', pos);
    if (eol == std::string::npos) eol = text.size();
    std::string line = Trim(std::string_view(text).substr(pos, eol - pos));
    pos = eol + 1;
    const std::string key = "XDG_DOCUMENTS_DIR=";
    // rfind(key, 0) is a prefix test: only lines starting with the key are considered.
    if (line.rfind(key, 0) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    // With home "/home/u/", "$HOME/Docs" becomes "/home/u" + "/Docs" = "/home/u/Docs"; the
    // trailing "/" is dropped first so the result has no doubled separator.
    if (value.rfind("$HOME", 0) == 0) value = ExcludeTrailingPathDelimiter(HomeFolder()) + value.substr(5);
    // A value that is still relative is skipped and the search goes on to later lines.
    if (!value.empty() && value[0] == '/') return value;
  }
  return {};
}

std::string Base(const char* var, const char* fallback) {
  std::string v = Env(var);
  // Relative values are invalid by the XDG rules and are ignored.
  if (v.empty() || v[0] != '/') v = HomeFolder() + fallback;
  return IncludeTrailingPathDelimiter(v);
}

}  // namespace

std::string HomeFolder() {
  std::string home = Env("HOME");
  if (home.empty()) {
    // getpwuid is used only when HOME is unset or empty.
    if (passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
  }
  if (home.empty()) home = "/tmp";
  return IncludeTrailingPathDelimiter(home);
}

std::string UserDataBaseFolder() { return Base("XDG_DATA_HOME", ".local/share"); }
std::string UserConfigBaseFolder() { return Base("XDG_CONFIG_HOME", ".config"); }

std::string UserDocumentsBaseFolder() {
  std::string v = Env("XDG_DOCUMENTS_DIR");
  // A relative XDG_DOCUMENTS_DIR is ignored, as in Base.
  if (v.empty() || v[0] != '/') v = DocumentsFromUserDirs();
  if (v.empty()) v = HomeFolder() + "Documents";
  return IncludeTrailingPathDelimiter(v);
}

std::string DocumentsFolder() {
  std::string folder = UserDocumentsBaseFolder() + "Tabulon/";
  // ForceDirectories raises EInOutError when the folder cannot be made, so callers see the failure
  // here.
  ForceDirectories(folder);
  return folder;
}

std::string UserConfigFolder() {
  std::string folder = UserConfigBaseFolder() + "Tabulon/";
  ForceDirectories(folder);
  return folder;
}

}  // namespace tabulon

#include "textsource/FolderScanner.h"

#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "log/Log.h"
#include "platform/FileUtil.h"
#include "platform/StopSignals.h"
#include "platform/Utf8.h"

namespace tabulon {

namespace {

void SortNames(std::vector<std::string>& names) {
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    int c = CompareText(a, b);
    return c != 0 ? c < 0 : a < b;
  });
}

}  // namespace

void TFolderScanner::Clear() {
  skipped_.clear();
  firstFile_.clear();
  files_.clear();
}

std::string TFolderScanner::MaskExtOf(const std::string& mask) {
  if (mask.empty() || mask == "*") return ".*";
  size_t dot = mask.rfind('.');
  return dot == std::string::npos ? std::string() : mask.substr(dot);
}

// A mask may list several ("a.csv;b.csv", "*.csv;*.txt"): a name passes with the
// first one it matches, and that one's extension decides, so "*.csv" never takes
// "data.csvx" whatever else the list holds. Answers that extension, or false.
bool TFolderScanner::Passes(const std::string& name, std::string& maskExt) const {
  const std::string all = Mask.empty() ? std::string("*") : Mask;
  for (size_t start = 0;;) {
    size_t p = all.find(';', start);
    std::string one = Trim(all.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (!one.empty() && MatchesMask(name, one)) {
      std::string ext = MaskExtOf(one);
      if (ext == ".*" || SameText(ExtractFileExt(name), ext)) {
        maskExt = ext;
        return true;
      }
    }
    if (p == std::string::npos) return false;
    start = p + 1;
  }
}

void TFolderScanner::Scan() {
  visited_.clear();
  excluded_.clear();
  skipped_.clear();
  for (const auto& path : Exclude)
    if (!Trim(path).empty()) excluded_.push_back(RealPath(path));
  ScanFolder(IncludeTrailingPathDelimiter(Folder));
}

bool TFolderScanner::Excluded(const std::string& path) const {
  if (excluded_.empty()) return false;
  std::string real = RealPath(path);
  return std::find(excluded_.begin(), excluded_.end(), real) != excluded_.end();
}

bool TFolderScanner::Covers(const std::string& path) const {
  if (Folder.empty() || path.empty()) return false;
  std::string file = RealPath(path);
  std::string root = IncludeTrailingPathDelimiter(RealPath(Folder));
  if (file.compare(0, root.size(), root) != 0) return false;
  std::string rest = file.substr(root.size());
  size_t slash = rest.rfind('/');
  std::string name = slash == std::string::npos ? rest : rest.substr(slash + 1);
  if (slash != std::string::npos) {
    if (!Recursive) return false;
    for (size_t start = 0; start < slash;) {
      if (rest[start] == '.') return false;  // hidden folders are not scanned
      size_t next = rest.find('/', start);
      start = next + 1;
    }
  }
  if (name.empty() || name.find("DS_Store") != std::string::npos) return false;
  std::string maskExt;
  return Passes(name, maskExt);
}

void TFolderScanner::ScanFolder(const std::string& folder) {
  if (StopSignal() != 0) return;  // a stopped run walks no further
  if (!DirectoryExists(folder)) return;
  struct stat st;
  if (::stat(folder.c_str(), &st) == 0) {
    std::pair<unsigned long long, unsigned long long> id{static_cast<unsigned long long>(st.st_dev),
                                                         static_cast<unsigned long long>(st.st_ino)};
    if (std::find(visited_.begin(), visited_.end(), id) != visited_.end()) {
      skipped_.push_back("The folder \"" + folder + "\" is skipped: it is a folder already read (a link leads back to it).");
      TLog::Global().Debug(skipped_.back());
      return;
    }
    visited_.push_back(id);
  }
  std::vector<std::string> names, all;
  try {
    names = ListFiles(folder, Mask.empty() ? "*" : Mask);
    all = ListFiles(folder, "*");
  } catch (const std::exception&) {
    return;  // an unreadable folder scans as empty
  }
  // Names without extension of the folder's files, for the rejected-rows files
  // that lie beside their sources.
  std::set<std::string> stems;
  for (const auto& name : all) stems.insert(AsciiLower(name.substr(0, name.size() - ExtractFileExt(name).size())));
  SortNames(names);
  for (const auto& name : names) {
    if (name.find("DS_Store") != std::string::npos) continue;
    std::string maskExt;
    if (!Passes(name, maskExt)) continue;
    const std::string ext = ExtractFileExt(name);
    // A copy kept by a save, and an earlier run's rejected rows, are no sources.
    if (SameText(ext, ".bak") && !SameText(maskExt, ".bak")) continue;
    const std::string stem = AsciiLower(name.substr(0, name.size() - ext.size()));
    if ((SameText(ext, ".txt") || SameText(ext, ".csv")) && stem.size() > 4 && stem.compare(stem.size() - 4, 4, "_bad") == 0 &&
        stems.count(stem.substr(0, stem.size() - 4)))
      continue;
    std::string path = folder + name;
    if (Excluded(path)) continue;
    files_.push_back(path);
    if (firstFile_.empty()) {
      try {
        if (FileSize(path) > 0) firstFile_ = path;
      } catch (const std::exception&) {
        // vanished between listing and checking: not a first file
      }
    }
  }
  if (!Recursive) return;
  std::vector<std::string> subs;
  try {
    subs = ListFolders(folder);
  } catch (const std::exception&) {
    return;
  }
  SortNames(subs);
  for (const auto& sub : subs) {
    if (!sub.empty() && sub[0] == '.') continue;  // hidden folders
    ScanFolder(folder + sub + "/");
  }
}

}  // namespace tabulon

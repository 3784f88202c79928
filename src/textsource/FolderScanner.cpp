#include "textsource/FolderScanner.h"

#include <algorithm>

#include "platform/FileUtil.h"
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
  firstFile_.clear();
  files_.clear();
}

void TFolderScanner::Scan() {
  size_t dot = Mask.rfind('.');
  std::string maskExt = dot == std::string::npos ? std::string() : Mask.substr(dot);
  ScanFolder(IncludeTrailingPathDelimiter(Folder), maskExt);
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
  if (!MatchesMask(name, Mask.empty() ? "*" : Mask)) return false;
  size_t dot = Mask.rfind('.');
  std::string maskExt = dot == std::string::npos ? std::string() : Mask.substr(dot);
  return maskExt == ".*" || SameText(ExtractFileExt(name), maskExt);
}

void TFolderScanner::ScanFolder(const std::string& folder, const std::string& maskExt) {
  if (!DirectoryExists(folder)) return;
  std::vector<std::string> names;
  try {
    names = ListFiles(folder, Mask.empty() ? "*" : Mask);
  } catch (const std::exception&) {
    return;  // an unreadable folder scans as empty
  }
  SortNames(names);
  for (const auto& name : names) {
    if (name.find("DS_Store") != std::string::npos) continue;
    // The mask's own extension decides, so "*.csv" never takes "data.csvx".
    if (maskExt != ".*" && !SameText(ExtractFileExt(name), maskExt)) continue;
    std::string path = folder + name;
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
    ScanFolder(folder + sub + "/", maskExt);
  }
}

}  // namespace tabulon

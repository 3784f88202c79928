// TFolderScanner: lists the files of a folder that match a mask, optionally with
// its sub-folders (depth first, each folder's files before its sub-folders).
// Names are taken in case-insensitive name order, so a scan is repeatable. Each
// real folder is visited once (a link back to a folder already seen is skipped
// and logged), a stop signal ends the walk at the next folder, and a run's own
// leftovers — rejected-rows files beside their sources, ".bak" copies — are never
// taken ("*" and "*.*" take every other file).
#pragma once

#include <string>
#include <vector>

namespace tabulon {

class TFolderScanner {
 public:
  std::string Folder;  // ends with "/"
  std::string Mask;    // "*.csv", "*.*"; several joined by ";" ("a.csv;b.csv")
  bool Recursive = false;
  // Files that are never sources whatever the mask says (the run's session, log
  // and database); compared by real path.
  std::vector<std::string> Exclude;

  // Count 0, no first file, empty list.
  void Clear();
  // Adds the accepted files of Folder (and its sub-folders when Recursive). A
  // missing or unreadable folder adds nothing.
  void Scan();

  size_t FileCount() const { return files_.size(); }
  // The first accepted file that is not empty (full path), or empty.
  const std::string& FirstFile() const { return firstFile_; }
  // Full paths of the accepted files, in scan order.
  const std::vector<std::string>& Files() const { return files_; }
  // What the last scan left out and why (folders a link led back to), for the log.
  const std::vector<std::string>& Skipped() const { return skipped_; }
  // Whether a scan would take the file at `path`, existing or not: it lies in
  // Folder (or, when Recursive, a visible sub-folder of it) and its name passes
  // the mask. Folders are compared by real path.
  bool Covers(const std::string& path) const;

 private:
  void ScanFolder(const std::string& folder);
  // A mask's extension, ".*" when any extension passes.
  static std::string MaskExtOf(const std::string& mask);
  bool Passes(const std::string& name, std::string& maskExt) const;
  bool Excluded(const std::string& path) const;
  std::vector<std::pair<unsigned long long, unsigned long long>> visited_;  // device and inode of each folder seen
  std::vector<std::string> excluded_;  // real paths of Exclude
  std::vector<std::string> skipped_;
  std::string firstFile_;
  std::vector<std::string> files_;
};

}  // namespace tabulon

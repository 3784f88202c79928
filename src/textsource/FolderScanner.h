// TFolderScanner: lists the files of a folder that match a mask, optionally with
// its sub-folders (depth first, each folder's files before its sub-folders).
// Names are taken in case-insensitive name order, so a scan is repeatable.
#pragma once

#include <string>
#include <vector>

namespace tabulon {

class TFolderScanner {
 public:
  std::string Folder;  // ends with "/"
  std::string Mask;    // "*.csv", "*.*"
  bool Recursive = false;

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
  // Whether a scan would take the file at `path`, existing or not: it lies in
  // Folder (or, when Recursive, a visible sub-folder of it) and its name passes
  // the mask. Folders are compared by real path.
  bool Covers(const std::string& path) const;

 private:
  void ScanFolder(const std::string& folder, const std::string& maskExt);
  std::string firstFile_;
  std::vector<std::string> files_;
};

}  // namespace tabulon

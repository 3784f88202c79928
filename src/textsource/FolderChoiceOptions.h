// TFolderChoiceOptions: the folder of a many-files session: folder, mask,
// recursion, the extra file-name column, and moving files after the import.
// The folder is scanned when the record is refreshed (and so when it is loaded).
#pragma once

#include <string>
#include <vector>

#include "textsource/FolderScanner.h"
#include "textsource/SourceSetChoiceOptions.h"

namespace tabulon {

class TFolderChoiceOptions : public TSourceSetChoiceOptions {
 public:
  std::string DataFolder;
  bool Recursive = false;
  std::string Filter;
  bool FileNameAsColumn = false;  // not stored in session files
  bool WithoutExt = false;        // not stored in session files
  bool MoveFiles = false;
  std::string MoveToFolder;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  // Equal folder, filter and recursion.
  bool SameAs(const TDataConvertModel& other) const override;
  // Rescans the folder.
  void Refresh() override;
  std::string Describe() const override;

  std::string RelativeName(const std::string& path) const override;
  std::string FullPath(const std::string& name) const override;
  std::string FirstItemPath() const override { return scanner_.FirstFile(); }
  size_t ItemCount() const override { return scanner_.FileCount(); }
  std::string NoItemReason() const override;
  void ApplyItem(TSourceOptions& source, size_t index) override;
  int IndexOfItem(const std::string& name) const override;
  std::vector<std::string> ItemNames() const override { return relativeNames_; }
  std::string Location() const override { return DataFolder; }
  // The relative name without its extension ("sub/data").
  std::string ItemTableName(const std::string& path) const override;
  // With MoveFiles on: creates MoveToFolder (with its parents); fails naming the
  // folder when it is empty or cannot be created.
  void BeforeConvert() override;
  // Moves each file to MoveToFolder when MoveFiles is on. A failed move leaves the
  // file where it was; after trying every file, one EError names each failure.
  void AfterConvert(const std::vector<std::string>& files) override;
  std::string FileRole(const std::string& path) const override;
  // Scans again without them.
  void ExcludeFiles(const std::vector<std::string>& files) override;
  std::vector<std::string> ScanNotes() const override { return scanner_.Skipped(); }

  const TFolderScanner& Scanner() const { return scanner_; }

 private:
  TFolderScanner scanner_;
  std::vector<std::string> relativeNames_;
};

}  // namespace tabulon

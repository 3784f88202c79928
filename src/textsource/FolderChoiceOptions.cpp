/*
 * Keeps the folder choice of a many-files session: stores its keys, scans the folder through a
 * TFolderScanner and hands each found file to a source by index. Refresh rebuilds the scanner's
 * list and relativeNames_ together, so both stay in the same order; LoadFromFile and ExcludeFiles
 * call it. BeforeConvert checks the move target before any import, and AfterConvert moves the
 * imported files there. NoItemReason explains why a scan found nothing usable.
 */
#include "textsource/FolderChoiceOptions.h"

#include <algorithm>

#include "log/Log.h"
#include "platform/Errors.h"
#include "platform/FileUtil.h"
#include "platform/MyIniFile.h"
#include "platform/Utf8.h"
#include "textsource/FileReader.h"
#include "textsource/FileSourceOptions.h"

namespace tabulon {

namespace {
bool IsSep(char c) { return c == '/' || c == '\\'; }
// Strips every leading "/" or "\": "\sub\a.csv" gives "sub\a.csv".
std::string DropLeadingSeparators(std::string s) {
  size_t i = 0;
  while (i < s.size() && IsSep(s[i])) ++i;
  return s.substr(i);
}
}  // namespace

void TFolderChoiceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  ini.WriteString(section, "DataFolder", DataFolder);
  ini.WriteBool(section, "Recursive", Recursive);
  ini.WriteString(section, "Filter", Filter);
  ini.WriteBool(section, "MoveFiles", MoveFiles);
  ini.WriteString(section, "MoveToFolder", MoveToFolder);
}

void TFolderChoiceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  DataFolder = ini.ReadString(section, "DataFolder", "");
  Recursive = ini.ReadBool(section, "Recursive", false);
  Filter = ini.ReadString(section, "Filter", "");
  MoveFiles = ini.ReadBool(section, "MoveFiles", false);
  MoveToFolder = ini.ReadString(section, "MoveToFolder", "");
  // A session without Filter builds it from the Ext key: "csv" gives "*.csv"; an empty Ext or
  // "all" gives "*.*".
  if (Filter.empty()) {
    std::string ext = ini.ReadString(section, "Ext", "");
    Filter = (!ext.empty() && ext != "all") ? "*." + ext : "*.*";
  }
  // Loading rescans, so the file list matches the keys just read.
  Refresh();
}

bool TFolderChoiceOptions::SameAs(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TFolderChoiceOptions*>(&other);
  return o && DataFolder == o->DataFolder && Filter == o->Filter && Recursive == o->Recursive;
}

void TFolderChoiceOptions::Refresh() {
  // Cleared before the empty-folder check, so an empty DataFolder leaves no list from an earlier
  // scan.
  scanner_.Clear();
  relativeNames_.clear();
  // No folder chosen yet: nothing to scan (not the file system's root).
  if (Trim(DataFolder).empty()) return;
  scanner_.Folder = IncludeTrailingPathDelimiter(DataFolder);
  scanner_.Mask = Filter;
  scanner_.Recursive = Recursive;
  scanner_.Scan();
  relativeNames_.clear();
  // relativeNames_ follows Files() one to one, so index i names the same file in both.
  for (const auto& path : scanner_.Files()) relativeNames_.push_back(RelativeName(path));
}

std::string TFolderChoiceOptions::NoItemReason() const {
  if (Trim(DataFolder).empty()) return "The session names no source folder: \"DataFolder\" is empty or missing.";
  std::string folder = ExcludeTrailingPathDelimiter(DataFolder);
  std::string quoted = "The source folder \"" + DataFolder + "\" (\"DataFolder\")";
  // A folder name made only of separators, such as "/", trims to empty; the name as written is
  // checked then.
  std::string kind = PathKindText(folder.empty() ? DataFolder : folder);
  if (kind.empty()) return quoted + " does not exist.";
  if (kind != "a folder") return quoted + " is " + kind + ", not a folder.";
  try {
    // Listing only tests that the folder can be read; the list itself is not used.
    ListFiles(IncludeTrailingPathDelimiter(DataFolder), "*");
  } catch (const std::exception& e) {
    return quoted + " cannot be read: " + e.what();
  }
  std::string where = "the source folder \"" + DataFolder + "\"" + (Recursive ? " or its subfolders" : "");
  // Files were found, so the reason given is that each of them is empty.
  if (ItemCount() > 0)
    return "Every file of " + where + " that the filter \"" + Filter + "\" matches is empty (" +
           std::to_string(ItemCount()) + (ItemCount() == 1 ? " file)." : " files).");
  return "No file of " + where + " matches the filter \"" + Filter + "\" (\"Filter\").";
}

std::string TFolderChoiceOptions::Describe() const {
  return TDataConvertModel::Describe() + "\r\nDataFolder: " + DataFolder + ", Filter: " + Filter +
         ", Recursive: " + (Recursive ? "1" : "0") + ", Files: " + std::to_string(ItemCount());
}

std::string TFolderChoiceOptions::RelativeName(const std::string& path) const {
  std::string folder = ExcludeTrailingPathDelimiter(DataFolder);
  if (folder.empty()) return path;
  // The folder is searched anywhere in the path: "D:/in" in "D:/in/sub/a.csv" leaves "sub/a.csv";
  // a path without it is returned whole.
  size_t at = path.find(folder);
  if (at == std::string::npos) return path;
  return DropLeadingSeparators(path.substr(at + folder.size()));
}

std::string TFolderChoiceOptions::FullPath(const std::string& name) const {
  std::string folder = ExcludeTrailingPathDelimiter(DataFolder);
  // A name containing the folder counts as a full path; otherwise "sub/a.csv" under "D:/in"
  // becomes "D:/in/sub/a.csv".
  if (!folder.empty() && name.find(folder) != std::string::npos) return name;
  return IncludeTrailingPathDelimiter(DataFolder) + DropLeadingSeparators(name);
}

void TFolderChoiceOptions::ApplyItem(TSourceOptions& source, size_t index) {
  // Only file sources take the file-name column settings; every source is given the path.
  if (auto* file = dynamic_cast<TFileSourceOptions*>(&source)) {
    file->AddFileNameColumn = FileNameAsColumn;
    file->FileNameWithoutExt = WithoutExt;
  }
  // at() throws for an index past the scanned list.
  source.SetSourcePath(scanner_.Files().at(index));
}

int TFolderChoiceOptions::IndexOfItem(const std::string& name) const {
  const auto& files = scanner_.Files();
  // The name is turned back into a full path and matched exactly against the scan list; -1 when
  // absent.
  auto it = std::find(files.begin(), files.end(), FullPath(name));
  return it == files.end() ? -1 : static_cast<int>(it - files.begin());
}

std::string TFolderChoiceOptions::ItemTableName(const std::string& path) const {
  std::string rel = RelativeName(path);
  std::string ext = ExtractFileExt(rel);
  // "sub/data.csv" gives "sub/data"; a name without extension is returned whole.
  return rel.substr(0, rel.size() - ext.size());
}

std::string TFolderChoiceOptions::FileRole(const std::string& path) const {
  // A separate scanner with the same settings, so the check leaves the scanned list untouched;
  // Covers needs no scan.
  TFolderScanner probe;
  probe.Folder = IncludeTrailingPathDelimiter(DataFolder);
  probe.Mask = Filter;
  probe.Recursive = Recursive;
  if (probe.Covers(path))
    return "a file of the source folder \"" + DataFolder + "\" that the filter \"" + Filter + "\" matches";
  // Otherwise the path may be the rejected-rows file of a scanned file; empty when it is neither.
  for (const auto& file : scanner_.Files())
    if (SameFile(path, BadFileNameOf(file))) return "the rejected-rows file \"" + BadFileNameOf(file) + "\"";
  return std::string();
}

void TFolderChoiceOptions::ExcludeFiles(const std::vector<std::string>& files) {
  // The new list replaces earlier exclusions rather than adding to them.
  scanner_.Exclude = files;
  Refresh();
}

void TFolderChoiceOptions::BeforeConvert() {
  if (!MoveFiles) return;
  // Checked before any import: a file imported but not moved is imported again
  // by the next run.
  if (Trim(MoveToFolder).empty()) throw EError("MoveFiles is on but MoveToFolder is empty: no folder to move the imported files to.");
  try {
    ForceDirectories(MoveToFolder);
  } catch (const std::exception& e) {
    throw EError("MoveToFolder \"" + MoveToFolder + "\" does not exist and cannot be created: " + e.what());
  }
}

void TFolderChoiceOptions::AfterConvert(const std::vector<std::string>& files) {
  if (!MoveFiles) return;
  std::string failures;
  for (const auto& file : files) {
    std::string dest = IncludeTrailingPathDelimiter(MoveToFolder) + ExtractFileName(file);
    TLog::Global().Debug("Move file " + file + " to " + dest);
    try {
      // Created again before each move, so a folder removed after BeforeConvert is made anew.
      ForceDirectories(MoveToFolder);
      MoveFileTo(file, dest, false);
    } catch (const std::exception& e) {
      // The file stays where it was; the others are still moved.
      if (!failures.empty()) failures += "\r\n";
      failures += "Can not move file " + file + " to " + dest + ": " + e.what();
    }
  }
  // One line per failed file, raised only after every file was tried.
  if (!failures.empty()) throw EError(failures);
}

}  // namespace tabulon

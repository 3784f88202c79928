#include "session/TaskSession.h"

#include "platform/FileUtil.h"
#include "platform/IniFile.h"
#include "platform/Utf8.h"
#include "settings/RegistryUtil.h"

namespace tabulon {

void TTaskSession::SetFileSetting(const TSessionFileSetting& setting) {
  RecentList.SetKey(std::string(kProductRegistryKey) + "\\" + setting.ListName);
  Filter = setting.Filter;
  DefaultExt = setting.DefaultExt;
  SectionName = setting.SectionName;
}

void TTaskSession::SaveToFile(const std::string& fileName) {
  FileName = fileName;
  // The backup of a file holding a password is kept as private as the file. A
  // blank file (the save dialog's check of a new name made it) is no earlier
  // session to keep.
  if (FileExists(fileName)) {
    if (Trim(ReadFileBytes(fileName)).empty())
      DeleteFileAt(fileName);  // so the session starts on the file's first line
    else
      CopyFileTo(fileName, fileName + ".bak", true, HoldsSecret(LoadIniFile(fileName)));
  }
  RecentList.Add(fileName);
  SaveOptions(fileName);
}

void TTaskSession::LoadFromFile(const std::string& fileName) {
  FileName = fileName;
  RecentList.Add(fileName);
}

bool TTaskSession::IsChanged() const {
  if (FileName.empty()) return true;
  std::unique_ptr<TTaskSession> saved = NewOfSameType();
  saved->LoadFromFile(FileName);
  return !saved->SameAs(*this);
}

std::string TTaskSession::DisplayName() const { return FileName.empty() ? Description() : FileName; }

}  // namespace tabulon

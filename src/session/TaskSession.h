// TTaskSession: the base of sessions: the file it was last saved to or loaded
// from, its file kind's filter, extension and section, and the recent-files list.
#pragma once

#include <memory>
#include <string>

#include "core/RttiUtil.h"
#include "core/SessionFileSetting.h"
#include "platform/MruList.h"

namespace tabulon {

class TTaskSession : public TObject {
 public:
  std::string FileName;  // empty for a new session
  std::string Filter;
  std::string DefaultExt;
  std::string SectionName;
  TMruList RecentList;

  // Points the recent-files list at the product key + ListName and copies the rest.
  void SetFileSetting(const TSessionFileSetting& setting);

  // Remembers the name, backs an existing file up to name + ".bak", adds the name
  // to the recent list, then SaveOptions.
  virtual void SaveToFile(const std::string& fileName);
  // Remembers the name and adds it to the recent list; derived classes read on.
  virtual void LoadFromFile(const std::string& fileName);
  virtual bool SameAs(const TTaskSession& other) const = 0;
  virtual void SaveOptions(const std::string& fileName) = 0;
  virtual bool IsBlank() const = 0;
  virtual std::unique_ptr<TTaskSession> NewOfSameType() const = 0;
  virtual std::string Description() const = 0;

  // True for a session never saved, or one that differs from its file.
  bool IsChanged() const;
  // FileName when set, else Description.
  std::string DisplayName() const;
};

}  // namespace tabulon

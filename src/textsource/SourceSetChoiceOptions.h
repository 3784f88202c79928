// TSourceSetChoiceOptions: the choice of the items of a source set (for text: a
// folder and a file mask). The base answers names and paths unchanged.
#pragma once

#include <string>
#include <vector>

#include "core/DataConvertModel.h"

namespace tabulon {

class TSourceOptions;

class TSourceSetChoiceOptions : public TDataConvertModel {
 public:
  virtual std::string RelativeName(const std::string& path) const { return path; }
  virtual std::string FullPath(const std::string& name) const { return name; }
  virtual std::string FirstItemPath() const = 0;
  virtual size_t ItemCount() const = 0;
  // Why there is no first item, in words for a message naming the keys and paths
  // concerned; called when FirstItemPath is empty.
  virtual std::string NoItemReason() const { return "The source set holds no item to read."; }
  // Points the source record at item `index`.
  virtual void ApplyItem(TSourceOptions& source, size_t index) = 0;
  virtual int IndexOfItem(const std::string& name) const = 0;
  virtual std::vector<std::string> ItemNames() const = 0;
  virtual std::string Location() const = 0;
  virtual std::string ItemTableName(const std::string& path) const { return path; }
  // Before a run, when nothing is imported yet: settle what the run will need.
  virtual void BeforeConvert() {}
  // After a run: what to do with the items converted successfully.
  virtual void AfterConvert(const std::vector<std::string>& files) { (void)files; }
  // When `path` names a file the run reads or writes beside its items (an item, a
  // file the choice would take, an item's rejected-rows file): what it is, in
  // words for a message; else empty.
  virtual std::string FileRole(const std::string& path) const {
    (void)path;
    return std::string();
  }
  // Files of the run itself (its session, log, database) that are never items.
  virtual void ExcludeFiles(const std::vector<std::string>& files) { (void)files; }
  // What finding the items left out and why, for the run's log.
  virtual std::vector<std::string> ScanNotes() const { return {}; }
};

}  // namespace tabulon

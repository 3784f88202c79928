// The source side of a session. TSourceSetOptions, T1ItemSourceSetOptions (one
// source: the set is that source) and TNItemSourceSetOptions (many items: a
// choice, such as a folder, and one source record pointed at each item in turn)
// always travel together and share this file.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/DataConvertModel.h"
#include "textsource/SourceOptions.h"
#include "textsource/SourceSetChoiceOptions.h"

namespace tabulon {

class TSourceSetOptions : public TDataConvertModel {
 public:
  explicit TSourceSetOptions(std::unique_ptr<TSourceOptions> source) : source_(std::move(source)) {}
  TSourceOptions& SourceOptions() const { return *source_; }

  virtual void BeforeConvert() {}
  virtual void AfterConvert(const std::vector<std::string>& files) { (void)files; }
  virtual void SelectItem(size_t index) = 0;
  virtual size_t ItemCount() const = 0;
  virtual std::string Location() const = 0;
  // When `path` names a file the run reads or writes on the source side (a source
  // file, a file of a source folder, a rejected-rows file): what it is, in words
  // for a message; else empty.
  virtual std::string FileRole(const std::string& path) const;
  // Files of the run itself (its session, log, database) that are never items.
  virtual void ExcludeFiles(const std::vector<std::string>& files) { (void)files; }
  // What finding the items left out and why, for the run's log.
  virtual std::vector<std::string> ScanNotes() const { return {}; }

 protected:
  std::unique_ptr<TSourceOptions> source_;
};

class T1ItemSourceSetOptions : public TSourceSetOptions {
 public:
  using TSourceSetOptions::TSourceSetOptions;
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  // Loads the source record and refreshes it.
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  std::string Describe() const override { return source_->Describe(); }
  void SelectItem(size_t) override {}
  size_t ItemCount() const override { return 1; }
  std::string Location() const override { return source_->SourceName(); }
};

class TNItemSourceSetOptions : public TSourceSetOptions {
 public:
  TNItemSourceSetOptions(std::string kind, std::string setType, std::unique_ptr<TSourceOptions> source,
                         std::unique_ptr<TSourceSetChoiceOptions> choice);
  const std::string& Kind() const { return kind_; }
  const std::string& SetType() const { return setType_; }
  TSourceSetChoiceOptions& Choice() const { return *choice_; }

  // The choice's keys, then the source record's, in one section.
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  // The choice loads and scans; the source record loads (for other set types only
  // when the file has "MapColumns="), is pointed at the first item and refreshed.
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  void Refresh() override { choice_->Refresh(); }
  std::string Describe() const override;

  void BeforeConvert() override { choice_->BeforeConvert(); }
  void AfterConvert(const std::vector<std::string>& files) override { choice_->AfterConvert(files); }
  // Points the source record at item `index` and reads its columns and sample.
  void SelectItem(size_t index) override;
  size_t ItemCount() const override { return choice_->ItemCount(); }
  std::string Location() const override { return choice_->Location(); }
  std::string FileRole(const std::string& path) const override;
  void ExcludeFiles(const std::vector<std::string>& files) override;
  std::vector<std::string> ScanNotes() const override { return choice_->ScanNotes(); }
  int IndexOfItem(const std::string& name) const { return choice_->IndexOfItem(name); }
  std::vector<std::string> ItemNames() const { return choice_->ItemNames(); }
  std::string ItemTableName(const std::string& name) const { return choice_->ItemTableName(name); }

 private:
  std::string kind_;
  std::string setType_;
  std::unique_ptr<TSourceSetChoiceOptions> choice_;
  int firstWidth_ = 0;  // columns of the first item, for a selection by position
};

}  // namespace tabulon

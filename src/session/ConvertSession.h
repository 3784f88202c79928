// TConvertSession: one import described completely: its conversion type and the
// option records of its shape (source set, target set, item map), the row window
// and the miscellaneous options. Every operation that visits the records visits
// them in that order.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbtarget/DestSetOptions.h"
#include "session/ConvertItem.h"
#include "session/ConvertMiscOptions.h"
#include "session/ConvertRowsSelectOptions.h"
#include "session/ConvertTypeOptions.h"
#include "session/ItemMapOptions.h"
#include "session/TaskSession.h"
#include "textsource/SourceSetOptions.h"

namespace tabulon {

class TConvertSessionObjectFactory;

class TConvertSession : public TTaskSession {
 public:
  // Builds the records of the type's shape through the factory (which must outlive
  // the session). An unsupported shape raises the factory's error text.
  TConvertSession(std::unique_ptr<TConvertTypeOptions> convertType, TConvertSessionObjectFactory& factory);
  ~TConvertSession() override;

  TConvertTypeOptions& ConvertTypeOptions() const { return *convertType_; }
  TSourceSetOptions& SourceSetOptions() const { return *sourceSet_; }
  TDestSetOptions& DestSetOptions() const { return *destSet_; }
  TItemMapOptions& ItemMapOptions() const { return *itemMap_; }
  TConvertRowsSelectOptions& RowsSelectOptions() const { return *rowsSelect_; }
  TConvertMiscOptions& MiscOptions() const { return *misc_; }
  // The six records in their fixed order.
  const std::vector<TDataConvertModel*>& Models() const { return models_; }

  // The section written and read: SectionName, or "Convert" when empty.
  std::string Section() const { return SectionName.empty() ? "Convert" : SectionName; }
  void SaveOptions(const std::string& fileName) override;
  // Reads every record (each followed by its Refresh); a missing conversion type
  // name is taken from the file's extension.
  void LoadFromFile(const std::string& fileName) override;
  bool SameAs(const TTaskSession& other) const override;
  bool IsBlank() const override;
  std::unique_ptr<TTaskSession> NewOfSameType() const override;
  std::string Description() const override;

  size_t ItemCount() const { return itemMap_->ItemCount(); }
  // Prepares item `index` for the engine; raises "Log File can not set to Source
  // Data File." when the log file is the source file.
  void ConfigOne(size_t index);
  // Refuses (EError) a log file that is a file the run reads or writes: a source
  // file, a file of the source folder that the filter matches, a rejected-rows
  // file, the database, the SQL file. Paths are compared as real paths.
  void CheckLogFile(const std::string& logFile) const;
  // The run's own files (session, log, database) are never sources of a folder.
  void ExcludeSources(const std::vector<std::string>& files);
  void AfterConvertOne(size_t index) { itemMap_->FinishItems(index); }
  bool ItemNeedsData() const { return destSet_->DestOptions().NeedWrite(); }
  std::string ItemSourceName() const { return sourceSet_->SourceOptions().SourceShortName(); }
  std::string ItemDestName() const { return destSet_->DestOptions().DestShortName(); }
  // Every record's Describe to the debug log.
  void LogModels() const;

  // The engine's view of the item being converted, refilled by ConfigOne.
  TConvertItem& ConvertItem() { return convertItem_; }
  // Called by ConfigOne after the item is filled (tests and the run page).
  std::function<void(TConvertSession&)> OnConfigItem;

 private:
  TConvertSessionObjectFactory& factory_;
  std::unique_ptr<TConvertTypeOptions> convertType_;
  std::unique_ptr<TSourceSetOptions> sourceSet_;
  std::unique_ptr<TDestSetOptions> destSet_;
  std::unique_ptr<TItemMapOptions> itemMap_;
  std::unique_ptr<TConvertRowsSelectOptions> rowsSelect_;
  std::unique_ptr<TConvertMiscOptions> misc_;
  std::vector<TDataConvertModel*> models_;
  TConvertItem convertItem_;
};

}  // namespace tabulon

// TSourceOptions: the source record of a session: the source's column names and
// a sample of its rows (read by Refresh), the user's column selection, the field
// types inferred from the sample, and the reader that serves the conversion.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/DataConvertModel.h"
#include "platform/NameValueList.h"
#include "textsource/DataReader.h"
#include "textsource/PartColumnDataReaderAdapter.h"
#include "values/DateFormatParser.h"
#include "values/FieldTypeProposal.h"

namespace tabulon {

class TTableStruct;

inline constexpr const char* kSetType1To1 = "SetType1To1";
inline constexpr const char* kSetTypeNTo1 = "SetTypeNTo1";
inline constexpr const char* kSetTypeNToN = "SetTypeNToN";

class TSourceOptions : public TDataConvertModel {
 public:
  TSourceOptions();
  ~TSourceOptions() override;

  std::string SetType = kSetType1To1;
  // The source file's name without folder and extension: the default table name.
  std::string ItemName;
  bool MapColumns = false;
  std::vector<int> Columns;                      // chosen 0-based positions, in target order
  std::vector<std::string> SelectedColumnNames;  // their names, same order
  std::vector<std::string> SourceColumnNames;    // as read by Refresh
  TSampleRows SampleRows;                        // at most 10, as read by Refresh
  // For a later file of a folder into one table: the number of columns of the
  // folder's first file, the file a selection by position was made for (0: none).
  int KnownWidth = 0;

  bool Is1To1() const { return SetType == kSetType1To1; }

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  // Re-reads the column names and the sample rows through the reader (unless
  // SampleKey says the sample it holds was read from the same source the same way).
  void Refresh() override;
  std::string Describe() const override;

  virtual void CreateTableStruct();
  // The reader for the conversion: the reader itself for a plain selection, else
  // the column wrapper over it with positions recomputed from the chosen names.
  virtual TDataReader* DataReader();
  virtual std::unique_ptr<TDataReader> CreateReader() = 0;
  virtual TDataReader* ConfigReader() = 0;
  virtual void PrepareReader() { ConfigReader(); }
  virtual void ApplySelectedNames();
  virtual std::vector<std::string> SelectedSourceNames() const;
  // Drops the positions when one is not below the number of source columns.
  virtual void CheckSelection();
  virtual bool HasColumnNames() const { return true; }
  virtual void BeforePrepare() {}
  virtual int IndexOfColumn(const std::string& name) const;
  // Field types of every column for a new table: from FieldTypeProposals when the
  // source makes them, else from the sample rows.
  virtual void DetectFieldTypes();
  // Proposals read from enough of the source; none by default.
  virtual std::optional<std::vector<TColumnProposal>> FieldTypeProposals() { return std::nullopt; }
  virtual std::string SourceName() const = 0;
  virtual std::string SourceShortName() const = 0;
  virtual void SetSourcePath(const std::string& path) = 0;
  virtual void SetParam(const std::string& name, const std::string& value) = 0;
  virtual std::string GetParam(const std::string& name) const = 0;
  // What the sample read by Refresh depends on (the source as it is on disk and
  // how it is read), taken after the reader is configured: while it stays the
  // same, Refresh keeps the sample it has instead of reading the source again.
  // Empty: always read.
  virtual std::string SampleKey() const { return std::string(); }

  // Refresh, check the selection, select all when nothing is chosen, hand the
  // names to the table structure, configure the reader.
  void PrepareConvert();
  size_t SelectedColumnCount() const { return Columns.size(); }
  size_t OriginColumnCount() const { return SourceColumnNames.size(); }
  bool IsPlainSelection() const;
  void SelectAll();
  void ClearSelection();
  void AddSelected(int position, const std::string& name);
  bool IsColumnSelected(int position) const;
  int SelectedPosition(int position) const;
  void ResetSelectionUnlessMapped();
  // "name=ftXxx" for each field of the table structure.
  TNameValueList FieldTypes() const;

  // The reader made by CreateReader (made on first use).
  TDataReader* Reader();
  TTableStruct& TableStruct();

 protected:
  std::unique_ptr<TDataReader> reader_;
  std::unique_ptr<TTableStruct> tableStruct_;
  TPartColumnDataReaderAdapter columnAdapter_;
  std::string sampleKey_;  // SampleKey of the sample held; empty: none
  // The selection PrepareConvert made up from the file itself (every column, or
  // the names of the chosen positions): the next file of a folder makes its own.
  std::vector<int> derivedColumns_;
  std::vector<std::string> derivedNames_;
  bool derivedAll_ = false;
  // The selection is by position (no names to find the columns by).
  bool byPosition_ = false;
};

}  // namespace tabulon

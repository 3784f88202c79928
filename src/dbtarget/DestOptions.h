// TDestOptions: the target part of a session: the mapped target fields in the
// order the incoming columns arrive, their date formats and NULL texts, the
// writer chosen for a run, and the per-item flags a many-to-one run sets.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/DataConvertModel.h"
#include "platform/NameValueList.h"

namespace tabulon {

class TDataWriter;
class TDateFormatMatcher;

// One row of the field mapping.
struct TDestItemInfo {
  std::string FieldName;
  std::string DateFormat;
  std::string NullIf;
  bool Marked = false;
};

class TDestOptions : public TDataConvertModel {
 public:
  TDestOptions();
  ~TDestOptions() override;

  std::vector<std::string> DestFieldNames;
  TNameValueList DateFormats;  // field -> date format of the incoming text
  TNameValueList NullIfs;      // field -> text standing for NULL
  std::vector<std::string> MarkedFields;
  // The writer chosen for the run; owned by the record's writer slots, not here.
  TDataWriter* DataWriter = nullptr;
  // Decides whether a target field is a date field (not owned).
  TDateFormatMatcher* DateFormatMatcher = nullptr;
  bool SharedTarget = false;
  bool FirstItem = false;
  bool LastItem = false;
  // A shared target's writer is prepared and its work begun by the first item
  // that gets that far (the first item may fail before it), and finished by the
  // last item or, when that one fails first, by the run.
  bool SharedTargetOpen = false;

  // Compares the three mapping texts.
  bool SameAs(const TDataConvertModel& other) const override;

  virtual void CreateWriters() = 0;
  virtual void FreeWriters() { DataWriter = nullptr; }
  virtual void SetupWriter() = 0;
  virtual bool NeedWrite() const { return true; }
  virtual std::string DestDescription() const = 0;
  virtual std::string DestShortName() const = 0;
  virtual void AddAllFields() = 0;
  // When `path` names a file the run writes on the target side (the database, an
  // SQL file): what it is, in words for a message; else empty.
  virtual std::string FileRole(const std::string& path) const {
    (void)path;
    return std::string();
  }

  void ClearFields();
  // Keeps the date format only for a date field, and a non-empty NULL text.
  void AddField(const TDestItemInfo& item);
  // The same, keeping any non-empty date format (items read from a session file).
  void AddLoadedField(const TDestItemInfo& item);
  std::string GetFieldName(size_t i) const { return DestFieldNames.at(i); }
  std::string GetDateFormat(size_t i) const { return DateFormats.Value(DestFieldNames.at(i)); }
  std::string GetNullIf(size_t i) const { return NullIfs.Value(DestFieldNames.at(i)); }
  bool IsMarked(size_t i) const;
  size_t GetFieldCount() const { return DestFieldNames.size(); }
  // Refresh, then SetupWriter.
  void PrepareConvert();

 private:
  void Add(const TDestItemInfo& item, bool keepAnyDateFormat);
};

}  // namespace tabulon

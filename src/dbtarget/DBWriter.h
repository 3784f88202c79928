// TDBWriter: the data writer of a database table. It holds the target table
// structure (not owned) and owns the statement builder that turns it into SQL.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/RttiUtil.h"
#include "dbtarget/DataWriter.h"
#include "dbtarget/SqlCreator.h"

namespace tabulon {

class TDBTableStruct;

class TDBWriter : public TObject, public TDataWriter {
 public:
  TDBWriter();
  ~TDBWriter() override;

  // The structure (not owned), also given to the builder.
  void SetTableStruct(TDBTableStruct* tableStruct);
  TDBTableStruct* TableStruct() const { return tableStruct_; }
  // The structure's write mode ("Append", "Replace", "Update", "Upsert").
  std::string GetWriteMode() const;
  TSqlCreator& SqlCreator() { return creator_; }

  // The structure's field names (none without a structure).
  const std::vector<std::string>& FieldNames() const override;
  bool WantsSourceTableStruct() const override { return false; }
  // True when a field's date format is "auto detect".
  bool WantsSourceSample() const override;
  // Resolves the "auto detect" date formats from the sampled rows.
  void ReadSourceSample(const TSampleRows& rows) override;
  std::vector<TKeptDates> DatesKeptAsWritten() const override { return creator_.DatesKeptAsWritten(); }
  void ForgetDatesKeptAsWritten() override { creator_.ForgetDatesKeptAsWritten(); }
  void ForgetRecordDates() override { creator_.ForgetRecordDates(); }

 protected:
  TDBTableStruct* tableStruct_ = nullptr;
  TSqlCreator creator_;
};

}  // namespace tabulon

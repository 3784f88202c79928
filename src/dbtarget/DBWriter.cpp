/*
 * Ties the database writer to its table structure: setting one also hands it to the statement
 * builder, and each query answers empty or false while none is set.
 */
#include "dbtarget/DBWriter.h"

#include "dbtarget/DBTableStruct.h"

namespace tabulon {

TDBWriter::TDBWriter() = default;
TDBWriter::~TDBWriter() = default;

void TDBWriter::SetTableStruct(TDBTableStruct* tableStruct) {
  tableStruct_ = tableStruct;
  creator_.SetTableStruct(tableStruct);
}

std::string TDBWriter::GetWriteMode() const { return tableStruct_ ? tableStruct_->LoadType : std::string(); }

const std::vector<std::string>& TDBWriter::FieldNames() const {
  // Static, so the returned reference outlives the call when there is no structure.
  static const std::vector<std::string> none;
  return tableStruct_ ? tableStruct_->FieldNames : none;
}

bool TDBWriter::WantsSourceSample() const { return tableStruct_ && tableStruct_->HasAutoDetectDates(); }

void TDBWriter::ReadSourceSample(const TSampleRows& rows) {
  if (tableStruct_) tableStruct_->ReadSourceSample(rows);
}

}  // namespace tabulon

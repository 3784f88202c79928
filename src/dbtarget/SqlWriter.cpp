#include "dbtarget/SqlWriter.h"

#include "platform/Errors.h"
#include "platform/Utf8.h"
#include "values/TableStruct.h"

namespace tabulon {

void TSqlWriter::SetTableStruct(TTableStruct* tableStruct) {
  tableStruct_ = tableStruct;
  creator_.SetTableStruct(tableStruct);
  fieldNames_ = tableStruct ? tableStruct->FieldNames : std::vector<std::string>();
}

void TSqlWriter::InitBySourceTableStruct(TTableStruct& table) {
  TFileWriter::InitBySourceTableStruct(table);
  creator_.SetKnownNumberFields(table.FieldTypes);
}

void TSqlWriter::BeforeWork() {
  if (fieldNames_.empty()) throw EError("FieldNames is not init.");
  // Names the flat-file writer would otherwise read as UTF-16 without a mark.
  std::string encoding = Trim(EncodingName);
  if (encoding.empty() || SameText(encoding, "Auto Detect"))
    EncodingName = "UTF-8";
  else if (SameText(encoding, "Ansi"))
    EncodingName = "ANSI";
  // The statement first: a run that cannot build it leaves no file behind.
  template_ = creator_.BuildStatement() + ";\r\n";
  statement_ = template_;
  TFlatFileWriter::BeforeWork();
  std::string mode = tableStruct_ ? AsciiLower(Trim(tableStruct_->LoadType)) : std::string();
  if (mode == "replace") WriteText(Encode(creator_.GetDeleteSql() + ";\r\n"));
}

void TSqlWriter::SetValue(int fieldIndex, const std::string& text) {
  statement_ = creator_.ApplyValue(statement_, fieldIndex, text);
}

void TSqlWriter::Write() { WriteText(Encode(statement_)); }

}  // namespace tabulon

// TTableStruct: the structure of one table — field names, field types, per-field
// date formats and null texts, and the target settings the statement builder
// reads — filled by inference from a source sample (at most 10 rows, each a list
// of values in source column order).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/FieldType.h"
#include "platform/NameValueList.h"
#include "values/DateFormatParser.h"
#include "values/FieldTypeProposal.h"

namespace tabulon {

class TTableStruct : public TObject {
 public:
  TTableStruct();
  ~TTableStruct() override;

  std::string DBType;                       // whose date parser is used; empty: the base parser
  TNameValueList DateFormats;               // field -> date format name or "Auto Detect"
  TNameValueList NullTexts;                 // field -> texts standing for NULL
  std::vector<std::string> NumberFields;    // numeric fields (file targets)
  std::vector<std::string> TableFieldNames;  // the table's own field names (database structures)
  TNameValueList FieldDBTypes;              // field -> database type name
  std::map<std::string, TFieldType> FieldTypes;
  TNameValueList FieldTypeReasons;          // field -> why its type was proposed
  std::vector<std::string> FieldNames;      // positions here are positions in the sample rows
  std::string SchemaName;
  std::string TableName;
  std::string LoadType = "Replace";
  std::string UpdateKey;

  // Empties every list and the type map; LoadType "Replace", no schema, table or key.
  void Clear();
  // Replaces the date parser by the one registered for the kind (the base parser
  // for an empty kind) when the kind changes.
  void SetDBType(const std::string& kind);
  void SetFieldNames(const std::vector<std::string>& names) { FieldNames = names; }
  TDateFormatParser& DateParser() { return *parser_; }

  // One "name=ftXxx" entry per field name.
  TNameValueList FieldTypeList() const;
  TFieldType FieldTypeOf(const std::string& name) const;
  bool IsDateTimeField(const std::string& name) const;
  bool HasAutoDetectDates() const;

  // Resolves every "Auto Detect" date format from the sample.
  void ReadSourceSample(const TSampleRows& rows);
  // Date formats and numeric fields for file targets.
  void ReadSourceSampleForToFile(const TSampleRows& rows);
  // Field types for a table created from the source (see FieldTypeProposal.h).
  void ReadSourceSampleForFieldTypes(const TSampleRows& rows);
  // Field types from proposals made elsewhere (a whole file sampled), one per
  // entry of FieldNames in order; a missing one leaves its field text.
  void ApplyFieldTypeProposals(const std::vector<TColumnProposal>& proposals);

 private:
  // The detected format when it makes the column a date (no serials, "yyyymm" or
  // "yymmdd"); else empty.
  std::string DateFormatOfColumn(const TSampleRows& rows, int column);
  int CheckedPosition(const std::string& head, const std::string& name, int position, const TSampleRows& rows) const;

  std::unique_ptr<TDateFormatParser> parser_;
};

}  // namespace tabulon

/*
 * Holds one table's field lists and per-field maps, plus a date parser chosen by DBType through
 * SetDBType. The three ReadSourceSample methods read sample rows whose column positions are the
 * positions of FieldNames. They fill, respectively, resolved "Auto Detect" date formats, date
 * formats with numeric fields for file targets, or field types from proposals. CheckedPosition
 * checks each position against the width of the first row before the parser reads that column.
 * SetDBType should come before sampling, since the sample is read by whichever parser is current.
 */
#include "values/TableStruct.h"

#include <algorithm>

#include "core/DBTypeUtil.h"
#include "platform/Errors.h"
#include "platform/Utf8.h"
#include "values/DataTypeUtil.h"

namespace tabulon {

// Starts with the base parser, matching an empty DBType, so DateParser() always has an object to
// return.
TTableStruct::TTableStruct() : parser_(std::make_unique<TDateFormatParser>()) {}

TTableStruct::~TTableStruct() = default;

void TTableStruct::Clear() {
  DateFormats.Clear();
  NullTexts.Clear();
  NumberFields.clear();
  TableFieldNames.clear();
  FieldDBTypes.Clear();
  FieldTypes.clear();
  FieldNames.clear();
  SchemaName.clear();
  TableName.clear();
  UpdateKey.clear();
  LoadType = "Replace";
}

void TTableStruct::SetDBType(const std::string& kind) {
  // An unchanged kind keeps the current parser object instead of building a new one.
  if (kind == DBType) return;
  parser_ = kind.empty() ? std::make_unique<TDateFormatParser>()
                         : CreateRoleObject<TDateFormatParser>(kind, "DateFormatParser");
  DBType = kind;
}

TNameValueList TTableStruct::FieldTypeList() const {
  TNameValueList list;
  for (const auto& name : FieldNames) list.AddLine(name + "=" + FieldTypeName(FieldTypeOf(name)));
  return list;
}

TFieldType TTableStruct::FieldTypeOf(const std::string& name) const {
  auto it = FieldTypes.find(name);
  return it == FieldTypes.end() ? ftUnknown : it->second;
}

bool TTableStruct::IsDateTimeField(const std::string& name) const {
  return IsDateFieldType(FieldTypeOf(name));
}

bool TTableStruct::HasAutoDetectDates() const {
  for (size_t i = 0; i < DateFormats.Count(); ++i)
    if (AsciiLower(DateFormats.ValueFromIndex(i)) == "auto detect") return true;
  return false;
}

int TTableStruct::CheckedPosition(const std::string& head, const std::string& name, int position,
                                  const TSampleRows& rows) const {
  // Reads rows[0], so rows must not be empty; every caller returns or continues on empty rows
  // first. Only the first row's width is checked, and a negative position passes through
  // unchanged. Example: with 3 columns, position 3 throws with "FieldIndex: 3" and "Source Column
  // Count: 3 - 1".
  size_t count = rows[0].size();
  if (position >= 0 && static_cast<size_t>(position) >= count)
    throw EError(head + name + " FieldIndex: " + std::to_string(position) + " > " + " Source Column Count: " +
                 std::to_string(count) + " - 1");
  return position;
}

std::string TTableStruct::DateFormatOfColumn(const TSampleRows& rows, int column) {
  std::string raw = parser_->DetectColumnFormatRaw(rows, column);
  std::string upper = AsciiUpper(raw);
  // Undetectable columns, spreadsheet serials, "yyyymm" and "yymmdd" give empty, which lets
  // ReadSourceSampleForToFile test the column as a number instead.
  if (upper == "CANNOT DETECT" || upper.find("EXCEL") != std::string::npos || raw == "yyyymm" || raw == "yymmdd")
    return std::string();
  return parser_->ToTargetFormat(raw);
}

void TTableStruct::ReadSourceSampleForFieldTypes(const TSampleRows& rows) {
  FieldTypes.clear();
  FieldTypeReasons.Clear();
  // Every field starts as text, so an empty sample leaves all fields ftString.
  for (const auto& name : FieldNames) FieldTypes[name] = ftString;
  if (rows.empty()) return;
  // A sample narrower than FieldNames throws here, after the types were already reset to text.
  for (size_t i = 0; i < FieldNames.size(); ++i)
    CheckedPosition("TTableStruct.ReadSourceSampleForFieldTypes, FieldName: ", FieldNames[i], static_cast<int>(i), rows);
  ApplyFieldTypeProposals(ProposeFieldTypes(rows, FieldNames.size()));
}

void TTableStruct::ApplyFieldTypeProposals(const std::vector<TColumnProposal>& proposals) {
  FieldTypes.clear();
  FieldTypeReasons.Clear();
  for (size_t i = 0; i < FieldNames.size(); ++i) {
    const std::string& name = FieldNames[i];
    // Proposals beyond the last field name are ignored; a field without one gets ftString and no
    // reason entry.
    FieldTypes[name] = i < proposals.size() ? proposals[i].Type : ftString;
    if (i < proposals.size()) FieldTypeReasons.Put(name, proposals[i].Reason);
  }
}

void TTableStruct::ReadSourceSample(const TSampleRows& rows) {
  for (size_t i = 0; i < DateFormats.Count(); ++i) {
    // The match ignores letter case. Put replaces the value, so a second call finds nothing left
    // to resolve.
    if (AsciiLower(DateFormats.ValueFromIndex(i)) != "auto detect") continue;
    std::string name = DateFormats.Name(i);
    auto it = std::find(FieldNames.begin(), FieldNames.end(), name);
    // A name missing from FieldNames gets -1, which CheckedPosition hands on to the parser
    // unchanged.
    int position = it == FieldNames.end() ? -1 : static_cast<int>(it - FieldNames.begin());
    // With no rows the entry keeps its "Auto Detect" value.
    if (rows.empty()) continue;  // nothing to resolve from
    int c = CheckedPosition("TTableStruct.ReadSourceSample, FieldName: ", name, position, rows);
    DateFormats.Put(name, parser_->DetectColumnFormat(rows, c));
  }
}

void TTableStruct::ReadSourceSampleForToFile(const TSampleRows& rows) {
  if (rows.empty()) return;
  DateFormats.Clear();
  NumberFields.clear();
  for (const auto& name : FieldNames) {
    // find returns the first match, so a duplicated name reads the column of its first occurrence.
    int position = static_cast<int>(std::find(FieldNames.begin(), FieldNames.end(), name) - FieldNames.begin());
    int c = CheckedPosition("TTableStruct.ReadSourceSampleForToFile, FieldName: ", name, position, rows);
    std::string target = DateFormatOfColumn(rows, c);
    // A column taken as a date is never also listed among NumberFields.
    if (!target.empty())
      DateFormats.Put(name, target);
    else if (IsNumberColumn(rows, c))
      NumberFields.push_back(name);
  }
}

}  // namespace tabulon

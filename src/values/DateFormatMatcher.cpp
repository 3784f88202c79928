/*
 * Proposes a date format for a source column. FindFormat returns empty unless the matcher is
 * enabled, the target field counts as a date field and the structure supplies a parser;
 * MatchColumn then asks that parser to detect the column. The file variant also drops undetectable
 * results, serial results and "yyyymm" before renaming the format for the target.
 */
#include "values/DateFormatMatcher.h"

#include "platform/Utf8.h"
#include "values/TableStruct.h"

namespace tabulon {

TDateFormatParser* TDateFormatMatcher::Parser() const { return source_ ? &source_->DateParser() : nullptr; }

std::string TDateFormatMatcher::MatchColumn(int column, const TSampleRows& rows) {
  TDateFormatParser* p = Parser();
  // DetectColumnFormat already falls back to DefaultFormat(), so this path proposes the default
  // for a column it cannot read.
  return p ? p->DetectColumnFormat(rows, column) : std::string();
}

std::string TDateFormatMatcher::FindFormat(const std::string& name, int column, const TSampleRows& rows) {
  if (!IsEnabled() || !IsDateField(name) || !Parser()) return std::string();
  return MatchColumn(column, rows);
}

std::vector<std::string> TDateFormatMatcher::FormatList() const {
  TDateFormatParser* p = Parser();
  return p ? p->FormatList() : std::vector<std::string>();
}

bool TTableDateFormatMatcher::IsDateField(const std::string& name) const {
  return source_ && source_->IsDateTimeField(name);
}

std::string TFileDateFormatMatcher::MatchColumn(int column, const TSampleRows& rows) {
  TDateFormatParser* p = Parser();
  if (!p) return std::string();
  std::string raw = p->DetectColumnFormatRaw(rows, column);
  std::string upper = AsciiUpper(raw);
  // Upper-casing catches the detector's "Cannot Detect" name in any case; any raw name containing
  // "EXCEL" in any case also proposes nothing.
  if (upper == "CANNOT DETECT" || upper.find("EXCEL") != std::string::npos || raw == "yyyymm") return std::string();
  return p->ToTargetFormat(raw);
}

}  // namespace tabulon

// TSqliteDateFormatParser: dates as SQLite stores them, "year-month-day
// hour:minute:second.fraction" built from the value's own components (no zeros
// added), with the locale's month names and AM/PM markers translated first.
#pragma once

#include "values/DateFormatParser.h"

namespace tabulon {

class TSqliteDateFormatParser : public TDateFormatParser {
 protected:
  // Every table format except the spreadsheet serials and "yyyymm".
  void BuildConvertibleFormats() override;
  // ISODate values stay; others are rebuilt from their components, or stay
  // unchanged when they do not match their layout.
  void ConvertValue() override;
  // Trims blanks.
  void FinishValue() override;
};

// The class registrations of the date parsers, run among the start-up actions:
// "UDateFormatParser.TDateFormatParser" (the parser of an empty kind) and
// "USqliteDateFormatParser.TSqliteDateFormatParser" (role "DateFormatParser" of
// kind "Sqlite").
void RegisterDateFormatParsers();

}  // namespace tabulon

// Column tests over sample rows (each row a list of values in source column
// order). Empty values and "N/A" (any case) are skipped; a test holds only when
// at least one value was tested and every tested value passed. No rows, or a
// first row without that column, answers false.
#pragma once

#include <string_view>

#include "values/DateFormatParser.h"

namespace tabulon {

// Every value reads as a 32-bit signed integer.
bool IsIntegerColumn(const TSampleRows& rows, int column);
// Every value reads as a number in the system's number format, or as a 64-bit integer.
bool IsFloatColumn(const TSampleRows& rows, int column);
// Every value reads completely as a number with the point as decimal separator.
bool IsNumberColumn(const TSampleRows& rows, int column);
// Some value, empty ones included, is longer than 255 characters.
bool IsMemoColumn(const TSampleRows& rows, int column);
// The whole text is a floating-point number with the point as decimal separator.
bool IsNumberText(std::string_view text);

}  // namespace tabulon

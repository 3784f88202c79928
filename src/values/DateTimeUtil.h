// Date-time values as the system counts them: days since 30 December 1899, the
// fraction being the time of day (a negative value counts days backwards and its
// fraction, taken without sign, is still the time of day). Valid from 1 January
// 0001 to 31 December 9999.
#pragma once

#include <string>

namespace tabulon {

using TDateTime = double;

struct TDateTimeParts {
  int Year = 1900, Month = 1, Day = 1;
  int Hour = 0, Minute = 0, Second = 0, MilliSecond = 0;
};

// Encodes the parts. Raises EConvertError "'" + y-m-d h:m:s.ms + "' is not a valid
// date and time" when a part is out of range (month 1..12, day within the month,
// hour 0..23, minute and second 0..59, milliseconds 0..999, year 1..9999).
TDateTime EncodeDateTime(const TDateTimeParts& parts);
// The same without raising: false when a part is out of range.
bool TryEncodeDateTime(const TDateTimeParts& parts, TDateTime& result);

// Splits a date-time into its parts, rounded to the millisecond. Raises
// EConvertError "'" + value + "' is not a valid date and time" (the value in
// general format) when it lies outside the valid range or is not finite.
TDateTimeParts DecodeDateTime(TDateTime value);

// "yyyy-mm-dd", "hh:nn:ss" and "yyyy-mm-dd hh:nn:ss" texts of a decoded value.
std::string FormatDatePart(const TDateTimeParts& parts);
std::string FormatTimePart(const TDateTimeParts& parts);

}  // namespace tabulon

/*
 * Converts between calendar parts and day serials counted from 30 December 1899, where the
 * fraction is the time of day. It also writes parts as "yyyy-mm-dd" and "hh:mm:ss". Day counts go
 * through proleptic Gregorian days since 1970, shifted by 25569. Encoding checks every field
 * first, and EncodeDateTime raises EConvertError on a bad one. Decoding rounds to the millisecond
 * and raises on non-finite serials or years outside 1 to 9999.
 */
#include "values/DateTimeUtil.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "values/ConvertError.h"
#include "values/NumberFormatParser.h"

namespace tabulon {

namespace {

constexpr int64_t kMsPerDay = 86400000;
// Serial of 1 January 0001 and of the day after 31 December 9999.
constexpr double kMinSerial = -693593.0;
constexpr double kMaxSerial = 2958466.0;

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // `m` must be 1 to 12; TryEncodeDateTime checks the month before calling this.
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Counting years from March puts the leap day at the end of the year.
  y -= m <= 2;
  // This floors the division for negative years, so each 400-year era starts on the right day.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

constexpr int64_t kEpochShift = 25569;  // serial of 1970-01-01

void Pad(std::string& out, int value, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, value);
  out += buf;
}

}  // namespace

bool TryEncodeDateTime(const TDateTimeParts& p, TDateTime& result) {
  if (p.Year < 1 || p.Year > 9999 || p.Month < 1 || p.Month > 12) return false;
  if (p.Day < 1 || p.Day > DaysInMonth(p.Year, p.Month)) return false;
  if (p.Hour < 0 || p.Hour > 23 || p.Minute < 0 || p.Minute > 59 || p.Second < 0 || p.Second > 59) return false;
  if (p.MilliSecond < 0 || p.MilliSecond > 999) return false;
  // For 2000-01-01, DaysFromCivil gives 10957, and adding 25569 gives serial 36526.
  double date = static_cast<double>(DaysFromCivil(p.Year, p.Month, p.Day) + kEpochShift);
  double time = (((p.Hour * 60.0 + p.Minute) * 60.0 + p.Second) * 1000.0 + p.MilliSecond) / kMsPerDay;
  // Before the epoch, the time moves away from zero: 29 December 1899 at 06:00 encodes as -1.25,
  // not -0.75.
  result = date >= 0 ? date + time : date - time;
  return true;
}

TDateTime EncodeDateTime(const TDateTimeParts& p) {
  TDateTime result = 0;
  if (!TryEncodeDateTime(p, result)) {
    char buf[96];
    // Seven ints of at most 11 characters plus six separators fit in 96 bytes.
    std::snprintf(buf, sizeof buf, "%d-%d-%d %d:%d:%d.%d", p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second,
                  p.MilliSecond);
    throw EConvertError("'" + std::string(buf) + "' is not a valid date and time");
  }
  return result;
}

TDateTimeParts DecodeDateTime(TDateTime value) {
  if (!std::isfinite(value) || value <= kMinSerial - 1 || value >= kMaxSerial)
    throw EConvertError("'" + FloatToText(value, ".") + "' is not a valid date and time");
  // The whole value rounded to the millisecond, so 0.9999999999 is the next day.
  double whole = std::trunc(value);
  int64_t days = static_cast<int64_t>(whole);
  // For -1.25, whole is -1, giving 29 December 1899, and ms is 0.25 × 86400000 = 21600000, which
  // is 06:00.
  int64_t ms = std::llround(std::fabs(value - whole) * kMsPerDay);
  // Rounding can reach a full day: 0.9999999999 gives 86400000 ms, so the value becomes the next
  // day at midnight. The day moves away from zero, as in encoding.
  if (ms >= kMsPerDay) {
    ms -= kMsPerDay;
    days += value >= 0 ? 1 : -1;
  }
  TDateTimeParts p;
  CivilFromDays(days - kEpochShift, p.Year, p.Month, p.Day);
  p.Hour = static_cast<int>(ms / 3600000);
  p.Minute = static_cast<int>(ms / 60000 % 60);
  p.Second = static_cast<int>(ms / 1000 % 60);
  p.MilliSecond = static_cast<int>(ms % 1000);
  // Rounding up from just below kMaxSerial can reach day 2958466, which is year 10000; this check
  // catches it.
  if (p.Year < 1 || p.Year > 9999)
    throw EConvertError("'" + FloatToText(value, ".") + "' is not a valid date and time");
  return p;
}

std::string FormatDatePart(const TDateTimeParts& p) {
  std::string out;
  out.reserve(10);
  Pad(out, p.Year, 4);
  out += '-';
  Pad(out, p.Month, 2);
  out += '-';
  Pad(out, p.Day, 2);
  return out;
}

std::string FormatTimePart(const TDateTimeParts& p) {
  std::string out;
  out.reserve(8);
  Pad(out, p.Hour, 2);
  out += ':';
  Pad(out, p.Minute, 2);
  out += ':';
  Pad(out, p.Second, 2);
  return out;
}

}  // namespace tabulon

/*
 * Converts between minute counts and ISO 8601 duration texts that use only days, hours and
 * minutes. Parsing reads the digit run right before each unit letter and adds the parts with an
 * overflow check. Formatting splits a count into days, hours and minutes: 1530 gives "P1DT1H30M",
 * which parses back to 1530.
 */
#include "batch/TaskDuration.h"

#include <charconv>
#include <limits>

#include "platform/Errors.h"

namespace tabulon {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The digits right before the first `unit` of `part`, or 0 when there are none.
int64_t NumberBefore(std::string_view part, char unit, std::string_view whole) {
  // Only the first occurrence of the unit counts: "PT1H2H" reads 1 hour.
  size_t at = part.find(unit);
  if (at == std::string_view::npos) return 0;
  size_t start = at;
  while (start > 0 && IsDigit(part[start - 1])) --start;
  if (start == at) return 0;
  int64_t value = 0;
  auto [end, ec] = std::from_chars(part.data() + start, part.data() + at, value);
  // A digit run too long for int64_t makes from_chars report out of range, and the whole text is
  // then refused.
  if (ec != std::errc() || end != part.data() + at) throw EError("Invalid task duration: " + std::string(whole));
  return value;
}

void AddChecked(int64_t& sum, int64_t count, int64_t factor, std::string_view whole) {
  const int64_t max = std::numeric_limits<int64_t>::max();
  // Dividing instead of multiplying tests count * factor <= max - sum without overflowing the
  // product itself.
  if (count > (max - sum) / factor) throw EError("Invalid task duration: " + std::string(whole));
  sum += count * factor;
}

}  // namespace

std::string MinutesToDuration(int64_t minutes) {
  if (minutes < 0) throw EError("Invalid task duration: " + std::to_string(minutes) + " minutes");
  // 1530 gives 1 day, (90 / 60) = 1 hour and 30 minutes; 0 gives "PT0M".
  int64_t days = minutes / 1440;
  int64_t hours = (minutes % 1440) / 60;
  int64_t mins = minutes % 60;
  if (days > 0) return "P" + std::to_string(days) + "DT" + std::to_string(hours) + "H" + std::to_string(mins) + "M";
  if (hours > 0) return "PT" + std::to_string(hours) + "H" + std::to_string(mins) + "M";
  return "PT" + std::to_string(mins) + "M";
}

int64_t DurationToMinutes(std::string_view text) {
  if (text.empty() || text[0] != 'P') return 0;
  std::string_view rest = text.substr(1);
  // Without a "T" the time part is empty, so "P2D" reads 2880, and since "M" is looked for only
  // after "T", the month in "P1M" reads 0.
  size_t t = rest.find('T');
  std::string_view datePart = rest.substr(0, t);
  std::string_view timePart = t == std::string_view::npos ? std::string_view() : rest.substr(t + 1);
  int64_t minutes = 0;
  AddChecked(minutes, NumberBefore(datePart, 'D', text), 1440, text);
  AddChecked(minutes, NumberBefore(timePart, 'H', text), 60, text);
  AddChecked(minutes, NumberBefore(timePart, 'M', text), 1, text);
  return minutes;
}

}  // namespace tabulon

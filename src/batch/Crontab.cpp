/*
 * Builds and edits crontab text so that batch scripts run on a schedule. A task duration becomes a
 * schedule, and CronLineFor joins that schedule with the script path, single-quoted for the shell
 * with "%" escaped for cron, and ends the line with the script's marker. MergeCrontab,
 * TabulonCronEntries and RemoveFromCrontab walk the text line by line and recognise a script's
 * line only by that marker ending; any other line is copied unchanged. A line for a script should
 * be built by CronLineFor and passed to MergeCrontab with the same script, so that a later merge
 * or removal finds it again.
 */
#include "batch/Crontab.h"

#include <algorithm>
#include <vector>

#include "batch/TaskDuration.h"
#include "platform/Errors.h"

namespace tabulon {

namespace {

// Splits on runs of blanks and tabs and yields no empty fields: " 0  2 * * *" gives "0", "2", "*",
// "*", "*".
std::vector<std::string_view> Fields(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    size_t start = i;
    while (i < s.size() && s[i] != ' ' && s[i] != '\t') ++i;
    if (i > start) out.push_back(s.substr(start, i - start));
  }
  return out;
}

bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

}  // namespace

std::string CronScheduleForDuration(std::string_view isoDuration, int hour, int minute) {
  int64_t m = 0;
  try {
    // A duration too large to hold yields no schedule instead of an exception.
    m = DurationToMinutes(isoDuration);
  } catch (const std::exception&) {
    return std::string();
  }
  // Clamping keeps the hour and minute fields in cron's ranges: hour 25 becomes 23.
  hour = std::clamp(hour, 0, 23);
  minute = std::clamp(minute, 0, 59);
  // Zero minutes, which is also what a text not starting with "P" reads as, has no schedule.
  if (m <= 0) return std::string();
  if (m == 1) return "* * * * *";
  if (m < 60 && 60 % m == 0) return "*/" + std::to_string(m) + " * * * *";
  if (m % 60 == 0 && m < 1440 && 1440 % m == 0) {
    int64_t h = m / 60;
    return std::to_string(minute) + (h == 1 ? " * * * *" : " */" + std::to_string(h) + " * * *");
  }
  if (m == 1440) return std::to_string(minute) + " " + std::to_string(hour) + " * * *";
  return std::string();
}

// Letters are not among the allowed characters, so month and weekday names such as "jan" are
// refused, and "@daily x" fails because it has two fields.
bool IsCronSchedule(std::string_view schedule) {
  static const char* const kNames[] = {"@hourly", "@daily", "@weekly", "@monthly", "@yearly", "@annually", "@reboot"};
  std::vector<std::string_view> f = Fields(schedule);
  if (f.size() == 1)
    for (const char* n : kNames)
      if (f[0] == n) return true;
  if (f.size() != 5) return false;
  for (std::string_view field : f)
    for (char c : field)
      if (!((c >= '0' && c <= '9') || c == '*' || c == '/' || c == ',' || c == '-')) return false;
  return true;
}

std::string CronMarker(const std::string& script) { return "# tabulon: " + script; }

// A quote in the path becomes '\'' (close, escaped quote, reopen): /a/it's.sh is written as
// '/a/it'\''s.sh'.
std::string CronLineFor(const std::string& schedule, const std::string& script) {
  if (!IsCronSchedule(schedule)) throw EError("Not a cron schedule: " + schedule);
  std::string quoted = "'";
  for (char c : script) {
    if (c == '\'')
      quoted += "'\\''";
    else if (c == '%')
      quoted += "\\%";  // cron turns a bare % into a line break of the command's input
    else if (c == '\n' || c == '\r')
      throw EError("A script path with a line break cannot be scheduled");
    else
      quoted += c;
  }
  quoted += "'";
  std::vector<std::string_view> f = Fields(schedule);
  std::string fields;
  // Rejoining the fields with single blanks turns tabs or extra blanks in the schedule into one
  // blank each.
  for (auto v : f) fields += (fields.empty() ? "" : " ") + std::string(v);
  // The two blanks before the marker are what TabulonCronEntries looks for.
  return fields + " " + quoted + "  " + CronMarker(script);
}

// The first marked line is replaced in place and any later line with the same marker is dropped,
// so repeated merges leave one line per script. Unlike the other two walks, this one does not skip
// comment lines.
std::string MergeCrontab(const std::string& current, const std::string& script, const std::string& line) {
  const std::string marker = CronMarker(script);
  std::string out;
  bool replaced = false;
  size_t pos = 0;
  while (pos < current.size()) {
    size_t end = current.find('\n', pos);
    size_t next = end == std::string::npos ? current.size() : end + 1;
    std::string_view text(current.data() + pos, (end == std::string::npos ? current.size() : end) - pos);
    if (EndsWith(text, marker)) {
      if (!replaced) out += line + "\n";
      replaced = true;
    } else {
      out.append(current, pos, next - pos);
      // A last line without a line end gets one, so an appended line starts on its own line.
      if (end == std::string::npos) out += "\n";
    }
    pos = next;
  }
  if (!replaced) out += line + "\n";
  return out;
}

namespace {

// Calls `visit(text, begin, next)` for each line of `text` (without its line end).
template <class F>
void ForEachLine(const std::string& text, F visit) {
  // The view passed on has any "\r" before the "\n" removed, so CRLF lines match the marker, while
  // begin and next still span the raw line and let callers copy it byte for byte.
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    size_t next = end == std::string::npos ? text.size() : end + 1;
    size_t stop = end == std::string::npos ? text.size() : end;
    if (stop > pos && text[stop - 1] == '\r') --stop;
    visit(std::string_view(text.data() + pos, stop - pos), pos, next);
    pos = next;
  }
}

// The two blanks and the marker text that CronLineFor puts after the quoted command.
constexpr std::string_view kMarkerStart = "  # tabulon: ";

}  // namespace

// Blank lines and comment lines are skipped; the script name is the text after the last marker
// start.
std::vector<TCronEntry> TabulonCronEntries(const std::string& current) {
  std::vector<TCronEntry> entries;
  ForEachLine(current, [&](std::string_view line, size_t, size_t) {
    size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == '#') return;
    size_t marker = line.rfind(kMarkerStart);
    if (marker == std::string_view::npos) return;
    TCronEntry e;
    e.Script = std::string(line.substr(marker + kMarkerStart.size()));
    // An empty name after the marker gives no entry.
    if (e.Script.empty() || !EndsWith(line, CronMarker(e.Script))) return;
    // The schedule: one "@name" or five fields.
    size_t pos = first;
    int fields = line[first] == '@' ? 1 : 5;
    for (int i = 0; i < fields && pos < line.size(); ++i) {
      size_t end = line.find_first_of(" \t", pos);
      if (end == std::string_view::npos) end = line.size();
      // Fields are joined with single blanks, whatever blanks or tabs separated them in the line.
      if (!e.Schedule.empty()) e.Schedule += ' ';
      e.Schedule.append(line.substr(pos, end - pos));
      pos = line.find_first_not_of(" \t", end);
      if (pos == std::string_view::npos) pos = line.size();
    }
    e.Line = std::string(line);
    entries.push_back(std::move(e));
  });
  return entries;
}

// Only an uncommented line ending in the marker is dropped; every other line is copied with its
// original line end.
std::string RemoveFromCrontab(const std::string& current, const std::string& script) {
  const std::string marker = CronMarker(script);
  std::string out;
  ForEachLine(current, [&](std::string_view line, size_t begin, size_t next) {
    size_t first = line.find_first_not_of(" \t");
    bool comment = first != std::string_view::npos && line[first] == '#';
    if (!comment && EndsWith(line, marker)) return;
    out.append(current, begin, next - begin);
  });
  return out;
}

}  // namespace tabulon

// The user's crontab as a place to run a batch script on a schedule: the five
// schedule fields proposed for a task duration, the line that runs the script,
// and that line merged into the crontab's text without touching any other line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tabulon {

// The schedule for running every `isoDuration` ("PT15M", "PT2H", "P1DT0H0M"),
// starting at hour:minute where the schedule needs a time; empty when no cron
// schedule repeats at that interval (cron counts within hours and days).
std::string CronScheduleForDuration(std::string_view isoDuration, int hour = 2, int minute = 0);

// True for five fields of digits, "*", "/", "," and "-", or one of the
// "@hourly"-style names: nothing else can reach the command part of the line.
bool IsCronSchedule(std::string_view schedule);

// The marker that names a script's line ("# tabulon: " + script).
std::string CronMarker(const std::string& script);

// schedule + " " + the script, quoted for the shell ("%" escaped for cron) +
// "  " + CronMarker(script). Raises "Not a cron schedule: " + schedule when
// IsCronSchedule is false.
std::string CronLineFor(const std::string& schedule, const std::string& script);

// `current` with the line of `script` (the one ending in its marker) replaced by
// `line`, or `line` appended when there is none; every other line stays as it was.
std::string MergeCrontab(const std::string& current, const std::string& script, const std::string& line);

// A crontab line that runs a Tabulon batch script (one ending in its CronMarker).
struct TCronEntry {
  std::string Schedule;  // the five fields, or the "@daily"-style name
  std::string Script;    // as named in the marker
  std::string Line;      // the whole line
};

// The Tabulon lines of a crontab's text, in their order; every other line is
// not Tabulon's and is left out.
std::vector<TCronEntry> TabulonCronEntries(const std::string& current);

// `current` without the line of `script`; every other line stays as it was.
std::string RemoveFromCrontab(const std::string& current, const std::string& script);

}  // namespace tabulon

// Task trigger durations as ISO 8601 texts, both ways.
#include <gtest/gtest.h>

#include "batch/TaskDuration.h"
#include "platform/Errors.h"

namespace tabulon {
namespace {

TEST(TaskDuration, MinutesAsText) {
  struct Case {
    int64_t minutes;
    const char* text;
  } cases[] = {
      {1500, "P1DT1H0M"}, {90, "PT1H30M"},    {45, "PT45M"},      {0, "PT0M"},         {59, "PT59M"},
      {60, "PT1H0M"},     {1439, "PT23H59M"}, {1440, "P1DT0H0M"}, {10081, "P7DT0H1M"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MinutesToDuration(c.minutes), c.text) << c.minutes;
    EXPECT_EQ(DurationToMinutes(c.text), c.minutes) << c.text;
  }
}

TEST(TaskDuration, TextAsMinutes) {
  struct Case {
    const char* text;
    int64_t minutes;
  } cases[] = {
      {"PT5H", 300},  // parts may be missing
      {"P1DT", 1440},
      {"PT90M", 90},       // not normalised
      {"P2D", 2880},       // days without a time part
      {"PT1H30M15S", 90},  // seconds are not counted
      {"", 0},
      {"T5M", 0},          // no leading P
      {"p1dt1h", 0},       // letters are upper-case
      {"PTM", 0},          // a unit without a number
      {"P1Y2DT3M", 2883},  // only the digits right before a unit
  };
  for (const auto& c : cases) EXPECT_EQ(DurationToMinutes(c.text), c.minutes) << c.text;
}

TEST(TaskDuration, OutOfRangeIsAnError) {
  EXPECT_THROW(MinutesToDuration(-1), EError);
  for (const char* text : {"PT99999999999999999999M", "P9999999999999999DT0H0M"}) {
    try {
      DurationToMinutes(text);
      ADD_FAILURE() << text;
    } catch (const EError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Invalid task duration: ") + text);
    }
  }
}

}  // namespace
}  // namespace tabulon

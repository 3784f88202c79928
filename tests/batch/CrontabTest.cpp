// Schedules and crontab lines for batch scripts.
#include <gtest/gtest.h>

#include "batch/Crontab.h"

using namespace tabulon;

TEST(CrontabTest, DurationsThatRepeatWithinAnHourOrADayBecomeSchedules) {
  struct {
    const char* duration;
    const char* schedule;
  } cases[] = {
      {"PT1M", "* * * * *"},        {"PT15M", "*/15 * * * *"},  {"PT1H0M", "30 * * * *"},
      {"PT6H0M", "30 */6 * * *"},   {"P1DT0H0M", "30 4 * * *"}, {"PT45M", ""},
      {"PT7H0M", ""},               {"P2DT0H0M", ""},           {"PT0M", ""},
      {"garbage", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(CronScheduleForDuration(c.duration, 4, 30), c.schedule) << c.duration;
}

TEST(CrontabTest, OnlyScheduleFieldsPassTheCheck) {
  EXPECT_TRUE(IsCronSchedule("*/5 * * * 1-5"));
  EXPECT_TRUE(IsCronSchedule("@daily"));
  // Extra words, too few fields and shell characters all fail the check, and CronLineFor throws
  // for such a schedule.
  EXPECT_FALSE(IsCronSchedule("* * * * * rm -rf ~"));
  EXPECT_FALSE(IsCronSchedule("* * * *"));
  EXPECT_FALSE(IsCronSchedule("* * * * ;id"));
  EXPECT_THROW(CronLineFor("* * * * * touch x", "/a.sh"), std::exception);
}

TEST(CrontabTest, TheScriptIsQuotedForShellAndCron) {
  EXPECT_EQ(CronLineFor("0 2 * * *", "/home/u/jobs/daily.sh"),
            "0 2 * * * '/home/u/jobs/daily.sh'  # tabulon: /home/u/jobs/daily.sh");
  // The path is single-quoted, an embedded quote becomes '\'' and % gets a backslash because cron
  // treats a bare % specially. The marker comment keeps the path unescaped so that the line can be
  // found again.
  EXPECT_EQ(CronLineFor("0 2 * * *", "/j/it's 100%.sh"),
            "0 2 * * * '/j/it'\\''s 100\\%.sh'  # tabulon: /j/it's 100%.sh");
}

TEST(CrontabTest, MergingReplacesOnlyTheScriptsOwnLine) {
  std::string current =
      "MAILTO=me@example.org\n"
      "# m h dom mon dow command\n"
      "5 * * * * /usr/bin/backup  # tabulon: /other/daily.sh.old\n"
      "0 2 * * * '/j/daily.sh'  # tabulon: /j/daily.sh\n"
      "15 3 * * 0 /usr/bin/cleanup";
  std::string line = CronLineFor("*/15 * * * *", "/j/daily.sh");
  // Lines are matched by the marker with the exact script path, so the daily.sh.old marker is left
  // alone, and only the matching line is replaced where it stands.
  std::string merged = MergeCrontab(current, "/j/daily.sh", line);
  EXPECT_EQ(merged,
            "MAILTO=me@example.org\n"
            "# m h dom mon dow command\n"
            "5 * * * * /usr/bin/backup  # tabulon: /other/daily.sh.old\n" +
                line +
                "\n"
                "15 3 * * 0 /usr/bin/cleanup\n");
  // A script without a line yet is appended; an empty crontab gets just the line.
  EXPECT_EQ(MergeCrontab("", "/j/new.sh", "@daily '/j/new.sh'  # tabulon: /j/new.sh"),
            "@daily '/j/new.sh'  # tabulon: /j/new.sh\n");
  // Merging the same line again changes nothing, and the merged text ends with a newline even when
  // the input did not.
  EXPECT_EQ(MergeCrontab(merged, "/j/daily.sh", line), merged);
}

TEST(CrontabTest, OnlyTabulonLinesAreListedAndOnlyTheChosenOneIsRemoved) {
  const std::string current =
      "MAILTO=me@example.org\n"
      "# 0 1 * * * '/old.sh'  # tabulon: /old.sh\n"
      "0 1 * * * /usr/bin/backup\n" +
      CronLineFor("30 */6 * * *", "/home/u/stock.sh") + "\n" + CronLineFor("@daily", "/j/it's 100%.sh") + "\r\n" +
      "15 3 * * * /bin/echo '# tabulon: /home/u/stock.sh is mentioned'\n" + CronLineFor("0 2 * * *", "/home/u/stock2.sh");

  // The commented-out marker line and the command that only mentions the marker inside quotes are
  // not entries, and the line ending in CRLF is still read.
  std::vector<TCronEntry> entries = TabulonCronEntries(current);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].Schedule, "30 */6 * * *");
  EXPECT_EQ(entries[0].Script, "/home/u/stock.sh");
  EXPECT_EQ(entries[1].Schedule, "@daily");
  EXPECT_EQ(entries[1].Script, "/j/it's 100%.sh");
  EXPECT_EQ(entries[2].Script, "/home/u/stock2.sh");
  EXPECT_EQ(entries[2].Line, CronLineFor("0 2 * * *", "/home/u/stock2.sh"));

  std::string removed = RemoveFromCrontab(current, "/home/u/stock.sh");
  EXPECT_EQ(removed.find(CronLineFor("30 */6 * * *", "/home/u/stock.sh")), std::string::npos);
  // Every other line, the commented one, the one merely naming the script and the
  // Windows line end included, is kept byte for byte.
  std::string expected = current;
  // The removed line, with its LF, is the only difference from the input.
  expected.erase(expected.find(CronLineFor("30 */6 * * *", "/home/u/stock.sh")),
                 CronLineFor("30 */6 * * *", "/home/u/stock.sh").size() + 1);
  EXPECT_EQ(removed, expected);
  EXPECT_EQ(TabulonCronEntries(removed).size(), 2u);
  // Removing a script that has no line returns the text unchanged.
  EXPECT_EQ(RemoveFromCrontab(current, "/not/there.sh"), current);
}

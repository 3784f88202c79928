// Shell open and the tick counter.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "common/TestUtil.h"
#include "platform/FileUtil.h"
#include "platform/Shell.h"
#include "platform/Tick.h"

namespace tabulon {
namespace {

TEST(Shell, TargetReachesTheOpenerAsOneArgument) {
  test::TTempDir dir;
  std::string out = dir.File("opened.txt");
  // The script records its argument count and first argument, so a target with blanks and a
  // semicolon shows whether it arrived as exactly one argument.
  std::string script = dir.Write("opener.sh", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + out + "'\n");
  ::chmod(script.c_str(), 0700);
  SetShellOpener(script);
  EXPECT_TRUE(ShellOpen("/tmp/a file; rm -rf x.csv"));
  // ShellOpen does not wait for the opener: this polls up to 200 times 10 ms for the file, then
  // waits 20 ms more for the write to finish.
  for (int i = 0; i < 200 && !FileExists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(test::ReadAll(out), "1|/tmp/a file; rm -rf x.csv");
  SetShellOpener(dir.File("missing-opener"));
  // An opener path that does not exist makes ShellOpen return false.
  EXPECT_FALSE(ShellOpen("x"));
  SetShellOpener("xdg-open");
}

TEST(Tick, CounterAdvancesInMilliseconds) {
  uint64_t a = GetTickCount();
  std::this_thread::sleep_for(std::chrono::milliseconds(15));
  uint64_t b = GetTickCount();
  // The bounds are loose because a 15 ms sleep can end late under load.
  EXPECT_GE(b - a, 10u);
  EXPECT_LT(b - a, 5000u);
}

}  // namespace
}  // namespace tabulon

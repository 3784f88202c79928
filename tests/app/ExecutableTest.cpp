// The tabulon executable as a user starts it.
#include <gtest/gtest.h>

#include <regex>

#include "common/TestUtil.h"

namespace tabulon {
namespace {

using test::RunProgram;

TEST(Executable, VersionAndHelp) {
  auto v = RunProgram(TABULON_EXE, {"--version"});
  EXPECT_EQ(v.exitCode, 0);
  EXPECT_TRUE(std::regex_match(v.out, std::regex("tabulon \\d+\\.\\d+\\.\\d+\n"))) << v.out;
  auto h = RunProgram(TABULON_EXE, {"--help"});
  EXPECT_EQ(h.exitCode, 0);
  EXPECT_NE(h.out.find("session=FILE"), std::string::npos);
  EXPECT_NE(h.out.find("Exit status"), std::string::npos);
}

TEST(Executable, ArgumentsRunWithoutTouchingTheWindowSystem) {
  test::TTempDir dir;
  // With no display and the X11 platform forced, starting the window system
  // would abort the process; command-line mode must never get there.
  auto r = RunProgram(TABULON_EXE, {"logfile=" + dir.File("x.log")},
                      {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=xcb"});
  EXPECT_EQ(r.signal, 0) << r.err;
  EXPECT_GE(r.exitCode, 0);
  EXPECT_EQ(r.err.find("display"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("qt."), std::string::npos) << r.err;
}

}  // namespace
}  // namespace tabulon

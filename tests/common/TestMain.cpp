// Test main: every suite runs with HOME and the XDG folders in a temporary root,
// the default ANSI code page and the "C" locale values, then runs the program's
// start-up actions as the executable does.
#include <gtest/gtest.h>

#include "app/Startup.h"
#include "common/TestUtil.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (!tabulon::test::PrepareTestEnvironment()) return 2;
  tabulon::RunStartupActions();
  int rc = RUN_ALL_TESTS();
  tabulon::test::RemoveTree(tabulon::test::TestRoot());
  return rc;
}

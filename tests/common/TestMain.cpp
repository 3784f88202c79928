// Test main: every suite runs with HOME and the XDG folders in a temporary root,
// the default ANSI code page and the "C" locale values, then runs the program's
// start-up actions as the executable does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app/Startup.h"
#include "common/TestUtil.h"

namespace tabulon::test {

namespace {
std::string root;
}

const std::string& TestRoot() { return root; }

}  // namespace tabulon::test

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  char tmpl[] = "/tmp/tabulon-test-XXXXXX";
  if (!::mkdtemp(tmpl)) return 2;
  tabulon::test::root = tmpl;
  const std::string& root = tabulon::test::root;
  ::setenv("HOME", (root + "/home").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (root + "/home/.local/share").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (root + "/home/.config").c_str(), 1);
  ::setenv("XDG_DOCUMENTS_DIR", (root + "/home/Documents").c_str(), 1);
  ::unsetenv("TABULON_ANSI_CODEPAGE");
  ::setenv("LC_ALL", "C.UTF-8", 1);
  tabulon::RunStartupActions();
  int rc = RUN_ALL_TESTS();
  tabulon::test::RemoveTree(root);
  return rc;
}

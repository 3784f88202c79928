// Test helpers: temporary folders, small files, running the tabulon executable.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tabulon::test {

// A fresh folder under the test run's temporary root, removed with the object.
class TTempDir {
 public:
  TTempDir();
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  const std::string& Path() const { return path_; }
  // Path + "/" + name.
  std::string File(std::string_view name) const;
  // Writes bytes to Path/name and answers the full path.
  std::string Write(std::string_view name, std::string_view bytes) const;

 private:
  std::string path_;
};

// The test run's temporary root (HOME and the XDG folders live below it).
const std::string& TestRoot();
// Creates the temporary root and points HOME, the XDG folders, the ANSI code page
// and the locale at test values. Called once by a test main; false when the root
// cannot be made.
bool PrepareTestEnvironment();
// Removes a folder tree.
void RemoveTree(const std::string& path);
// Reads a whole file; empty when missing.
std::string ReadAll(const std::string& path);
// A fixture of tests/data.
std::string DataFile(std::string_view name);
// CSV rows id,name,born (ISO dates) 1..count, with a short row every 501st
// (padded when read) and a value too many every 703rd (dropped when read).
std::string RowsWithReaderNotes(int count);

struct TRunResult {
  int exitCode = -1;   // the exit status, or -1 when killed by a signal
  int signal = 0;      // the signal that ended it, or 0
  std::string out;     // standard output
  std::string err;     // standard error
};
// Runs a program with arguments and extra environment ("NAME=value"; "NAME=" with
// nothing after "=" removes NAME). Waits at most `timeoutSeconds`, then kills it.
TRunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& env = {}, int timeoutSeconds = 60);

}  // namespace tabulon::test

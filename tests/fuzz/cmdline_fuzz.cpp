// Command-line parameters from arbitrary bytes (arguments split at NUL). Property:
// arguments that are all name=value (or -q) run, any other argument stops the run
// before it starts; every parameter the processor answers is the trimmed value
// after the first "=" of the first argument with that name, names compared
// without regard to case;
// the SQLite logon takes its database and password from them with their
// fall-back names; and the parameter text shown for a logon never shows its
// password. (Log file arguments are emptied: the processor would write there.)
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "batch/LogonBatchOptions.h"
#include "cmdline/CmdLineProcessor.h"
#include "dbtarget/sqlite/SqliteDBLogonOption.h"
#include "platform/Utf8.h"

namespace {

using namespace tabulon;

class TProbe : public TCmdLineProcessor {
 public:
  using TCmdLineProcessor::TCmdLineProcessor;
  std::vector<std::pair<std::string, std::string>> answers;
  std::vector<std::string> asked;
  bool Process() override {
    for (const auto& name : asked) answers.emplace_back(name, Param(name));
    return true;
  }
};

// The parameter lines the arguments give: name=value as it stands, "-q" and
// "--quiet" as quiet=1 before a "--" (the end of options, itself no line); an
// empty optional when an argument cannot run (anything else: unknown options,
// bare words, session file names that do not exist).
std::optional<std::vector<std::string>> Lines(const std::vector<std::string>& args) {
  std::vector<std::string> lines;
  bool optionsOn = true;
  for (const auto& a : args) {
    if (optionsOn && a == "--")
      optionsOn = false;
    else if (a.find('=') != std::string::npos)
      lines.push_back(a);
    else if (optionsOn && (a == "-q" || a == "--quiet"))
      lines.push_back("quiet=1");
    else
      return std::nullopt;
  }
  return lines;
}

// The first line named `name`: its value after the first "=", trimmed.
std::string Expected(const std::vector<std::string>& lines, const std::string& name) {
  for (const auto& a : lines) {
    size_t eq = a.find('=');
    if (AsciiLower(a.substr(0, eq)) == AsciiLower(name)) return Trim(a.substr(eq + 1));
  }
  return std::string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> args(1);
  for (size_t i = 0; i < size && args.size() <= 16; ++i) {
    if (data[i] == 0)
      args.emplace_back();
    else
      args.back() += static_cast<char>(data[i]);
  }
  for (auto& a : args) {
    size_t eq = a.find('=');
    if (AsciiLower(Trim(a.substr(0, eq))) == "logfile" || AsciiLower(a.substr(0, eq)) == "logfile") a = "logfile=";
  }
  std::vector<std::string> names = {"session", "workspace", "sql", "source_sql", "dest_sql", "commit_count",
                                    "sqlite_database", "database", "sqlite_password", "password", "sqlite_unicode"};
  for (const auto& a : args) names.push_back(a.substr(0, a.find('=')));
  TProbe probe(args);
  probe.asked = names;
  probe.Execute();
  std::optional<std::vector<std::string>> lines = Lines(args);
  // A list of parameters always runs; a list with anything else never does.
  if (lines.has_value() != (probe.answers.size() == names.size())) __builtin_trap();
  if (!lines) return 0;
  for (const auto& [name, value] : probe.answers)
    if (value != Expected(*lines, name)) __builtin_trap();

  TSqliteDBLogonOption logon;
  logon.LoadFromParams(probe.Params());
  std::string database = Expected(*lines, "sqlite_database");
  if (database.empty()) database = Expected(*lines, "database");
  std::string password = Expected(*lines, "sqlite_password");
  if (password.empty()) password = Expected(*lines, "password");
  if (logon.Database != database || logon.Password != password) __builtin_trap();

  // The password is hidden wherever it stands; a password that is also part of
  // the rest of the text cannot be told apart there.
  std::string shown = MaskedCmdLineParams(logon);
  TSqliteDBLogonOption without;
  without.Database = logon.Database;
  without.UseUnicode = logon.UseUnicode;
  if (password.size() >= 3 && without.GetCmdLineParams().find(password) == std::string::npos &&
      std::string("password=\"******\"").find(password) == std::string::npos && shown.find(password) != std::string::npos)
    __builtin_trap();
  return 0;
}

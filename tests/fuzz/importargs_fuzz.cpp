// `tabulon import` arguments from arbitrary bytes (split at NUL). Property: an
// argument list the usual option rules cannot read (an unknown option, a value
// missing, a value given to a switch, contradicting switches, no TARGET, a count
// that is no whole number) never runs; one that runs was read exactly as those
// rules read it: "--" ends the options, "-" and bare words are sources and the
// target, "--name=value" and "--name value" are the same, a value may begin with
// "-", a repeatable option keeps every value and any other its last.
// (Log and help arguments are left out: they write files or print and exit.)
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "cmdline/ImportCommand.h"

namespace {

using namespace tabulon;

class TProbe : public TImportCmdLineProcessor {
 public:
  using TImportCmdLineProcessor::TImportCmdLineProcessor;
  bool ran = false;
  bool Process() override {
    ran = true;
    return true;
  }
};

struct TSpec {
  const char* name;
  char shortName;
  bool value;
  bool repeatable;
};

// Written out here, not taken from the program, so the two can disagree.
const TSpec kSpecs[] = {
    {"--table", 't', true, false},      {"--schema", 0, true, false},        {"--mode", 'm', true, false},
    {"--key", 'k', true, false},        {"--pk", 0, true, false},            {"--encoding", 'e', true, false},
    {"--delimiter", 'd', true, false},  {"--quote", 0, true, false},         {"--header", 0, false, false},
    {"--no-header", 0, false, false},   {"--skip", 0, true, false},          {"--multiline", 0, false, false},
    {"--no-multiline", 0, false, false}, {"--null", 0, true, true},          {"--date-format", 0, true, true},
    {"--columns", 'c', true, false},    {"--type", 0, true, true},           {"--by-position", 0, false, false},
    {"--filter", 0, true, false},       {"--recursive", 'r', false, false},  {"--file-name-column", 0, false, false},
    {"--commit", 0, true, false},       {"--max-errors", 0, true, false},    {"--dry-run", 'n', false, false},
    {"--resume", 0, false, false},
    {"--save-session", 's', true, false}, {"--quiet", 'q', false, false},
};

const TSpec* Find(const std::string& a) {
  for (const auto& s : kSpecs)
    if (a == s.name || (s.shortName && a.size() == 2 && a[0] == '-' && a[1] == s.shortName)) return &s;
  return nullptr;
}

bool Count(const std::string& t, bool small) {
  if (t.empty() || t.size() > 18) return false;
  for (char c : t)
    if (c < '0' || c > '9') return false;
  return !small || std::stoll(t) < 2147483647LL;
}

struct TModel {
  bool readable = true;
  std::map<std::string, std::vector<std::string>> options;
  std::vector<std::string> positional;
};

TModel Read(const std::vector<std::string>& args) {
  TModel m;
  bool optionsOn = true;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string a = args[i];
    if (optionsOn && a == "--") {
      optionsOn = false;
      continue;
    }
    if (!optionsOn || a.size() < 2 || a[0] != '-') {
      m.positional.push_back(a);
      continue;
    }
    std::string value;
    bool inlineValue = false;
    if (a.rfind("--", 0) == 0 && a.find('=') != std::string::npos) {
      value = a.substr(a.find('=') + 1);
      a = a.substr(0, a.find('='));
      inlineValue = true;
    }
    const TSpec* s = Find(a);
    if (!s || (s->value && !inlineValue && i + 1 >= args.size()) || (!s->value && inlineValue)) {
      m.readable = false;
      continue;
    }
    if (s->value && !inlineValue) value = args[++i];
    auto& list = m.options[s->name];
    if (!s->repeatable) list.clear();
    list.push_back(s->value ? value : "1");
  }
  auto has = [&](const char* n) { return m.options.count(n) > 0; };
  auto last = [&](const char* n) { return m.options[n].back(); };
  if ((has("--header") && has("--no-header")) || (has("--multiline") && has("--no-multiline")) ||
      (has("--resume") && has("--dry-run")))
    m.readable = false;
  if ((has("--skip") && !Count(last("--skip"), true)) || (has("--commit") && !Count(last("--commit"), true)) ||
      (has("--max-errors") && !Count(last("--max-errors"), false)))
    m.readable = false;
  if (m.positional.size() < 2) m.readable = false;
  return m;
}

bool LeftOut(const std::string& a) {
  return a == "-l" || a == "--log" || a.rfind("--log=", 0) == 0 || a == "-h" || a == "--help" ||
         a.rfind("--help=", 0) == 0;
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
  std::vector<std::string> kept;
  for (const auto& a : args)
    if (!LeftOut(a)) kept.push_back(a);
  if (kept.empty()) return 0;
  TModel model = Read(kept);
  TProbe probe(kept);
  probe.Execute();
  if (probe.ran && !model.readable) __builtin_trap();
  if (!probe.ran) return 0;
  if (probe.Positional() != model.positional) __builtin_trap();
  if (probe.ParsedOptions() != model.options) __builtin_trap();
  return 0;
}

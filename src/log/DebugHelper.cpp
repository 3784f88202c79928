/*
 * Keeps one process-wide state: a bounded in-memory debug log and a set of names already logged.
 * The state is created on first use. Initialize attaches the memory log to the Global logger once,
 * and the state's destructor detaches it again.
 */
#include "log/DebugHelper.h"

#include <mutex>
#include <unordered_set>

#include "log/Log.h"
#include "log/MemoryLogAppender.h"

namespace tabulon {

namespace {

struct State {
  TMemoryLogAppender log{TDebugHelper::kDiagnosticLogLength, llDebug};
  std::mutex lock;
  std::unordered_set<std::string> logged;
  bool attached = false;
  // Detaching on destruction means the Global logger does not keep calling an appender that has
  // been destroyed.
  ~State() {
    if (attached) TLog::Global().RemoveAppender(&log);
  }
};

State& TheState() {
  static State state;
  return state;
}

}  // namespace

void TDebugHelper::Initialize() {
  State& s = TheState();
  std::lock_guard<std::mutex> guard(s.lock);
  // Repeated calls return here, so the appender is added to Global only once.
  if (s.attached) return;
  TLog::Global().AddAppender(&s.log);
  s.attached = true;
}

TMemoryLogAppender& TDebugHelper::DiagnosticLog() { return TheState().log; }

std::string TDebugHelper::GetLog() { return TheState().log.GetText(); }

void TDebugHelper::ClearLog() {
  State& s = TheState();
  s.log.Clear();
  std::lock_guard<std::mutex> guard(s.lock);
  s.logged.clear();
}

void TDebugHelper::MarkLogged(std::string_view name) {
  State& s = TheState();
  std::lock_guard<std::mutex> guard(s.lock);
  s.logged.emplace(name);
}

bool TDebugHelper::IsLogged(std::string_view name) {
  State& s = TheState();
  std::lock_guard<std::mutex> guard(s.lock);
  return s.logged.count(std::string(name)) > 0;
}

}  // namespace tabulon

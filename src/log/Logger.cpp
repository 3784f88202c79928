#include "log/Logger.h"

#include <algorithm>

namespace tabulon {

const char* LogLevelPrefix(int level) {
  switch (level) {
    case llInfo:
      return "[info]\t";
    case llWarn:
      return "[warn]\t";
    case llError:
      return "[error]\t";
    case llFatal:
      return "[fatal]\t";
    default:
      return "[debug]\t";
  }
}

void TLogger::AddAppender(TLogAppender* appender) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  appenders_.push_back(appender);
}

void TLogger::RemoveAppender(TLogAppender* appender) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  appenders_.erase(std::remove(appenders_.begin(), appenders_.end(), appender), appenders_.end());
}

size_t TLogger::AppenderCount() const {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  return appenders_.size();
}

bool TLogger::Enabled(int level) const {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  for (const auto* a : appenders_)
    if (a->Level <= level) return true;
  return false;
}

void TLogger::Log(int level, std::string_view text) {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  std::string line;
  for (auto* a : appenders_) {
    if (a->Level > level) continue;
    if (line.empty()) {
      line = LogLevelPrefix(level);
      line += text;
    }
    a->Append(line);
  }
}

}  // namespace tabulon

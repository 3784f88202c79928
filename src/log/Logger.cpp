/*
 * Implements level filtering and dispatch from a logger to its appenders. A per-thread
 * TLogCapture, while installed, collects lines instead of dispatching them, and Replay sends them
 * later through their own loggers.
 */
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
    // Any level that is not one of the four named ones gets the debug prefix.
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

namespace {
thread_local TLogCapture* tCapture = nullptr;
}  // namespace

// The previous capture is returned so the caller can restore it, which allows captures to nest.
TLogCapture* TLogCapture::Install(TLogCapture* capture) {
  TLogCapture* previous = tCapture;
  tCapture = capture;
  return previous;
}

void TLogCapture::Replay() {
  for (TLine& line : Lines) line.Logger->Log(line.Level, line.Text);
  Lines.clear();
}

void TLogger::Log(int level, std::string_view text) {
  if (TLogCapture* capture = tCapture) {
    // Only lines that some appender would accept are captured, and each keeps the logger it came
    // from for Replay.
    if (Enabled(level)) capture->Lines.push_back({this, static_cast<uint8_t>(level), std::string(text)});
    return;
  }
  // The recursive mutex stays held while appenders run, so a call back into this logger from the
  // same thread does not deadlock.
  std::lock_guard<std::recursive_mutex> guard(lock_);
  std::string line;
  for (auto* a : appenders_) {
    if (a->Level > level) continue;
    // The prefixed line is built at most once, and only if an appender accepts the level.
    if (line.empty()) {
      line = LogLevelPrefix(level);
      line += text;
    }
    a->Append(line);
  }
}

}  // namespace tabulon

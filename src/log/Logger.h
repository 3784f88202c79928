// TLogger and TLogAppender travel together: a logger is an ordered list of
// appenders it does not own, and every appender filters by its own threshold.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tabulon {

// Levels: 0 debug, 1 info, 2 warn, 3 error, 4 fatal.
enum TLogLevel : uint8_t { llDebug = 0, llInfo = 1, llWarn = 2, llError = 3, llFatal = 4 };

// "[debug]\t" ... "[fatal]\t"; a value outside 1 to 4 gives the debug prefix.
const char* LogLevelPrefix(int level);

class TLogAppender {
 public:
  virtual ~TLogAppender() = default;
  // Threshold: the appender takes lines whose level is at least this (0 to 4).
  uint8_t Level = llDebug;
  virtual void Append(const std::string& text) = 0;
};

class TLogger;

// Lines logged on one thread held back, to be logged later and in the same order
// by another: a thread that works ahead of the one whose order the log follows
// installs a capture, and the other replays it where the work would have been.
class TLogCapture {
 public:
  struct TLine {
    TLogger* Logger;
    uint8_t Level;
    std::string Text;
  };
  std::vector<TLine> Lines;
  bool Empty() const { return Lines.empty(); }
  // Logs the lines held, in order, and forgets them.
  void Replay();
  // While a capture is installed on the calling thread, every line a logger would
  // take from that thread goes into it instead; answers the capture it replaces
  // (nullptr: none).
  static TLogCapture* Install(TLogCapture* capture);
};

class TLogger {
 public:
  explicit TLogger(std::string name) : name_(std::move(name)) {}
  const std::string& Name() const { return name_; }

  // Adds an appender at the end (no duplicate check). Not owned: whoever attaches
  // it detaches it with RemoveAppender before freeing it.
  void AddAppender(TLogAppender* appender);
  void RemoveAppender(TLogAppender* appender);
  size_t AppenderCount() const;

  // Passes prefix + text to each appender whose threshold the level reaches.
  // A failing appender's error reaches the caller.
  void Log(int level, std::string_view text);
  void Debug(std::string_view text) { Log(llDebug, text); }
  void Info(std::string_view text) { Log(llInfo, text); }
  void Error(std::string_view text) { Log(llError, text); }

  // True when some appender would take a line of that level; lets callers skip
  // building a costly text.
  bool Enabled(int level) const;

 private:
  std::string name_;
  mutable std::recursive_mutex lock_;
  std::vector<TLogAppender*> appenders_;
};

}  // namespace tabulon

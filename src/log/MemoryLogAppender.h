// An appender that keeps its lines in memory, bounded by a periodic cut: after
// every 1001st append the text is cut to its last MaxLength characters, the first
// six of which become "......".
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "log/Logger.h"

namespace tabulon {

class TMemoryLogAppender : public TLogAppender {
 public:
  TMemoryLogAppender() = default;
  explicit TMemoryLogAppender(size_t maxLength, uint8_t level = llDebug) : MaxLength(maxLength) { Level = level; }

  // Characters; 0 means no limit.
  size_t MaxLength = 0;

  // Adds time stamp + tab + text as one line, then checks the length.
  void Append(const std::string& text) override;
  // Every line followed by CR LF.
  std::string GetText() const;
  void Clear();
  size_t LineCount() const;

 private:
  mutable std::mutex lock_;
  std::vector<std::string> lines_;
  size_t appendsSinceCheck_ = 0;
};

}  // namespace tabulon

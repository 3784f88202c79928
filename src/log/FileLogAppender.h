// An appender that writes each line to a file through WriteLogLine; no file is
// held open between lines.
#pragma once

#include <string>

#include "log/Logger.h"

namespace tabulon {

class TFileLogAppender : public TLogAppender {
 public:
  TFileLogAppender() = default;
  explicit TFileLogAppender(std::string fileName) : FileName(std::move(fileName)) {}
  // An empty name makes Append do nothing.
  std::string FileName;
  void Append(const std::string& text) override;
};

}  // namespace tabulon

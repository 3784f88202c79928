// An appender that writes each line to a file through WriteLogLine; no file is
// held open between lines. Lines may be held back until the file is known to be
// a safe place for them (Hold, then Release or Drop).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "log/Logger.h"

namespace tabulon {

class TFileLogAppender : public TLogAppender {
 public:
  TFileLogAppender() = default;
  explicit TFileLogAppender(std::string fileName) : FileName(std::move(fileName)) {}
  // An empty name makes Append do nothing.
  std::string FileName;
  void Append(const std::string& text) override;

  // Keeps the following lines, with their time stamps, instead of writing them.
  void Hold() { held_ = true; }
  bool IsHeld() const { return held_; }
  // Writes the kept lines and goes back to writing each line.
  void Release();
  // Forgets the kept lines and writes nothing any more (FileName is cleared).
  void Drop();

 private:
  bool held_ = false;
  std::vector<std::pair<std::string, std::string>> kept_;  // stamp, text
};

}  // namespace tabulon

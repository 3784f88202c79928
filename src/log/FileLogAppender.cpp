/*
 * Writes each appended line to FileName, or keeps it with its time stamp while held, until Release
 * writes it or Drop discards it.
 */
#include "log/FileLogAppender.h"

#include "log/LogUtil.h"

namespace tabulon {

void TFileLogAppender::Append(const std::string& text) {
  if (held_) {
    if (!FileName.empty()) kept_.emplace_back(LogTimeStamp(), text);
    return;
  }
  WriteLogLine(FileName, text);
}

void TFileLogAppender::Release() {
  held_ = false;
  auto lines = std::move(kept_);
  kept_.clear();
  // Kept lines go out with the stamps taken when they were appended, not the time of release.
  for (const auto& [stamp, text] : lines) WriteLogLine(FileName, stamp, text);
}

void TFileLogAppender::Drop() {
  held_ = false;
  kept_.clear();
  FileName.clear();
}

}  // namespace tabulon

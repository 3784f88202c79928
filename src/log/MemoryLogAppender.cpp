/*
 * Keeps log lines in memory under one mutex. Append adds a time-stamped line, and when a limit is
 * set it periodically joins all lines with CR LF, keeps only the tail and splits that tail back
 * into lines. GetText, Clear and LineCount read or reset the same list.
 */
#include "log/MemoryLogAppender.h"

#include "log/LogUtil.h"
#include "platform/Utf8.h"

namespace tabulon {

namespace {

std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) {
    text += l;
    text += "\r\n";
  }
  return text;
}

// Splits at CR LF, LF or lone CR; a break at the very end gives no empty last line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

}  // namespace

void TMemoryLogAppender::Append(const std::string& text) {
  std::lock_guard<std::mutex> guard(lock_);
  lines_.push_back(LogTimeStamp() + "\t" + text);
  if (MaxLength == 0) return;
  // The counter runs from 0 to 1000, so the costly join and measure happen once every 1001
  // appends, and the text can grow past MaxLength in between.
  if (appendsSinceCheck_ < 1000) {
    ++appendsSinceCheck_;
    return;
  }
  appendsSinceCheck_ = 0;
  std::string all = Join(lines_);
  if (Utf8Length(all) > MaxLength) {
    // With MaxLength 100, keep is 94, so six dots plus 94 characters make 100. The line the cut
    // lands in survives only in part, behind the dots.
    size_t keep = MaxLength > 6 ? MaxLength - 6 : 0;
    lines_ = SplitLines("......" + Utf8Right(all, keep));
  }
}

std::string TMemoryLogAppender::GetText() const {
  std::lock_guard<std::mutex> guard(lock_);
  return Join(lines_);
}

void TMemoryLogAppender::Clear() {
  std::lock_guard<std::mutex> guard(lock_);
  lines_.clear();
}

size_t TMemoryLogAppender::LineCount() const {
  std::lock_guard<std::mutex> guard(lock_);
  return lines_.size();
}

}  // namespace tabulon

#include "platform/NameValueList.h"

#include "platform/Utf8.h"

namespace tabulon {

namespace {
std::string_view NamePart(std::string_view line) {
  size_t eq = line.find('=');
  return eq == std::string_view::npos ? line : line.substr(0, eq);
}
}  // namespace

std::string TNameValueList::Name(size_t i) const { return std::string(NamePart(lines_.at(i))); }

std::string TNameValueList::ValueFromIndex(size_t i) const {
  const std::string& line = lines_.at(i);
  size_t eq = line.find('=');
  return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

int TNameValueList::IndexOfName(std::string_view name) const {
  for (size_t i = 0; i < lines_.size(); ++i)
    if (SameText(NamePart(lines_[i]), name)) return static_cast<int>(i);
  return -1;
}

std::string TNameValueList::Value(std::string_view name) const {
  int i = IndexOfName(name);
  return i < 0 ? std::string() : ValueFromIndex(static_cast<size_t>(i));
}

void TNameValueList::SetValue(std::string_view name, std::string_view value) {
  int i = IndexOfName(name);
  if (value.empty()) {
    if (i >= 0) Delete(static_cast<size_t>(i));
    return;
  }
  Put(name, value);
}

void TNameValueList::Put(std::string_view name, std::string_view value) {
  std::string line(name);
  line += '=';
  line += value;
  int i = IndexOfName(name);
  if (i >= 0)
    lines_[static_cast<size_t>(i)] = std::move(line);
  else
    lines_.push_back(std::move(line));
}

std::string TNameValueList::Join(std::string_view separator) const {
  std::string r;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (i) r += separator;
    r += lines_[i];
  }
  return r;
}

void TNameValueList::SetFromText(std::string_view text, char separator) {
  lines_.clear();
  if (text.empty()) return;
  size_t start = 0;
  while (true) {
    size_t p = text.find(separator, start);
    if (p == std::string_view::npos) {
      lines_.emplace_back(text.substr(start));
      break;
    }
    lines_.emplace_back(text.substr(start, p - start));
    start = p + 1;
  }
}

}  // namespace tabulon

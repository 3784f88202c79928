// An ordered list of "name=value" lines whose names compare without regard to case.
// The first "=" of a line separates name and value; a line without "=" has that
// whole text as its name and an empty value. Per-field settings (database types,
// date formats, null texts) and many small registries travel in this shape.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tabulon {

class TNameValueList {
 public:
  TNameValueList() = default;

  size_t Count() const { return lines_.size(); }
  bool Empty() const { return lines_.empty(); }
  void Clear() { lines_.clear(); }

  // The whole line at index i.
  const std::string& Line(size_t i) const { return lines_.at(i); }
  const std::vector<std::string>& Lines() const { return lines_; }
  void AddLine(std::string line) { lines_.push_back(std::move(line)); }

  std::string Name(size_t i) const;
  std::string ValueFromIndex(size_t i) const;

  // Index of the first line with that name, or -1.
  int IndexOfName(std::string_view name) const;
  bool HasName(std::string_view name) const { return IndexOfName(name) >= 0; }

  // The value of the first line with that name; empty when there is none.
  std::string Value(std::string_view name) const;

  // Replaces the value of the first line with that name, or appends a line.
  // An empty value removes the line, so a list never holds "name=".
  void SetValue(std::string_view name, std::string_view value);

  // Like SetValue, but keeps a line with an empty value.
  void Put(std::string_view name, std::string_view value);

  void Delete(size_t i) { lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i)); }

  // Lines joined with `separator` and split again from a text.
  std::string Join(std::string_view separator) const;
  void SetFromText(std::string_view text, char separator);

 private:
  std::vector<std::string> lines_;
};

}  // namespace tabulon

/*
 * Writes table data to a file, most of it as delimited text with one line per record. TFileWriter
 * turns a file name with date placeholders into the resolved path. It also keeps the field names,
 * origin names and types, and encodes text as EncodingName says. TFlatFileWriter owns the FILE
 * handle. Its BeforeWork moves an older file to ".bak", creates the new one and writes the byte
 * order mark; OpenToAppend instead cuts an existing file to a size and goes on writing there.
 * TTxtWriter builds each record in line_ between BeginRecord and Write. SetValue must be called in
 * field order, because the delimiter after a value depends on its index.
 */
#include "dbtarget/TxtWriter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/AnsiCodePage.h"
#include "platform/Errors.h"
#include "platform/FileUtil.h"
#include "platform/Utf8.h"
#include "values/TableStruct.h"

namespace tabulon {

std::string TFileWriter::ResolveFileName(const std::string& name) {
  // A name with no '#' holds no placeholder, so the clock is not read at all.
  if (name.find('#') == std::string::npos) return name;
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[16];  // room for any int: the compiler cannot know tm's ranges
  // tm counts months from 0 and years from 1900, so March (tm_mon 2) becomes "03" and year 124
  // becomes "2024".
  const std::pair<const char*, std::string> parts[] = {
      {"#yyyy#", (std::snprintf(buf, sizeof buf, "%04d", tm.tm_year + 1900), std::string(buf))},
      {"#mm#", (std::snprintf(buf, sizeof buf, "%02d", tm.tm_mon + 1), std::string(buf))},
      {"#dd#", (std::snprintf(buf, sizeof buf, "%02d", tm.tm_mday), std::string(buf))},
      {"#hh#", (std::snprintf(buf, sizeof buf, "%02d", tm.tm_hour), std::string(buf))},
      {"#mi#", (std::snprintf(buf, sizeof buf, "%02d", tm.tm_min), std::string(buf))},
      {"#ss#", (std::snprintf(buf, sizeof buf, "%02d", tm.tm_sec), std::string(buf))}};
  std::string out = name;
  for (const auto& [key, value] : parts) {
    size_t pos;
    while ((pos = AsciiLower(out).find(key)) != std::string::npos) out.replace(pos, std::string(key).size(), value);
  }
  return out;
}

void TFileWriter::SetFileName(const std::string& name) {
  fileName_ = name;
  resolved_ = ResolveFileName(name);
}

void TFileWriter::InitBySourceTableStruct(TTableStruct& table) {
  tableName_ = table.TableName;
  // Field names set earlier are kept, while origin names and types always come from the table;
  // SetValue looks up types by origin name.
  if (fieldNames_.empty()) fieldNames_ = table.FieldNames;
  originNames_ = table.FieldNames;
  originTypes_.clear();
  for (const auto& [name, type] : table.FieldTypes) originTypes_[name] = type;
}

std::string TFileWriter::ByteOrderMark() const {
  // This must be tested before the general "UTF-8" match on the next line, which would otherwise
  // give it no mark.
  if (EncodingName == "UTF-8 + BOM") return "\xEF\xBB\xBF";
  if (EncodingName.find("UTF-8") != std::string::npos || EncodingName == "ANSI") return "";
  if (EncodingName == "Unicode Big Endian") return "\xFE\xFF";
  if (EncodingName == "Unicode") return "\xFF\xFE";
  return "";  // other names: UTF-16 little-endian without a mark
}

std::string TFileWriter::Encode(const std::string& text) const {
  // Any UTF-8 name, with or without a mark, passes the text through unchanged. Every name that is
  // neither UTF-8 nor ANSI is written as UTF-16, big-endian only for "Unicode Big Endian".
  if (EncodingName.find("UTF-8") != std::string::npos) return text;
  if (EncodingName == "ANSI") return Utf8ToAnsi(text);
  return Utf8ToUtf16(text, EncodingName == "Unicode Big Endian");
}

TFlatFileWriter::~TFlatFileWriter() {
  if (file_) std::fclose(file_);
}

void TFlatFileWriter::BeforeWork() {
  // An open file is closed first, so calling BeforeWork twice does not leak a handle.
  if (file_) AfterWork();
  std::string folder = ExtractFilePath(resolved_);
  if (!folder.empty()) ForceDirectories(folder);
  if (FileExists(resolved_)) {
    // Any older backup is removed first, so the rename can take its name.
    DeleteFileAt(resolved_ + ".bak");
    RenameFile(resolved_, resolved_ + ".bak");
  }
  file_ = std::fopen(resolved_.c_str(), "wb");
  if (!file_) throw EInOutError("Cannot create file \"" + resolved_ + "\". " + ErrnoText(errno));
  WriteText(ByteOrderMark());
}

void TFlatFileWriter::OpenToAppend(int64_t size) {
  if (file_) AfterWork();
  // Everything after the first `size` bytes is cut off before the file is opened for appending.
  // Nothing is written afterwards: no mark and no header.
  if (::truncate(resolved_.c_str(), static_cast<off_t>(size)) != 0)
    throw EInOutError("Cannot open file \"" + resolved_ + "\". " + ErrnoText(errno));
  file_ = std::fopen(resolved_.c_str(), "ab");
  if (!file_) throw EInOutError("Cannot open file \"" + resolved_ + "\". " + ErrnoText(errno));
}

int64_t TFlatFileWriter::Flush() {
  if (!file_) return 0;
  if (std::fflush(file_) != 0) throw EInOutError("Cannot write file \"" + resolved_ + "\". " + ErrnoText(errno));
  struct stat st{};
  // The size comes from the descriptor after the flush, so it counts everything written through
  // the FILE buffer.
  if (::fstat(::fileno(file_), &st) != 0)
    throw EInOutError("Cannot write file \"" + resolved_ + "\". " + ErrnoText(errno));
  return static_cast<int64_t>(st.st_size);
}

void TFlatFileWriter::AfterWork() {
  if (!file_) return;
  int rc = std::fclose(file_);
  // The handle is cleared before a failed close throws, so the destructor never closes it a second
  // time.
  file_ = nullptr;
  if (rc != 0) throw EInOutError("Cannot write file \"" + resolved_ + "\". " + ErrnoText(errno));
}

void TFlatFileWriter::WriteText(const std::string& bytes) {
  if (bytes.empty()) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
    throw EInOutError("Cannot write file \"" + resolved_ + "\". " + ErrnoText(errno));
}

// A value (or a column name) as it stands between the quotes.
std::string TTxtWriter::Escape(const std::string& text) const {
  std::string v;
  v.reserve(text.size() + 2);
  for (char c : text) {
    // Quotes are doubled only when the quote is '"'. With "\r\n" replaced, "a\r\nb" becomes "a b":
    // the CR turns into a space and the LF is dropped.
    if (c == '"' && Quote == "\"") {
      v += "\"\"";
    } else if (ReplaceLineBreaks && c == '\r') {
      v += ' ';
    } else if (ReplaceLineBreaks && c == '\n') {
      continue;
    } else {
      v += c;
    }
  }
  return v;
}

void TTxtWriter::BeforeWork() {
  TFlatFileWriter::BeforeWork();
  // The header is always quoted, whatever QuoteAll says.
  if (!WriteHeader) return;
  std::string header;
  for (size_t i = 0; i < fieldNames_.size(); ++i) {
    if (i) header += Delimiter;
    header += Quote + Escape(fieldNames_[i]) + Quote;
  }
  if (TrailingDelimiter) header += Delimiter;
  WriteText(Encode(header + "\r\n"));
}

void TTxtWriter::SetValue(int fieldIndex, const std::string& text) {
  bool bare = false;
  // Values go bare only when QuoteAll is off and the origin field at this index has a numeric
  // type. Unknown indexes and unknown names stay quoted.
  if (!QuoteAll && fieldIndex >= 0 && static_cast<size_t>(fieldIndex) < originNames_.size()) {
    auto it = originTypes_.find(originNames_[static_cast<size_t>(fieldIndex)]);
    if (it != originTypes_.end()) {
      switch (it->second) {
        case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD:
        case ftAutoInc: case ftLargeint: case ftShortint:
          bare = true;
          break;
        default:
          break;
      }
    }
  }
  if (bare)
    line_ += text;
  else
    line_ += Quote + Escape(text) + Quote;
  // With 3 fields, index 2 gives 3 >= 3, so it is the last one and gets a delimiter only when
  // TrailingDelimiter is set.
  bool last = static_cast<size_t>(fieldIndex) + 1 >= fieldNames_.size();
  if (!last || TrailingDelimiter) line_ += Delimiter;
}

void TTxtWriter::Write() { WriteText(Encode(line_ + "\r\n")); }

}  // namespace tabulon

// TDateFormatParser: one layout per column from sampled values, the format list
// offered to users, and the rewriting of date values into the text a database
// kind stores. The base class converts only spreadsheet serials; a kind's
// subclass (TSqliteDateFormatParser) fills the virtual slots with its rendering.
//
// Format options name a table layout (see TDateFormatDetector), a kind's own
// name for one (ToTargetFormat), "detect per record", or anything else (values
// then pass unchanged). Names are resolved without regard to ASCII case.
//
// A parser is not shared between threads: ParseValue keeps the current format
// option, format and value as members for the virtual slots.
#pragma once

#include <bitset>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/RttiUtil.h"
#include "values/DateFormatDetector.h"
#include "values/DateLocaleTranslator.h"
#include "values/DateTimeUtil.h"

namespace tabulon {

// Sample rows: each a list of column texts.
using TSampleRows = std::vector<std::vector<std::string>>;

class TDateFormatParser : public TObject {
 public:
  TDateFormatParser();
  ~TDateFormatParser() override;
  TDateFormatParser(const TDateFormatParser&) = delete;
  TDateFormatParser& operator=(const TDateFormatParser&) = delete;

  // --- virtual slots, in this order ---
 protected:
  // 0: fills the convertible formats (AddConvertibleFormat); run once, before
  // the first use. Base: no format is convertible.
  virtual void BuildConvertibleFormats();
  // 1: rewrites CurrentValue(), which is written in CurrentFormat(). Base: nothing.
  virtual void ConvertValue();
  // 2: last step on CurrentValue(). Base: nothing.
  virtual void FinishValue();

 public:
  // 3: the format's name as the target database shows it. Base: unchanged.
  virtual std::string ToTargetFormat(const std::string& format) const;
  // 4: ToTargetFormat of the detected format, or DefaultFormat() when none fits.
  virtual std::string DetectTargetFormat(std::string_view value);
  // 5: the value unchanged.
  virtual std::string AdjustValue(const std::string& value);

  // ToTargetFormat("yyyy-mm-dd hh24:mi:ss").
  std::string DefaultFormat() const;
  // "Auto Detect", then ToTargetFormat of each table format, in table order.
  std::vector<std::string> FormatList();
  // Clears both translation memories, then detects the value's layout: a table
  // format name or "Cannot Detect".
  std::string DetectFormat(std::string_view value);
  // The layout of a column decided from sample rows (for "Auto Detect" columns):
  // the detection of the last value that is neither empty nor "N/A" (any case),
  // passed through ToTargetFormat; DefaultFormat() when there is none or it
  // cannot be detected, or when `column` is not in the first row.
  std::string DetectColumnFormat(const TSampleRows& rows, int column);
  // The same without defaults: starts as "CANNOT DETECT", skips only empty
  // values, and answers the detector's name unchanged.
  std::string DetectColumnFormatRaw(const TSampleRows& rows, int column);

  // The text the target stores for a value (see the class comment for options):
  // empty values unchanged; convertible formats through ConvertValue; the serial
  // formats as dates and times; any other value unchanged; then FinishValue.
  // Raises EConvertError "'<value>' is not a valid date and time" for a serial
  // outside the years 1 to 9999.
  std::string ParseValue(std::string_view value, std::string_view formatOption);

  // The date and time of a value in a format. Without a match: 1 January 1900.
  // Missing parts default to 1900, 1, 1, 0:00:00.000; the fraction counts as a
  // decimal fraction of the second (first three digits kept). A serial format
  // reads the value as a serial. Raises EConvertError when the parts are out of
  // range (EncodeDateTime) or a month word names no month.
  TDateTime ParseDateTime(std::string_view value, std::string_view format);

  // The convertible formats, in the order they were added.
  const std::vector<std::string>& ConvertibleFormats();
  bool IsConvertible(std::string_view format);

 protected:
  // Components of a value in a layout, as written (no zeros added); an empty
  // view means absent. Views point into the matched value or into the object
  // itself, so it is neither copied nor kept past the value.
  struct TDateComponents {
    std::string_view Year, Month, Day, Hour, Minute, Second, Fraction;
    TDateComponents() = default;
    TDateComponents(const TDateComponents&) = delete;
    TDateComponents& operator=(const TDateComponents&) = delete;

   private:
    friend class TDateFormatParser;
    char yearText_[8];
    char hourText_[4];
    std::string monthText_;
  };

  void AddConvertibleFormat(const std::string& format);

  // Matches the value (no case conversion) against the layout of table row
  // `row` and collects its components; then applies AM/PM to the hour. False
  // when the row is not a layout or the value does not match.
  bool ExtractComponents(std::string_view value, int row, TDateComponents& out) const;

  const std::string& CurrentFormatOption() const { return resolved_[current_].Option; }
  const std::string& CurrentFormat() const { return perRecord() ? detectedFormat_ : resolved_[current_].Format; }
  int CurrentRow() const { return currentRow_; }  // table row of CurrentFormat(), or -1
  std::string& CurrentValue() { return currentValue_; }
  // A buffer ConvertValue may build its result in (it keeps its capacity).
  std::string& Scratch() { return scratch_; }

  // Formats (table rows) for which month-name and AM/PM translation are in force.
  std::bitset<128>& MonthMemory() { return monthMemory_; }
  std::bitset<128>& AmPmMemory() { return amPmMemory_; }

  const TDateFormatDetector& Detector() const { return *detector_; }
  const TDateLocaleTranslator& Translator() const { return *translator_; }

 private:
  // A format option resolved once: its format name, table row and whether it
  // converts. Columns alternate options, so a few are kept.
  struct TResolvedOption {
    std::string Option;
    std::string Format;
    int Row = -1;
    bool PerRecord = false;
    bool Convertible = false;
  };

  void EnsureBuilt();
  size_t Resolve(std::string_view option);
  bool perRecord() const { return resolved_[current_].PerRecord; }
  void ConvertSerial();

  bool built_ = false;
  std::unordered_map<std::string, std::string> targetToSource_;  // keys lower-cased
  std::vector<std::string> convertible_;
  std::bitset<128> convertibleRows_;
  std::bitset<128> monthMemory_, amPmMemory_;
  std::vector<std::string> formatList_;
  std::string decimalSeparator_;

  std::vector<TResolvedOption> resolved_;
  size_t current_ = 0;
  std::string detectedFormat_;
  int currentRow_ = -1;
  std::string currentValue_;
  std::string scratch_;

  std::unique_ptr<TDateFormatDetector> detector_;
  std::unique_ptr<TDateLocaleTranslator> translator_;
};

// The parser class registered for a database kind's role "DateFormatParser"
// (RoleClassName); the base TDateFormatParser for an empty kind. Raises the
// registry's errors for an unknown kind or a class of the wrong type.
std::unique_ptr<TDateFormatParser> CreateDateFormatParser(std::string_view kind);

}  // namespace tabulon

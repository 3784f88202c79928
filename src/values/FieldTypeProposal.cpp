/*
 * Proposes a field type per column of text records by testing each non-NULL value against number
 * and date rules and keeping, per column, only what every value so far allowed. TFieldTypeSampler
 * holds one TColumn per column index, created on demand; AddValue narrows that column's flags and
 * candidate date layouts and records the first value that ruled a type out, and Proposals turns
 * the final state into a type and a reason. Values must arrive in record order, because the number
 * reader fixes a column's notation from the first value that shows one. ProposeHeader uses
 * IsNumberOrDateText to judge whether a first line names the columns.
 */
#include "values/FieldTypeProposal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <unordered_set>
#include <string>

#include "platform/Utf8.h"
#include "values/DateFormatDetector.h"

namespace tabulon {

namespace {

// Table rows that may make a column a date: spreadsheet serials, "yyyymm" and
// "yymmdd" are plain integers more often than dates.
const std::vector<uint8_t>& DateRows() {
  // Built on the first call and kept; holds indices into the detector's table in table order, so
  // Proposals' first remaining layout is the earliest matching row.
  static const std::vector<uint8_t> rows = [] {
    std::vector<uint8_t> r;
    const auto& table = TDateFormatDetector::Rows();
    for (size_t i = 0; i < table.size(); ++i) {
      const std::string& name = table[i].FormatName;
      // The name is upper-cased first, so any spelling of "excel" in a layout name drops that row.
      if (AsciiUpper(name).find("EXCEL") != std::string::npos || name == "yyyymm" || name == "yymmdd") continue;
      r.push_back(static_cast<uint8_t>(i));
    }
    return r;
  }();
  return rows;
}

// The sign is skipped and a digit must follow the zero: "007" and "-012" are true, "0", "0.7" and
// "0e5" are false.
bool HasLeadingZero(std::string_view plain) {
  if (!plain.empty() && (plain[0] == '-' || plain[0] == '+')) plain.remove_prefix(1);
  return plain.size() >= 2 && plain[0] == '0' && plain[1] >= '0' && plain[1] <= '9';
}

// A value shown in a reason: cut so a tooltip stays one line.
std::string Shown(std::string_view value) {
  std::string v(TrimView(value));
  if (Utf8Length(v) > 40) v = Utf8Left(v, 40) + "…";
  return v;
}

}  // namespace

bool IsNoValueText(std::string_view t) {
  return t.empty() || t == "-" || t == "--" || t == "null" || t == "(null)" || SameText(t, "N/A");
}

// Accepts an optional sign, digits with an optional point and fraction, and an optional exponent
// with at least one digit; "-.5" and "5." pass, "1e" fails.
bool IsPlainNumberText(std::string_view s, bool& whole, bool& fits64) {
  whole = fits64 = false;
  size_t i = 0, n = s.size();
  if (i < n && (s[i] == '-' || s[i] == '+')) ++i;
  size_t digits = 0;
  while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  bool point = false, exponent = false;
  if (i < n && s[i] == '.') {
    point = true;
    ++i;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  // Rejects "", "+" and "." because no mantissa digit was seen.
  if (digits == 0) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    exponent = true;
    ++i;
    if (i < n && (s[i] == '-' || s[i] == '+')) ++i;
    size_t e = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++e;
    if (e == 0) return false;
  }
  if (i != n) return false;
  // std::from_chars refuses a leading '+', so it is stripped; "+12" reads as 12.
  std::string_view body = !s.empty() && s[0] == '+' ? s.substr(1) : s;
  if (point || exponent) {
    double d = 0;
    auto [p, ec] = std::from_chars(body.data(), body.data() + body.size(), d, std::chars_format::general);
    // An out-of-range value such as "1e999" makes from_chars report an error, so it is no number.
    return ec == std::errc() && p == body.data() + body.size() && std::isfinite(d);
  }
  whole = true;
  int64_t v = 0;
  auto [p, ec] = std::from_chars(body.data(), body.data() + body.size(), v);
  fits64 = ec == std::errc() && p == body.data() + body.size();
  // A whole text beyond int64 still counts as a number; only fits64 stays false, e.g.
  // "99999999999999999999".
  return true;
}

TNumberColumnReader::TResult TNumberColumnReader::Read(std::string_view value, std::string& plain,
                                                       TNumberFormat& format) {
  using enum TNumberFormat;
  std::string_view t = TrimView(value);
  if (IsNoValueText(t)) return TResult::Null;
  TNumberNotation own = parser_.Notation(t);
  format = own.Format;
  // A value that reads either way ("1,234") takes the column's decided notation, or the machine's
  // before any value decided it.
  if (format == nfUndefined) format = column_ != nfUndefined ? column_ : parser_.MachineFormat();
  // Yes/no words, hexadecimal and NumberInt/NumberLong texts are no numbers here.
  if (format != nfNormal && format != nfNethedland && format != nfDollar) return TResult::NotNumber;
  // Only the first value that shows its notation fixes the column: after "1.234,5", a later
  // "1,234" reads as 1.234.
  if (own.Shown && column_ == nfUndefined) column_ = own.Format;
  // Any mode other than "DB" gives the plain form with a point, which IsPlainNumberText can check.
  plain = parser_.Normalize(t, format, "SQL");
  bool whole, fits;
  return IsPlainNumberText(plain, whole, fits) ? TResult::Number : TResult::NotNumber;
}

// ---------------------------------------------------------------------------

struct TFieldTypeSampler::TColumn {
  explicit TColumn(const TNumberFormatParser& p) : reader(p) {}
  int64_t values = 0;  // values tested (not empty, not a NULL text)
  bool memo = false;
  std::string memoWhy;
  // Numbers.
  TNumberColumnReader reader;
  // Each flag is cleared at the first value that breaks it and never set again; notNumber and
  // notWhole keep that first value's reason.
  bool number = true, whole = true, fits = true, decimalComma = false;
  std::string notNumber, notWhole;
  // Dates: the layouts every value so far matched, in table order.
  bool date = true, dateStarted = false, firstWasDate = false;
  std::vector<uint8_t> layouts;
  std::string notDate;
  // Values the layouts already matched: dates repeat (a bank export has a few
  // hundred days), and a value matched once matches the layouts left since,
  // which only shrink. Filled up to kKnownDates; dropped when it rarely helps.
  std::unordered_set<std::string> knownDates;
  int64_t knownLookups = 0, knownHits = 0;
  bool useKnown = true;
};

namespace {
constexpr size_t kKnownDates = 4096;
}  // namespace

TFieldTypeSampler::TFieldTypeSampler(std::string placeWord) : placeWord_(std::move(placeWord)) {}
TFieldTypeSampler::~TFieldTypeSampler() = default;

TFieldTypeSampler::TColumn& TFieldTypeSampler::Column(size_t column) {
  while (columns_.size() <= column) columns_.emplace_back(numbers_);
  return columns_[column];
}

std::string TFieldTypeSampler::Where(std::string_view value, int64_t place) const {
  return "a value `" + Shown(value) + "` on " + placeWord_ + " " + std::to_string(place);
}

void TFieldTypeSampler::AddRow(const std::vector<std::string>& row, int64_t place) {
  for (size_t i = 0; i < row.size(); ++i) AddValue(i, row[i], place);
}

void TFieldTypeSampler::AddValue(size_t column, std::string_view value, int64_t place) {
  TColumn& c = Column(column);
  if (c.memo) return;  // decided: nothing later changes a long text column
  // The byte count is tested first because a UTF-8 text has at least as many bytes as characters,
  // so short values skip the character count.
  if (value.size() > 255 && Utf8Length(value) > 255) {
    c.memo = true;
    c.memoWhy = "a value on " + placeWord_ + " " + std::to_string(place) + " is longer than 255 characters";
    return;
  }
  std::string_view t = TrimView(value);
  // NULL texts neither count as values nor rule out any type.
  if (IsNoValueText(t)) return;
  ++c.values;

  if (c.number) {
    TNumberFormat format;
    switch (c.reader.Read(t, plain_, format)) {
      case TNumberColumnReader::TResult::Null:
        break;
      case TNumberColumnReader::TResult::NotNumber:
        c.number = false;
        c.notNumber = Where(t, place) + " is not a number";
        break;
      case TNumberColumnReader::TResult::Number: {
        if (HasLeadingZero(plain_)) {
          c.number = false;
          c.notNumber = Where(t, place) + " has a leading zero, which a number would lose";
          break;
        }
        bool whole, fits;
        // The result is already known true from Read; only the whole and fits flags are wanted.
        IsPlainNumberText(plain_, whole, fits);
        // decimalComma changes only the reason's wording, not the type.
        if (format == TNumberFormat::nfNethedland && t.find(',') != std::string_view::npos) c.decimalComma = true;
        if (c.whole && !whole) {
          c.whole = false;
          c.notWhole = Where(t, place) + " is not whole";
        } else if (c.whole && c.fits && !fits) {
          c.fits = false;
          c.notWhole = Where(t, place) + " does not fit 64 bits";
        }
        break;
      }
    }
  }

  if (c.date && c.dateStarted && c.useKnown) {
    ++c.knownLookups;
    // A hit skips the layout test: layouts only shrink, so a value matched before matches every
    // layout still left.
    if (c.knownDates.count(std::string(t))) {
      ++c.knownHits;
      return;
    }
    // Dropped when the cache is full and under a quarter of look-ups hit, e.g. 1000 hits in 5000
    // look-ups.
    if (c.knownDates.size() >= kKnownDates && c.knownHits * 4 < c.knownLookups) {
      c.useKnown = false;  // mostly distinct values (time stamps): not worth the look-up
      c.knownDates.clear();
    }
  }
  if (c.date) {
    if (!TDateFormatDetector::PrepareValue(t, prepared_)) {
      c.layouts.clear();
    } else if (!c.dateStarted) {
      // The first value seeds the candidates; later values only remove them.
      for (uint8_t row : DateRows())
        if (TDateFormatDetector::RowRegex(row).Matches(prepared_)) c.layouts.push_back(row);
    } else {
      c.layouts.erase(std::remove_if(c.layouts.begin(), c.layouts.end(),
                                     [&](uint8_t row) { return !TDateFormatDetector::RowRegex(row).Matches(prepared_); }),
                      c.layouts.end());
    }
    if (!c.dateStarted) c.firstWasDate = !c.layouts.empty();
    if (c.layouts.empty()) {
      c.date = false;
      c.knownDates.clear();
      // A first value that is no date leaves notDate empty, so the number reason is shown instead.
      if (c.dateStarted) c.notDate = Where(t, place) + " is not a date of the layout of the values before it";
    } else if (c.useKnown && c.knownDates.size() < kKnownDates) {
      // Only values that matched are cached, so a cached hit never hides a non-date.
      c.knownDates.emplace(t);
    }
    c.dateStarted = true;
  }
}

std::vector<TColumnProposal> TFieldTypeSampler::Proposals(size_t columns) const {
  std::vector<TColumnProposal> out(columns);
  for (size_t i = 0; i < columns; ++i) {
    TColumnProposal& p = out[i];
    // Columns never seen, or holding only NULL texts, keep the default ftString.
    if (i >= columns_.size() || (!columns_[i].memo && columns_[i].values == 0)) {
      p.Reason = "no values: text";
      continue;
    }
    const TColumn& c = columns_[i];
    if (c.memo) {
      p.Type = ftMemo;
      p.Reason = c.memoWhy;
    } else if (c.date) {
      // layouts is non-empty here: date stays true only while a layout remains, and values > 0
      // means one was tested.
      p.DateFormat = TDateFormatDetector::Rows()[c.layouts.front()].FormatName;
      // A layout with a fraction of a second gives a time stamp.
      p.Type = p.DateFormat.find("ff") != std::string::npos ? ftTimeStamp : ftDateTime;
      p.Reason = "every value is a date written as " + p.DateFormat;
    } else if (c.number) {
      std::string all = c.decimalComma ? "every value is a number written with a decimal comma"
                                       : "every value is a number";
      if (c.whole && c.fits) {
        p.Type = ftInteger;
        p.Reason = c.decimalComma ? all : "every value is a whole number";
      } else {
        p.Type = ftFloat;
        p.Reason = all + "; " + c.notWhole;
      }
    } else {
      // The date reason is preferred only when the column started as dates.
      p.Reason = c.firstWasDate && !c.notDate.empty() ? c.notDate : c.notNumber;
      if (p.Reason.empty()) p.Reason = "the values are text";
    }
  }
  return out;
}

std::vector<TColumnProposal> ProposeFieldTypes(const TSampleRows& rows, size_t columns) {
  TFieldTypeSampler sampler("row");
  for (size_t r = 0; r < rows.size(); ++r) sampler.AddRow(rows[r], static_cast<int64_t>(r) + 1);
  return sampler.Proposals(columns);
}

bool IsNumberOrDateText(std::string_view value) {
  // Built once; the reader is new per call, so no column notation carries over and each value is
  // judged alone. Leading zeros are not checked, so "007" counts.
  static const TNumberFormatParser numbers;
  TNumberColumnReader reader(numbers);
  std::string plain;
  TNumberFormat format;
  if (reader.Read(value, plain, format) == TNumberColumnReader::TResult::Number) return true;
  static const TDateFormatDetector detector;
  return detector.DetectRow(value) >= 0;
}

bool ProposeHeader(const std::vector<std::string>& first, const TSampleRows& below) {
  if (first.empty() || below.empty()) return false;
  std::set<std::string> seen;
  bool distinct = true, textOnly = true;
  for (const auto& v : first) {
    std::string t(TrimView(v));
    if (!seen.insert(t).second) distinct = false;
    // An empty first-line value also rules out a text-only first line.
    if (t.empty() || IsNumberOrDateText(t)) textOnly = false;
  }
  if (!distinct) return false;
  // Per column: values below that are numbers or dates only, and whether the
  // first line's value occurs again.
  bool someTypedColumn = false, repeats = false;
  for (size_t c = 0; c < first.size(); ++c) {
    std::string name(TrimView(first[c]));
    bool typed = true, any = false;
    for (const auto& row : below) {
      // Rows too short for this column are skipped.
      if (c >= row.size()) continue;
      std::string_view t = TrimView(row[c]);
      // Tested before the NULL check, so a first-line "-" found again below still counts as a
      // repeat.
      if (t == name) repeats = true;
      if (IsNoValueText(t)) continue;
      any = true;
      // A column is typed only with at least one non-NULL value, all numbers or dates.
      if (typed && !IsNumberOrDateText(t)) typed = false;
    }
    if (any && typed) someTypedColumn = true;
  }
  // With a typed column, a header needs an all-text first line: "id","name" above "1","Ann" is
  // one. Without, it needs no name repeated in its column.
  if (someTypedColumn) return textOnly;
  return !repeats;
}

}  // namespace tabulon

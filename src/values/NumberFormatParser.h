// TNumberFormatParser: recognises how a number is written (decimal comma, trailing
// minus, yes/no word, hexadecimal, dollar sign, NumberInt(...)/NumberLong(...)) and
// rewrites it as a plain number text, either in the machine's own number format
// (mode "DB", for values the process converts itself) or in the plain form (any
// other mode: point as decimal separator, no grouping; for SQL literals).
#pragma once

#include <string>
#include <string_view>

namespace tabulon {

// The notation of a value. The order is fixed: callers store and log it by name.
enum class TNumberFormat {
  nfUndefined,   // not yet detected (the caller's marker for a column still to detect)
  nfNethedland,  // decimal comma (dots may group thousands), or a trailing minus sign
  nfBoolean,     // a yes/no word
  nfHex,         // hexadecimal digits
  nfDollar,      // a leading dollar sign
  nfNumberInt,   // written as NumberInt(...)
  nfNumberLong,  // written as NumberLong(...)
  nfNormal,      // anything else
};

// The member's name, e.g. "nfHex" (for log lines).
std::string NumberFormatName(TNumberFormat format);

// What one value shows of its notation. For a plain number (digits, "." and ",",
// a sign in front or behind, parentheses, an exponent) Format is nfNethedland
// (decimal comma) or nfNormal (decimal point) and Shown tells whether the value
// decides that by itself; Format is nfUndefined for a value that reads either way
// ("1,234", "1.234": one separator followed by exactly three digits). Other texts
// get the notation DetectFormat's other rules give, with Shown false.
struct TNumberNotation {
  TNumberFormat Format = TNumberFormat::nfUndefined;
  bool Shown = false;
};

class TNumberFormatParser {
 public:
  // Takes the system decimal separator from SystemLocale() once; later locale
  // changes do not affect this parser.
  TNumberFormatParser();

  // The separator this parser works with.
  const std::string& DecimalSeparator() const { return decimalSeparator_; }

  // The notation of Text; never nfUndefined. A value that reads either way takes
  // the machine's decimal separator. Never fails.
  TNumberFormat DetectFormat(std::string_view text) const;
  // The notation of Text as far as the value itself shows it (see TNumberNotation).
  TNumberNotation Notation(std::string_view text) const;
  // The decimal notation of this machine: nfNethedland when its separator is ",".
  TNumberFormat MachineFormat() const {
    return commaSystem_ ? TNumberFormat::nfNethedland : TNumberFormat::nfNormal;
  }

  // Rewrites Text written in Format. Mode "DB" gives the system's own number
  // format; any other mode the plain form. A value in parentheses or with a
  // trailing minus is negative. Then enclosing single quotes, then
  // enclosing double quotes are removed (a doubled quote inside becomes one) and
  // surrounding blanks trimmed.
  // Raises EConvertError "'$" + Text + "' is not a valid integer value" when Format
  // is nfHex and Text is not a hexadecimal number that fits 64 bits.
  // Texts that are not numbers at all pass through; the caller's conversion fails.
  std::string Normalize(std::string_view text, TNumberFormat format, std::string_view mode) const;

 private:
  std::string decimalSeparator_;
  bool commaSystem_ = false;     // the system decimal separator is ","
  bool replacePoint_ = false;    // mode "DB" replaces "." by the system separator
};

// Removes one pair of enclosing `quote` characters, turning doubled quotes inside
// into one; a text not enclosed is left alone.
void DequoteInPlace(std::string& text, char quote);

// Writes a floating-point value in general format with up to 15 significant
// digits: plain digits while the integer part has at most 15 digits, otherwise
// exponent form ("1.84467440737096E19"); `decimalSeparator` between the digits.
std::string FloatToText(double value, std::string_view decimalSeparator);

}  // namespace tabulon

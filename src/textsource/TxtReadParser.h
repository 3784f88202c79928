// TTxtReadParser: proposes the layout of a delimited text file (quote character,
// delimiter, header line, column count) from its first lines. The parse page runs
// Update after every change of a setting and writes the proposals back into its
// controls; a proposal is redone on every Update until the user overrides that
// setting, and redone again for all four when the file, encoding or start row changes.
// The header is proposed when a first value looks like a column name (ends with
// ID, NAME, SUM or COUNT, holds DATE) or when ProposeHeader finds the first line
// naming the next 1000 lines (values/FieldTypeProposal.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "textsource/LineTextParser.h"
#include "textsource/ReadParser.h"

namespace tabulon {

// The parse page's current settings.
struct TTxtParseParams {
  std::string FileName;
  std::string EncodingName;
  int32_t StartRow = 1;       // 1-based line where the data (or the header) starts
  bool MultiLine = false;     // records may span lines
  bool Header = false;        // the first line read holds the column names
  char32_t Delimiter = U',';
  char32_t QuotedBy = U'"';   // 0: none
  int32_t ColumnCount = 0;    // 0: not fixed
};

class TTxtReadParser : public TReadParser {
 public:
  TTxtReadParser() = default;

  // Applies the settings and analyses the file. Only the first setting that differs
  // acts, compared in the order file name, encoding, start row, multi-line (with the
  // settings last applied), header, column count, delimiter, quote (with the current
  // proposals):
  //   file, encoding or start row -> all four proposals are redone;
  //   multi-line -> the column count is redone;
  //   header, column count, delimiter or quote -> that proposal takes the user's
  //   value and is no longer redone; a new header, delimiter or quote also has the
  //   column count redone.
  // Then every setting is copied and Analyze runs. Raises EFOpenError when the file
  // cannot be opened (the settings are applied all the same), and what
  // TBlockTextReader raises for a file that is not text.
  void Update(const TTxtParseParams& params);

  // The user's settings as last applied (Header may be switched on by Analyze).
  const TTxtParseParams& Settings() const { return settings_; }
  bool Header() const { return settings_.Header; }
  bool MultiLine() const { return settings_.MultiLine; }
  int32_t ColumnCount() const { return settings_.ColumnCount; }

  bool DetectedHeader() const { return detectedHeader_; }
  char32_t DetectedDelimiter() const { return detectedDelimiter_; }
  char32_t DetectedQuote() const { return detectedQuote_; }
  int32_t DetectedColumnCount() const { return detectedColumnCount_; }
  // The values of the last split (see Analyze).
  const std::vector<std::string>& ColumnNames() const { return values_; }

  // The line at the start row and the one after it (right-trimmed; empty if none).
  const std::string& FirstLine() const { return firstLine_; }
  const std::string& SecondLine() const { return secondLine_; }

 private:
  void Analyze();
  void Split(const std::string& line, char32_t delimiter, char32_t quote);
  void DetectQuote();
  void DetectDelimiter();
  void DetectHeader();
  void DetectColumnCount();
  void TakeColumnNamesFromReader();

  TTxtParseParams settings_{std::string(), std::string(), 0, false, false, 0, 0, 0};
  bool detectedHeader_ = false;
  char32_t detectedDelimiter_ = 0;
  char32_t detectedQuote_ = 0;
  int32_t detectedColumnCount_ = 0;
  std::string firstLine_;
  std::string secondLine_;
  // The lines after the first, for the header proposal.
  static constexpr size_t kHeaderSampleLines = 1000;
  std::vector<std::string> belowLines_;
  bool redoHeader_ = false;
  bool redoDelimiter_ = false;
  bool redoQuote_ = false;
  bool redoColumnCount_ = false;
  std::vector<std::string> values_;
  TLineTextParser parser_;
};

}  // namespace tabulon

// TDateSettings: how a two-digit year is read ("Date"/"TwoDigitYearPivot" of
// config.ini). A year yy below the pivot is 20yy, the pivot and above 19yy: with
// the default 69, 00 to 68 are 2000 to 2068 and 69 to 99 are 1969 to 1999. A
// pivot of 100 reads every yy as 20yy, 0 every yy as 19yy.
#pragma once

namespace tabulon {

class TDateSettings {
 public:
  static constexpr int DefaultTwoDigitYearPivot = 69;
  static int TwoDigitYearPivot;
  // A start-up action. A missing file or key leaves the default; a value that is
  // no number from 0 to 100 too, with the reason in the debug log.
  static void LoadSettings();
};

}  // namespace tabulon

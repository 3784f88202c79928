// TDBImportSettings: the database type used for text columns of new tables
// instead of the type map's text type ("DBImport"/"DefaultFieldType" of config.ini).
#pragma once

#include <cstdint>
#include <string>

namespace tabulon {

class TDBImportSettings {
 public:
  // Empty means the type map decides.
  static std::string DefaultFieldType;
  // "DBImport"/"CommitCount": rows between two commits of a database run; 0 means
  // one transaction for the whole run; -1 (missing, not a number, or below 0) means
  // the database kind's own interval (1000 for SQLite).
  static int CommitCount;
  // How much of a source the field type proposals read: the whole file while it
  // is smaller than "DBImport"/"SampleWholeFileBelow" bytes (64 MiB), otherwise
  // the first "DBImport"/"SampleRecords" records (10,000).
  static int64_t SampleWholeFileBelow;
  static int64_t SampleRecords;
  // Reads config.ini when it exists (a start-up action); a missing file leaves the value.
  static void LoadSettings();
  // Writes the value, creating config.ini when needed.
  static void SaveSettings();
};

}  // namespace tabulon

// TSqliteWriter: the database writer of SQLite targets, created by role name
// ("USqliteWriter.TSqliteWriter"); its strategy is "one_by_one".
#pragma once

#include "dbtarget/UniDBWriter.h"

namespace tabulon {

class TSqliteWriter : public TUniDBWriter {
 public:
  void ChooseStrategy() override { strategyName_ = "one_by_one"; }
  // Update and upsert find rows by their key: without a primary key or unique
  // index on it, INSERT OR REPLACE would append duplicates.
  void OnBeforeWork() override;
};

// The class registrations of the SQLite conversion classes, run among the
// start-up actions: the writer (the date parser registers with the parsers).
void RegisterSqliteConvertClasses();

}  // namespace tabulon

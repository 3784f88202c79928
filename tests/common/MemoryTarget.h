// A target kind for tests ("MemTable"): rows kept in memory, and a session
// factory that knows it (".mem" one file, ".mems" a folder).
#pragma once

#include <string>
#include <vector>

#include "app/GranarySessionObjectFactory.h"
#include "dbtarget/DataWriter.h"
#include "dbtarget/DestOptions.h"
#include "platform/Errors.h"
#include "platform/MyIniFile.h"
#include "values/TableStruct.h"

namespace tabulon {

// Keeps written rows; a value "BADSET" fails SetValue, a row holding "BADWRITE" fails Write.
// With commitEvery set it behaves like a database in transactions: a row holding
// "DISKFULL", or AfterWork with failFinish, loses the rows since the last commit.
class TMemoryWriter : public TDataWriter {
 public:
  // Field names copied from the source table structure by InitBySourceTableStruct; FieldNames
  // answers them unchanged.
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> rows;
  // Values of the record being built, in the order SetValue is called (the column index is
  // ignored); BeginRecord clears it and Write copies it into rows.
  std::vector<std::string> current;
  int beforeWork = 0, afterWork = 0;
  // commitEvery 0 turns transactions off, so UnsavedRows stays 0; committed counts the leading
  // rows that survive a LoseBatch.
  size_t commitEvery = 0, committed = 0;
  bool failFinish = false;
  // With commitEvery 3 and five rows written, committed is 3 and this answers 2.
  int64_t UnsavedRows() const override { return commitEvery ? static_cast<int64_t>(rows.size() - committed) : 0; }
  const std::vector<std::string>& FieldNames() const override { return names; }
  void InitBySourceTableStruct(TTableStruct& t) override { names = t.FieldNames; }
  void BeforeWork() override { ++beforeWork; }
  void AfterWork() override {
    ++afterWork;
    // LoseBatch throws before committed is moved up, so a failing finish drops the uncommitted
    // rows, while afterWork has already been counted.
    if (failFinish) LoseBatch("disk I/O error", ETargetFault::crWritten, 0);
    committed = rows.size();
  }
  // Counts the rows written since the last commit plus `extra`, cuts rows back to committed, then
  // throws. For example, committed 4 and 6 rows give lost 2.
  [[noreturn]] void LoseBatch(const char* message, ETargetFault::TCurrentRow row, int extra) {
    int64_t lost = static_cast<int64_t>(rows.size() - committed) + extra;
    rows.resize(committed);
    throw ETargetFault(message, lost, row);
  }
  void BeginRecord() override { current.clear(); }
  void SetValue(int, const std::string& text) override {
    if (text == "BADSET") throw EError("cannot set");
    current.push_back(text);
  }
  void Write() override {
    for (const auto& v : current) {
      // The throw comes before push_back, so the bad row is not kept but earlier rows stay.
      if (v == "BADWRITE") throw EError("UNIQUE constraint failed");
      if (v == "DISKFULL") LoseBatch("database or disk is full", ETargetFault::crNotSaved, 0);
    }
    rows.push_back(current);
    // Commits each time a full batch is reached: with commitEvery 2, committed jumps to 2, 4, 6
    // after those rows.
    if (commitEvery && rows.size() - committed == commitEvery) committed = rows.size();
  }
  std::string DestDesc() const override { return "To Table: [mem]"; }
};

// Only Table is stored, under the ini key DestTable; SetupWriter points DataWriter at the embedded
// writer, so a test can read the rows from the options object after a run.
class TMemoryDestOptions : public TDestOptions {
 public:
  std::string Table;
  TMemoryWriter writer;
  void SaveToFile(const std::string& f, const std::string& s) override { TMyIniFile(f).WriteString(s, "DestTable", Table); }
  void LoadFromFile(const std::string& f, const std::string& s) override { Table = TMyIniFile(f).ReadString(s, "DestTable", ""); }
  void CreateWriters() override {}
  void SetupWriter() override { DataWriter = &writer; }
  std::string DestDescription() const override { return "DB: mem, Table: " + Table; }
  std::string DestShortName() const override { return Table; }
  void AddAllFields() override {}
};

class TEngineFactory : public TGranarySessionObjectFactory {
 public:
  void RegisterFileExtensions() override {
    RegisterFileExtension(".mem", "TxtToMemTable");
    RegisterFileExtension(".mems", "TxtSetToMemTable");
  }
  void RegisterSessionFileSettings() override {
    RegisterSessionFileSetting("TxtToMemTable", {"MemList", "", "mem", "Load"});
    RegisterSessionFileSetting("TxtSetToMemTable", {"MemSetList", "", "mems", "Load"});
  }
  void RegisterTypeClasses() override {
    // The base registrations run first, then the MemTable destination and its options type are
    // added under the unit name UMemoryDestOptions.
    TGranarySessionObjectFactory::RegisterTypeClasses();
    RegisterDestClass("MemTable", "DestOptions", "MemoryDestOptions");
    TRttiUtil::RegisterType<TMemoryDestOptions>("UMemoryDestOptions");
  }
};

}  // namespace tabulon

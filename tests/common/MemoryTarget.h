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
class TMemoryWriter : public TDataWriter {
 public:
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> current;
  int beforeWork = 0, afterWork = 0;
  const std::vector<std::string>& FieldNames() const override { return names; }
  void InitBySourceTableStruct(TTableStruct& t) override { names = t.FieldNames; }
  void BeforeWork() override { ++beforeWork; }
  void AfterWork() override { ++afterWork; }
  void BeginRecord() override { current.clear(); }
  void SetValue(int, const std::string& text) override {
    if (text == "BADSET") throw EError("cannot set");
    current.push_back(text);
  }
  void Write() override {
    for (const auto& v : current)
      if (v == "BADWRITE") throw EError("UNIQUE constraint failed");
    rows.push_back(current);
  }
  std::string DestDesc() const override { return "To Table: [mem]"; }
};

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
    TGranarySessionObjectFactory::RegisterTypeClasses();
    RegisterDestClass("MemTable", "DestOptions", "MemoryDestOptions");
    TRttiUtil::RegisterType<TMemoryDestOptions>("UMemoryDestOptions");
  }
};

}  // namespace tabulon

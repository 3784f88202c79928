// TSqlWriter: writes the statements of a run to a text file instead of running
// them: one statement per row (values as SQL literals), each ending with ";" and
// CR LF, preceded by the DELETE of a "Replace" run. The file is opened as every
// flat file is (missing folders created, an existing file moved to ".bak").
#pragma once

#include <string>

#include "dbtarget/SqlCreator.h"
#include "dbtarget/TxtWriter.h"

namespace tabulon {

class TSqlWriter : public TFlatFileWriter {
 public:
  // The structure (not owned) for the builder; its field names become the
  // writer's fields.
  void SetTableStruct(TTableStruct* tableStruct);
  TSqlCreator& SqlCreator() { return creator_; }

  bool NeedReadSourceSample() const { return true; }
  bool WantsSourceSample() const override { return NeedReadSourceSample(); }
  // Date formats and number fields from the sampled rows.
  void ReadSourceSample(const TSampleRows& rows) override { creator_.ReadSample(rows); }
  void InitBySourceTableStruct(TTableStruct& table) override;

  // Fails with "FieldNames is not init." when there are no fields. An empty or
  // "Auto Detect" encoding writes UTF-8; "Ansi" (any case) the ANSI code page.
  void BeforeWork() override;
  void BeginRecord() override { statement_ = template_; }
  // Raises the builder's conversion error for a value that is not a number or
  // date of its field.
  void SetValue(int fieldIndex, const std::string& text) override;
  void Write() override;

  const std::string& StatementTemplate() const { return template_; }

 private:
  TTableStruct* tableStruct_ = nullptr;
  TSqlCreator creator_;
  std::string template_;
  std::string statement_;
};

}  // namespace tabulon

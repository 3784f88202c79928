// TTxtSourceOptions: a delimited text file as a session's source; owns the file
// chosen on the file page and the parse options.
#pragma once

#include "textsource/FileSourceOptions.h"
#include "textsource/TxtFileChoiceOptions.h"
#include "textsource/TxtParseOptions.h"

namespace tabulon {

class TTxtSourceOptions : public TFileSourceOptions {
 public:
  TTxtFileChoiceOptions FileChoice;
  TTxtParseOptions ParseOptions;

  // One-to-one: the file chosen on the file page; otherwise the stored source file.
  std::string SourceFile() const override;
  void SetSourceFile(const std::string& name) override;
  void SetSourcePath(const std::string& path) override;
  std::string SourceName() const override;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  std::unique_ptr<TDataReader> CreateReader() override;
  TDataReader* ConfigReader() override;
  // Refuses a run without a delimiter: every line would land whole in the first
  // column. A file of one column needs none.
  void BeforePrepare() override;
  bool HasColumnNames() const override { return ParseOptions.Header; }
  // The file's name, size and last-write time, the reader's settings and the code page.
  std::string SampleKey() const override;
  // Proposals from enough of the file (see FieldTypeSampling.h), kept per sample key.
  std::optional<std::vector<TColumnProposal>> FieldTypeProposals() override;
};

// Makes the text source classes known to the class registry (a start-up action).
void RegisterTextSourceClasses();

}  // namespace tabulon

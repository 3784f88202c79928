/*
 * Ties a delimited text source's stored settings to its reader. In one-to-one mode the file comes
 * from the file-page choice, otherwise from the stored source file, and the parse options carry
 * that name along. Loading reads the keys, the file choice and the parse options before it derives
 * the item name and downloads. ConfigReader copies the chosen file into the parse options before
 * they set up the TTxtReader. Field type proposals are sampled from that configured reader and
 * kept under its sample key, so a later request with the same key takes the kept ones.
 */
#include "textsource/TxtSourceOptions.h"

#include "core/RttiUtil.h"
#include "platform/AnsiCodePage.h"
#include "platform/FileUtil.h"
#include "platform/Errors.h"
#include "textsource/FieldTypeSampling.h"
#include "textsource/FolderChoiceOptions.h"
#include "textsource/TxtReader.h"

namespace tabulon {

std::string TTxtSourceOptions::SourceFile() const { return Is1To1() ? FileChoice.FileName : sourceFile_; }

void TTxtSourceOptions::SetSourceFile(const std::string& name) {
  // The parse options' file name follows the stored source file, so a reader configured from them
  // opens the same file.
  sourceFile_ = name;
  ParseOptions.FileName = name;
}

void TTxtSourceOptions::SetSourcePath(const std::string& path) {
  SetSourceFile(path);
  ItemName = ChangeFileExt(ExtractFileName(path), "");
}

std::string TTxtSourceOptions::SourceName() const {
  if (!Is1To1()) return sourceFile_;
  return SourceUrl.empty() ? FileChoice.FileName : SourceUrl;
}

void TTxtSourceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TFileSourceOptions::SaveToFile(fileName, section);
  if (Is1To1()) FileChoice.SaveToFile(fileName, section);
  ParseOptions.SaveToFile(fileName, section);
}

void TTxtSourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  LoadFileKeys(fileName, section);
  if (Is1To1()) {
    FileChoice.LoadFromFile(fileName, section);
    FileChoice.FileName = PathAsWritten(fileName, FileChoice.FileName);
  }
  ParseOptions.LoadFromFile(fileName, section);
  // Comes after FileChoice is loaded, because in one-to-one mode SourceFile reads its file name.
  ItemName = ChangeFileExt(ExtractFileName(SourceFile()), "");
  // After the file page's file is known: that is where a one-to-one source lives.
  DownloadIfNeeded(SourceFile());
}

bool TTxtSourceOptions::SameAs(const TDataConvertModel& other) const {
  if (!TFileSourceOptions::SameAs(other)) return false;
  auto* o = dynamic_cast<const TTxtSourceOptions*>(&other);
  if (!o) return false;
  if (!Is1To1() && !FileChoice.SameAs(o->FileChoice)) return false;
  return ParseOptions.SameAs(o->ParseOptions);
}

std::unique_ptr<TDataReader> TTxtSourceOptions::CreateReader() { return std::make_unique<TTxtReader>(); }

TDataReader* TTxtSourceOptions::ConfigReader() {
  TFileSourceOptions::ConfigReader();
  // The file-page choice overrides the parse options' name before they configure the reader; an
  // empty choice leaves the stored name in place.
  if (Is1To1() && !FileChoice.FileName.empty()) ParseOptions.FileName = FileChoice.FileName;
  auto& reader = static_cast<TTxtReader&>(*Reader());
  ParseOptions.ConfigReader(reader);
  // The known width is passed only for a selection by position; 0 tells the reader to count no
  // values as extra.
  reader.SetKnownWidth(byPosition_ ? KnownWidth : 0);
  return Reader();
}

void TTxtSourceOptions::BeforePrepare() {
  // A column count of exactly 1 is the only case where an empty delimiter is let through.
  if (ParseOptions.Delimiter == 0 && ParseOptions.ColumnCount != 1)
    throw EError("The session's SourceDelimiter is empty");
}

std::string TTxtSourceOptions::SampleKey() const {
  auto* r = dynamic_cast<const TTxtReader*>(reader_.get());
  return r ? TxtReaderSampleKey(*r) : std::string();
}

std::optional<std::vector<TColumnProposal>> TTxtSourceOptions::FieldTypeProposals() {
  ConfigReader();
  // ConfigReader ran first, so the key reflects the settings just applied and not those of an
  // earlier configuration.
  std::string key = SampleKey();
  if (auto kept = KeptFieldTypeProposals(key)) return kept;
  auto* r = static_cast<TTxtReader*>(Reader());
  auto proposals = SampleFieldTypes(*r, SampleRecordLimit(r->FileName()));
  // Only a result that holds proposals is kept; an empty optional is sampled again on the next
  // call.
  if (proposals) KeepFieldTypeProposals(key, *proposals);
  return proposals;
}

void RegisterTextSourceClasses() {
  TRttiUtil::RegisterType<TTxtSourceOptions>("UTxtSourceOptions");
  TRttiUtil::RegisterType<TFolderChoiceOptions>("UFolderChoiceOptions");
}

}  // namespace tabulon

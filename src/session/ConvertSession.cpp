/*
 * Owns one import's six option records, built by the factory from the conversion type, and lists
 * them in models_. Saving, loading, comparing and logging all walk that list, so each handles the
 * records in one fixed order. The item map is tied to the source and target sets at construction.
 * For a run, ConfigOne selects an item in the map and points the session's ConvertItem at the
 * current records, and AfterConvertOne passes the finished index back to the map.
 */
#include "session/ConvertSession.h"

#include "log/Log.h"
#include "platform/Errors.h"
#include "platform/FileUtil.h"
#include "platform/Utf8.h"
#include "session/ConvertSessionObjectFactory.h"
#include "textsource/FileSourceOptions.h"

namespace tabulon {

TConvertSession::TConvertSession(std::unique_ptr<TConvertTypeOptions> convertType,
                                 TConvertSessionObjectFactory& factory)
    : factory_(factory), convertType_(std::move(convertType)) {
  sourceSet_ = factory_.NewSourceSetOptions(*convertType_);
  destSet_ = factory_.NewDestSetOptions(*convertType_);
  itemMap_ = factory_.NewItemMapOptions(*convertType_);
  rowsSelect_ = std::make_unique<TConvertRowsSelectOptions>();
  misc_ = std::make_unique<TConvertMiscOptions>();
  itemMap_->SetSourceSet(sourceSet_.get());
  itemMap_->SetDestSet(destSet_.get());
  // SameAs compares by position, so two sessions match only when their lists hold the same kinds
  // of record in this same order.
  models_ = {convertType_.get(), sourceSet_.get(), destSet_.get(), itemMap_.get(), rowsSelect_.get(), misc_.get()};
}

TConvertSession::~TConvertSession() = default;

void TConvertSession::SaveOptions(const std::string& fileName) {
  std::string section = Section();
  for (auto* m : models_) m->SaveToFile(fileName, section);
}

void TConvertSession::LoadFromFile(const std::string& fileName) {
  TTaskSession::LoadFromFile(fileName);
  std::string section = Section();
  for (auto* m : models_) {
    m->LoadFromFile(fileName, section);
    // Each record is refreshed right after its own load, before the next record is read.
    m->Refresh();
  }
  // Only an empty type name is filled in; a name read from the file wins over the extension.
  if (convertType_->ConvertType.empty()) convertType_->ConvertType = factory_.ConvertTypeOfExt(ExtractFileExt(fileName));
}

bool TConvertSession::SameAs(const TTaskSession& other) const {
  auto* o = dynamic_cast<const TConvertSession*>(&other);
  if (!o || o->models_.size() != models_.size()) return false;
  for (size_t i = 0; i < models_.size(); ++i)
    if (!models_[i]->SameAs(*o->models_[i])) return false;
  return true;
}

bool TConvertSession::IsBlank() const {
  // Blank means no file name, and either no target description or no items.
  return FileName.empty() && (destSet_->DestDescription().empty() || ItemCount() == 0);
}

std::unique_ptr<TTaskSession> TConvertSession::NewOfSameType() const {
  return factory_.NewSession(convertType_->Clone());
}

std::string TConvertSession::Description() const {
  return "From : " + sourceSet_->Location() + "\r\nTo : " + destSet_->DestDescription();
}

void TConvertSession::ConfigOne(size_t index) {
  itemMap_->SelectItem(index);
  LogModels();
  // Prepare reads a source sample for multi-item sessions, so this must be set before the item is
  // prepared.
  convertItem_.IsMultiItem = ItemCount() > 1;
  convertItem_.ConvertType = convertType_.get();
  convertItem_.SourceOptions = &sourceSet_->SourceOptions();
  convertItem_.DestOptions = &destSet_->DestOptions();
  convertItem_.RowsSelectOptions = rowsSelect_.get();
  convertItem_.MiscOptions = misc_.get();
  // The hook runs before the log-file check, so the check sees any change the hook makes.
  if (OnConfigItem) OnConfigItem(*this);
  // Only file sources are checked, and the names are compared as plain strings.
  if (auto* file = dynamic_cast<TFileSourceOptions*>(&sourceSet_->SourceOptions()))
    if (misc_->LogFile == file->SourceName()) throw EError("Log File can not set to Source Data File.");
}

void TConvertSession::CheckLogFile(const std::string& logFile) const {
  if (Trim(logFile).empty()) return;
  // The source set is asked first; the target is asked only when the source set names no role for
  // the file.
  std::string role = sourceSet_->FileRole(logFile);
  if (role.empty()) role = destSet_->DestOptions().FileRole(logFile);
  if (!role.empty())
    throw EError("The log file \"" + logFile + "\" is " + role + " of the session; choose another log file.");
}

void TConvertSession::ExcludeSources(const std::vector<std::string>& files) { sourceSet_->ExcludeFiles(files); }

void TConvertSession::LogModels() const {
  TLogger& log = TLog::Global();
  if (!log.Enabled(llDebug)) return;
  for (auto* m : models_) log.Debug(m->Describe());
}

}  // namespace tabulon

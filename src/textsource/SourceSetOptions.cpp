/*
 * Implements the source side of a session in two shapes: a single source record that is the whole
 * set, and a choice of items that points one shared source record at each item in turn. Both
 * shapes save to and load from one section of a session file, and two sets compare equal only when
 * all their parts do. Loading ends by refreshing the source record, so a load has to come before
 * any item selection. In the N-to-1 set type, SelectItem must see index 0 before any later index,
 * because index 0 records the column width that later items are read with.
 */
#include "textsource/SourceSetOptions.h"

#include "platform/Errors.h"
#include "platform/FileUtil.h"
#include "platform/IniFile.h"
#include "platform/Utf8.h"
#include "textsource/FileReader.h"
#include "textsource/FileSourceOptions.h"

namespace tabulon {

std::string TSourceSetOptions::FileRole(const std::string& path) const {
  // Only a file source has a source file and a rejected-rows file; any other kind of source, or a
  // file source with no file set yet, has no role to report.
  auto* file = dynamic_cast<const TFileSourceOptions*>(source_.get());
  if (!file || file->SourceFile().empty()) return std::string();
  if (SameFile(path, file->SourceFile())) return "the source file \"" + file->SourceFile() + "\"";
  // The rejected-rows name is derived from the source file name, so it is checked only after the
  // path did not match the source file itself.
  std::string bad = BadFileNameOf(file->SourceFile());
  if (SameFile(path, bad)) return "the rejected-rows file \"" + bad + "\"";
  return std::string();
}

std::string TNItemSourceSetOptions::FileRole(const std::string& path) const { return choice_->FileRole(path); }

void TNItemSourceSetOptions::ExcludeFiles(const std::vector<std::string>& files) { choice_->ExcludeFiles(files); }

void T1ItemSourceSetOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  source_->SaveToFile(fileName, section);
}

void T1ItemSourceSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  source_->LoadFromFile(fileName, section);
  // Checked right after the load, so a section without a usable SourceFile fails with a message
  // that names the section, before Refresh runs on a blank path.
  if (auto* file = dynamic_cast<TFileSourceOptions*>(source_.get()); file && Trim(file->SourceFile()).empty())
    throw EError("The session names no source file: \"SourceFile\" is empty or missing in its [" + section +
                 "] section.");
  // An ESourceError passes through unchanged; any other std::exception from Refresh is rethrown as
  // ESourceError with the same message, so callers need to catch only one type for a failing
  // source.
  try {
    source_->Refresh();
  } catch (const ESourceError&) {
    throw;
  } catch (const std::exception& e) {
    throw ESourceError(e.what());
  }
}

bool T1ItemSourceSetOptions::SameAs(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const T1ItemSourceSetOptions*>(&other);
  return o && source_->SameAs(*o->source_);
}

TNItemSourceSetOptions::TNItemSourceSetOptions(std::string kind, std::string setType,
                                               std::unique_ptr<TSourceOptions> source,
                                               std::unique_ptr<TSourceSetChoiceOptions> choice)
    : TSourceSetOptions(std::move(source)), kind_(std::move(kind)), setType_(std::move(setType)),
      choice_(std::move(choice)) {
  // The source record gets the set type at construction, so it is already set before any load or
  // item selection.
  source_->SetType = setType_;
}

void TNItemSourceSetOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  choice_->SaveToFile(fileName, section);
  source_->SaveToFile(fileName, section);
}

void TNItemSourceSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  choice_->LoadFromFile(fileName, section);
  // The N-to-1 type always loads the source record's keys. Any other type loads them only when
  // "MapColumns=" appears somewhere in the raw text of the whole file, not just in this section.
  bool loadSource = setType_ == kSetTypeNTo1;
  if (!loadSource) loadSource = DecodeIniBytes(ReadFileBytes(fileName)).find("MapColumns=") != std::string::npos;
  if (loadSource) source_->LoadFromFile(fileName, section);
  // An empty scan stops the load with the choice's own reason, before the source record could be
  // pointed at an empty path.
  if (choice_->FirstItemPath().empty()) throw EError(choice_->NoItemReason());
  source_->SetSourcePath(choice_->FirstItemPath());
  source_->Refresh();
}

bool TNItemSourceSetOptions::SameAs(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TNItemSourceSetOptions*>(&other);
  return o && choice_->SameAs(*o->choice_) && source_->SameAs(*o->source_);
}

std::string TNItemSourceSetOptions::Describe() const { return choice_->Describe() + "\r\n" + source_->Describe(); }

void TNItemSourceSetOptions::SelectItem(size_t index) {
  choice_->ApplyItem(*source_, index);
  if (setType_ == kSetTypeNToN) source_->ResetSelectionUnlessMapped();
  // Index 0 starts a new pass, so a width from an earlier pass is never handed on.
  if (index == 0) firstWidth_ = 0;
  // Only the N-to-1 type passes a width, and only for later items. Example: the first item has 5
  // columns, so items 1, 2 and so on are read with KnownWidth 5; index 0 and every other set type
  // get 0.
  source_->KnownWidth = setType_ == kSetTypeNTo1 && index > 0 ? firstWidth_ : 0;
  source_->Refresh();
  if (index == 0 && setType_ == kSetTypeNTo1) {
    // The file-name column is the reader's, not the file's.
    auto* file = dynamic_cast<TFileSourceOptions*>(source_.get());
    size_t names = source_->SourceColumnNames.size();
    // Example: a file source that adds a file-name column and reports 6 names stores a width of 5.
    if (file && file->AddFileNameColumn && names > 0) --names;
    firstWidth_ = static_cast<int>(names);
  }
}

}  // namespace tabulon

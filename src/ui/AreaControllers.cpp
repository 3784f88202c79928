/*
 * Wires the session's area controllers to their options and Qt controls. Source-set and target-set
 * controllers own their sub-controllers. When options arrive, each set controller keeps its own
 * view of them and hands the matching sub-options to its children, or null when the cast found
 * nothing. The rows-select and misc controllers build a small view over a bound package.
 * LoadOptions writes controls under a TEventsSilencer, and SaveOptions reads them back; both do
 * nothing until CreateView has produced a view.
 */
#include "ui/AreaControllers.h"

#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QSpinBox>

#include "dbtarget/DestSetOptions.h"
#include "log/LogUtil.h"
#include "session/ConvertMiscOptions.h"
#include "session/ConvertRowsSelectOptions.h"
#include "textsource/SourceSetOptions.h"
#include "ui/Dialogs.h"
#include "ui/PathEdit.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tabulon {

// ---- source side ----

void TSourceSetController::SetOptions(TDataConvertModel* options) {
  TDataConvertController::SetOptions(options);
  // The base call comes first so that subclasses can read sourceSet_ right after it returns.
  sourceSet_ = OptionsAs<TSourceSetOptions>(options);
}

T1ItemSourceSetController::T1ItemSourceSetController(std::unique_ptr<TSourceController> source)
    : source_(std::move(source)) {
  // The source's changes are reported as this controller's own view changes, so callers need to
  // listen only to the set.
  source_->OnChange = ViewChangedHandler();
  AddSubController(source_.get());
}

void T1ItemSourceSetController::SetOptions(TDataConvertModel* options) {
  TSourceSetController::SetOptions(options);
  // Null options, or options that are not a source set, reach the source as null rather than as a
  // stale pointer.
  source_->SetOptions(sourceSet_ ? &sourceSet_->SourceOptions() : nullptr);
}

void T1ItemSourceSetController::InitUIForSubControllers() { source_->InitUI(UIPackage()); }

TNItemSourceSetUIPackage::TNItemSourceSetUIPackage(std::unique_ptr<TPartUIPackage> choice,
                                                   std::unique_ptr<TSourceUIPackage> source,
                                                   const std::string& setType)
    : choice_(std::move(choice)), source_(std::move(source)) {
  // The package learns the set type at construction, so it is already set before any Bind call.
  source_->SetType = setType;
}

void TNItemSourceSetUIPackage::Bind(QWidget* form) {
  choice_->Bind(form);
  source_->Bind(form);
  bound_ = true;
}

TNItemSourceSetController::TNItemSourceSetController(std::unique_ptr<TDataConvertController> choice,
                                                     std::unique_ptr<TSourceController> source,
                                                     const std::string& setType)
    : choice_(std::move(choice)), source_(std::move(source)) {
  // Unlike the source, the choice does not report through ViewChangedHandler. Its changes go to
  // ChoiceChanged, which pushes the first item into the source.
  choice_->OnChange = [this](TObject* sender) { ChoiceChanged(sender); };
  source_->OnChange = ViewChangedHandler();
  // Fixes the source's set type before any options or UI reach it.
  source_->SetSetType(setType);
  AddSubController(choice_.get());
  AddSubController(source_.get());
}

void TNItemSourceSetController::SetOptions(TDataConvertModel* options) {
  TSourceSetController::SetOptions(options);
  // Kept separately from sourceSet_ because only the many-items options have Choice().
  nItem_ = OptionsAs<TNItemSourceSetOptions>(options);
  choice_->SetOptions(nItem_ ? &nItem_->Choice() : nullptr);
  source_->SetOptions(nItem_ ? &nItem_->SourceOptions() : nullptr);
}

void TNItemSourceSetController::InitUIForSubControllers() {
  // The package is used without a null check, so this controller must be given a
  // TNItemSourceSetUIPackage.
  auto* package = PackageAs<TNItemSourceSetUIPackage>();
  choice_->InitUI(&package->ChoicePackage());
  source_->InitUI(&package->SourcePackage());
}

void TNItemSourceSetController::ChoiceChanged(TObject*) {
  if (!nItem_) return;
  std::string first = nItem_->Choice().FirstItemPath();
  // When the choice has no first item, the source keeps whatever data file it had.
  if (!first.empty()) source_->SetDataFile(first);
}

// ---- target side ----

T1ItemDestSetController::T1ItemDestSetController(std::unique_ptr<TDestController> dest) : dest_(std::move(dest)) {
  dest_->OnChange = ViewChangedHandler();
  AddSubController(dest_.get());
}

void T1ItemDestSetController::SetOptions(TDataConvertModel* options) {
  TDestSetController::SetOptions(options);
  auto* set = OptionsAs<TDestSetOptions>(options);
  dest_->SetOptions(set ? &set->DestOptions() : nullptr);
}

void T1ItemDestSetController::SetSourceSetOptions(TSourceSetOptions* sourceSet) {
  TDestSetController::SetSourceSetOptions(sourceSet);
  // The target sees only the set's single source options, whether the set holds one item or many.
  dest_->SetSourceOptions(sourceSet ? &sourceSet->SourceOptions() : nullptr);
}

void T1ItemDestSetController::InitUIForSubControllers() { dest_->InitUI(UIPackage()); }

// ---- rows select ----

namespace {

// A view whose only task is to route its controls' changes to the controller.
class TSimpleView : public TDataConvertView {};

}  // namespace

void TConvertRowsSelectController::CreateView() {
  package_ = PackageAs<TConvertRowsSelectUIPackage>();
  if (!package_ || !package_->Bound()) return;
  auto view = std::make_unique<TSimpleView>();
  // Items are added only to an empty combo, so a second CreateView does not list "All" and "Part"
  // twice. The selection is still reset to "All" with the part controls hidden.
  if (package_->cbbConvertRows->count() == 0) package_->cbbConvertRows->addItems({"All", "Part"});
  package_->cbbConvertRows->setCurrentIndex(0);
  ShowPartControls(false);
  // The raw pointer is taken before the move, because `view` is empty once SetView has it.
  TDataConvertView* v = view.get();
  view->RegisterEvent(package_->cbbConvertRows, "OnChange", [this, v](TObject* sender) {
    // Any index past 0, which is "Part", shows the row count and skip controls.
    ShowPartControls(package_->cbbConvertRows->currentIndex() > 0);
    v->DoChange(sender);
  });
  view->RegisterEvent(package_->edtConvertRows, "OnChange", [v](TObject* sender) { v->DoChange(sender); });
  view->RegisterEvent(package_->edtSkipRows, "OnChange", [v](TObject* sender) { v->DoChange(sender); });
  SetView(std::move(view));
}

void TConvertRowsSelectController::ShowPartControls(bool part) {
  package_->edtConvertRows->setVisible(part);
  package_->edtSkipRows->setVisible(part);
  package_->lblSkipRows->setVisible(part);
}

void TConvertRowsSelectController::SaveOptions() {
  auto* o = OptionsAs<TConvertRowsSelectOptions>(Options());
  if (!o || !View()) return;
  o->LoadRowsType = package_->cbbConvertRows->currentText().toStdString();
  // "All" stores 0 and ignores the spin box. "Part" with a spin value of 500 stores 500.
  o->LoadRows = o->LoadRowsType == "All" ? 0 : package_->edtConvertRows->value();
  o->SkipRows = package_->edtSkipRows->value();
}

void TConvertRowsSelectController::LoadOptions() {
  auto* o = OptionsAs<TConvertRowsSelectOptions>(Options());
  if (!o || !View()) return;
  TEventsSilencer silence(View());
  int at = package_->cbbConvertRows->findText(QString::fromStdString(o->LoadRowsType));
  // If the stored type is not in the combo, the current selection stays as it is.
  if (at >= 0) package_->cbbConvertRows->setCurrentIndex(at);
  // The comparison ignores case, so a stored "PART" still shows the part controls even though
  // findText may not have matched it.
  ShowPartControls(QString::fromStdString(o->LoadRowsType).toLower() == "part");
  package_->edtConvertRows->setValue(static_cast<int>(o->LoadRows));
  package_->edtSkipRows->setValue(static_cast<int>(o->SkipRows));
}

// ---- misc ----

void TConvertMiscController::CreateView() {
  package_ = PackageAs<TConvertMiscUIPackage>();
  if (!package_ || !package_->Bound()) return;
  auto view = std::make_unique<TSimpleView>();
  TDataConvertView* v = view.get();
  package_->edtLogFile->SetReadOnly(true);
  // The edit is read-only and filled with the app data folder followed by today's date as yyyyMMdd
  // and ".log", with no separator added between them.
  package_->edtLogFile->setText(QString::fromStdString(AppDataFolder("Tabulon")) +
                                QDate::currentDate().toString("yyyyMMdd") + ".log");
  view->RegisterEvent(package_->edtErrorsToAllow, "OnChange", [v](TObject* sender) { v->DoChange(sender); });
  // Every edit of the log file name is checked at once, before the change is reported.
  view->RegisterEvent(package_->edtLogFile, "OnChange", [this, v](TObject* sender) {
    CheckLogFile();
    v->DoChange(sender);
  });
  SetView(std::move(view));
}

void TConvertMiscController::CheckLogFile() {
  QString name = package_->edtLogFile->text();
  if (name.isEmpty()) return;
  // Appending keeps what an existing log holds; a file made only for the check goes again.
  std::string path = name.toStdString();
  // Whether the file existed is recorded first, so that only a file created by the probe below is
  // deleted.
  bool existed = ::access(path.c_str(), F_OK) == 0;
  FILE* f = std::fopen(path.c_str(), "a");
  if (f) {
    std::fclose(f);
    if (!existed) std::remove(path.c_str());
    return;
  }
  // errno is read right after the failed fopen, before any other call can change it.
  QString error = QString::fromLocal8Bit(std::strerror(errno));
  ShowMessage(package_->edtLogFile->window(), "Can not create log file \"" + name + "\": " + error +
                                                   ", please select another file.");
  // The edit is emptied under the same silencer LoadOptions uses for its own writes to the
  // controls.
  TEventsSilencer silence(View());
  package_->edtLogFile->setText(QString());
}

void TConvertMiscController::SaveOptions() {
  auto* o = OptionsAs<TConvertMiscOptions>(Options());
  if (!o || !View()) return;
  o->ErrorsToAllow = package_->edtErrorsToAllow->value();
  o->LogFile = package_->edtLogFile->text().toStdString();
}

void TConvertMiscController::LoadOptions() {
  auto* o = OptionsAs<TConvertMiscOptions>(Options());
  if (!o || !View()) return;
  TEventsSilencer silence(View());
  package_->edtErrorsToAllow->setValue(static_cast<int>(o->ErrorsToAllow));
  package_->edtLogFile->setText(QString::fromStdString(o->LogFile));
}

}  // namespace tabulon

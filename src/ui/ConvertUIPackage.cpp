/*
 * Builds a conversion type's convert UI package and binds its eight parts to one form, runs load,
 * save and validation over a session's controllers, and assembles a session's controllers.
 * TConvertSessionViewConfiguration creates the controllers through the UI factory, registers them
 * with the form mapper, points each at its record in the session, hands each its package part,
 * then chains their change events. The save/load agent it creates last works through the same form
 * mapper, so loading and saving a session visit the controllers in the order they were registered.
 */
#include "ui/ConvertUIPackage.h"

#include "log/Log.h"
#include "session/ConvertSession.h"
#include "ui/ConvertSessionUIFactory.h"

namespace tabulon {

// Five parts depend on the conversion type and come from the factory; rows-select and misc are the
// same classes for every type.
TConvertUIPackage::TConvertUIPackage(const TConvertTypeOptions& convertType, TConvertSessionUIFactory& factory)
    : convertType_(convertType),
      source_(factory.NewSourceAreaUIPackage(convertType)),
      dest_(factory.NewDestAreaUIPackage(convertType)),
      itemMap_(factory.NewItemMapUIPackage(convertType)),
      fieldMap_(factory.NewFieldMapUIPackage(convertType)),
      preview_(factory.NewPreviewUIPackage(convertType)),
      rowsSelect_(std::make_unique<TConvertRowsSelectUIPackage>()),
      misc_(std::make_unique<TConvertMiscUIPackage>()),
      execute_(factory.NewExecuteUIPackage(convertType)) {}

TConvertUIPackage::~TConvertUIPackage() = default;

void TConvertUIPackage::Bind(QWidget* form) {
  // Each part is dereferenced unchecked, so the factory must return a package for every area.
  for (TUIPackage* p : std::initializer_list<TUIPackage*>{source_.get(), dest_.get(), itemMap_.get(), fieldMap_.get(),
                                                          preview_.get(), rowsSelect_.get(), misc_.get(),
                                                          execute_.get()})
    p->Bind(form);
}

void TBatchConvertUIPackage::Bind(QWidget* form) {
  TConvertUIPackage::Bind(form);
  // The grid hand-off happens only when the item-map part and the run part are both of these
  // classes; otherwise only the base binding is done.
  auto* items = dynamic_cast<TItemMapUIPackage*>(&ItemMap());
  auto* run = dynamic_cast<TNItemConvertExecuteUIPackage*>(&Execute());
  if (items && run) run->GridOutput().SetGrid(items->grdTables);
}

// ---- form mapper ----

namespace {

// Visits controllers in the order they were added and stops at the first one that throws: the
// class and operation are logged with the original message, but the raised error carries only the
// fixed failure text, and later controllers are not reached.
template <class F>
void EachControllerOrRaise(const std::vector<TDataConvertController*>& controllers, const char* operation,
                           const char* failure, F f) {
  for (TDataConvertController* c : controllers) {
    try {
      f(*c);
    } catch (const std::exception& e) {
      TLog::Global().Error("Class: " + c->ClassName() + "." + operation + ", " + e.what());
      throw EError(failure);
    }
  }
}

}  // namespace

void TConvertSessionFormMapper::LoadSessionOptions() {
  EachControllerOrRaise(controllers_, "LoadSessionOptions", "Can not load session",
                        [](TDataConvertController& c) { c.LoadSessionOptions(); });
}

void TConvertSessionFormMapper::SaveSessionOptions() {
  EachControllerOrRaise(controllers_, "SaveSessionOptions", "Can not save session",
                        [](TDataConvertController& c) { c.SaveSessionOptions(); });
}

// Stops at the first invalid controller; an empty list counts as valid.
bool TConvertSessionFormMapper::IsInputValid() {
  for (TDataConvertController* c : controllers_)
    if (!c->IsInputValid()) return false;
  return true;
}

// ---- view configuration ----

TConvertSessionViewConfiguration::TConvertSessionViewConfiguration(TConvertSession& session,
                                                                   TConvertUIPackage& package,
                                                                   TConvertSessionUIFactory& factory,
                                                                   TSessionManager* manager)
    : session_(session) {
  const TConvertTypeOptions& type = session.ConvertTypeOptions();
  sourceSet_ = factory.NewSourceSetController(type);
  destSet_ = factory.NewDestSetController(type);
  itemMap_ = factory.NewItemMapController(type);
  fieldMap_ = factory.NewFieldMapController(type);
  preview_ = factory.NewPreviewController(type);
  rowsSelect_ = std::make_unique<TConvertRowsSelectController>();
  execute_ = factory.NewExcuteController(type);
  misc_ = std::make_unique<TConvertMiscController>();
  // This order (source set, dest set, item map, field map, preview, rows select, execute, misc) is
  // the order in which loading, saving and validation visit the controllers.
  for (TDataConvertController* c : std::initializer_list<TDataConvertController*>{
           sourceSet_.get(), destSet_.get(), itemMap_.get(), fieldMap_.get(), preview_.get(), rowsSelect_.get(),
           execute_.get(), misc_.get()})
    formMapper_.Add(c);

  // The controllers keep pointers into the session's records, so the session must outlive this
  // configuration; field map and preview get the source and dest options held inside the two set
  // records.
  TSourceSetOptions& sourceSet = session.SourceSetOptions();
  TDestSetOptions& destSet = session.DestSetOptions();
  sourceSet_->SetOptions(&sourceSet);
  destSet_->SetOptions(&destSet);
  destSet_->SetSourceSetOptions(&sourceSet);
  itemMap_->SetOptions(&session.ItemMapOptions());
  fieldMap_->SetSourceOptions(&sourceSet.SourceOptions());
  fieldMap_->SetDestOptions(&destSet.DestOptions());
  preview_->SetSourceOptions(&sourceSet.SourceOptions());
  preview_->SetDestOptions(&destSet.DestOptions());
  rowsSelect_->SetOptions(&session.RowsSelectOptions());
  execute_->SetSession(&session);
  misc_->SetOptions(&session.MiscOptions());

  sourceSet_->InitUI(&package.SourceArea());
  destSet_->InitUI(&package.DestArea());
  itemMap_->InitUI(&package.ItemMap());
  fieldMap_->InitUI(&package.FieldMap());
  preview_->InitUI(&package.Preview());
  rowsSelect_->InitUI(&package.RowsSelect());
  // Unlike TBatchConvertUIPackage::Bind, the grid goes to the run part here only when it reports
  // batch output to the grid, and this is done before the run controller gets its part.
  if (auto* run = dynamic_cast<TNItemConvertExecuteUIPackage*>(&package.Execute())) {
    auto* items = dynamic_cast<TItemMapUIPackage*>(&package.ItemMap());
    if (run->BatchOutputToGrid() && items) run->GridOutput().SetGrid(items->grdTables);
  }
  execute_->InitUI(&package.Execute());
  misc_->InitUI(&package.Misc());

  // A source change reaches every area after it except rows select, execute and misc; the lambdas
  // capture this, so they are valid only while the configuration lives.
  sourceSet_->OnChange = [this](TObject*) {
    destSet_->SourceChanged();
    itemMap_->SourceChanged();
    fieldMap_->SourceChanged();
    preview_->SourceChanged();
  };
  destSet_->OnChange = [this](TObject*) {
    itemMap_->DestChanged();
    fieldMap_->DestChanged();
  };
  fieldMap_->OnChange = [this](TObject*) { preview_->FieldMapChanged(); };

  // The agent gets the form mapper, so its loads and saves pass through all eight controllers.
  agent_ = manager ? std::make_unique<TConvertSessionSaveLoadAgent>(session, formMapper_, *manager)
                   : std::make_unique<TConvertSessionSaveLoadAgent>(session, formMapper_);
}

TConvertSessionViewConfiguration::~TConvertSessionViewConfiguration() = default;

}  // namespace tabulon

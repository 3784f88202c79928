/*
 * Runs the table target's area. Packages look up the form's controls by name, views fill and read
 * the combo boxes from the target database's dictionary, and controllers copy values between views
 * and stored options. A package must be bound before its controller's CreateView, which builds no
 * view for an unbound package. TTableDestController owns the schema and table sub-controllers: a
 * schema change sends the stored schema to the table view, and table changes go up through the
 * outer handler. The table view repopulates its combos under TEventsSilencer, and only deliberate
 * steps (a pick, NewTable, SuggestTable) call DoChange.
 */
#include "ui/TableDestUI.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>

#include "core/AppGlobals.h"
#include "dbtarget/DBDictionary.h"
#include "dbtarget/DBObjectFactory.h"
#include "dbtarget/DestTableCreator.h"
#include "dbtarget/TableDestOptions.h"
#include "platform/Utf8.h"
#include "ui/Dialogs.h"
#include "ui/SqlForm.h"
#include "ui/TxtSourceUI.h"

namespace tabulon {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Index of the item of that text, ignoring case; -1 when absent.
int FindText(QComboBox* combo, const std::string& text) {
  // MatchFixedString compares whole texts without regard to case, so "ORDERS" finds the item
  // "Orders".
  return combo->findText(Q(text), Qt::MatchFixedString);
}

// Sets the wait cursor for one scope and restores it in the destructor, also on early return or
// exception.
class TWaitCursor {
 public:
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

TDBDictionary* TargetDictionary() {
  TDBObjectFactory* factory = DestDBObjectFactory();
  // Null when no factory is set; every caller below checks for it.
  return factory ? &factory->Dictionary() : nullptr;
}

// ---- packages ----

void TDestSchemaUIPackage::Bind(QWidget* form) {
  lblDestSchema = FindControl<QLabel>(form, "lblDestSchema");
  cbbDestSchema = FindControl<QComboBox>(form, "cbbDestSchema");
  // grdTableList is looked up as optional and may stay null.
  grdTableList = FindOptionalControl<QAbstractItemView>(form, "grdTableList");
  // Controllers test this flag through Bound() and build no view without it.
  bound_ = true;
}

void TDestTableUIPackage::Bind(QWidget* form) {
  cbbDestTable = FindControl<QComboBox>(form, "cbbDestTable");
  btnNewTable = FindControl<QAbstractButton>(form, "btnNewTable");
  btnRefreshTables = FindControl<QAbstractButton>(form, "btnRefreshTables");
  cbbLoadType = FindControl<QComboBox>(form, "cbbLoadType");
  lblUpdateKey = FindControl<QLabel>(form, "lblUpdateKey");
  cbbUpdateKey = FindControl<QComboBox>(form, "cbbUpdateKey");
  btnShowTableData = FindOptionalControl<QAbstractButton>(form, "btnShowTableData");
  btnShowTableCount = FindOptionalControl<QAbstractButton>(form, "btnShowTableCount");
  bound_ = true;
}

void TTableDestUIPackage::Bind(QWidget* form) {
  // Both parts bind against the same form, so their controls live side by side there.
  schema_.Bind(form);
  table_.Bind(form);
  bound_ = true;
}

// ---- schema view ----

TDestSchemaView::TDestSchemaView(TDestSchemaUIPackage& package) : package_(package) {
  TDBDictionary* dict = TargetDictionary();
  // The schema label and combo are hidden both when there is no dictionary and when it has no
  // schemas.
  bool schemas = dict && dict->SupportsSchema();
  package_.lblDestSchema->setVisible(schemas);
  package_.cbbDestSchema->setVisible(schemas);
  if (dict) {
    package_.cbbDestSchema->clear();
    for (const auto& s : dict->GetSchemas()) package_.cbbDestSchema->addItem(Q(s));
    SelectSchema(dict->GetDefaultSchema());
  }
  // The wait cursor stays up through DoChange, which for the table destination reloads the table
  // list of the new schema.
  RegisterEvent(package_.cbbDestSchema, "OnChange", [this](TObject* sender) {
    TWaitCursor wait;
    DoChange(sender);
  });
}

void TDestSchemaView::SelectSchema(const std::string& schema) {
  QComboBox* c = package_.cbbDestSchema;
  int at = FindText(c, schema);
  // An unknown name falls back to the first schema. On an empty combo the index stays -1, and
  // nothing is selected.
  if (at < 0 && c->count() > 0) at = 0;
  c->setCurrentIndex(at);
}

std::string TDestSchemaView::SchemaText() const { return package_.cbbDestSchema->currentText().toStdString(); }

// ---- table view ----

TDestTableView::TDestTableView(TDestTableUIPackage& package) : package_(package) {
  // The schema stays empty when no dictionary exists.
  if (TDBDictionary* dict = TargetDictionary()) schema_ = dict->GetDefaultSchema();
  // The four default load types are added only when the form brings none. ShowKeyControls then
  // reads the current text through TDestTableOptions::LoadTypeIndex.
  if (package_.cbbLoadType->count() == 0) package_.cbbLoadType->addItems({"Append", "Replace", "Update", "Upsert"});
  package_.cbbLoadType->setCurrentIndex(0);
  ShowKeyControls();
  ReloadTables();
  // Starts with no table chosen, even though ReloadTables already set -1.
  package_.cbbDestTable->setCurrentIndex(-1);
  RegisterEvent(package_.btnNewTable, "OnClick", [this](TObject*) { NewTable(); });
  RegisterEvent(package_.btnRefreshTables, "OnClick", [this](TObject*) { RefreshTables(); });
  RegisterEvent(package_.cbbDestTable, "OnChange", [this](TObject* sender) {
    {
      // The key list reloads silently, so the refill of cbbUpdateKey raises no change of its own.
      // Only the table change below is reported.
      TEventsSilencer silence(this);
      ReloadUpdateKeys();
    }
    DoChange(sender);
  });
  RegisterEvent(package_.cbbLoadType, "OnChange", [this](TObject* sender) {
    ShowKeyControls();
    DoChange(sender);
  });
  RegisterEvent(package_.cbbUpdateKey, "OnChange", [this](TObject* sender) { DoChange(sender); });
}

TDestTableView::~TDestTableView() = default;

void TDestTableView::SetSchema(const std::string& schema) {
  // The same schema keeps the list as it is. Otherwise the current table name is reselected in the
  // new list, or cleared when the new schema lacks it.
  if (schema == schema_) return;
  schema_ = schema;
  std::string table = TableText();
  TEventsSilencer silence(this);
  ReloadTables();
  SelectTable(table);
}

void TDestTableView::ReloadTables() {
  TEventsSilencer silence(this);
  QComboBox* c = package_.cbbDestTable;
  c->clear();
  // Without a dictionary the list stays empty.
  if (TDBDictionary* dict = TargetDictionary())
    for (const auto& t : dict->GetTables(schema_)) c->addItem(Q(t));
  c->setCurrentIndex(-1);
}

void TDestTableView::SelectTable(const std::string& name) {
  TEventsSilencer silence(this);
  // An empty name or an absent table gives index -1, which clears the selection. The key list then
  // follows the new selection and is empty when none is chosen.
  package_.cbbDestTable->setCurrentIndex(name.empty() ? -1 : FindText(package_.cbbDestTable, name));
  ReloadUpdateKeys();
}

void TDestTableView::ReloadUpdateKeys() {
  TEventsSilencer silence(this);
  QComboBox* c = package_.cbbUpdateKey;
  c->clear();
  c->setEditText(QString());
  std::string table = TableText();
  TDBDictionary* dict = TargetDictionary();
  if (table.empty() || !dict) return;
  QStringList keys;
  // Unique-index fields come first, then the remaining fields not already listed, compared without
  // case. Unique "ID" with fields id and name gives ID, name.
  for (const auto& k : dict->GetUniqueIndexFields(schema_, table)) keys << Q(k);
  for (const auto& f : dict->GetFieldNames(schema_, table))
    if (!keys.contains(Q(f), Qt::CaseInsensitive)) keys << Q(f);
  c->addItems(keys);
  c->setCurrentIndex(-1);
  // The text is cleared again after the items are added, so no key counts as chosen.
  c->setEditText(QString());
}

void TDestTableView::SelectLoadType(const std::string& loadType) {
  TEventsSilencer silence(this);
  int at = FindText(package_.cbbLoadType, loadType);
  // An unknown load type leaves the current selection as it is.
  if (at >= 0) package_.cbbLoadType->setCurrentIndex(at);
  ShowKeyControls();
}

void TDestTableView::SetUpdateKey(const std::string& key) {
  TEventsSilencer silence(this);
  QComboBox* c = package_.cbbUpdateKey;
  int at = FindText(c, key);
  // A key not offered in the list is shown as edit text, so a stored value still shows and is read
  // back by UpdateKeyText.
  if (at >= 0)
    c->setCurrentIndex(at);
  else
    c->setEditText(Q(key));
}

void TDestTableView::ShowKeyControls() {
  // Validate uses the same threshold of 2 to demand a key.
  bool key = TDestTableOptions::LoadTypeIndex(LoadTypeText()) >= 2;
  package_.lblUpdateKey->setVisible(key);
  package_.cbbUpdateKey->setVisible(key);
}

void TDestTableView::SuggestTable(const std::string& name) {
  SelectTable(name);
  // A change is raised only when the name matched a table.
  if (!TableText().empty()) DoChange(this);
}

void TDestTableView::NewTable() {
  // The proposals read the whole file: on a worker, never in this thread.
  if (source_ && !AwaitFieldTypeProposals(*source_, package_.btnNewTable ? package_.btnNewTable->window() : nullptr))
    return;
  TDestTableCreator creator;
  creator.SetTargetSchema(schema_);
  creator.SetSourceOptions(source_);
  // A cancelled creation changes nothing.
  if (!creator.Execute()) return;
  std::string created = creator.GetTableName();
  {
    // The reload and reselect stay silent, and one DoChange follows for the new table.
    TEventsSilencer silence(this);
    ReloadTables();
    SelectTable(created);
  }
  DoChange(this);
}

void TDestTableView::RefreshTables() {
  TWaitCursor wait;
  // The table text is kept before the reload and reselected by name afterwards.
  std::string table = TableText();
  TEventsSilencer silence(this);
  ReloadTables();
  SelectTable(table);
}

bool TDestTableView::Validate() {
  // Shows the message, moves focus to the control at fault and gives false for the caller to
  // return.
  auto fail = [](QWidget* focus, const QString& text) {
    ShowMessage(focus->window(), text);
    focus->setFocus();
    return false;
  };
  if (TableText().empty()) return fail(package_.cbbDestTable, "select table name");
  // A table dropped since the list was read would fail only at the run.
  if (TDBDictionary* dict = TargetDictionary()) {
    bool found = false;
    // Compares without case against a fresh read of the tables, not against the combo's items.
    for (const auto& t : dict->GetTables(schema_)) found = found || SameText(t, TableText());
    if (!found)
      return fail(package_.cbbDestTable, QString("Table %1 no longer exists in the database; refresh the list and "
                                                 "choose a table.")
                                             .arg(package_.cbbDestTable->currentText()));
  }
  if (LoadTypeText().empty()) return fail(package_.cbbLoadType, "select load type");
  if (TDestTableOptions::LoadTypeIndex(LoadTypeText()) >= 2 && UpdateKeyText().empty())
    return fail(package_.cbbUpdateKey, "select update key");
  return true;
}

std::string TDestTableView::TableText() const { return package_.cbbDestTable->currentText().toStdString(); }
std::string TDestTableView::LoadTypeText() const { return package_.cbbLoadType->currentText().toStdString(); }
std::string TDestTableView::UpdateKeyText() const {
  // Trimmed, so a key of only spaces counts as empty, both in Validate and when saved.
  return package_.cbbUpdateKey->currentText().trimmed().toStdString();
}

// ---- schema controller ----

void TDestSchemaController::SetOptions(TDataConvertModel* options) {
  TDataConvertController::SetOptions(options);
  // schema_ may end up null. SaveOptions and LoadOptions check it together with the view.
  schema_ = OptionsAs<TDestSchemaOptions>(options);
}

void TDestSchemaController::CreateView() {
  auto* package = PackageAs<TDestSchemaUIPackage>();
  // A missing or unbound package leaves the controller without a view.
  if (!package || !package->Bound()) return;
  SetView(std::make_unique<TDestSchemaView>(*package));
}

void TDestSchemaController::SaveOptions() {
  if (!schema_ || !View()) return;
  // Stores the combo's current text, which is empty when no schema is shown.
  schema_->DestSchema = SchemaView()->SchemaText();
}

void TDestSchemaController::LoadOptions() {
  if (!schema_ || !View()) return;
  // The view's events stay silent while the stored schema is selected.
  TEventsSilencer silence(View());
  SchemaView()->SelectSchema(schema_->DestSchema);
}

// ---- table controller ----

void TDestTableController::SetOptions(TDataConvertModel* options) {
  TDataConvertController::SetOptions(options);
  table_ = OptionsAs<TDestTableOptions>(options);
}

void TDestTableController::SetSourceOptions(TSourceOptions* source) {
  source_ = source;
  // Also kept in source_, so CreateView hands it to a view made later.
  if (TableView()) TableView()->SetSourceOptions(source);
}

void TDestTableController::CreateView() {
  auto* package = PackageAs<TDestTableUIPackage>();
  if (!package || !package->Bound()) return;
  auto view = std::make_unique<TDestTableView>(*package);
  view->SetSourceOptions(source_);
  SetView(std::move(view));
}

void TDestTableController::SaveOptions() {
  if (!table_ || !View()) return;
  table_->DestTable = TableView()->TableText();
  table_->LoadType = TableView()->LoadTypeText();
  table_->UpdateKey = TableView()->UpdateKeyText();
}

void TDestTableController::LoadOptions() {
  if (!table_ || !View()) return;
  TEventsSilencer silence(View());
  TDestTableView* v = TableView();
  // The order matters. The schema comes first so the table list belongs to it. SelectTable then
  // fills the key list, SelectLoadType shows or hides the key controls, and the key is set last,
  // against that list.
  v->SetSchema(table_->Schema);
  v->SelectTable(table_->DestTable);
  v->SelectLoadType(table_->LoadType);
  v->SetUpdateKey(table_->UpdateKey);
}

// ---- table destination controller ----

TTableDestController::TTableDestController() {
  schema_.OnChange = [this](TObject*) {
    // Reads the schema stored in the options, not the combo text, and does nothing until a table
    // view and options exist.
    if (table_.TableView() && dest_) table_.TableView()->SetSchema(dest_->SchemaOptions.DestSchema);
  };
  table_.OnChange = ViewChangedHandler();
  AddSubController(&schema_);
  AddSubController(&table_);
}

void TTableDestController::SetOptions(TDataConvertModel* options) {
  TDestController::SetOptions(options);
  dest_ = OptionsAs<TTableDestOptions>(options);
  // Without table-destination options both sub-controllers get null and their loads and saves do
  // nothing.
  schema_.SetOptions(dest_ ? &dest_->SchemaOptions : nullptr);
  table_.SetOptions(dest_ ? &dest_->TableOptions : nullptr);
}

void TTableDestController::SetSourceOptions(TSourceOptions* source) {
  TDestController::SetSourceOptions(source);
  table_.SetSourceOptions(source);
}

void TTableDestController::InitUIForSubControllers() {
  auto* package = PackageAs<TTableDestUIPackage>();
  if (!package) return;
  schema_.InitUI(&package->Schema());
  table_.InitUI(&package->Table());
  // Passes the source to the table controller again once both parts have their UI.
  table_.SetSourceOptions(source_);
}

void TTableDestController::SourceChanged() {
  if (!source_ || !table_.TableView()) return;
  // Names the table after the source's ItemName. Nothing is selected or raised when no such table
  // exists.
  table_.TableView()->SuggestTable(source_->ItemName);
}

std::function<void(const std::string&)>& TTableDestController::ResultViewer() {
  // A function-local static that lives for the whole process. Assigning through the returned
  // reference replaces the viewer for all later calls.
  static std::function<void(const std::string&)> viewer = [](const std::string& sql) {
    auto form = std::make_unique<TSqlForm>();
    form->SetDatabase(DestDBObjectFactory());
    form->SetSql(Q(sql));
    form->ShowResultModal();
  };
  return viewer;
}

void TTableDestController::ViewResult() {
  TDBDictionary* dict = TargetDictionary();
  if (!dest_ || !dict) return;
  // The dictionary builds the schema-qualified name in its own syntax, and every row of the table
  // is selected.
  std::string sql =
      "select * from " + dict->GetQualifiedName(dest_->SchemaOptions.DestSchema, dest_->TableOptions.DestTable);
  ResultViewer()(sql);
}

}  // namespace tabulon

/*
 * Fills and reads the field-map grid, one row per source column: an Include check, the source
 * name, a target-field drop-down for table targets, a date-format drop-down and a NULLIF text.
 * TFieldMapView handles the shared columns, and TTableFieldMapView adds the target drop-downs in
 * RowsAdded, called from SetRows. TTableFieldMapController loads source columns and target fields
 * into the view and proposes a mapping in AutoMap, with events silenced throughout. SaveOptions
 * copies the grid into the source and destination options, LoadOptions reads them back, and
 * CheckInput requires the update key to be mapped.
 */
#include "ui/FieldMapUI.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableWidget>
#include <algorithm>

#include "core/AppGlobals.h"
#include "dbtarget/DBObjectFactory.h"
#include "dbtarget/TableCreator.h"
#include "dbtarget/TableDestOptions.h"
#include "textsource/FieldTypeSampling.h"
#include "textsource/TxtSourceOptions.h"
#include "platform/Utf8.h"
#include "ui/Dialogs.h"
#include "values/DateFormatMatcher.h"

namespace tabulon {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// QString's trimming removes every whitespace character Qt recognises, not only ASCII blanks.
std::string TrimmedName(const std::string& s) { return QString::fromStdString(s).trimmed().toStdString(); }

}  // namespace

void TFieldMapUIPackage::Bind(QWidget* form) {
  // The check box is optional; a null cbMapColumns is read elsewhere as mapping always on.
  cbMapColumns = FindOptionalControl<QCheckBox>(form, "cbMapColumns");
  grdFields = FindControl<QTableWidget>(form, "grdFields");
  btnSelectAll = FindControl<QAbstractButton>(form, "btnSelectAll");
  btnSelectNone = FindControl<QAbstractButton>(form, "btnSelectNone");
  bound_ = true;
}

void FitFieldMapColumns(QTableWidget* grid) {
  using V = TFieldMapView;
  QHeaderView* h = grid->horizontalHeader();
  // Include, the format and NULLIF as wide as their captions (the format's
  // drop-down needs no more); the two names share the rest. The header itself
  // shares it out whenever the viewport changes, so the columns never add up to
  // more than the grid shows (a width worked out here went stale when the row
  // numbers took their place, and pushed NULLIF out of sight).
  auto shown = [&](int c) { return !grid->isColumnHidden(c); };
  h->setStretchLastSection(false);
  h->setMinimumSectionSize(40);
  h->setSectionResizeMode(QHeaderView::Fixed);
  h->setSectionResizeMode(V::clmFileData, QHeaderView::Stretch);
  h->setSectionResizeMode(V::clmFieldName, QHeaderView::Stretch);
  // Include is as wide as its caption; the format column gets at least 100 px and NULLIF at least
  // 64, each only while shown.
  grid->setColumnWidth(V::clmInclude, h->sectionSizeHint(V::clmInclude));
  if (shown(V::clmDataFormat)) grid->setColumnWidth(V::clmDataFormat, std::max(h->sectionSizeHint(V::clmDataFormat), 100));
  if (shown(V::clmNullIf)) grid->setColumnWidth(V::clmNullIf, std::max(h->sectionSizeHint(V::clmNullIf), 64));
}

void KeepFieldMapColumnsFitted(QTableWidget* grid) { FitFieldMapColumns(grid); }

// ---- TFieldMapView ----

TFieldMapView::TFieldMapView(TFieldMapUIPackage& package) : package_(package) {}

void TFieldMapView::SetRows(const std::vector<std::string>& sourceNames) {
  QTableWidget* g = package_.grdFields;
  g->clearContents();
  g->setRowCount(static_cast<int>(sourceNames.size()));
  for (int r = 0; r < g->rowCount(); ++r) {
    auto* include = new QTableWidgetItem;
    include->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    // Every row starts included, with an empty format and NULL as its NULLIF text.
    include->setCheckState(Qt::Checked);
    g->setItem(r, clmInclude, include);
    auto* name = new QTableWidgetItem(Q(sourceNames[static_cast<size_t>(r)]));
    name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    g->setItem(r, clmFileData, name);
    auto* format = new QComboBox(g);
    // Each drop-down gets its own name per row, such as cbbFormat3. The empty first entry means no
    // format chosen.
    format->setObjectName(QString("cbbFormat%1").arg(r));
    format->setEditable(true);
    format->setFocusPolicy(Qt::StrongFocus);
    format->addItem(QString());
    format->addItems(formats_);
    format->setCurrentIndex(0);
    g->setCellWidget(r, clmDataFormat, format);
    g->setItem(r, clmNullIf, new QTableWidgetItem("NULL"));
  }
  // Only the table view has target drop-downs; the cast adds them after the shared cells exist and
  // before the tab order is set.
  if (auto* table = dynamic_cast<TTableFieldMapView*>(this)) table->RowsAdded();
  // The cells' drop-downs are made after the page's other controls, so Tab would
  // reach them last; they go right after the grid, row by row.
  QWidget* prev = g;
  for (int r = 0; r < g->rowCount(); ++r)
    for (int c : {int(clmFieldName), int(clmDataFormat)})
      if (QWidget* w = g->cellWidget(r, c)) {
        QWidget::setTabOrder(prev, w);
        prev = w;
      }
}

int TFieldMapView::RowCount() const { return package_.grdFields->rowCount(); }
int TFieldMapView::SelectedRow() const { return package_.grdFields->currentRow(); }

void TFieldMapView::SelectRow(int row) {
  // The current cell goes to the target column, so the keyboard lands on the drop-down the user
  // most likely has to fix.
  package_.grdFields->setCurrentCell(row, clmFieldName);
  package_.grdFields->selectRow(row);
}

bool TFieldMapView::GetInclude(int row) const {
  QTableWidgetItem* i = package_.grdFields->item(row, clmInclude);
  return i && i->checkState() == Qt::Checked;
}

void TFieldMapView::SetInclude(int row, bool include) {
  if (QTableWidgetItem* i = package_.grdFields->item(row, clmInclude))
    i->setCheckState(include ? Qt::Checked : Qt::Unchecked);
}

void TFieldMapView::SetAllIncluded(bool include) {
  for (int r = 0; r < RowCount(); ++r) SetInclude(r, include);
}

std::string TFieldMapView::GetSourceName(int row) const {
  QTableWidgetItem* i = package_.grdFields->item(row, clmFileData);
  return i ? i->text().toStdString() : std::string();
}

QComboBox* TFieldMapView::FormatCombo(int row) const {
  return qobject_cast<QComboBox*>(package_.grdFields->cellWidget(row, clmDataFormat));
}

std::string TFieldMapView::GetFormat(int row) const {
  QComboBox* c = FormatCombo(row);
  return c ? c->currentText().trimmed().toStdString() : std::string();
}

void TFieldMapView::SetFormat(int row, const std::string& format) {
  if (QComboBox* c = FormatCombo(row)) {
    // A listed format selects its entry; any other text goes into the editable box, so a free-form
    // format survives loading.
    int at = c->findText(Q(format));
    if (at >= 0)
      c->setCurrentIndex(at);
    else
      c->setEditText(Q(format));
  }
}

std::string TFieldMapView::GetNullIf(int row) const {
  QTableWidgetItem* i = package_.grdFields->item(row, clmNullIf);
  return i ? i->text().toStdString() : std::string();
}

void TFieldMapView::SetNullIf(int row, const std::string& text) {
  QTableWidgetItem* i = package_.grdFields->item(row, clmNullIf);
  // The NULLIF cell is created when missing, so writing never fails on a row without one.
  if (!i) package_.grdFields->setItem(row, clmNullIf, i = new QTableWidgetItem);
  i->setText(Q(text));
}

void TFieldMapView::SetFormatList(const std::vector<std::string>& formats) {
  formats_.clear();
  for (const auto& f : formats) formats_ << Q(f);
  QTableWidget* g = package_.grdFields;
  // An empty list hides the format column, and the fit below then leaves it alone.
  g->setColumnHidden(clmDataFormat, formats_.isEmpty());
  FitFieldMapColumns(g);
  FormatsLoaded();
}

// No check box counts as checked.
bool TFieldMapView::MapColumnsChecked() const { return !package_.cbMapColumns || package_.cbMapColumns->isChecked(); }

void TFieldMapView::SetMapColumns(bool on) {
  if (package_.cbMapColumns) package_.cbMapColumns->setChecked(on);
}

bool TFieldMapView::Validate() {
  if (package_.cbMapColumns && !package_.cbMapColumns->isChecked()) return true;
  QTableWidget* g = package_.grdFields;
  auto fail = [&](int row, const QString& text) {
    ShowMessage(g->window(), text);
    if (row >= 0) SelectRow(row);
    g->setFocus();
    return false;
  };
  bool any = false;
  // At least one row must be included.
  for (int r = 0; r < RowCount(); ++r) any = any || GetInclude(r);
  if (!any) return fail(-1, "please select table fields.");
  for (int r = 0; r < RowCount(); ++r)
    if (GetInclude(r) && GetTargetField(r).empty()) return fail(r, QString("please config field #%1").arg(r + 1));
  // Each included row is checked against every other included row, and the later one is blamed: if
  // rows #2 and #5 both target "ID", the message names field #5 against field #2 and selects row
  // #5.
  for (int i = 0; i < RowCount(); ++i) {
    if (!GetInclude(i)) continue;
    std::string target = GetTargetField(i);
    for (int j = 0; j < RowCount(); ++j)
      if (j != i && GetInclude(j) && GetTargetField(j) == target)
        return fail(j, QString("field #%1 should not same as field #%2 please change it.").arg(j + 1).arg(i + 1));
  }
  return true;
}

// ---- TTableFieldMapView ----

QComboBox* TTableFieldMapView::TargetCombo(int row) const {
  return qobject_cast<QComboBox*>(package_.grdFields->cellWidget(row, clmFieldName));
}

void TTableFieldMapView::RowsAdded() {
  QTableWidget* g = package_.grdFields;
  for (int r = 0; r < g->rowCount(); ++r) {
    auto* c = new QComboBox(g);
    c->setObjectName(QString("cbbField%1").arg(r));
    c->setFocusPolicy(Qt::StrongFocus);
    c->addItem(QString());
    c->addItems(fields_);
    c->setCurrentIndex(0);
    // Only a choice of the user's proposes a format (not the mapping itself).
    QObject::connect(c, &QComboBox::activated, c, [this, r](int) {
      if (OnTargetFieldChosen) OnTargetFieldChosen(r);
    });
    g->setCellWidget(r, clmFieldName, c);
  }
}

std::string TTableFieldMapView::GetTargetField(int row) const {
  QComboBox* c = TargetCombo(row);
  // Index 0 is the empty entry, which reads as no target.
  return c && c->currentIndex() > 0 ? c->currentText().toStdString() : std::string();
}

void TTableFieldMapView::SetTargetField(int row, const std::string& name) {
  QComboBox* c = TargetCombo(row);
  if (!c) return;
  // An exact match is tried first, then a case-insensitive one. "id" against ["ID", "Name"] gives
  // at = 0, so entry 1 is chosen. A name that is not found gives at = -1 and entry 0, which clears
  // the target.
  int at = name.empty() ? -1 : fields_.indexOf(Q(name), 0);
  if (at < 0 && !name.empty())
    for (int i = 0; i < fields_.size(); ++i)
      if (fields_[i].compare(Q(name), Qt::CaseInsensitive) == 0) {
        at = i;
        break;
      }
  c->setCurrentIndex(at + 1);
}

void TTableFieldMapView::SetTargetFields(const std::vector<std::string>& names) {
  fields_.clear();
  for (const auto& n : names) fields_ << Q(n);
  for (int r = 0; r < RowCount(); ++r) {
    QComboBox* c = TargetCombo(r);
    if (!c) continue;
    // Each row's choice is kept across the rebuild; a name missing from the new list is cleared by
    // SetTargetField.
    QString kept = c->currentIndex() > 0 ? c->currentText() : QString();
    c->clear();
    c->addItem(QString());
    c->addItems(fields_);
    SetTargetField(r, kept.toStdString());
  }
}

// ---- TTableFieldMapController ----

void TTableFieldMapController::SetDestOptions(TDestOptions* dest) {
  TFieldMapController::SetDestOptions(dest);
  // Null when the destination is not a table; the controller then maps nothing and checks no
  // update key.
  tableDest_ = dynamic_cast<TTableDestOptions*>(dest);
}

void TTableFieldMapController::CreateView() {
  auto* package = PackageAs<TFieldMapUIPackage>();
  if (!package || !package->Bound()) return;
  auto view = std::make_unique<TTableFieldMapView>(*package);
  TTableFieldMapView* v = view.get();
  std::vector<std::string> formats;
  if (dest_ && dest_->DateFormatMatcher) {
    formats = dest_->DateFormatMatcher->FormatList();
    // Auto Detect is put first when the matcher's list lacks it.
    if (!formats.empty() && std::find(formats.begin(), formats.end(), "Auto Detect") == formats.end())
      formats.insert(formats.begin(), "Auto Detect");
  }
  v->SetFormatList(formats);
  v->OnTargetFieldChosen = [this](int row) { TargetFieldChosen(row); };
  view->RegisterEvent(package->btnSelectAll, "OnClick", [v](TObject* sender) {
    // The view raises its change once after all rows are set, not once per row.
    v->SetAllIncluded(true);
    v->DoChange(sender);
  });
  view->RegisterEvent(package->btnSelectNone, "OnClick", [v](TObject* sender) {
    v->SetAllIncluded(false);
    v->DoChange(sender);
  });
  SetView(std::move(view));
}

std::string TTableFieldMapController::GetFieldFormat(const std::string& fieldName, int row) {
  // No format unless both options exist, the matcher is enabled and the field is a date field.
  if (!dest_ || !source_ || !dest_->DateFormatMatcher || !dest_->DateFormatMatcher->IsEnabled()) return std::string();
  if (!dest_->DateFormatMatcher->IsDateField(fieldName)) return std::string();
  // The layout every value of the column matched, once the file has been read
  // for its proposals; the first rows alone may fit a wrong one ("01/02/2020"
  // reads as mm/dd/yyyy until "13/02/2020" comes).
  if (auto* txt = dynamic_cast<TTxtSourceOptions*>(source_); txt && row >= 0) {
    // The proposals are indexed by grid row, so row r reads the r-th kept proposal.
    auto kept = KeptFieldTypeProposals(txt->SampleKey());
    if (kept && static_cast<size_t>(row) < kept->size() && !(*kept)[static_cast<size_t>(row)].DateFormat.empty()) {
      const std::string& layout = (*kept)[static_cast<size_t>(row)].DateFormat;
      TDateFormatParser* parser = dest_->DateFormatMatcher->Parser();
      return parser ? parser->ToTargetFormat(layout) : layout;
    }
  }
  // Without a kept layout, the matcher works the format out from the sample rows.
  return dest_->DateFormatMatcher->FindFormat(fieldName, row, source_->SampleRows);
}

void TTableFieldMapController::LoadSourceColumns() {
  if (!MapView() || !source_) return;
  MapView()->SetRows(source_->SourceColumnNames);
}

void TTableFieldMapController::LoadTargetFields() {
  if (!MapView()) return;
  std::vector<std::string> names;
  if (tableDest_) names = tableDest_->TableStruct().TableFieldNames;
  MapView()->SetTargetFields(names);
}

void TTableFieldMapController::SourceChanged() {
  if (!MapView()) return;
  // Silenced so that the writes into the grid raise no handlers.
  TEventsSilencer silence(View());
  LoadSourceColumns();
  LoadTargetFields();
  AutoMap();
}

void TTableFieldMapController::DestChanged() {
  if (!MapView()) return;
  TEventsSilencer silence(View());
  LoadSourceColumns();
  LoadTargetFields();
  AutoMap();
}

void TTableFieldMapController::AutoMap() {
  TTableFieldMapView* v = MapView();
  if (!v || !tableDest_ || !source_) return;
  const std::vector<std::string>& fields = tableDest_->TableStruct().TableFieldNames;
  int n = static_cast<int>(fields.size());
  int r = v->RowCount();
  // Needs target fields, rows, and at least as many source names as rows.
  if (n == 0 || r == 0 || static_cast<int>(source_->SourceColumnNames.size()) < r) return;
  // The names New Table gives these columns, made exactly as the designer makes
  // them (blanks and punctuation, then unique), so a table made there maps back.
  std::vector<std::string> made(static_cast<size_t>(r));
  try {
    TDBObjectFactory* factory = DestDBObjectFactory();
    auto creator = TDBObjectFactory::CreateTableCreator(factory ? factory->GetDBType() : std::string("Sqlite"));
    std::vector<std::string> used;
    for (int i = 0; i < r; ++i) {
      std::string name = creator->NormalizeFieldName(v->GetSourceName(i));
      // A name that normalises to blank becomes Field_ plus its index, such as Field_3.
      if (Trim(name).empty()) name = "Field_" + std::to_string(i);
      name = creator->MakeUniqueName(name, used);
      used.push_back(name);
      made[static_cast<size_t>(i)] = name;
    }
  } catch (const std::exception&) {
    // Without a creator the other rules still map.
  }
  std::vector<bool> taken(fields.size(), false);
  // Each field goes to at most one row, because taken fields are skipped.
  auto find = [&](const std::string& name, bool anyCase) -> int {
    if (name.empty()) return -1;
    for (size_t f = 0; f < fields.size(); ++f)
      if (!taken[f] && (anyCase ? SameText(fields[f], name) : fields[f] == name)) return static_cast<int>(f);
    return -1;
  };
  // Names first, for every row, so a position never takes a field a later row
  // names; then positions for the rest when the counts agree.
  std::vector<int> target(static_cast<size_t>(r), -1);
  for (int i = 0; i < r; ++i) {
    std::string name = TrimmedName(v->GetSourceName(i));
    std::string alt = name;
    for (char& c : alt)
      if (c == '.' || c == ':' || c == '\\' || c == '/') c = '_';
    const std::string& newTable = made[static_cast<size_t>(i)];
    int f = find(name, false);
    if (f < 0) f = find(newTable, false);
    if (f < 0) f = find(name, true);
    if (f < 0) f = find(newTable, true);
    if (f < 0) f = find(alt, true);
    if (f >= 0) taken[static_cast<size_t>(f)] = true;
    target[static_cast<size_t>(i)] = f;
  }
  // Positions are used only when the counts are equal: an unmatched row i takes field i if that
  // field is free. Rows "a" and "x" against fields "A" and "B" give A to row 0 by name and B to
  // row 1 by position.
  for (int i = 0; i < r && n == r; ++i)
    if (target[static_cast<size_t>(i)] < 0 && !taken[static_cast<size_t>(i)]) {
      taken[static_cast<size_t>(i)] = true;
      target[static_cast<size_t>(i)] = i;
    }
  for (int i = 0; i < r; ++i) {
    // Every row is cleared first, so a row without a match keeps nothing from an earlier mapping.
    v->SetTargetField(i, std::string());
    v->SetFormat(i, std::string());
    v->SetNullIf(i, std::string());
    int f = target[static_cast<size_t>(i)];
    if (f < 0) continue;
    const std::string& field = fields[static_cast<size_t>(f)];
    v->SetTargetField(i, field);
    v->SetNullIf(i, "NULL");
    v->SetFormat(i, GetFieldFormat(field, i));
  }
}

void TTableFieldMapController::TargetFieldChosen(int row) {
  if (!MapView()) return;
  MapView()->SetFormat(row, GetFieldFormat(MapView()->GetTargetField(row), row));
}

void TTableFieldMapController::SaveOptions() {
  TTableFieldMapView* v = MapView();
  if (!v || !source_ || !dest_) return;
  // The flag is saved even when mapping is off, but the selection and fields are rewritten only
  // when it is on; turning it off leaves the earlier mapping in the options.
  source_->MapColumns = v->MapColumnsChecked();
  if (!source_->MapColumns) return;
  // Rebuilt from scratch with one selection and one destination field per included row, in row
  // order, so destination field k belongs to the k-th included row.
  source_->ClearSelection();
  dest_->ClearFields();
  for (int r = 0; r < v->RowCount(); ++r) {
    if (!v->GetInclude(r)) continue;
    source_->AddSelected(r, v->GetSourceName(r));
    TDestItemInfo info;
    info.FieldName = v->GetTargetField(r);
    info.DateFormat = v->GetFormat(r);
    info.NullIf = v->GetNullIf(r);
    info.Marked = v->GetMarked(r);
    dest_->AddField(info);
  }
}

void TTableFieldMapController::LoadOptions() {
  TTableFieldMapView* v = MapView();
  if (!v || !source_ || !dest_) return;
  TEventsSilencer silence(View());
  v->SetMapColumns(source_->MapColumns);
  if (!source_->MapColumns) {
    // A page without the check box always maps: a session that did not (every
    // column into the fields of the same names) is shown mapped that way.
    if (!v->Package().cbMapColumns) {
      LoadSourceColumns();
      LoadTargetFields();
      AutoMap();
    }
    return;
  }
  LoadSourceColumns();
  LoadTargetFields();
  // The stored names are turned back into positions within the current column list.
  if (!source_->SelectedColumnNames.empty()) {
    std::vector<int> positions;
    for (const auto& name : source_->SelectedColumnNames) positions.push_back(source_->IndexOfColumn(name));
    source_->Columns = positions;
  }
  // k counts included rows. With fewer stored entries than rows, the k-th included row reads entry
  // k; otherwise it reads entry SelectedPosition(k). Five rows and three entries make each
  // included row read entries 0, 1 and 2 in turn.
  size_t entries = dest_->GetFieldCount();
  size_t k = 0;
  for (int j = 0; j < v->RowCount(); ++j) {
    if (source_->SelectedColumnCount() > 0 && !source_->IsColumnSelected(j)) {
      v->SetInclude(j, false);
      v->SetTargetField(j, std::string());
      continue;
    }
    v->SetInclude(j, true);
    if (entries > 0) {
      size_t e = entries < static_cast<size_t>(v->RowCount()) ? k
                                                                : static_cast<size_t>(source_->SelectedPosition(static_cast<int>(k)));
      // A stored list that is too short throws, naming the 1-based entry and the column; the
      // silencer still re-enables events as the exception leaves.
      if (e >= entries)
        throw EError("The stored field list has no entry " + std::to_string(e + 1) + " for column " +
                     v->GetSourceName(j));
      v->SetTargetField(j, dest_->GetFieldName(e));
      v->SetFormat(j, dest_->GetDateFormat(e));
      v->SetNullIf(j, dest_->GetNullIf(e));
      v->SetMarked(j, dest_->IsMarked(e));
    }
    ++k;
  }
}

bool TTableFieldMapController::CheckInput() {
  TTableFieldMapView* v = MapView();
  if (!v || !tableDest_) return true;
  const std::string& key = tableDest_->TableOptions.UpdateKey;
  // Without an update key there is nothing to check.
  if (QString::fromStdString(key).trimmed().isEmpty()) return true;
  for (int r = 0; r < v->RowCount(); ++r)
    if (v->GetInclude(r) && SameText(v->GetTargetField(r), key)) return true;
  ShowMessage(v->Package().grdFields->window(), QString::fromStdString("Please check Update Key: " + key));
  return false;
}

}  // namespace tabulon

/*
 * Builds the modal dialog that designs a table as a name, a grid of fields and a grid of indexes,
 * with an optional read-only SQL preview, plus the small form that reports how creation went. The
 * caller sets the creator and dictionary first, so that type lists, hidden columns, name
 * normalization and the schema row are ready before FillFromProposal or FillFromTable fills the
 * grids. Those fills and each row insert raise filling_, so the grids' cellChanged handlers ignore
 * programmatic edits; user edits go through FieldChanged or straight to UpdateSql. Collect turns
 * the grids into a TTableInfo, which the creator borrows only while Build or Execute runs.
 * created_ carries the outcome of accept back to ShowModal.
 */
#include "ui/CreateTableDlg.h"

#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "dbtarget/DBDictionary.h"
#include "dbtarget/TableCreator.h"
#include "dbtarget/TableInfo.h"
#include "platform/Utf8.h"
#include "ui/Dialogs.h"

namespace tabulon {

namespace {

// QString::fromStdString reads the bytes as UTF-8.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// A read-only viewer keeps no use for Esc and Enter; the editor would swallow
// them, so they go to its dialog (Esc cancels, Enter takes the default button).
class TDialogKeysToWindow : public QObject {
 public:
  using QObject::QObject;
  // Both KeyPress and ShortcutOverride are consumed, so the editor sees neither; only the KeyPress
  // is passed on to the window.
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::ShortcutOverride) return false;
    auto* key = static_cast<QKeyEvent*>(e);
    auto* edit = qobject_cast<QsciScintilla*>(watched);
    const bool dialogKey = key->key() == Qt::Key_Escape || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // An editable editor keeps every key, and so does any chord with a modifier other than the
    // keypad flag, such as Shift+Enter or Ctrl+Esc.
    if (!edit || !edit->isReadOnly() || !dialogKey || key->modifiers() & ~Qt::KeypadModifier) return false;
    if (e->type() == QEvent::KeyPress) {
      // A fresh event goes to the window, because the original is being filtered on its way to the
      // editor.
      QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers());
      QCoreApplication::sendEvent(edit->window(), &copy);
    }
    return true;
  }
};

// Builds a read-only SQL viewer with a monospaced font and both margins at zero width. The lexer
// and key filter are children of the editor, so they are deleted with it.
QsciScintilla* MakeSqlViewer(QWidget* parent, const char* name) {
  auto* edit = new QsciScintilla(parent);
  edit->setObjectName(name);
  auto* lexer = new QsciLexerSQL(edit);
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  lexer->setDefaultFont(mono);
  lexer->setFont(mono);
  // Letters outside ASCII are no word characters to the lexer: plain text colour, not grey.
  lexer->setColor(edit->palette().color(QPalette::Text), QsciLexerSQL::Default);
  edit->installEventFilter(new TDialogKeysToWindow(edit));
  edit->setLexer(lexer);
  edit->setUtf8(true);
  edit->setReadOnly(true);
  edit->setMarginWidth(0, 0);
  edit->setMarginWidth(1, 0);
  // The horizontal scroll range starts at one pixel and, with tracking on, grows to the widest
  // line shown.
  edit->setScrollWidth(1);
  edit->setScrollWidthTracking(true);
  return edit;
}

// A combo box editor for a cell: editable for types (any type name may be typed),
// a fixed list for index kinds.
class TComboDelegate : public QStyledItemDelegate {
 public:
  // Items is read each time an editor opens, so a list refilled in SetCreator applies to later
  // edits.
  TComboDelegate(QObject* parent, bool editable) : QStyledItemDelegate(parent), editable_(editable) {}
  QStringList Items;

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    auto* box = new QComboBox(parent);
    box->setEditable(editable_);
    box->addItems(Items);
    return box;
  }
  // MatchFixedString matches without regard to case, so a cell holding "INTEGER" selects the item
  // "integer". For a fixed list, text that is not in the list leaves the combo on its first item.
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    auto* box = static_cast<QComboBox*>(editor);
    QString text = index.data(Qt::EditRole).toString();
    int at = box->findText(text, Qt::MatchFixedString);
    if (at >= 0)
      box->setCurrentIndex(at);
    else if (editable_)
      box->setEditText(text);
  }
  // For the editable type combo, whatever the user typed is stored verbatim, listed or not.
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
  }

 private:
  bool editable_;
};

// The item has no ItemIsEditable flag, so no text editor opens; the cell carries only its check
// box.
QTableWidgetItem* CheckItem(bool on) {
  auto* item = new QTableWidgetItem;
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
  item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  return item;
}

// A cell with no item counts as unchecked.
bool Checked(const QTableWidget* grid, int row, int column) {
  const QTableWidgetItem* item = grid->item(row, column);
  return item && item->checkState() == Qt::Checked;
}

// A cell with no item reads as an empty string, so callers may scan rows whose cells were never
// set.
QString CellText(const QTableWidget* grid, int row, int column) {
  const QTableWidgetItem* item = grid->item(row, column);
  return item ? item->text() : QString();
}

}  // namespace

// --- TSqlMessageForm ---------------------------------------------------------

TSqlMessageForm::TSqlMessageForm(QWidget* parent) : QDialog(parent) {
  setObjectName("SqlMessageForm");
  setWindowTitle(tr("Sql Message"));
  txtMessage_ = new QLabel(this);
  txtMessage_->setObjectName("txtMessage");
  txtDetail_ = new QLabel(this);
  txtDetail_->setObjectName("txtDetail");
  txtDetail_->setWordWrap(true);
  // The detail text can be selected and copied, but not edited.
  txtDetail_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  txtDetail_->setStyleSheet("color: red");
  edtSql_ = MakeSqlViewer(this, "edtSql");
  auto* close = new QPushButton(tr("Close"), this);
  close->setObjectName("btnClose");
  // As the default button, Close is what Enter triggers, including Enter forwarded from the
  // read-only viewer.
  close->setDefault(true);

  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(txtMessage_);
  layout->addWidget(txtDetail_);
  layout->addWidget(edtSql_, 1);
  layout->addLayout(buttons);
  resize(560, 320);
}

// The one form is reused, so each call overwrites the previous message. exec blocks until the form
// closes. An empty detail hides its label, so no blank red line is left.
void TSqlMessageForm::Show(const QString& message, const QString& detail, const QString& sql) {
  txtMessage_->setText(message);
  txtDetail_->setText(detail);
  txtDetail_->setVisible(!detail.isEmpty());
  edtSql_->setText(sql);
  // It opens on its button, so Enter and Esc work at once.
  if (auto* close = findChild<QPushButton*>("btnClose")) close->setFocus();
  exec();
}

// Message and Sql return what the last Show call set.
QString TSqlMessageForm::Message() const { return txtMessage_->text(); }
QString TSqlMessageForm::Sql() const { return edtSql_->text(); }

// --- TCreateTableDlg ---------------------------------------------------------

TCreateTableDlg::TCreateTableDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("CreateTableDlg");
  setWindowTitle(tr("Create Table"));
  BuildLayout();
  // The form is a child of the dialog, so it is deleted with it.
  messageForm_ = new TSqlMessageForm(this);
}

TCreateTableDlg::~TCreateTableDlg() = default;

void TCreateTableDlg::BuildLayout() {
  pnlDesign_ = new QWidget(this);
  pnlDesign_->setObjectName("pnlDesign");

  lblSchema_ = new QLabel(tr("&Schema"), pnlDesign_);
  lblSchema_->setObjectName("lblSchema");
  cbbSchema_ = new QComboBox(pnlDesign_);
  cbbSchema_->setObjectName("cbbSchema");
  lblSchema_->setBuddy(cbbSchema_);
  auto* lbl1 = new QLabel(tr("&Table Name"), pnlDesign_);
  lbl1->setObjectName("lbl1");
  edtTableName_ = new QLineEdit(pnlDesign_);
  edtTableName_->setObjectName("edtTableName");
  lbl1->setBuddy(edtTableName_);
  auto* lblMode = new QLabel(tr("Field &Type "), pnlDesign_);
  lblMode->setObjectName("lblFieldTypeMode");
  cbbFieldTypeMode_ = new QComboBox(pnlDesign_);
  cbbFieldTypeMode_->setObjectName("cbbFieldTypeMode");
  // "Auto Detect" stays at index 0; FieldTypeModeChanged treats index 0 as restoring the detected
  // types.
  cbbFieldTypeMode_->addItem("Auto Detect");
  lblMode->setBuddy(cbbFieldTypeMode_);
  // activated fires only on a user's choice, never on setCurrentIndex, so the resets in the fill
  // methods do not rewrite any types.
  connect(cbbFieldTypeMode_, &QComboBox::activated, this, &TCreateTableDlg::FieldTypeModeChanged);
  // Each keystroke in the name rebuilds the preview, but only while it is shown.
  connect(edtTableName_, &QLineEdit::textChanged, this, &TCreateTableDlg::UpdateSql);

  auto* head = new QGridLayout;
  head->addWidget(lblSchema_, 0, 0);
  head->addWidget(cbbSchema_, 0, 1);
  head->addWidget(lbl1, 1, 0);
  head->addWidget(edtTableName_, 1, 1);
  head->addWidget(lblMode, 1, 2);
  head->addWidget(cbbFieldTypeMode_, 1, 3);
  head->setColumnStretch(1, 1);
  // The schema row stays hidden until SetDictionary finds that the target supports schemas.
  lblSchema_->hide();
  cbbSchema_->hide();

  pcTable_ = new QTabWidget(pnlDesign_);
  pcTable_->setObjectName("pcTable");

  auto makeButton = [](QWidget* parent, const char* name, const QString& icon, const QString& text,
                       const QString& hint) {
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setIcon(QIcon::fromTheme(icon));
    b->setText(text);
    b->setToolTip(hint);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return b;
  };

  auto* tsColumns = new QWidget(pcTable_);
  tsColumns->setObjectName("tsColumns");
  // The six header labels follow the order of the clm enum: name, type, default, not null, primary
  // key, auto increment.
  grdColumns_ = new QTableWidget(0, 6, tsColumns);
  grdColumns_->setObjectName("grdColumns");
  grdColumns_->setHorizontalHeaderLabels(
      {tr("Field Name"), tr("Data Type"), tr("Default "), tr("Not Null"), tr("Primary Key"), tr("Auto Increament")});
  // Single-cell selection: DeleteRow removes the row of the current cell.
  grdColumns_->setSelectionBehavior(QAbstractItemView::SelectItems);
  // AnyKeyPressed lets typing start an edit at once, such as typing a name into a freshly inserted
  // row.
  grdColumns_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::AnyKeyPressed);
  grdColumns_->setSelectionMode(QAbstractItemView::SingleSelection);
  // Field names are shown whole: the column takes its longest name and the grid
  // scrolls sideways rather than cutting one short.
  grdColumns_->setTextElideMode(Qt::ElideNone);
  grdColumns_->horizontalHeader()->setSectionResizeMode(clmFieldName, QHeaderView::ResizeToContents);
  grdColumns_->horizontalHeader()->setStretchLastSection(true);
  grdColumns_->horizontalHeader()->setSectionResizeMode(clmDataType, QHeaderView::Interactive);
  grdColumns_->setColumnWidth(clmDataType, 120);
  grdColumns_->horizontalHeader()->setMinimumSectionSize(40);
  // Each row is one line of text plus 10 pixels, room enough for the combo editor.
  for (QTableWidget* g : {grdColumns_}) g->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 10);
  for (int c : {clmNotNull, clmPK, clmAutoInc})
    grdColumns_->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
  // Editable, so any type name may be typed. The list stays empty until SetCreator fills it.
  grdColumns_->setItemDelegateForColumn(clmDataType, new TComboDelegate(grdColumns_, true));
  // cellChanged fires for programmatic setItem, setText and setCheckState calls too; FieldChanged
  // skips those while filling_ is set.
  connect(grdColumns_, &QTableWidget::cellChanged, this, &TCreateTableDlg::FieldChanged);
  btnInsertColumn_ = makeButton(tsColumns, "btnInsertColumn", "list-add", tr("Insert"), tr("Insert Column"));
  btnDeleteColumn_ = makeButton(tsColumns, "btnDeleteColumn", "list-remove", tr("Delete"), tr("Delete Column"));
  connect(btnInsertColumn_, &QToolButton::clicked, this, [this] { InsertRow(grdColumns_); });
  connect(btnDeleteColumn_, &QToolButton::clicked, this,
          [this] { DeleteRow(grdColumns_, "Please select the COLUMN you want to delete."); });
  auto* colButtons = new QHBoxLayout;
  colButtons->addWidget(btnInsertColumn_);
  colButtons->addWidget(btnDeleteColumn_);
  colButtons->addStretch();
  auto* colLayout = new QVBoxLayout(tsColumns);
  colLayout->setContentsMargins(4, 4, 4, 4);
  colLayout->addLayout(colButtons);
  colLayout->addWidget(grdColumns_);
  pcTable_->addTab(tsColumns, tr("Columns"));

  auto* tsIndexes = new QWidget(pcTable_);
  tsIndexes->setObjectName("tsIndexes");
  grdIndexes_ = new QTableWidget(0, 3, tsIndexes);
  grdIndexes_->setObjectName("grdIndexes");
  grdIndexes_->setHorizontalHeaderLabels({tr("Index Name"), tr("Columns"), tr("Index Type")});
  grdIndexes_->horizontalHeader()->setSectionResizeMode(clmColumns, QHeaderView::Stretch);
  // The index grid copies the field grid's triggers, so both start editing the same way.
  grdIndexes_->setEditTriggers(grdColumns_->editTriggers());
  grdIndexes_->setColumnWidth(clmIndexName, 160);
  grdIndexes_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 10);
  // Index kinds come from a fixed two-item list and cannot be typed.
  auto* kinds = new TComboDelegate(grdIndexes_, false);
  kinds->Items = {"UNIQUE", "NON_UNIQUE"};
  grdIndexes_->setItemDelegateForColumn(clmIndexType, kinds);
  // Index edits go straight to UpdateSql; unlike field names, index names are not made unique on
  // entry.
  connect(grdIndexes_, &QTableWidget::cellChanged, this, &TCreateTableDlg::UpdateSql);
  btnInsertIndex_ = makeButton(tsIndexes, "btnInsertIndex", "list-add", tr("Insert"), tr("Insert Column"));
  btnDeleteIndex_ = makeButton(tsIndexes, "btnDeleteIndex", "list-remove", tr("Delete"), tr("Delete Column"));
  connect(btnInsertIndex_, &QToolButton::clicked, this, [this] { InsertRow(grdIndexes_); });
  connect(btnDeleteIndex_, &QToolButton::clicked, this,
          [this] { DeleteRow(grdIndexes_, "Please select the INDEX you want to delete."); });
  auto* idxButtons = new QHBoxLayout;
  idxButtons->addWidget(btnInsertIndex_);
  idxButtons->addWidget(btnDeleteIndex_);
  idxButtons->addStretch();
  auto* idxLayout = new QVBoxLayout(tsIndexes);
  idxLayout->setContentsMargins(4, 4, 4, 4);
  idxLayout->addLayout(idxButtons);
  idxLayout->addWidget(grdIndexes_);
  pcTable_->addTab(tsIndexes, tr("Indexes"));

  auto* designLayout = new QVBoxLayout(pnlDesign_);
  designLayout->setContentsMargins(0, 0, 0, 0);
  designLayout->addLayout(head);
  designLayout->addWidget(pcTable_, 1);

  pnlSql_ = new QWidget(this);
  pnlSql_->setObjectName("pnlSql");
  synSql_ = MakeSqlViewer(pnlSql_, "synSql");
  auto* sqlLayout = new QVBoxLayout(pnlSql_);
  sqlLayout->setContentsMargins(0, 0, 0, 0);
  sqlLayout->addWidget(synSql_);
  // The preview pane stays hidden until ShowSqlView(true).
  pnlSql_->hide();

  splitter_ = new QSplitter(Qt::Vertical, this);
  splitter_->addWidget(pnlDesign_);
  splitter_->addWidget(pnlSql_);
  // Neither pane can be dragged down to nothing.
  splitter_->setChildrenCollapsible(false);

  btnChangeView_ = new QToolButton(this);
  btnChangeView_->setObjectName("btnChangeView");
  btnChangeView_->setText(tr("View Form"));
  // Clicking the button toggles the view, while its arrow opens a menu that picks a view directly.
  btnChangeView_->setPopupMode(QToolButton::MenuButtonPopup);
  auto* pmChangeView = new QMenu(btnChangeView_);
  pmChangeView->setObjectName("pmChangeView");
  pmChangeView->addAction(tr("View SQL"), this, [this] { ShowSqlView(true); })->setObjectName("actViewSql");
  pmChangeView->addAction(tr("View Form"), this, [this] { ShowSqlView(false); })->setObjectName("actViewForm");
  btnChangeView_->setMenu(pmChangeView);
  connect(btnChangeView_, &QToolButton::clicked, this, [this] { ShowSqlView(!sqlView_); });

  okBtn_ = new QPushButton(tr("OK"), this);
  okBtn_->setObjectName("OKBtn");
  // OK is the default button, so Enter, including Enter forwarded from the SQL viewer, runs the
  // overridden accept.
  okBtn_->setDefault(true);
  okBtn_->setAutoDefault(true);
  cancelBtn_ = new QPushButton(tr("Cancel"), this);
  cancelBtn_->setObjectName("CancelBtn");
  connect(okBtn_, &QPushButton::clicked, this, &TCreateTableDlg::accept);
  connect(cancelBtn_, &QPushButton::clicked, this, &TCreateTableDlg::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnChangeView_);
  buttons->addStretch();
  buttons->addWidget(okBtn_);
  buttons->addWidget(cancelBtn_);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(splitter_, 1);
  layout->addLayout(buttons);
  setTabOrder(edtTableName_, cbbFieldTypeMode_);
  setTabOrder(cbbFieldTypeMode_, pcTable_);
  // The starting size; FitFieldNames and ShowSqlView may enlarge it but never shrink it.
  resize(644, 388);
}

// Nothing clears readOnly_ again. Afterwards InsertRow and DeleteRow do nothing, and accept just
// closes the dialog.
void TCreateTableDlg::MakeReadOnly() {
  readOnly_ = true;
  for (QToolButton* b : {btnInsertColumn_, btnDeleteColumn_, btnInsertIndex_, btnDeleteIndex_}) b->hide();
  edtTableName_->setReadOnly(true);
  cbbFieldTypeMode_->setEnabled(false);
  grdColumns_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grdIndexes_->setEditTriggers(QAbstractItemView::NoEditTriggers);
}

// With a null creator the method returns before touching anything, so earlier type lists and
// column visibility stay as they were.
void TCreateTableDlg::SetCreator(TTableCreator* creator) {
  creator_ = creator;
  if (!creator_) return;
  // The delegate installed for the type column in BuildLayout; its list is rebuilt from the
  // creator's type names.
  auto* types = static_cast<TComboDelegate*>(grdColumns_->itemDelegateForColumn(clmDataType));
  types->Items.clear();
  // Type names in one case, the case proposals and modes are written in.
  for (const auto& t : creator_->DataTypeNames) types->Items << Q(AsciiLower(t));
  grdColumns_->setColumnHidden(clmAutoInc, !creator_->SupportsAutoIncrement());
  grdColumns_->setColumnHidden(clmDefaultValue, !creator_->SupportsDefaultValue());
  grdColumns_->setColumnHidden(clmNotNull, !creator_->SupportsNotNull());
  // Tab 1 is the Indexes page.
  pcTable_->setTabVisible(1, creator_->SupportsIndexes());
  // The mode list is rebuilt with "Auto Detect" kept at index 0. The modes are lower-cased,
  // matching the toLower applied in FieldTypeModeChanged.
  cbbFieldTypeMode_->clear();
  cbbFieldTypeMode_->addItem("Auto Detect");
  for (const auto& m : creator_->FieldTypeModes) cbbFieldTypeMode_->addItem(Q(AsciiLower(m)));
}

// A null dictionary hides the schema row just as lack of schema support does.
void TCreateTableDlg::SetDictionary(TDBDictionary* dictionary) {
  dictionary_ = dictionary;
  bool schemas = dictionary_ && dictionary_->SupportsSchema();
  lblSchema_->setVisible(schemas);
  cbbSchema_->setVisible(schemas);
  cbbSchema_->clear();
  // isHidden reports an explicit hide even before the dialog is shown; Collect and FillFromTable
  // rely on it to know whether a schema applies.
  if (!schemas) return;
  for (const auto& s : dictionary_->GetSchemas()) cbbSchema_->addItem(Q(s));
  cbbSchema_->setCurrentText(Q(dictionary_->GetDefaultSchema()));
}

void TCreateTableDlg::SetSchemaName(const std::string& schema) {
  // A schema that is not in the list is ignored, so the default schema chosen in SetDictionary
  // stays.
  if (cbbSchema_->findText(Q(schema)) >= 0) cbbSchema_->setCurrentText(Q(schema));
}

void TCreateTableDlg::SetTableName(const std::string& name) {
  // The name is normalized only when a creator is set and the name is not empty.
  edtTableName_->setText(Q(creator_ && !name.empty() ? creator_->NormalizeTableName(name) : name));
}

std::string TCreateTableDlg::GetTableName() const { return edtTableName_->text().toStdString(); }

// Trimmed names of every field row except the given one; a row of -1 returns them all.
std::vector<std::string> TCreateTableDlg::FieldNamesExcept(int row) const {
  std::vector<std::string> names;
  for (int r = 0; r < grdColumns_->rowCount(); ++r)
    if (r != row) names.push_back(Trim(CellText(grdColumns_, r, clmFieldName).toStdString()));
  return names;
}

void TCreateTableDlg::AddFieldRow(int at, const QString& name, const QString& type, const QString& defaultValue,
                                  bool notNull, bool pk, bool autoInc) {
  // filling_ is saved and restored rather than cleared, so the guard stays on inside
  // FillFromProposal and FillFromTable, yet drops again after a lone call from InsertRow.
  bool was = filling_;
  filling_ = true;
  grdColumns_->insertRow(at);
  grdColumns_->setItem(at, clmFieldName, new QTableWidgetItem(name));
  grdColumns_->setItem(at, clmDataType, new QTableWidgetItem(type));
  grdColumns_->setItem(at, clmDefaultValue, new QTableWidgetItem(defaultValue));
  grdColumns_->setItem(at, clmNotNull, CheckItem(notNull));
  grdColumns_->setItem(at, clmPK, CheckItem(pk));
  grdColumns_->setItem(at, clmAutoInc, CheckItem(autoInc));
  filling_ = was;
}

void TCreateTableDlg::AddIndexRow(int at, const QString& name, const QString& columns, const QString& kind) {
  bool was = filling_;
  filling_ = true;
  grdIndexes_->insertRow(at);
  grdIndexes_->setItem(at, clmIndexName, new QTableWidgetItem(name));
  grdIndexes_->setItem(at, clmColumns, new QTableWidgetItem(columns));
  grdIndexes_->setItem(at, clmIndexType, new QTableWidgetItem(kind));
  filling_ = was;
}

// Each proposed entry gives a source column name and a proposed type. The name is normalized; a
// blank one becomes "Field_<i>" with i counted from zero, so a blank third column becomes Field_2.
// It is then made unique against the names kept so far.
void TCreateTableDlg::FillFromProposal() {
  filling_ = true;
  grdColumns_->setRowCount(0);
  grdIndexes_->setRowCount(0);
  detectedTypes_.Clear();
  // A fresh proposal starts with nothing created.
  created_ = false;
  std::vector<std::string> used;
  for (size_t i = 0; proposed_ && i < proposed_->Count(); ++i) {
    std::string name = creator_ ? creator_->NormalizeFieldName(proposed_->Name(i)) : proposed_->Name(i);
    if (Trim(name).empty()) name = "Field_" + std::to_string(i);
    if (creator_) name = creator_->MakeUniqueName(name, used);
    used.push_back(name);
    // The type is lower-cased, and an empty one falls back to the creator's default type.
    std::string type = AsciiLower(proposed_->ValueFromIndex(i));
    if (type.empty() && creator_) type = AsciiLower(creator_->DefaultDataType);
    // The final name maps to its type so that "Auto Detect" can restore it later.
    detectedTypes_.Put(name, type);
    int row = grdColumns_->rowCount();
    AddFieldRow(row, Q(name), Q(type), QString(), false, false, false);
    // Why the type was proposed, and the source column's own name when the
    // table's differs.
    QString why = i < reasons_.size() ? Q(reasons_[i]) : QString();
    QString source = Q(proposed_->Name(i));
    QString nameTip = source == Q(name) ? QString() : tr("Source column: %1").arg(source);
    // The name tooltip shows the source line, then the reason, only when the name changed;
    // otherwise it shows the reason alone.
    grdColumns_->item(row, clmFieldName)->setToolTip(nameTip.isEmpty() ? why : nameTip + "\n" + why);
    grdColumns_->item(row, clmDataType)->setToolTip(why);
  }
  FitFieldNames();
  // The mode is reset without firing activated, so the types just written stay.
  cbbFieldTypeMode_->setCurrentIndex(0);
  pcTable_->setCurrentIndex(0);
  // The guard must drop before UpdateSql, which returns early while filling_ is set.
  filling_ = false;
  UpdateSql();
}

// The width needed is the row header, both frames, 40 pixels of slack and every visible column.
// The dialog grows by whatever the viewport lacks, capped at the screen width less 40, and never
// shrinks. Example: width 644 and extra 300 on a 1920-pixel screen gives min(944, 1880) = 944; on
// an 800-pixel screen, min(944, 760) = 760; a dialog already 900 wide there gives min(1200, 900) =
// 900.
void TCreateTableDlg::FitFieldNames() {
  grdColumns_->resizeColumnToContents(clmFieldName);
  // Widen the dialog, as far as the screen allows, so the longest name shows
  // without scrolling.
  int need = grdColumns_->verticalHeader()->width() + grdColumns_->frameWidth() * 2 + 40;
  for (int c = 0; c < grdColumns_->columnCount(); ++c)
    if (!grdColumns_->isColumnHidden(c)) need += grdColumns_->columnWidth(c);
  int extra = need - grdColumns_->viewport()->width();
  if (extra <= 0) return;
  // With no screen, the limit equals the full target width, so the dialog grows by the whole
  // shortfall.
  int limit = screen() ? screen()->availableGeometry().width() - 40 : width() + extra;
  resize(std::min(width() + extra, std::max(width(), limit)), height());
}

// Field names are kept as they are, only made unique. Types are neither lower-cased nor
// normalized, unlike in a proposal.
void TCreateTableDlg::FillFromTable(const TTableInfo& info) {
  filling_ = true;
  grdColumns_->setRowCount(0);
  grdIndexes_->setRowCount(0);
  detectedTypes_.Clear();
  // The schema is set only when the schema row is shown.
  if (!cbbSchema_->isHidden()) cbbSchema_->setCurrentText(Q(info.Schema));
  SetTableName(info.TableName);
  std::vector<std::string> used;
  for (const auto& field : info.FieldNames) {
    std::string name = creator_ ? creator_->MakeUniqueName(field, used) : field;
    used.push_back(name);
    // Type, default and flags are looked up under the source field name, even when the row shows a
    // name made unique.
    std::string type = info.FieldTypes.Value(field);
    if (type.empty() && creator_) type = creator_->DefaultDataType;
    detectedTypes_.Put(name, type);
    AddFieldRow(grdColumns_->rowCount(), Q(name), Q(type), Q(info.DefaultValues.Value(field)),
                TTableInfo::IsTrue(info.NotNulls, field), TTableInfo::IsTrue(info.PrimaryKeys, field),
                TTableInfo::IsTrue(info.AutoIncrements, field));
  }
  for (size_t i = 0; i < info.Indexes.Count(); ++i) {
    std::string name = info.Indexes.Name(i);
    // Any index kind other than exactly "UNIQUE" becomes "NON_UNIQUE".
    AddIndexRow(grdIndexes_->rowCount(), Q(name), Q(info.Indexes.ValueFromIndex(i)),
                Q(info.IndexKinds.Value(name) == "UNIQUE" ? "UNIQUE" : "NON_UNIQUE"));
  }
  FitFieldNames();
  cbbFieldTypeMode_->setCurrentIndex(0);
  pcTable_->setCurrentIndex(0);
  filling_ = false;
  UpdateSql();
}

// The guard is raised while this method edits cells itself, so its own setCheckState and setText
// calls do not re-enter it.
void TCreateTableDlg::FieldChanged(int row, int column) {
  if (filling_) return;
  filling_ = true;
  // Clearing Not Null also clears Primary Key and Auto Increment in that row. Checking either of
  // those does not set Not Null.
  if (column == clmNotNull && !Checked(grdColumns_, row, clmNotNull)) {
    grdColumns_->item(row, clmPK)->setCheckState(Qt::Unchecked);
    grdColumns_->item(row, clmAutoInc)->setCheckState(Qt::Unchecked);
  }
  if (column == clmFieldName && creator_) {
    // A name typed over another row's name is made unique at once, as proposed names are.
    QTableWidgetItem* item = grdColumns_->item(row, clmFieldName);
    std::string name = Trim(item->text().toStdString());
    if (!name.empty()) {
      // Example: with rows "id" and "name", typing "id" into the second row replaces it with
      // whatever MakeUniqueName returns for "id" against {"id"}.
      std::string unique = creator_->MakeUniqueName(name, FieldNamesExcept(row));
      if (unique != name) item->setText(Q(unique));
    }
  }
  filling_ = false;
  UpdateSql();
}

// Index 0 puts back each row's detected type, found by its current trimmed name; rows that were
// renamed or inserted are not in detectedTypes_ and keep their type. Any other index sets every
// row to that mode.
void TCreateTableDlg::FieldTypeModeChanged(int index) {
  filling_ = true;
  QString mode = cbbFieldTypeMode_->itemText(index);
  for (int r = 0; r < grdColumns_->rowCount(); ++r) {
    QTableWidgetItem* item = grdColumns_->item(r, clmDataType);
    if (index == 0) {
      std::string name = Trim(CellText(grdColumns_, r, clmFieldName).toStdString());
      if (detectedTypes_.HasName(name)) item->setText(Q(detectedTypes_.Value(name)));
    } else {
      item->setText(mode.toLower());
    }
  }
  filling_ = false;
  UpdateSql();
}

// The row goes after the current row, or at the top when the grid is empty or has no current row.
// Example: with 3 rows and row 1 current, the new row lands at 2.
void TCreateTableDlg::InsertRow(QTableWidget* grid) {
  if (readOnly_) return;
  int row = grid->currentRow();
  if (row >= grid->rowCount()) row = grid->rowCount() - 1;
  int at = grid->rowCount() == 0 || row < 0 ? 0 : row + 1;
  if (grid == grdColumns_) {
    // New field rows take the creator's default type in lower case, and new index rows take
    // NON_UNIQUE.
    QString type = creator_ ? Q(AsciiLower(creator_->DefaultDataType)) : QString();
    AddFieldRow(at, QString(), type, QString(), false, false, false);
  } else {
    AddIndexRow(at, QString(), QString(), "NON_UNIQUE");
  }
  // The name cell becomes current, so typing at once fills it in.
  grid->setCurrentCell(at, 0);
  grid->setFocus();
  UpdateSql();
}

void TCreateTableDlg::DeleteRow(QTableWidget* grid, const QString& message) {
  if (readOnly_ || grid->rowCount() == 0) return;
  int row = grid->currentRow();
  if (row >= grid->rowCount()) row = grid->rowCount() - 1;
  // There must be both a current row and a selection; the current row can remain after its
  // selection has been cleared, and that case gets the warning.
  if (row < 0 || grid->selectedItems().isEmpty()) {
    Warn(message);
    return;
  }
  // removeRow does not emit cellChanged, so the preview is rebuilt explicitly. A deleted field's
  // detected type stays in detectedTypes_.
  grid->removeRow(row);
  UpdateSql();
}

TTableInfo TCreateTableDlg::Collect() const {
  // The schema is empty whenever the schema row is hidden.
  TTableInfo info(!cbbSchema_->isHidden() ? cbbSchema_->currentText().toStdString() : std::string(),
                  Trim(edtTableName_->text().toStdString()));
  for (int r = 0; r < grdColumns_->rowCount(); ++r) {
    std::string name = Trim(CellText(grdColumns_, r, clmFieldName).toStdString());
    // Collect does no validation: FieldNames keeps every row in grid order, blank names included,
    // and DesignSql builds from this unchecked design.
    info.FieldNames.push_back(name);
    info.FieldTypes.Put(name, Trim(CellText(grdColumns_, r, clmDataType).toStdString()));
    // Flags are passed as the strings "-1" for checked and "0" for unchecked.
    info.NotNulls.Put(name, Checked(grdColumns_, r, clmNotNull) ? "-1" : "0");
    info.PrimaryKeys.Put(name, Checked(grdColumns_, r, clmPK) ? "-1" : "0");
    info.AutoIncrements.Put(name, Checked(grdColumns_, r, clmAutoInc) ? "-1" : "0");
    info.DefaultValues.Put(name, Trim(CellText(grdColumns_, r, clmDefaultValue).toStdString()));
  }
  for (int r = 0; r < grdIndexes_->rowCount(); ++r) {
    std::string name = Trim(CellText(grdIndexes_, r, clmIndexName).toStdString());
    info.Indexes.Put(name, Trim(CellText(grdIndexes_, r, clmColumns).toStdString()));
    info.IndexKinds.Put(name, CellText(grdIndexes_, r, clmIndexType) == "UNIQUE" ? "UNIQUE" : "NON_UNIQUE");
  }
  return info;
}

// Without a creator the preview is empty. The creator holds a pointer to the local info only while
// Build runs, and that pointer is reset on both paths. A std::exception becomes a "-- " comment
// line in the preview.
QString TCreateTableDlg::DesignSql() const {
  if (!creator_) return QString();
  TTableInfo info = Collect();
  try {
    creator_->SetTableInfo(&info);
    creator_->Build();
    creator_->SetTableInfo(nullptr);
    return Q(creator_->GetSql());
  } catch (const std::exception& e) {
    creator_->SetTableInfo(nullptr);
    return "-- " + Q(e.what());
  }
}

// Nothing is built while filling or while the preview is hidden; ShowSqlView(true) rebuilds the
// text when the preview opens, so it is never stale.
void TCreateTableDlg::UpdateSql() {
  if (filling_ || !sqlView_) return;
  synSql_->setText(DesignSql());
}

void TCreateTableDlg::ShowSqlView(bool sql) {
  sqlView_ = sql;
  btnChangeView_->setText(sql ? tr("View SQL") : tr("View Form"));
  pnlSql_->setVisible(sql);
  if (sql) {
    synSql_->setText(DesignSql());
    // Showing the preview raises the height to at least 520 and never lowers it.
    if (height() < 520) resize(width(), 520);
  }
}

void TCreateTableDlg::Warn(const QString& message) {
  ShowMessage(this, message);
}

// Checks run in this order: table name present, the creator's table-name check, at least one
// field, then for each field its name, the creator's name check, its type, a primary key on a type
// the creator bars, and a duplicate among earlier rows. Index rows follow the same pattern. failAt
// switches to page 0 or 1 and selects the cell at fault. Row numbers in messages count from 1.
QString TCreateTableDlg::Validate() {
  auto failAt = [this](QTableWidget* grid, int page, int row, int column, const QString& message) {
    pcTable_->setCurrentIndex(page);
    grid->setCurrentCell(row, column);
    return message;
  };
  std::string table = Trim(edtTableName_->text().toStdString());
  if (table.empty()) {
    edtTableName_->setFocus();
    return "Please input Table Name";
  }
  if (creator_) {
    std::string m = creator_->CheckTableName(table);
    if (!m.empty()) {
      edtTableName_->setFocus();
      return Q(m);
    }
  }
  if (grdColumns_->rowCount() == 0) {
    pcTable_->setCurrentIndex(0);
    return "No Field, Please add";
  }
  for (int r = 0; r < grdColumns_->rowCount(); ++r) {
    QString row = QString::number(r + 1);
    std::string name = Trim(CellText(grdColumns_, r, clmFieldName).toStdString());
    if (name.empty()) return failAt(grdColumns_, 0, r, clmFieldName, "Please input Field Name, Row: " + row);
    if (creator_) {
      std::string m = creator_->CheckFieldName(name);
      if (!m.empty()) return failAt(grdColumns_, 0, r, clmFieldName, Q(m) + " Row: " + row);
    }
    std::string type = Trim(CellText(grdColumns_, r, clmDataType).toStdString());
    if (type.empty()) return failAt(grdColumns_, 0, r, clmDataType, "Please select Data Type, Row: " + row);
    if (creator_ && Checked(grdColumns_, r, clmPK))
      for (const auto& noKey : creator_->NoKeyDataTypes)
        if (SameText(noKey, type))
          return failAt(grdColumns_, 0, r, clmPK, "can not set primary key to data type " + Q(type));
    // Duplicates are found by exact string equality on trimmed names. Rows "id", "name", "id" fail
    // at row 3, naming rows 1 and 3.
    for (int e = 0; e < r; ++e)
      if (Trim(CellText(grdColumns_, e, clmFieldName).toStdString()) == name)
        return failAt(grdColumns_, 0, r, clmFieldName,
                      "Duplicate column name \"" + Q(name) + "\" at row " + QString::number(e + 1) + " and row " + row);
  }
  for (int r = 0; r < grdIndexes_->rowCount(); ++r) {
    QString row = QString::number(r + 1);
    std::string name = Trim(CellText(grdIndexes_, r, clmIndexName).toStdString());
    if (name.empty()) return failAt(grdIndexes_, 1, r, clmIndexName, "Please input Index Name, Row: " + row);
    if (creator_) {
      std::string m = creator_->CheckIndexName(name);
      if (!m.empty()) return failAt(grdIndexes_, 1, r, clmIndexName, Q(m) + " Row: " + row);
    }
    // The column list of an index is checked only for being non-empty.
    if (Trim(CellText(grdIndexes_, r, clmColumns).toStdString()).empty())
      return failAt(grdIndexes_, 1, r, clmColumns, "Please input Columns, Row: " + row);
    for (int e = 0; e < r; ++e)
      if (Trim(CellText(grdIndexes_, e, clmIndexName).toStdString()) == name)
        return failAt(grdIndexes_, 1, r, clmIndexName,
                      "Duplicate index name \"" + Q(name) + "\" at row " + QString::number(e + 1) + " and row " + row);
  }
  return QString();
}

void TCreateTableDlg::accept() {
  // A read-only dialog simply closes, with created_ left as it was.
  if (readOnly_) {
    QDialog::accept();
    return;
  }
  created_ = false;
  // An edit still open in a cell belongs to the design.
  if (QWidget* w = focusWidget()) w->clearFocus();
  // A failing check shows its warning and keeps the dialog open on the cell at fault.
  QString message = Validate();
  if (!message.isEmpty()) {
    Warn(message);
    return;
  }
  // Without a creator, OK does nothing and the dialog stays open.
  if (!creator_) return;
  TTableInfo info = Collect();
  QString detail;
  bool ok = false;
  // The creator borrows the local info only for Execute; the pointer is reset after both success
  // and exception.
  creator_->SetTableInfo(&info);
  try {
    ok = creator_->Execute();
  } catch (const std::exception& e) {
    detail = Q(e.what());
  }
  creator_->SetTableInfo(nullptr);
  // The report shows whatever statement the creator holds after Execute, whether it succeeded or
  // not. After a failure the dialog stays open so the design can be changed.
  messageForm_->Show(ok ? "Table created." : "Table create failed.", detail, Q(creator_->GetSql()));
  // created_ is set before the dialog closes, so ShowModal returns it.
  created_ = ok;
  if (ok) QDialog::accept();
}

void TCreateTableDlg::reject() {
  created_ = false;
  QDialog::reject();
}

// Returns true only when accept ran Execute successfully during this exec.
bool TCreateTableDlg::ShowModal() {
  created_ = false;
  exec();
  return created_;
}

void InstallCreateTableDialog() {
  // Each request gets a new dialog with no parent, owned by the returned unique_ptr.
  SetCreateTableDialogMaker([] { return std::make_unique<TCreateTableDlg>(); });
}

}  // namespace tabulon

#include "ui/DBObjectView.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QStyle>
#include <QTreeWidget>

#include "dbtarget/CreateTableCommand.h"
#include "dbtarget/DBDictionary.h"
#include "dbtarget/DBLogon.h"
#include "dbtarget/DBObjectFactory.h"
#include "dbtarget/DestTableCreator.h"
#include "dbtarget/UniConnection.h"
#include "dbtarget/UniSqlExecutor.h"
#include "ui/Dialogs.h"

namespace tabulon {

namespace {

enum { imgDatabase, imgTables, imgViews, imgTable, imgView };

QIcon TreeIcon(int image) {
  QStyle* s = QApplication::style();
  switch (image) {
    case imgDatabase: return s->standardIcon(QStyle::SP_DriveHDIcon);
    case imgTables:
    case imgViews: return s->standardIcon(QStyle::SP_DirIcon);
    case imgTable: return s->standardIcon(QStyle::SP_FileIcon);
    default: return s->standardIcon(QStyle::SP_FileLinkIcon);
  }
}

// The hourglass that also comes back when loading raises.
struct TWaitCursor {
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

bool TDBFacade::Logon() {
  TDBLogon& logon = factory_->Logon();
  logon.Logoff();
  logon.LogonByDialog();
  return logon.IsConnected();
}

bool TDBFacade::Logoff() {
  factory_->Logon().Logoff();
  return !IsConnected();
}

bool TDBFacade::IsConnected() const { return factory_ && factory_->Logon().IsConnected(); }

TDBObjectView::TDBObjectView(QTreeWidget* tree, QLabel* lblSchema, QComboBox* cbbSchema, QMenu* menu, QWidget* owner)
    : QObject(owner), tree_(tree), lblSchema_(lblSchema), cbbSchema_(cbbSchema), owner_(owner),
      executor_(std::make_unique<TUniSqlExecutor>()) {
  auto make = [this](const char* name, const QString& text, const QString& hint, void (TDBObjectView::*slot)()) {
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    a->setToolTip(hint.isEmpty() ? text : hint);
    a->setStatusTip(hint);
    connect(a, &QAction::triggered, this, slot);
    return a;
  };
  actRefresh_ = make("actRefreshTree", tr("&Refresh"), tr("Refresh Object Tree"), &TDBObjectView::Refresh);
  actCreate_ = make("actCreateTable", tr("&Create Table"), tr("Create New Table"), &TDBObjectView::CreateTable);
  actDrop_ = make("actDropTable", tr("&Drop Table"), QString(), &TDBObjectView::DropTable);
  actStruct_ = make("actViewTableStruct", tr("View Table &Struct"), QString(), &TDBObjectView::ViewTableStruct);
  actData_ = make("actViewTableData", tr("View Table D&ata"), QString(), &TDBObjectView::ViewTableData);
  // F5 where the tree has the focus: the SQL window takes F5 to run its text.
  actRefresh_->setShortcut(QKeySequence(Qt::Key_F5));
  actRefresh_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  tree->addAction(actRefresh_);
  QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().first();
  menu->insertActions(first, {actRefresh_, actCreate_, actDrop_, actStruct_, actData_});
  if (first) menu->insertSeparator(first);
  SetItemsEnabled(false);

  tree_->setHeaderHidden(true);
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(tree_, &QTreeWidget::customContextMenuRequested, this, [this, menu](const QPoint& at) {
    if (QTreeWidgetItem* item = tree_->itemAt(at)) tree_->setCurrentItem(item);
    menu->popup(tree_->viewport()->mapToGlobal(at));
  });
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { SelectionChanged(); });
  connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    if (item && item->parent() && item->parent()->parent() && OnViewData) OnViewData();
  });
  lblSchema_->setVisible(false);
  cbbSchema_->setVisible(false);
  cbbSchema_->setEnabled(false);
  connect(cbbSchema_, &QComboBox::currentTextChanged, this, [this](const QString& text) {
    if (!dictionary_ || !tree_->topLevelItemCount()) return;
    tree_->topLevelItem(0)->setText(0, text);
    LoadTree();
  });
}

TDBObjectView::~TDBObjectView() = default;

void TDBObjectView::Connect(TDBObjectFactory* factory) {
  factory_ = factory;
  dictionary_ = &factory->Dictionary();
  executor_->SetConnection(&factory->Connection());

  bool schemas = dictionary_->SupportsSchema();
  lblSchema_->setVisible(schemas);
  cbbSchema_->setVisible(schemas);
  {
    QSignalBlocker block(cbbSchema_);
    cbbSchema_->clear();
    if (schemas) {
      for (const auto& s : dictionary_->GetSchemas()) cbbSchema_->addItem(QString::fromStdString(s));
      cbbSchema_->setCurrentText(QString::fromStdString(dictionary_->GetDefaultSchema()));
      cbbSchema_->setEnabled(true);
    }
  }

  tree_->clear();
  auto* root = new QTreeWidgetItem(tree_, {QString::fromStdString(dictionary_->GetDatabaseName())});
  root->setIcon(0, TreeIcon(imgDatabase));
  root->setToolTip(0, root->text(0));
  tables_ = new QTreeWidgetItem(root, {tr("Tables")});
  tables_->setIcon(0, TreeIcon(imgTables));
  views_ = new QTreeWidgetItem(root, {tr("Views")});
  views_->setIcon(0, TreeIcon(imgViews));
  tables_->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  views_->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  LoadTree();
  SetItemsEnabled(true);
  SelectionChanged();
}

void TDBObjectView::Disconnect() {
  {
    QSignalBlocker block(cbbSchema_);
    cbbSchema_->clear();
  }
  tables_ = views_ = nullptr;
  tree_->clear();
  executor_->SetConnection(nullptr);
  factory_ = nullptr;
  dictionary_ = nullptr;
  SetItemsEnabled(false);
}

void TDBObjectView::FillList(QTreeWidgetItem* parent, const std::vector<std::string>& names, int image) {
  qDeleteAll(parent->takeChildren());
  for (const auto& n : names) {
    auto* item = new QTreeWidgetItem(parent, {QString::fromStdString(n)});
    item->setIcon(0, TreeIcon(image));
  }
  if (!names.empty()) tree_->expandAll();
}

void TDBObjectView::LoadTree() {
  if (!dictionary_ || !tables_) return;
  TWaitCursor wait;
  // Keep the selection across a reload where the object still exists.
  QString selected = QString::fromStdString(SelectedObject());
  QTreeWidgetItem* selectedParent = tree_->currentItem() ? tree_->currentItem()->parent() : nullptr;
  std::string schema = Schema();
  FillList(tables_, dictionary_->GetTables(schema), imgTable);
  FillList(views_, dictionary_->GetViews(schema), imgView);
  tables_->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
  views_->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
  if (selectedParent == tables_ || selectedParent == views_) {
    for (int i = 0; i < selectedParent->childCount(); ++i)
      if (selectedParent->child(i)->text(0) == selected) tree_->setCurrentItem(selectedParent->child(i));
  }
  tree_->scrollToTop();
  SelectionChanged();
}

std::string TDBObjectView::Schema() const {
  return cbbSchema_->count() ? cbbSchema_->currentText().toStdString() : std::string();
}

std::string TDBObjectView::SelectedObject() const {
  QTreeWidgetItem* item = tree_->currentItem();
  if (!item || !item->parent() || !item->parent()->parent()) return std::string();
  return item->text(0).toStdString();
}

std::string TDBObjectView::SelectedTable() const {
  QTreeWidgetItem* item = tree_->currentItem();
  if (!item || !tables_ || item->parent() != tables_) return std::string();
  return item->text(0).toStdString();
}

void TDBObjectView::SelectionChanged() {
  bool table = !SelectedTable().empty();
  actDrop_->setEnabled(dictionary_ && table);
  actStruct_->setEnabled(dictionary_ && table);
}

void TDBObjectView::SetItemsEnabled(bool enabled) {
  for (QAction* a : {actRefresh_, actCreate_, actDrop_, actStruct_, actData_}) a->setEnabled(enabled);
}

void TDBObjectView::CreateTable() {
  if (!factory_) return;
  TNewTableCreator creator(factory_);
  bool created = creator.Execute();
  LoadTree();
  if (created) {
    QString name = QString::fromStdString(creator.Command().GetTableName());
    for (int i = 0; tables_ && i < tables_->childCount(); ++i)
      if (tables_->child(i)->text(0).compare(name, Qt::CaseInsensitive) == 0) tree_->setCurrentItem(tables_->child(i));
  }
}

void TDBObjectView::DropTable() {
  std::string table = SelectedTable();
  if (table.empty()) {
    ShowMessage(owner_, tr("Please select a table."));
    return;
  }
  if (!AskQuestion(owner_, tr("Drop Table"), tr("Drop table ") + QString::fromStdString(table) + "?")) return;
  std::string sql = dictionary_->GetDropTableSql(Schema(), table);
  executor_->Execute(sql);
  LoadTree();
}

void TDBObjectView::ViewTableStruct() {
  std::string table = SelectedTable();
  if (table.empty()) {
    ShowMessage(owner_, tr("Please select a table."));
    return;
  }
  std::unique_ptr<TTableInfo> info = dictionary_->GetTableInfo(Schema(), table);
  auto creator = TDBObjectFactory::CreateTableCreator(factory_->GetDBType());
  std::unique_ptr<TCreateTableDialog> dlg = MakeCreateTableDialog();
  dlg->SetCreator(creator.get());
  dlg->SetDictionary(dictionary_);
  dlg->MakeReadOnly();
  dlg->FillFromTable(*info);
  dlg->ShowModal();
}

void TDBObjectView::ViewTableData() {
  if (OnViewData) OnViewData();
}

}  // namespace tabulon

/*
 * Logs on to the target database and shows its tables and views as a tree with pop-up commands.
 * TDBFacade may swap its factory for another database kind: the kind remembered in the per-user
 * store, or one picked in the logon dialog. TDBObjectView builds the tree from the factory's
 * dictionary. A kind without schemas gets one database node with "Tables" and "Views". A kind with
 * schemas gets server → database → schema nodes. Connect must come before LoadTree and the
 * commands. SelectionChanged keeps the schema drop-down and the tables_/views_ folder pointers
 * matched to the current node.
 */
#include "ui/DBObjectView.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QStyle>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "app/DBConvertApp.h"
#include "core/DBTypeUtil.h"
#include "core/RttiUtil.h"
#include "dbtarget/CreateTableCommand.h"
#include "dbtarget/DBDictionary.h"
#include "dbtarget/DBLogon.h"
#include "dbtarget/DBObjectFactory.h"
#include "dbtarget/DestTableCreator.h"
#include "dbtarget/UniConnection.h"
#include "dbtarget/UniSqlExecutor.h"
#include "platform/UserStore.h"
#include "ui/Dialogs.h"
#include "ui/SqliteLogonForm.h"

namespace tabulon {

namespace {

// Image indices for TreeIcon. FillList also compares its image argument with imgTable to choose
// between a table node and a view node.
enum { imgDatabase, imgTables, imgViews, imgTable, imgView, imgServer, imgSchema };

// What a node is (Qt::UserRole) and the schema it belongs to (kSchemaRole).
enum TNodeKind { nkDatabase = 1, nkTables, nkViews, nkTable, nkView, nkServer, nkSchema };
// Each node keeps its kind and its schema as data in column 0. LoadTree uses these, with the
// node's text, to find the same object again after a reload.
constexpr int kKindRole = Qt::UserRole;
constexpr int kSchemaRole = Qt::UserRole + 1;

// A null item answers 0, which matches no TNodeKind because the kinds start at 1, so callers can
// compare without checking for null.
int NodeKind(const QTreeWidgetItem* item) { return item ? item->data(0, kKindRole).toInt() : 0; }

// Every node made here carries a schema string. It is empty for the database node and for kinds
// without schemas.
QTreeWidgetItem* MakeNode(QTreeWidgetItem* parent, const QString& text, TNodeKind kind, const std::string& schema) {
  auto* item = new QTreeWidgetItem(parent, {text});
  item->setData(0, kKindRole, kind);
  item->setData(0, kSchemaRole, QString::fromStdString(schema));
  return item;
}

// Maps an image index to one of the current style's standard icons. The Tables and Views folders
// share one icon; imgView and any unknown index fall to the default.
QIcon TreeIcon(int image) {
  QStyle* s = QApplication::style();
  switch (image) {
    case imgServer: return s->standardIcon(QStyle::SP_ComputerIcon);
    case imgSchema: return s->standardIcon(QStyle::SP_DirOpenIcon);
    case imgDatabase: return s->standardIcon(QStyle::SP_DriveHDIcon);
    case imgTables:
    case imgViews: return s->standardIcon(QStyle::SP_DirIcon);
    case imgTable: return s->standardIcon(QStyle::SP_FileIcon);
    default: return s->standardIcon(QStyle::SP_FileLinkIcon);
  }
}

// The hourglass that also comes back when loading raises.
struct TWaitCursor {
  // Qt keeps override cursors on a stack, so each set must be paired with one restore. The
  // destructor does this during stack unwinding too.
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

namespace {
// The store key and value name that LastKind reads and that Logon writes after a successful
// connection.
const char* const kSettingsKey = "Software\\Quillbrook\\Tabulon";
const char* const kLastKindValue = "LastDBType";
}  // namespace

TDBFacade::TDBFacade(TDBObjectFactory* factory) : factory_(factory) {
  // The default switch goes through the application singleton. Without an application instance it
  // answers null, which Logon treats as "no switch possible".
  SwitchKind = [](const std::string& kind) -> TDBObjectFactory* {
    if (!TDBConvertApp::Exists()) return nullptr;
    return TDBConvertApp::Instance().UseDestDBType(kind);
  };
}

std::string TDBFacade::LastKind() {
  // A missing value becomes an empty string, and Logon then skips the initial switch.
  return NormalizeDBType(TUserStore::Default().ReadValue(kSettingsKey, kLastKindValue).value_or(""));
}

bool TDBFacade::Logon() {
  if (!factory_) return false;
  // The kind the user worked with last time opens first.
  std::string last = LastKind();
  // The remembered kind is tried only when it differs from the current kind and its logon form
  // class is registered. A null answer leaves the factory unchanged; an exception is swallowed.
  if (!last.empty() && last != NormalizeDBType(factory_->GetDBType()) && SwitchKind &&
      TRttiUtil::IsRegistered(RoleClassName(last, "LogonForm"))) {
    try {
      if (TDBObjectFactory* next = SwitchKind(last)) factory_ = next;
    } catch (const std::exception&) {
      // A kind this build no longer knows: the current one serves.
    }
  }
  // Each pick of another kind in the dialog is one more round; the bound only
  // guards against a dialog that keeps asking.
  for (int round = 0; round < 16; ++round) {
    // Each round takes the logon of the current factory, which may have been replaced in the
    // previous round. Logging off first means the dialog always starts from a closed connection.
    TDBLogon& logon = factory_->Logon();
    logon.Logoff();
    logon.LogonByDialog();
    if (logon.IsConnected()) {
      // Only a successful logon writes the kind. A cancelled or failed logon leaves the remembered
      // kind as it was.
      TUserStore::Default().WriteValue(kSettingsKey, kLastKindValue, NormalizeDBType(factory_->GetDBType()));
      return true;
    }
    // Not connected: a form derived from TDBLogonFormBase may name another kind the user picked.
    // No form, an empty kind, no SwitchKind, or a null factory ends the loop with false.
    auto* form = dynamic_cast<TDBLogonFormBase*>(logon.LogonForm());
    std::string kind = form ? form->RequestedKind() : std::string();
    if (kind.empty() || !SwitchKind) return false;
    TDBObjectFactory* next = SwitchKind(kind);
    if (!next) return false;
    factory_ = next;
  }
  // Sixteen rounds without a connection also answer false.
  return false;
}

bool TDBFacade::Logoff() {
  factory_->Logon().Logoff();
  // The result is read back from IsConnected rather than assumed after Logoff.
  return !IsConnected();
}

// A null factory counts as not connected.
bool TDBFacade::IsConnected() const { return factory_ && factory_->Logon().IsConnected(); }

TDBObjectView::TDBObjectView(QTreeWidget* tree, QLabel* lblSchema, QComboBox* cbbSchema, QMenu* menu, QWidget* owner)
    : QObject(owner), tree_(tree), lblSchema_(lblSchema), cbbSchema_(cbbSchema), owner_(owner),
      executor_(std::make_unique<TUniSqlExecutor>()) {
  // Each action is parented to the view, so it lives as long as the view does. With an empty hint,
  // the tool tip falls back to the action's text and the status tip stays empty.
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
  // Qt fires a shortcut only for an action added to a widget, hence addAction. The context limits
  // it to focus inside the tree.
  actRefresh_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  tree->addAction(actRefresh_);
  // The five actions go before the menu's first existing action, then a separator. On an empty
  // menu they are appended with no separator.
  QAction* first = menu->actions().isEmpty() ? nullptr : menu->actions().first();
  menu->insertActions(first, {actRefresh_, actCreate_, actDrop_, actStruct_, actData_});
  if (first) menu->insertSeparator(first);
  // Everything stays disabled until Connect.
  SetItemsEnabled(false);

  tree_->setHeaderHidden(true);
  tree_->setContextMenuPolicy(Qt::CustomContextMenu);
  // A right-click on an item makes it current first, so the commands act on it. A click on empty
  // space keeps the old current item.
  connect(tree_, &QTreeWidget::customContextMenuRequested, this, [this, menu](const QPoint& at) {
    if (QTreeWidgetItem* item = tree_->itemAt(at)) tree_->setCurrentItem(item);
    menu->popup(tree_->viewport()->mapToGlobal(at));
  });
  connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { SelectionChanged(); });
  connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    int kind = NodeKind(item);
    // Only a table or view node opens its data; other nodes just expand or collapse as usual.
    if ((kind == nkTable || kind == nkView) && OnViewData) OnViewData();
  });
  lblSchema_->setVisible(false);
  cbbSchema_->setVisible(false);
  cbbSchema_->setEnabled(false);
  // Only user changes get here; code that sets the drop-down blocks its signals. Before Connect,
  // or with an empty tree, the change is ignored.
  connect(cbbSchema_, &QComboBox::currentTextChanged, this, [this](const QString& text) {
    if (!dictionary_ || !tree_->topLevelItemCount()) return;
    // Schema kinds do not reload. The existing schema node becomes current with tree signals
    // blocked, so SelectionChanged runs once, explicitly.
    if (database_) {
      // The schema's node becomes the current one; its folders take the commands.
      if (QTreeWidgetItem* node = SchemaNode(text.toStdString())) {
        tables_ = Folder(node, false);
        views_ = Folder(node, true);
        node->setExpanded(true);
        QSignalBlocker block(tree_);
        tree_->setCurrentItem(node);
        tree_->scrollToItem(node);
      }
      SelectionChanged();
      return;
    }
    // Without a database node, the first top-level node is renamed to the chosen text and the tree
    // reloads for that schema.
    tree_->topLevelItem(0)->setText(0, text);
    LoadTree();
  });
}

TDBObjectView::~TDBObjectView() = default;

void TDBObjectView::Connect(TDBObjectFactory* factory) {
  factory_ = factory;
  // The dictionary is the factory's, so both pointers must be dropped together, as Disconnect
  // does.
  dictionary_ = &factory->Dictionary();
  executor_->SetConnection(&factory->Connection());

  bool schemas = dictionary_->SupportsSchema();
  lblSchema_->setVisible(schemas);
  cbbSchema_->setVisible(schemas);
  {
    // Blocked so filling the drop-down does not run its handler before the tree exists.
    QSignalBlocker block(cbbSchema_);
    cbbSchema_->clear();
    if (schemas) {
      for (const auto& s : dictionary_->GetSchemas()) cbbSchema_->addItem(QString::fromStdString(s));
      cbbSchema_->setCurrentText(QString::fromStdString(dictionary_->GetDefaultSchema()));
      cbbSchema_->setEnabled(true);
    }
  }

  // clear deletes the items that database_, tables_ and views_ point to, so these pointers are
  // reset before anything is rebuilt.
  tree_->clear();
  database_ = nullptr;
  tables_ = views_ = nullptr;
  // A server's deeper tree scrolls sideways rather than cut its names short.
  tree_->header()->setStretchLastSection(!schemas);
  tree_->header()->setSectionResizeMode(0, schemas ? QHeaderView::ResizeToContents : QHeaderView::Interactive);
  if (schemas) {
    // server → database → schemas: what the session says it is connected to.
    std::string host, port, database, lines;
    // Only the captions Host, Port and Database are picked out. Every pair also becomes a
    // "caption: value" line of the tooltip. For example, Host "srv" and Port "5432" give the text
    // "srv:5432".
    if (TUniServerConnection* server = factory->Connection().ServerSession()) {
      for (const auto& [caption, value] : server->SessionInfo()) {
        if (caption == "Host") host = value;
        if (caption == "Port") port = value;
        if (caption == "Database") database = value;
        lines += (lines.empty() ? "" : "\n") + caption + ": " + value;
      }
    }
    // Falls back to the connection's Database field when there is no server session or it reports
    // no database.
    if (database.empty()) database = factory->Connection().Database;
    // Short enough for the panel: the whole story is in the tooltip.
    if (host.rfind("local socket", 0) == 0) host = "local socket";
    QString serverText = QString::fromStdString(host + (port.empty() ? "" : ":" + port));
    std::string version = factory->Connection().ServerVersion();
    // The provider name and version are appended in parentheses only when a version is known.
    if (!version.empty()) serverText += " (" + QString::fromStdString(factory->Connection().ProviderName + " " + version) + ")";
    auto* server = new QTreeWidgetItem(tree_, {serverText});
    server->setData(0, kKindRole, nkServer);
    server->setIcon(0, TreeIcon(imgServer));
    server->setToolTip(0, QString::fromStdString(lines.empty() ? dictionary_->GetDatabaseName() : lines));
    // For schema kinds, only database_ is set here; LoadSchemas builds the schema nodes and sets
    // tables_/views_.
    database_ = MakeNode(server, QString::fromStdString(database), nkDatabase, "");
    database_->setIcon(0, TreeIcon(imgDatabase));
  } else {
    auto* root = new QTreeWidgetItem(tree_, {QString::fromStdString(dictionary_->GetDatabaseName())});
    root->setData(0, kKindRole, nkDatabase);
    root->setIcon(0, TreeIcon(imgDatabase));
    root->setToolTip(0, root->text(0));
    // Without schemas, the folders are built once, with an empty schema, and database_ stays null.
    // Later code tests database_ to tell the two layouts apart.
    AddFolders(root, std::string(), tables_, views_);
  }
  LoadTree();
  // Enabling all five actions before SelectionChanged lets it turn drop and structure off again
  // when no table is selected.
  SetItemsEnabled(true);
  SelectionChanged();
}

void TDBObjectView::Disconnect() {
  {
    QSignalBlocker block(cbbSchema_);
    cbbSchema_->clear();
  }
  // Nulled before the tree is cleared. With dictionary_ null as well, LoadTree and the drop-down
  // handler return at once.
  tables_ = views_ = database_ = nullptr;
  tree_->clear();
  executor_->SetConnection(nullptr);
  factory_ = nullptr;
  dictionary_ = nullptr;
  SetItemsEnabled(false);
}

void TDBObjectView::AddFolders(QTreeWidgetItem* parent, const std::string& schema, QTreeWidgetItem*& tables,
                               QTreeWidgetItem*& views) {
  tables = MakeNode(parent, tr("Tables"), nkTables, schema);
  tables->setIcon(0, TreeIcon(imgTables));
  views = MakeNode(parent, tr("Views"), nkViews, schema);
  views->setIcon(0, TreeIcon(imgViews));
  // The arrow shows before any children exist. FillList changes the policy so that an empty folder
  // loses its arrow.
  tables->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  views->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
}

// Exact, case-sensitive match on the node text. Null without a database node or when no schema
// node has that name.
QTreeWidgetItem* TDBObjectView::SchemaNode(const std::string& schema) const {
  if (!database_) return nullptr;
  const QString name = QString::fromStdString(schema);
  for (int i = 0; i < database_->childCount(); ++i)
    if (database_->child(i)->text(0) == name) return database_->child(i);
  return nullptr;
}

// The first child of the wanted folder kind. A null schema node gives null.
QTreeWidgetItem* TDBObjectView::Folder(QTreeWidgetItem* schemaNode, bool views) const {
  for (int i = 0; schemaNode && i < schemaNode->childCount(); ++i)
    if (NodeKind(schemaNode->child(i)) == (views ? nkViews : nkTables)) return schemaNode->child(i);
  return nullptr;
}

void TDBObjectView::FillList(QTreeWidgetItem* parent, const std::vector<std::string>& names, int image) {
  // takeChildren detaches the old nodes and qDeleteAll frees them, so repeated loads do not
  // duplicate entries. New nodes copy the parent's schema.
  qDeleteAll(parent->takeChildren());
  const std::string schema = parent->data(0, kSchemaRole).toString().toStdString();
  for (const auto& n : names) {
    // Any image other than imgTable makes a view node.
    auto* item = MakeNode(parent, QString::fromStdString(n), image == imgTable ? nkTable : nkView, schema);
    item->setIcon(0, TreeIcon(image));
  }
  parent->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

void TDBObjectView::LoadSchemas() {
  // Every schema of the database, each with its tables and views; the current
  // one expanded. Schemas made or dropped since the last load show as they are.
  std::vector<std::string> schemas = dictionary_->GetSchemas();
  std::string current = Schema();
  {
    QSignalBlocker block(cbbSchema_);
    cbbSchema_->clear();
    for (const auto& s : schemas) cbbSchema_->addItem(QString::fromStdString(s));
    // The selected schema is kept only if it still exists. For example, if it was dropped since
    // the last load, findText answers -1 and the dictionary's default schema takes its place.
    if (!current.empty() && cbbSchema_->findText(QString::fromStdString(current)) < 0) current.clear();
    if (current.empty()) current = dictionary_->GetDefaultSchema();
    cbbSchema_->setCurrentText(QString::fromStdString(current));
  }
  // All schema nodes are rebuilt. tables_/views_ are set again only for the node whose name equals
  // the chosen schema, so they stay null if no listed schema matches it.
  qDeleteAll(database_->takeChildren());
  tables_ = views_ = nullptr;
  for (const auto& schema : schemas) {
    QTreeWidgetItem* node = MakeNode(database_, QString::fromStdString(schema), nkSchema, schema);
    node->setIcon(0, TreeIcon(imgSchema));
    QTreeWidgetItem *tables = nullptr, *views = nullptr;
    AddFolders(node, schema, tables, views);
    FillList(tables, dictionary_->GetTables(schema), imgTable);
    FillList(views, dictionary_->GetViews(schema), imgView);
    if (schema == current) {
      tables_ = tables;
      views_ = views;
    }
  }
  // Collapse everything, then expand just the path to the current schema's folders. Top-level item
  // 0 is the server node.
  tree_->collapseAll();
  tree_->topLevelItem(0)->setExpanded(true);
  database_->setExpanded(true);
  if (tables_) {
    tables_->parent()->setExpanded(true);
    tables_->setExpanded(true);
    views_->setExpanded(true);
  }
}

void TDBObjectView::LoadTree() {
  // Nothing to load before Connect or after Disconnect.
  if (!dictionary_ || (!tables_ && !database_)) return;
  TWaitCursor wait;
  // Keep the selection across a reload where the object still exists.
  QTreeWidgetItem* was = tree_->currentItem();
  const int wasKind = NodeKind(was);
  const QString wasText = was ? was->text(0) : QString();
  const QString wasSchema = was ? was->data(0, kSchemaRole).toString() : QString();
  if (database_) {
    // Tree signals are blocked while the current item is deleted with its schema node;
    // SelectionChanged runs once at the end instead.
    QSignalBlocker block(tree_);
    LoadSchemas();
  } else {
    std::string schema = Schema();
    FillList(tables_, dictionary_->GetTables(schema), imgTable);
    FillList(views_, dictionary_->GetViews(schema), imgView);
    tree_->expandAll();
  }
  // Only table, view and schema selections are restored; a folder or server selection is not.
  if (wasKind == nkTable || wasKind == nkView || wasKind == nkSchema) {
    for (QTreeWidgetItemIterator it(tree_); *it; ++it)
      if (NodeKind(*it) == wasKind && (*it)->text(0) == wasText && (*it)->data(0, kSchemaRole).toString() == wasSchema) {
        tree_->setCurrentItem(*it);
        break;
      }
  }
  tree_->scrollToTop();
  SelectionChanged();
}

std::string TDBObjectView::Schema() const {
  // An empty drop-down gives an empty schema, as for kinds without schemas.
  return cbbSchema_->count() ? cbbSchema_->currentText().toStdString() : std::string();
}

std::vector<std::string> TDBObjectView::SchemaNodes() const {
  std::vector<std::string> names;
  for (int i = 0; database_ && i < database_->childCount(); ++i) names.push_back(database_->child(i)->text(0).toStdString());
  return names;
}

std::vector<std::string> TDBObjectView::ObjectNodes(const std::string& schema, bool views) const {
  // Schema kinds look the folder up by schema name. Otherwise the schema argument is ignored and
  // the single folders are used.
  QTreeWidgetItem* folder = database_ ? Folder(SchemaNode(schema), views) : (views ? views_ : tables_);
  std::vector<std::string> names;
  for (int i = 0; folder && i < folder->childCount(); ++i) names.push_back(folder->child(i)->text(0).toStdString());
  return names;
}

std::string TDBObjectView::SelectedObject() const {
  QTreeWidgetItem* item = tree_->currentItem();
  int kind = NodeKind(item);
  // Tables and views both count; every other node kind gives an empty string.
  return kind == nkTable || kind == nkView ? item->text(0).toStdString() : std::string();
}

std::string TDBObjectView::SelectedTable() const {
  QTreeWidgetItem* item = tree_->currentItem();
  return NodeKind(item) == nkTable ? item->text(0).toStdString() : std::string();
}

void TDBObjectView::SelectionChanged() {
  // The drop-down follows the schema of the selected node, so every command
  // (drop, view, create) works in the schema the user is looking at.
  if (QTreeWidgetItem* item = tree_->currentItem(); database_ && item) {
    QString schema = item->data(0, kSchemaRole).toString();
    // Server and database nodes carry no schema and leave the drop-down as it is. Signals are
    // blocked so its handler does not re-enter this method.
    if (!schema.isEmpty() && schema != cbbSchema_->currentText()) {
      QSignalBlocker block(cbbSchema_);
      cbbSchema_->setCurrentText(schema);
    }
    if (QTreeWidgetItem* node = SchemaNode(schema.toStdString())) {
      tables_ = Folder(node, false);
      views_ = Folder(node, true);
    }
  }
  // Only drop and structure depend on the selection; the other actions stay as SetItemsEnabled
  // left them.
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
  // The tree is reloaded whatever the creator returns. A new table is then selected in the current
  // schema's Tables folder, matched case-insensitively; the loop does not stop, so the last match
  // stays selected.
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
  // The drop-down schema equals the selected table's schema, because SelectionChanged keeps them
  // in step.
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
  // The structure is shown in the table-creation dialog made read-only, using a creator for the
  // factory's database kind.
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
  // Nothing happens when the main window has set no handler.
  if (OnViewData) OnViewData();
}

}  // namespace tabulon

// TDBFacade: logon and logoff of the target database through its factory.
// TDBObjectView: the tree of the database's tables and views with its pop-up
// commands (refresh, create, drop, view the structure, view the data). A kind
// without schemas (SQLite) shows the database with "Tables" and "Views"; a
// server with schemas shows server → database → each schema with its "Tables"
// and "Views", the schema drop-down following the selection.
#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace tabulon {

class TDBDictionary;
class TDBObjectFactory;
class TUniSqlExecutor;

class TDBFacade {
 public:
  // Not owned. By default another kind is reached through the application's
  // target (its factory is replaced by one of that kind).
  explicit TDBFacade(TDBObjectFactory* factory);
  TDBObjectFactory* Factory() const { return factory_; }
  // Makes the target a factory of another kind and answers it (not owned); the
  // old factory is gone afterwards. Null: the kind cannot be switched.
  std::function<TDBObjectFactory*(const std::string& kind)> SwitchKind;
  // Closes the connection, shows the logon dialog; answers whether connected then.
  // The dialog of the kind last logged on to comes first; picking another kind
  // in it switches the factory (Factory() changes) and shows that kind's dialog.
  bool Logon();
  // The kind of the last successful logon, kept in the per-user store.
  static std::string LastKind();
  // Answers whether the connection is closed afterwards.
  bool Logoff();
  bool IsConnected() const;

 private:
  TDBObjectFactory* factory_;
};

class TDBObjectView : public QObject {
  Q_OBJECT

 public:
  // The controls are the window's (not owned); the five items go to the top of `menu`.
  TDBObjectView(QTreeWidget* tree, QLabel* lblSchema, QComboBox* cbbSchema, QMenu* menu, QWidget* owner);
  ~TDBObjectView() override;

  void Connect(TDBObjectFactory* factory);
  void Disconnect();
  void LoadTree();

  // Table name under a "Tables" node; empty when no table is selected.
  std::string SelectedTable() const;
  // Any table or view; empty when none.
  std::string SelectedObject() const;
  // The schema of the drop-down (which follows the selected node); empty for a
  // kind without schemas.
  std::string Schema() const;
  // The schema nodes' names in tree order (empty for a kind without schemas).
  std::vector<std::string> SchemaNodes() const;
  // The names under "Tables" (or "Views") of a schema's node ("" for a kind
  // without schemas).
  std::vector<std::string> ObjectNodes(const std::string& schema, bool views) const;
  TDBDictionary* Dictionary() const { return dictionary_; }

  void Refresh() { LoadTree(); }
  void CreateTable();
  void DropTable();
  void ViewTableStruct();
  void ViewTableData();

  QAction* ActRefresh() const { return actRefresh_; }
  QAction* ActCreateTable() const { return actCreate_; }
  QAction* ActDropTable() const { return actDrop_; }
  QAction* ActViewStruct() const { return actStruct_; }
  QAction* ActViewData() const { return actData_; }

  // The main window's view-data command (double-click, "View Table Data").
  std::function<void()> OnViewData;

 private:
  void SelectionChanged();
  void SetItemsEnabled(bool enabled);
  void FillList(QTreeWidgetItem* parent, const std::vector<std::string>& names, int image);
  // Adds a schema's "Tables" and "Views" below `parent`.
  void AddFolders(QTreeWidgetItem* parent, const std::string& schema, QTreeWidgetItem*& tables,
                  QTreeWidgetItem*& views);
  void LoadSchemas();
  QTreeWidgetItem* SchemaNode(const std::string& schema) const;
  QTreeWidgetItem* Folder(QTreeWidgetItem* schemaNode, bool views) const;

  QTreeWidget* tree_;
  QLabel* lblSchema_;
  QComboBox* cbbSchema_;
  QWidget* owner_;
  TDBObjectFactory* factory_ = nullptr;
  TDBDictionary* dictionary_ = nullptr;
  std::unique_ptr<TUniSqlExecutor> executor_;
  QTreeWidgetItem* tables_ = nullptr;  // of the current schema
  QTreeWidgetItem* views_ = nullptr;
  QTreeWidgetItem* database_ = nullptr;  // the schemas' parent (schema kinds)
  QAction* actRefresh_;
  QAction* actCreate_;
  QAction* actDrop_;
  QAction* actStruct_;
  QAction* actData_;
};

}  // namespace tabulon

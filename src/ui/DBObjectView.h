// TDBFacade: logon and logoff of the target database through its factory.
// TDBObjectView: the tree of the database's tables and views with its pop-up
// commands (refresh, create, drop, view the structure, view the data).
#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <string>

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
  // Not owned.
  explicit TDBFacade(TDBObjectFactory* factory) : factory_(factory) {}
  TDBObjectFactory* Factory() const { return factory_; }
  // Closes the connection, shows the logon dialog; answers whether connected then.
  bool Logon();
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

  // Table name at depth 2 under "Tables"; empty when no table is selected.
  std::string SelectedTable() const;
  // Any object at depth 2; empty when none.
  std::string SelectedObject() const;
  std::string Schema() const;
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

  QTreeWidget* tree_;
  QLabel* lblSchema_;
  QComboBox* cbbSchema_;
  QWidget* owner_;
  TDBObjectFactory* factory_ = nullptr;
  TDBDictionary* dictionary_ = nullptr;
  std::unique_ptr<TUniSqlExecutor> executor_;
  QTreeWidgetItem* tables_ = nullptr;
  QTreeWidgetItem* views_ = nullptr;
  QAction* actRefresh_;
  QAction* actCreate_;
  QAction* actDrop_;
  QAction* actStruct_;
  QAction* actData_;
};

}  // namespace tabulon

// TMainForm: the program's home window: the connection to the target database,
// the object tree on the left, tabbed SQL windows on the right, and the commands
// that start imports, load sessions, open SQL files and show the small dialogs.
#pragma once

#include <QMainWindow>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QMdiArea;
class QMenu;
class QTabBar;
class QToolButton;
class QTreeWidget;

namespace tabulon {

class TDBConvertFormManager;
class TDBFacade;
class TDBObjectFactory;
class TDBObjectView;
class TDialogFactory;

class TMainForm : public QMainWindow {
  Q_OBJECT

 public:
  // The target database's factory; by default the application's.
  explicit TMainForm(TDBObjectFactory* factory = nullptr, QWidget* parent = nullptr);
  ~TMainForm() override;

  QMdiArea* Workspace() const { return workspace_; }
  TDBConvertFormManager& FormManager() const { return *manager_; }
  TDBObjectView& ObjectView() const { return *objectView_; }
  TDBFacade& Facade() const { return *facade_; }
  QTreeWidget* Tree() const { return tree_; }
  QTabBar* Tabs() const { return tabs_; }
  QMenu* TreeMenu() const { return pmTree_; }
  // What the empty child area tells the user to do next.
  QString WorkspaceHint() const;
  bool IsConnected() const;

  // Whether the first showing logs on (and then offers the start dialog).
  void SetLogonOnShow(bool value) { logonOnShow_ = value; }
  // A session (.ldr, .ldm) or text file to open in its wizard once the window is
  // shown and logged on, instead of the start dialog.
  void SetOpenOnShow(const QString& file) { openOnShow_ = file; }
  // Opens a session file in its wizard, any other file in the one-file wizard;
  // logs on first when needed.
  void OpenFile(const QString& file);

  // The commands, also reached through their actions.
  void Logon();
  void Logoff();
  void ViewData();
  void ShowTaskList();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  QAction* AddAction(const char* name, const QString& text, const QString& hint, const std::function<void()>& run);
  void BuildActions();
  void BuildMenus();
  void BuildLayout();
  void SetConnected(bool connected);
  void OpenSessionFile(const QString& filter, const QString& suffix);
  void OpenSql();
  void CreateBatchFile();
  void ShowDatabaseInfo();
  void ShowSettings();
  void ShowLog();
  void OpenExceptionFile();
  void ShowContent();
  void CheckUpdate();
  void ShowAbout();
  void ShowScheduledTasks();
  void OpenLink(const char* key);
  void RunImport(const std::function<void()>& start);

  TDBObjectFactory* factory_;
  std::unique_ptr<TDBFacade> facade_;
  TDBConvertFormManager* manager_ = nullptr;
  TDBObjectView* objectView_ = nullptr;
  QMdiArea* workspace_ = nullptr;
  QTabBar* tabs_ = nullptr;
  QTreeWidget* tree_ = nullptr;
  QLabel* lblSchema_ = nullptr;
  QComboBox* cbbSchema_ = nullptr;
  QMenu* pmTree_ = nullptr;
  QMenu* pmSession_ = nullptr;
  QMenu* pmImport_ = nullptr;
  QToolButton* btnSession_ = nullptr;
  QToolButton* btnImport_ = nullptr;
  QToolButton* btnTaskList_ = nullptr;
  QMenu* windowMenu_ = nullptr;
  std::unique_ptr<TDialogFactory> dialogs_;
  QString openOnShow_;
  bool logonOnShow_ = true;
  bool shownOnce_ = false;
  bool startShown_ = false;
};

}  // namespace tabulon

/*
 * Implements the main window: a left panel with a schema picker over the database tree, and a
 * right side with a tab bar over a child-window area run by TDBConvertFormManager. The constructor
 * builds the layout, then the manager and the object view on its widgets, then the actions, then
 * the menus and tool bar, which look the actions up by object name, so that order is required.
 * SetConnected turns the connection-bound commands on or off and sets the hint drawn on the empty
 * area; Logon and Logoff go through the TDBFacade and then update the tree. The wizards, session
 * files, dropped files and the start task list all end in RunImport, which reloads the tree
 * afterwards.
 */
#include "ui/MainForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/ConvertApp.h"
#include "batch/LogonBatchFileCreator.h"
#include "core/AppGlobals.h"
#include "dbtarget/DBDictionary.h"
#include "dbtarget/DBObjectFactory.h"
#include "log/LogUtil.h"
#include "platform/Errors.h"
#include "platform/MyIniFile.h"
#include "platform/Shell.h"
#include "settings/AppSettings.h"
#include "settings/PlatformSettings.h"
#include "ui/ConvertWizard.h"
#include "ui/DBObjectView.h"
#include "ui/Dialogs.h"
#include "ui/FormManager.h"
#include "ui/HelpViewer.h"
#include "ui/ScheduledTasksDlg.h"
#include "ui/SmallDialogs.h"
#include "ui/SqlForm.h"
#include "ui/StartTaskDlg.h"

namespace tabulon {

namespace {

// Starting width of the left panel in pixels; the right side gets the rest of the 952-pixel
// starting width.
constexpr int kLeftPanelWidth = 233;
const char* const kNotLoggedOn = "Tabulon -- Not Logged On";

// The links of Help are the packager's to set (config.ini, section "Links").
QString ConfiguredLink(const char* key) {
  // Any failure to read config.ini gives an empty link, which hides the matching Help item.
  try {
    return QString::fromStdString(TMyIniFile(ConfigIniFileName()).ReadString("Links", key, "")).trimmed();
  } catch (const std::exception&) {
    return QString();
  }
}

// The child area, saying what to do next while no window is open in it.
class TWorkspaceArea : public QMdiArea {
 public:
  using QMdiArea::QMdiArea;
  void SetHint(const QString& hint) {
    hint_ = hint;
    viewport()->update();
  }
  const QString& Hint() const { return hint_; }

 protected:
  void paintEvent(QPaintEvent* event) override {
    QMdiArea::paintEvent(event);
    // Drawn only while there is a hint and the area holds no child window, on top of what the base
    // class painted.
    if (hint_.isEmpty() || !subWindowList().isEmpty()) return;
    QPainter p(viewport());
    p.setPen(palette().color(QPalette::Light));
    QFont f = font();
    // A quarter larger than the widget's font: 10 points become 12.5.
    f.setPointSizeF(f.pointSizeF() * 1.25);
    p.setFont(f);
    // 40 pixels in from every edge, centred and word-wrapped.
    p.drawText(viewport()->rect().adjusted(40, 40, -40, -40), Qt::AlignCenter | Qt::TextWordWrap, hint_);
  }

 private:
  QString hint_;
};

}  // namespace

// A null factory means the destination database's factory; facade_ is created with whichever
// factory_ ends up being.
TMainForm::TMainForm(TDBObjectFactory* factory, QWidget* parent)
    : QMainWindow(parent), factory_(factory ? factory : DestDBObjectFactory()),
      facade_(std::make_unique<TDBFacade>(factory_)), dialogs_(std::make_unique<TDialogFactory>()) {
  setObjectName("MainForm");
  setAcceptDrops(true);
  setWindowTitle(tr("Tabulon"));
  BuildLayout();
  // The manager and the object view use widgets BuildLayout made, and BuildActions needs manager_
  // and pmTree_, so these come between the two.
  manager_ = new TDBConvertFormManager(workspace_, tabs_, this);
  manager_->SetFactory(factory_);
  pmTree_ = new QMenu(this);
  pmTree_->setObjectName("pmTree");
  objectView_ = new TDBObjectView(tree_, lblSchema_, cbbSchema_, pmTree_, this);
  objectView_->OnViewData = [this] { ViewData(); };
  BuildActions();
  BuildMenus();
  // Starts disconnected: the connection commands are off and the logon hint is shown.
  SetConnected(false);
  setWindowTitle(tr("Tabulon"));
  resize(952, 670);
  // Centres the window on the available area of the primary screen.
  if (QScreen* screen = QApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
}

TMainForm::~TMainForm() = default;

// workspace_ is always created as a TWorkspaceArea in BuildLayout, which is what makes this cast
// valid.
QString TMainForm::WorkspaceHint() const { return static_cast<TWorkspaceArea*>(workspace_)->Hint(); }

bool TMainForm::IsConnected() const { return facade_->IsConnected(); }

QAction* TMainForm::AddAction(const char* name, const QString& text, const QString& hint,
                              const std::function<void()>& run) {
  auto* a = new QAction(text, this);
  a->setObjectName(name);
  if (!hint.isEmpty()) {
    a->setToolTip(hint);
    a->setStatusTip(hint);
  }
  // The function is captured by value, so a temporary passed in stays valid for as long as the
  // action lives.
  connect(a, &QAction::triggered, this, [run] { run(); });
  return a;
}

void TMainForm::BuildLayout() {
  auto* toolBar = addToolBar(tr("Main"));
  toolBar->setObjectName("tlbMain");
  toolBar->setMovable(false);
  toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->setObjectName("Splitter1");
  auto* pnlBg = new QWidget(splitter);
  pnlBg->setObjectName("pnlBg");
  auto* left = new QVBoxLayout(pnlBg);
  left->setContentsMargins(0, 0, 0, 0);
  auto* pnlSchema = new QWidget(pnlBg);
  pnlSchema->setObjectName("pnlSchema");
  auto* schemaRow = new QHBoxLayout(pnlSchema);
  schemaRow->setContentsMargins(4, 4, 4, 0);
  lblSchema_ = new QLabel(tr("Schema"), pnlSchema);
  lblSchema_->setObjectName("lblSchema");
  cbbSchema_ = new QComboBox(pnlSchema);
  cbbSchema_->setObjectName("cbbSchema");
  schemaRow->addWidget(lblSchema_);
  schemaRow->addWidget(cbbSchema_, 1);
  tree_ = new QTreeWidget(pnlBg);
  tree_->setObjectName("tvDB");
  left->addWidget(pnlSchema);
  left->addWidget(tree_, 1);

  auto* right = new QWidget(splitter);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  rightLayout->setSpacing(0);
  tabs_ = new QTabBar(right);
  tabs_->setObjectName("pgcChild");
  tabs_->setExpanding(false);
  tabs_->setDocumentMode(true);
  workspace_ = new TWorkspaceArea(right);
  workspace_->setObjectName("Workspace");
  workspace_->setViewMode(QMdiArea::SubWindowView);
  rightLayout->addWidget(tabs_);
  rightLayout->addWidget(workspace_, 1);

  splitter->addWidget(pnlBg);
  splitter->addWidget(right);
  splitter->setStretchFactor(1, 1);
  // 233 pixels for the tree and 719 for the child area; the stretch factor gives later growth to
  // the right side.
  splitter->setSizes({kLeftPanelWidth, 952 - kLeftPanelWidth});
  setCentralWidget(splitter);
}

void TMainForm::BuildActions() {
  QStyle* s = style();
  auto* logon = AddAction("actLogon", tr("&Logon"), tr("Logon"), [this] { Logon(); });
  logon->setIcon(s->standardIcon(QStyle::SP_DialogYesButton));
  auto* logoff = AddAction("actLogoff", tr("Log&off"), tr("Logoff"), [this] { Logoff(); });
  logoff->setIcon(s->standardIcon(QStyle::SP_DialogNoButton));
  auto* query = AddAction("actQuery", tr("&Sql Query"), tr("Sql Query"), [this] { manager_->NewQuery(); });
  query->setIcon(s->standardIcon(QStyle::SP_FileDialogDetailedView));
  AddAction("actOpenSql", tr("&Open Sql File"), QString(), [this] { OpenSql(); });
  AddAction("actOpen1To1Session", tr("Load Session - Import From &File"), QString(),
            [this] { OpenSessionFile(tr("Load File Session(*.ldr)"), "ldr"); });
  AddAction("actOpenNTo1Session", tr("Load Session - Import From F&older"), QString(),
            [this] { OpenSessionFile(tr("Load Folder Session(*.ldm)"), "ldm"); });
  auto* exit = AddAction("actExit", tr("E&xit"), QString(), [this] { close(); });
  // Spelled out: the standard keys depend on the platform theme (none offscreen).
  exit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  AddAction("act1To1", tr("Import From &File"), tr("Wizard - Import From File"),
            [this] { RunImport([this] { ImportFromFile(this); }); });
  AddAction("actNTo1", tr("Import From F&older"), tr("Wizard - Import From Folder"),
            [this] { RunImport([this] { ImportFromFolder(this); }); });
  AddAction("actDBInfo", tr("Database &Information"), QString(), [this] { ShowDatabaseInfo(); });
  AddAction("actCreateBatchFile", tr("Create &Batch File"), QString(), [this] { CreateBatchFile(); });
  AddAction("actScheduledTasks", tr("&Scheduled Tasks"), QString(), [this] { ShowScheduledTasks(); });
  AddAction("actSettings", tr("&Settings"), QString(), [this] { ShowSettings(); });
  auto* content = AddAction("actContent", tr("&Content"), QString(), [this] { ShowContent(); });
  content->setShortcut(QKeySequence(Qt::Key_F1));
  AddAction("actShowLog", tr("Show &Log"), QString(), [this] { ShowLog(); });
  AddAction("actOpenExceptionFile", tr("Open &Exception File"), QString(), [this] { OpenExceptionFile(); });
  AddAction("actHomepage", tr("&Homepage"), QString(), [this] { OpenLink("Homepage"); });
  AddAction("actSupportEmail", tr("Support E&mail"), QString(), [this] { OpenLink("SupportEmail"); });
  AddAction("actCheckUpdate", tr("Check &Update"), QString(), [this] { CheckUpdate(); });
  AddAction("actAbout", tr("&About Tabulon"), QString(), [this] { ShowAbout(); });
  AddAction("actTaskList", tr("Select &Task"), tr("Select Task"), [this] { ShowTaskList(); });
  // Homepage and Support Email are shown only when config.ini gives them a non-empty link.
  findChild<QAction*>("actHomepage")->setVisible(!ConfiguredLink("Homepage").isEmpty());
  findChild<QAction*>("actSupportEmail")->setVisible(!ConfiguredLink("SupportEmail").isEmpty());

  // Looks actions up by object name, so each name used below must match one given to AddAction
  // above; a wrong name gives a null pointer.
  auto act = [this](const char* name) { return findChild<QAction*>(name); };
  pmTree_->addAction(act("act1To1"));
  pmTree_->addAction(act("actNTo1"));

  auto* toolBar = findChild<QToolBar*>("tlbMain");
  auto addButton = [toolBar](QAction* a, const char* name) {
    toolBar->addAction(a);
    // The tool button the bar created for the action, named so it can be found by object name.
    auto* b = qobject_cast<QToolButton*>(toolBar->widgetForAction(a));
    b->setObjectName(name);
    return b;
  };
  addButton(act("actLogon"), "btnLogon");
  addButton(act("actLogoff"), "btnLogoff");
  toolBar->addSeparator();

  pmSession_ = new QMenu(this);
  pmSession_->setObjectName("pmSession");
  pmSession_->addAction(act("actOpen1To1Session"));
  pmSession_->addAction(act("actOpenNTo1Session"));
  btnSession_ = new QToolButton(toolBar);
  btnSession_->setObjectName("btnSession");
  btnSession_->setText(tr("Session"));
  btnSession_->setToolTip(tr("Open Session File"));
  btnSession_->setIcon(s->standardIcon(QStyle::SP_DialogOpenButton));
  btnSession_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btnSession_->setMenu(pmSession_);
  btnSession_->setPopupMode(QToolButton::InstantPopup);
  toolBar->addWidget(btnSession_);

  pmImport_ = new QMenu(this);
  pmImport_->setObjectName("pmImport");
  pmImport_->addAction(act("act1To1"));
  pmImport_->addAction(act("actNTo1"));
  btnImport_ = new QToolButton(toolBar);
  btnImport_->setObjectName("btnImport");
  btnImport_->setText(tr("Import Data"));
  btnImport_->setToolTip(tr("Import Data"));
  btnImport_->setIcon(s->standardIcon(QStyle::SP_ArrowDown));
  btnImport_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btnImport_->setMenu(pmImport_);
  btnImport_->setPopupMode(QToolButton::InstantPopup);
  toolBar->addWidget(btnImport_);

  addButton(act("actQuery"), "btnQuery");
  // Kept so SetConnected can enable or disable the button together with its action.
  btnTaskList_ = addButton(act("actTaskList"), "btnTaskList");
  act("actTaskList")->setIcon(s->standardIcon(QStyle::SP_FileDialogListView));
}

void TMainForm::BuildMenus() {
  auto act = [this](const char* name) { return findChild<QAction*>(name); };
  QMenuBar* bar = menuBar();
  QMenu* file = bar->addMenu(tr("&File"));
  file->setObjectName("mnuFile");
  file->addAction(act("actQuery"));
  file->addAction(act("actOpenSql"));
  QMenu* load = file->addMenu(tr("&Load Session"));
  load->setObjectName("mnuLoadSession");
  load->addAction(act("actOpen1To1Session"));
  load->addAction(act("actOpenNTo1Session"));
  file->addSeparator();
  file->addAction(act("actExit"));

  QMenu* wizard = bar->addMenu(tr("&Wizard"));
  wizard->setObjectName("mnuWizard");
  wizard->addAction(act("act1To1"));
  wizard->addAction(act("actNTo1"));

  QMenu* db = bar->addMenu(tr("&Database"));
  db->setObjectName("mnuDatabase");
  db->addAction(act("actLogon"));
  db->addAction(act("actLogoff"));
  db->addSeparator();
  db->addAction(act("actDBInfo"));

  QMenu* tools = bar->addMenu(tr("&Tools"));
  tools->setObjectName("mnuTools");
  tools->addAction(act("actCreateBatchFile"));
  tools->addAction(act("actScheduledTasks"));

  QMenu* options = bar->addMenu(tr("O&ptions"));
  options->setObjectName("mnuOptions");
  options->addAction(act("actSettings"));

  windowMenu_ = bar->addMenu(tr("W&indow"));
  windowMenu_->setObjectName("mnuWindow");
  QMdiArea* area = workspace_;
  // Each item calls a QMdiArea member through a member pointer on the area captured here.
  auto addWindow = [this, area](const char* name, const QString& text, void (QMdiArea::*slot)()) {
    windowMenu_->addAction(AddAction(name, text, QString(), [area, slot] { (area->*slot)(); }));
  };
  addWindow("actArrange", tr("&Arrange"), &QMdiArea::tileSubWindows);
  addWindow("actCascade", tr("&Cascade"), &QMdiArea::cascadeSubWindows);
  addWindow("actClose", tr("C&lose"), &QMdiArea::closeActiveSubWindow);
  findChild<QAction*>("actClose")->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
  windowMenu_->addAction(AddAction("actMinimizeAll", tr("&Minimize All"), QString(), [this] {
    for (QMdiSubWindow* w : workspace_->subWindowList()) w->showMinimized();
  }));
  // Strips across the whole width, one above the other; or columns side by side.
  auto tile = [this](bool horizontally) {
    // Minimised windows stay where they are and get no strip or column.
    QList<QMdiSubWindow*> open;
    for (QMdiSubWindow* w : workspace_->subWindowList())
      if (!w->isMinimized()) open << w;
    if (open.isEmpty()) return;
    const QRect area = workspace_->viewport()->rect();
    const int n = static_cast<int>(open.size());
    for (int i = 0; i < n; ++i) {
      open[i]->showNormal();
      // Edges come from i*height/n, so the strips fill the area without gaps: height 100 and n=3
      // give tops 0, 33, 66 and heights 33, 33, 34.
      if (horizontally)
        open[i]->setGeometry(0, area.height() * i / n, area.width(), area.height() * (i + 1) / n - area.height() * i / n);
      else
        open[i]->setGeometry(area.width() * i / n, 0, area.width() * (i + 1) / n - area.width() * i / n, area.height());
    }
  };
  windowMenu_->addAction(AddAction("actTileHorizontally", tr("Tile &Horizontally"), QString(), [tile] { tile(true); }));
  windowMenu_->addAction(AddAction("actTileVertically", tr("&Tile Vertically"), QString(), [tile] { tile(false); }));
  // The open child windows follow the commands.
  connect(windowMenu_, &QMenu::aboutToShow, this, [this] {
    // Items added by the previous opening carry the childWindow property; removing them first
    // keeps the list from repeating.
    for (QAction* a : windowMenu_->actions())
      if (a->property("childWindow").toBool()) {
        windowMenu_->removeAction(a);
        a->deleteLater();
      }
    const auto children = workspace_->subWindowList();
    if (!children.isEmpty()) windowMenu_->addSeparator()->setProperty("childWindow", true);
    int n = 0;
    for (QMdiSubWindow* w : children) {
      // Numbered from 1 with "&" so the digit is the keyboard accelerator; the active window's
      // item is checked.
      QAction* a = windowMenu_->addAction(QString("&%1 %2").arg(++n).arg(w->windowTitle().trimmed()));
      a->setProperty("childWindow", true);
      a->setCheckable(true);
      a->setChecked(w == workspace_->activeSubWindow());
      connect(a, &QAction::triggered, this, [this, w] { workspace_->setActiveSubWindow(w); });
    }
  });

  QMenu* help = bar->addMenu(tr("&Help"));
  help->setObjectName("mnuHelp");
  help->addAction(act("actContent"));
  help->addAction(act("actShowLog"));
  help->addAction(act("actOpenExceptionFile"));
  help->addSeparator();
  help->addAction(act("actHomepage"));
  help->addAction(act("actSupportEmail"));
  help->addAction(act("actCheckUpdate"));
  help->addSeparator();
  help->addAction(act("actAbout"));
}

void TMainForm::SetConnected(bool connected) {
  // Every command that needs an open connection.
  for (const char* name : {"actQuery", "actOpen1To1Session", "actOpenNTo1Session", "actOpenSql", "act1To1",
                           "actNTo1", "actCreateBatchFile", "actTaskList"})
    findChild<QAction*>(name)->setEnabled(connected);
  btnImport_->setEnabled(connected);
  btnSession_->setEnabled(connected);
  btnTaskList_->setEnabled(connected);
  // Logon and Logoff are always enabled opposite to each other.
  findChild<QAction*>("actLogon")->setEnabled(!connected);
  findChild<QAction*>("actLogoff")->setEnabled(connected);
  static_cast<TWorkspaceArea*>(workspace_)
      ->SetHint(connected ? tr("Import Data loads a text file or a folder of files into a table.\n"
                               "Sql Query opens a window to run SQL; double-click a table to see its rows.")
                          : tr("Log on to a database to begin: Logon on the tool bar, or Database > Logon.\n"
                               "A new database file can be created there with New."));
}

void TMainForm::Logon() {
  bool ok = facade_->Logon();
  // The user may have picked another kind: the facade's factory replaced ours.
  factory_ = facade_->Factory();
  // The manager gets the new factory even when the logon failed, so later SQL windows use it.
  manager_->SetFactory(factory_);
  if (!ok) return;
  SetConnected(true);
  objectView_->Connect(factory_);
  setWindowTitle(tr("Tabulon"));
}

void TMainForm::Logoff() {
  // The SQL windows work on the connection that is about to close.
  manager_->CloseAll();
  // Deletes the closed child windows now rather than in a later event loop pass, so they are gone
  // before the connection closes.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // A failed logoff leaves the connected state as it was, with the SQL windows already closed.
  if (!facade_->Logoff()) return;
  SetConnected(false);
  objectView_->Disconnect();
  setWindowTitle(tr(kNotLoggedOn));
}

void TMainForm::ViewData() {
  std::string object = objectView_->SelectedObject();
  // With nothing selected in the tree there is nothing to query.
  if (object.empty()) {
    ShowMessage(this, tr("Please select a table or view."));
    return;
  }
  // Qualified with the schema chosen in the view, as the dictionary spells it.
  std::string name = objectView_->Dictionary()->GetQualifiedName(objectView_->Schema(), object);
  manager_->OpenQuery("select * from " + QString::fromStdString(name));
}

void TMainForm::RunImport(const std::function<void()>& start) {
  start();
  // Brings the main window back to the front once the wizard is done.
  raise();
  activateWindow();
  // The wizard may have created a table or filled one.
  if (IsConnected()) objectView_->LoadTree();
}

void TMainForm::OpenSessionFile(const QString& filter, const QString& suffix) {
  QString file = AskOpenFileName(this, tr("Load Session"), QString(), filter);
  if (file.isEmpty()) return;
  // A name typed without a suffix gets the one of the chosen kind: "daily" becomes "daily.ldr" for
  // a file session.
  if (QFileInfo(file).suffix().isEmpty()) file += "." + suffix;
  RunImport([this, file] { ImportFromSessionFile(this, file.toStdString()); });
}

void TMainForm::OpenSql() {
  QString file = AskOpenFileName(this, tr("Open Sql File"), QString(), tr("Sql File (*.sql)"));
  if (!file.isEmpty()) manager_->OpenSqlFile(file);
}

void TMainForm::CreateBatchFile() {
  try {
    // An EAbort ends the dialog silently; any other error is shown as a message.
    TConvertApp::Instance().GetBatchFileCreator().ShowDialog();
  } catch (const EAbort&) {
  } catch (const std::exception& e) {
    ShowMessage(this, QString::fromUtf8(e.what()));
  }
}

void TMainForm::ShowDatabaseInfo() {
  TDBInfoDlg dlg(this);
  dlg.exec();
}

void TMainForm::ShowSettings() {
  TLoadOptionDlg dlg(this);
  dlg.exec();
}

void TMainForm::ShowLog() {
  TLogViewerForm dlg(this);
  dlg.exec();
}

void TMainForm::OpenExceptionFile() {
  std::string file = ExceptionLogFile("Tabulon");
  // No file means no error has been logged yet, which is reported rather than opening nothing.
  if (!QFileInfo::exists(QString::fromStdString(file))) {
    ShowMessage(this, tr("No error has been recorded: %1 does not exist.").arg(QString::fromStdString(file)));
    return;
  }
  if (!ShellOpen(file)) ShowMessage(this, tr("Cannot open %1.").arg(QString::fromStdString(file)));
}

void TMainForm::ShowContent() { ShowHelp(this, QString()); }

void TMainForm::CheckUpdate() {
  ShowMessage(this, tr("Tabulon is updated with the other packages of your system: use its package manager "
                       "(for example \"apt upgrade\") to get a newer version."));
}

void TMainForm::ShowAbout() {
  TAboutDlg dlg(this);
  dlg.exec();
}

void TMainForm::ShowScheduledTasks() {
  TScheduledTasksDlg dlg(this);
  dlg.exec();
}

void TMainForm::ShowTaskList() {
  if (!IsConnected()) return;
  std::unique_ptr<TStartTaskDlg> dlg = dialogs_->CreateStartTaskDlg(this);
  dlg->exec();
  using TTask = TStartTaskDlg::TTask;
  // Tasks trigger the same actions as the menus, so they run through the same code and enabled
  // checks.
  auto act = [this](const char* name) { findChild<QAction*>(name)->trigger(); };
  switch (dlg->Task()) {
    case TTask::ImportFile: act("act1To1"); break;
    case TTask::ImportFolder: act("actNTo1"); break;
    case TTask::OpenFileSession: act("actOpen1To1Session"); break;
    case TTask::OpenFolderSession: act("actOpenNTo1Session"); break;
    // A chosen session file goes through OpenFile, which checks it and picks the importer by
    // suffix.
    case TTask::LoadSession: OpenFile(dlg->SessionFile()); break;
    case TTask::None: break;
  }
}

void TMainForm::OpenFile(const QString& file) {
  QFileInfo info(file);
  if (!info.isFile()) {
    ShowMessage(this, info.exists() ? tr("%1 is not a file.").arg(file) : tr("File %1 does not exist.").arg(file));
    return;
  }
  // Logs on first when needed; a cancelled or failed logon stops here.
  if (!IsConnected()) Logon();
  if (!IsConnected()) return;
  std::string path = info.absoluteFilePath().toStdString();
  QString suffix = info.suffix().toLower();
  // Compared in lower case: "A.LDM" goes to the session import, any other suffix to the text-file
  // import.
  if (suffix == "ldr" || suffix == "ldm")
    RunImport([this, path] { ImportFromSessionFile(this, path); });
  else
    RunImport([this, path] { ImportFromTextFile(this, path); });
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  // Only a single local regular file is accepted; several files, folders and remote URLs are
  // refused.
  if (urls.size() == 1 && urls.first().isLocalFile() && QFileInfo(urls.first().toLocalFile()).isFile())
    event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  // Checked again because the drop itself may carry other data than the drag announced.
  if (urls.size() != 1 || !urls.first().isLocalFile()) return;
  event->acceptProposedAction();
  QString file = urls.first().toLocalFile();
  // The drag source waits until the drop returns; the wizard runs after it.
  QMetaObject::invokeMethod(this, [this, file] { OpenFile(file); }, Qt::QueuedConnection);
}

void TMainForm::OpenLink(const char* key) {
  QString link = ConfiguredLink(key);
  if (link.isEmpty()) return;
  // A bare address is turned into a mailto: link so the desktop opens a mail program.
  if (QString(key) == "SupportEmail" && !link.startsWith("mailto:")) link = "mailto:" + link;
  if (!ShellOpen(link.toStdString())) ShowMessage(this, tr("Cannot open %1.").arg(link));
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Only the first show may log on or open anything; later shows do nothing extra.
  if (shownOnce_) return;
  shownOnce_ = true;
  // Without logonOnShow_ the window opens disconnected and waits for the user.
  if (!logonOnShow_) return;
  // After the window is on screen, so the logon dialog has a parent to centre on.
  QMetaObject::invokeMethod(
      this,
      [this] {
        // A cancelled logon leaves the window open with nothing else started.
        if (!IsConnected()) Logon();
        if (!IsConnected()) return;
        if (!openOnShow_.isEmpty()) {
          // Cleared before opening, so the file is opened only once.
          QString file = openOnShow_;
          openOnShow_.clear();
          OpenFile(file);
        } else if (TAppSettings::ShowLaunch && !startShown_) {
          startShown_ = true;
          ShowTaskList();
        }
      },
      Qt::QueuedConnection);
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // Asks every child to close; children that agree are hidden and deleted later.
  manager_->CloseAll();
  // A child that refused to close keeps the window open; the others are hidden and
  // deleted later.
  for (QMdiSubWindow* w : workspace_->subWindowList())
    if (w->isVisible()) {
      // A visible child refused to close, so the main window stays open with it.
      event->ignore();
      return;
    }
  QMainWindow::closeEvent(event);
}

}  // namespace tabulon

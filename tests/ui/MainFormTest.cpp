// The main window driven as a user does: logging on through the logon dialog,
// the object tree and its pop-up, the tabbed SQL windows, logging off and on again,
// and every menu command in both states.
#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QMimeData>
#include <QPointer>
#include <QPlainTextEdit>
#include <QCheckBox>
#include <Qsci/qsciscintilla.h>

#include "app/Tabulon.h"
#include "core/AppGlobals.h"
#include "dbtarget/DBDictionary.h"
#include "dbtarget/DBLogon.h"
#include "dbtarget/DBObjectFactory.h"
#include "dbtarget/UniConnection.h"
#include "platform/MruList.h"
#include "platform/Shell.h"
#include "platform/UserStore.h"
#include "session/SessionManager.h"
#include "settings/AppSettings.h"
#include "settings/RegistryUtil.h"
#include "DbTestSupport.h"
#include "support/UiTest.h"
#include "ui/CreateTableDlg.h"
#include "ui/DBObjectView.h"
#include "ui/FormManager.h"
#include "ui/MainForm.h"
#include "ui/PathEdit.h"
#include "ui/QueryModel.h"
#include "ui/SqlForm.h"
#include "ui/OutputDlg.h"
#include "ui/ScheduledTasksDlg.h"
#include "ui/SessionSaveDlg.h"
#include "ui/SqliteLogonForm.h"
#include "ui/StartTaskDlg.h"

using namespace tabulon;
using tabulon::uitest::Click;
using tabulon::uitest::OnNextModal;
using tabulon::uitest::Retype;
using tabulon::uitest::TDialogScript;
using tabulon::uitest::WaitUntil;

namespace {

template <class T>
T* Child(QObject* parent, const char* name) {
  T* w = parent->findChild<T*>(name);
  if (!w) qFatal("no %s", name);
  return w;
}

// Closes every dialog that shows while it lives (but not `keep`).
class TDialogCloser {
 public:
  explicit TDialogCloser(QWidget* keep) {
    QObject::connect(&timer_, &QTimer::timeout, [keep, this] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == keep || !w->isVisible() || !(qobject_cast<QDialog*>(w) || w->isModal())) continue;
        Closed << (w->windowTitle().isEmpty() ? w->objectName() : w->windowTitle());
        w->close();
      }
    });
    timer_.start(20);
  }
  QStringList Closed;

 private:
  QTimer timer_;
};

// The modal windows a user path meets, answered in order: each step waits for the
// modal window it recognises and acts on it once.
class TModalPath {
 public:
  using Match = std::function<bool(QWidget*)>;
  using Act = std::function<void(QWidget*)>;

  TModalPath() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start(15);
  }
  // A modal window of that object name, or one holding a child of that name.
  static Match Named(const char* name) {
    return [name](QWidget* w) { return w->objectName() == name || w->findChild<QObject*>(name); };
  }
  void Then(Match match, Act act) { steps_.push_back({std::move(match), std::move(act)}); }
  bool Done() const { return steps_.empty(); }
  int Taken() const { return taken_; }

 private:
  void Poll() {
    if (steps_.empty()) return;
    QWidget* w = QApplication::activeModalWidget();
    if (!w || !w->isVisible() || !steps_.front().first(w)) return;
    Act act = steps_.front().second;
    steps_.erase(steps_.begin());
    ++taken_;
    // An act may open the next modal window itself (its exec runs inside the act);
    // posted rather than called, so this timer keeps firing meanwhile and takes the
    // next step.
    QPointer<QWidget> window = w;
    QMetaObject::invokeMethod(
        &timer_, [act, window] { if (window) act(window); }, Qt::QueuedConnection);
  }
  QTimer timer_;
  std::vector<std::pair<Match, Act>> steps_;
  int taken_ = 0;
};

}  // namespace

class MainFormTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir;
  test::TTempDir files;
  std::unique_ptr<TDBObjectFactory> target;
  std::unique_ptr<TMainForm> form;

  QString DbPath(const char* name) { return dir.filePath(name); }
  QAction* Act(const char* name) { return Child<QAction>(form.get(), name); }
  QTreeWidgetItem* Root() { return form->Tree()->topLevelItem(0); }
  QTreeWidgetItem* TablesNode() { return Root() ? Root()->child(0) : nullptr; }
  QStringList Names(QTreeWidgetItem* node) {
    QStringList names;
    for (int i = 0; node && i < node->childCount(); ++i) names << node->child(i)->text(0);
    return names;
  }

  // Right-clicks the tree item and picks the pop-up item with that text.
  void PopUp(QTreeWidgetItem* item, const QString& text) {
    QTreeWidget* tree = form->Tree();
    QRect r = item ? tree->visualItemRect(item) : QRect(2, tree->viewport()->height() - 4, 1, 1);
    QContextMenuEvent event(QContextMenuEvent::Mouse, r.center(), tree->viewport()->mapToGlobal(r.center()));
    if (item) tree->setCurrentItem(item);
    QApplication::sendEvent(tree->viewport(), &event);
    QMenu* menu = form->TreeMenu();
    QVERIFY(WaitUntil([menu] { return menu->isVisible(); }));
    QAction* pick = nullptr;
    for (QAction* a : menu->actions())
      if (a->text().remove(QLatin1Char('&')) == text) pick = a;
    QVERIFY2(pick, qPrintable(text));
    QVERIFY(pick->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(pick).center());
  }

  // The logon dialog shows: a new database file through "New ", then Connect.
  void AnswerLogonWithNewFile(TDialogScript& script, const QString& file) {
    script.SaveFiles << file;
    OnNextModal([](QWidget* w) {
      auto* logon = qobject_cast<TSqliteLogonForm*>(w);
      if (!logon) qFatal("not the logon dialog: %s", qPrintable(w->objectName()));
      Click(Child<QPushButton>(logon, "btnNew"));
      Click(Child<QPushButton>(logon, "btnConnect"));
    });
  }

  // In the create-table dialog: table name and fields, OK, the outcome closed.
  static void AnswerCreateTable(const QString& table, const QStringList& fields) {
    OnNextModal([table, fields](QWidget* w) {
      auto* dlg = qobject_cast<TCreateTableDlg*>(w);
      if (!dlg) qFatal("not the create-table dialog: %s", qPrintable(w->objectName()));
      // No name: the dialog's proposal (from a source file) is taken as it is.
      if (table.isEmpty()) {
        OnNextModal([](QWidget* outcome) { outcome->close(); }, dlg);
        Click(dlg->findChild<QPushButton*>("OKBtn"));
        return;
      }
      Retype(Child<QLineEdit>(dlg, "edtTableName"), table);
      auto* grid = Child<QTableWidget>(dlg, "grdColumns");
      for (int i = 0; i < fields.size(); ++i) Click(Child<QToolButton>(dlg, "btnInsertColumn"));
      // Typing into the grid is the dialog's own test; here the names are set.
      for (int i = 0; i < fields.size(); ++i) grid->item(i, 0)->setText(fields[i]);
      OnNextModal([](QWidget* outcome) { outcome->close(); }, dlg);
      Click(dlg->findChild<QPushButton*>("OKBtn"));
      if (dlg->isVisible()) {
        qWarning("create-table dialog refused: %s", qPrintable(dlg->Validate()));
        dlg->reject();
      }
    });
  }

  TSqlForm* SqlFormAt(int index) { return qobject_cast<TSqlForm*>(form->FormManager().Pager().PageWidget(index)); }

  void TypeAndRun(TSqlForm* sql, const QString& text) {
    // Keys reach the window's shortcuts only while it is the active one.
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    sql->Editor()->setFocus();
    QTest::keyClicks(sql->Editor(), text);
    QCOMPARE(sql->Sql(), text);
    QTest::keyClick(sql->Editor(), Qt::Key_F8);
    QVERIFY(WaitUntil([sql] { return !sql->IsRunning(); }));
  }

  void ShowLoggedOff() {
    form = std::make_unique<TMainForm>(target.get());
    form->SetLogonOnShow(false);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  }

  // Logged on to a fresh database with the given tables, the file typed into the
  // logon dialog.
  void ShowLoggedOn(const char* file, const QStringList& tables) {
    ShowLoggedOff();
    QString path = DbPath(file);
    {
      auto db = uitest::OpenDb(path.toStdString());
      for (const QString& t : tables) db->ExecSQL("create table " + t.toStdString() + " (id integer, name text)");
    }
    OnNextModal([path](QWidget* w) {
      Retype(Child<TPathEdit>(w, "edtSqliteFile")->LineEdit(), path);
      Click(Child<QPushButton>(w, "btnConnect"));
    });
    Click(Child<QToolButton>(form.get(), "btnLogon"));
    QVERIFY(form->IsConnected());
  }

 private slots:
  void initTestCase() {
    // Only the tests of the start dialog want it.
    TAppSettings::ShowLaunch = false;
    // The application object, as the program has it: its session factory and
    // session manager serve the wizards the window starts.
    TTabulon::Instance();
    if (TSessionManager* manager = AppSessionManager()) InstallSessionDialogs(*manager);
    InstallLogonDialog();
    InstallCreateTableDialog();
    SetShellOpener("true");
  }

  void init() {
    target = std::make_unique<TDBObjectFactory>("Sqlite");
    SetDestDBObjectFactory(target.get());
  }

  void cleanup() {
    form.reset();
    SetDestDBObjectFactory(nullptr);
    target.reset();
  }

  // Every menu title and item can be reached by keyboard: each has an access key,
  // unique within its menu, and the usual shortcuts are where people look.
  void menusHaveAccessKeysAndShortcuts() {
    ShowLoggedOn("keys.db", {"t"});
    auto key = [](const QString& text) {
      int at = text.indexOf('&');
      return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toLower() : QChar();
    };
    QStringList missing;
    std::function<void(QMenu*, const QString&)> walk = [&](QMenu* menu, const QString& path) {
      QSet<QChar> used;
      for (QAction* a : menu->actions()) {
        if (a->isSeparator() || !a->isVisible()) continue;
        QChar k = key(a->text());
        if (k.isNull() || used.contains(k)) missing << path + " > " + a->text();
        used.insert(k);
        if (a->menu()) walk(a->menu(), path + " > " + a->text());
      }
    };
    QMenu top;
    top.addActions(form->menuBar()->actions());
    walk(&top, "menu bar");
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join("\n")));
    QCOMPARE(Child<QAction>(form.get(), "actExit")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    QCOMPARE(Child<QAction>(form.get(), "actClose")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_W));
    QCOMPARE(Child<QAction>(form.get(), "actRefreshTree")->shortcut(), QKeySequence(Qt::Key_F5));
    // F5 in the tree refreshes it: a table made behind its back appears.
    target->Connection().ExecSQL("create table made_elsewhere (a int)");
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    form->Tree()->setFocus();
    QTest::keyClick(form->Tree(), Qt::Key_F5);
    QVERIFY(Names(TablesNode()).contains("made_elsewhere"));
  }

  // A new user's first session: log on by creating a database, make a table from
  // the tree, fill it in a query tab, look at it from the tree, log off, and log on
  // again from the recent list.
  void logOnCreateFillViewLogOffLogOnAgain() {
    QString file = DbPath("first.db");
    TDialogScript script;
    AnswerLogonWithNewFile(script, file);
    form = std::make_unique<TMainForm>(target.get());
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QVERIFY(WaitUntil([this] { return form->IsConnected(); }));
    QCOMPARE(form->windowTitle(), QString("Tabulon"));
    QCOMPARE(QString::fromStdString(target->Connection().Database), file);
    for (const char* name : {"actQuery", "act1To1", "actNTo1", "actOpenSql", "actOpen1To1Session", "actLogoff"})
      QVERIFY2(Act(name)->isEnabled(), name);
    QVERIFY(!Act("actLogon")->isEnabled());
    QVERIFY(Child<QToolButton>(form.get(), "btnImport")->isEnabled());
    QCOMPARE(Root()->text(0), file);
    QCOMPARE(Root()->child(0)->text(0), QString("Tables"));
    QCOMPARE(Root()->child(1)->text(0), QString("Views"));
    QVERIFY(Names(TablesNode()).isEmpty());
    QVERIFY(!Child<QComboBox>(form.get(), "cbbSchema")->isVisible());  // SQLite has no schemas
    QVERIFY2(form->WorkspaceHint().startsWith("Import Data"), qPrintable(form->WorkspaceHint()));

    AnswerCreateTable("orders", {"id", "customer"});
    PopUp(TablesNode(), "Create Table");
    QCOMPARE(Names(TablesNode()), QStringList{"orders"});

    Click(Child<QToolButton>(form.get(), "btnQuery"));
    QCOMPARE(form->FormManager().PageCount(), 1);
    QVERIFY(form->Tabs()->isVisible());
    QCOMPARE(form->Tabs()->tabText(0), QString(" Query"));
    TypeAndRun(SqlFormAt(0), "insert into orders values (1, 'Ann'), (2, 'Bob')");
    QCOMPARE(SqlFormAt(0)->AffectedRows(), 2);

    QTreeWidgetItem* orders = TablesNode()->child(0);
    PopUp(orders, "View Table Data");
    QVERIFY(WaitUntil([this] { return form->FormManager().PageCount() == 2; }));
    QCOMPARE(form->Tabs()->tabText(1), QString(" select * from [orders]"));
    QCOMPARE(form->Tabs()->currentIndex(), 1);
    QVERIFY(WaitUntil([this] { return SqlFormAt(1)->Model()->rowCount() == 2; }));
    QCOMPARE(SqlFormAt(1)->Model()->DisplayText(1, 1), QString("Bob"));

    Click(Child<QToolButton>(form.get(), "btnLogoff"));
    QVERIFY(!form->IsConnected());
    QCOMPARE(form->windowTitle(), QString("Tabulon -- Not Logged On"));
    QVERIFY(WaitUntil([this] { return form->Workspace()->subWindowList().isEmpty(); }));
    QCOMPARE(form->FormManager().PageCount(), 0);
    QVERIFY(!form->Tabs()->isVisible());
    QCOMPARE(form->Tree()->topLevelItemCount(), 0);
    QVERIFY2(form->WorkspaceHint().startsWith("Log on to a database"), qPrintable(form->WorkspaceHint()));
    for (const char* name : {"actQuery", "act1To1", "actNTo1", "actOpenSql", "actCreateBatchFile", "actLogoff"})
      QVERIFY2(!Act(name)->isEnabled(), name);
    QVERIFY(!Child<QToolButton>(form.get(), "btnSession")->isEnabled());
    QVERIFY(Act("actLogon")->isEnabled());

    // Again, from the recent list: the dialog offers the last database used.
    QString offered;
    OnNextModal([&offered](QWidget* w) {
      offered = Child<QComboBox>(w, "cbbRecentDatabases")->currentText();
      Click(Child<QPushButton>(w, "btnConnect"));
    });
    Click(Child<QToolButton>(form.get(), "btnLogon"));
    QCOMPARE(offered, file);
    QVERIFY(form->IsConnected());
    QCOMPARE(form->windowTitle(), QString("Tabulon"));
    QCOMPARE(Names(TablesNode()), QStringList{"orders"});
    QVERIFY(script.Messages.isEmpty());
  }

  // Cancelling the logon at start leaves the import commands off and the caption
  // as it was made.
  void cancelledLogonAtStartLeavesCommandsOff() {
    OnNextModal([](QWidget* w) { w->close(); });
    form = std::make_unique<TMainForm>(target.get());
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QVERIFY(WaitUntil([] { return !QApplication::activeModalWidget(); }));
    QTest::qWait(50);
    QVERIFY(!form->IsConnected());
    QCOMPARE(form->windowTitle(), QString("Tabulon"));
    QVERIFY(!Act("act1To1")->isEnabled());
    QVERIFY(!Child<QToolButton>(form.get(), "btnImport")->isEnabled());
    QVERIFY(Act("actLogon")->isEnabled());
  }

  // Drop and view from the pop-up; the messages without a selection.
  void treePopUpDropViewAndRefresh() {
    ShowLoggedOn("tree.db", {"alpha", "beta"});
    target->Connection().ExecSQL("create view v_alpha as select * from alpha");
    QCOMPARE(Names(TablesNode()), (QStringList{"alpha", "beta"}));
    QVERIFY(Names(Root()->child(1)).isEmpty());
    PopUp(Root(), "Refresh");
    QCOMPARE(Names(Root()->child(1)), QStringList{"v_alpha"});

    TDialogScript script;
    form->Tree()->setCurrentItem(Root());
    QVERIFY(!form->ObjectView().ActDropTable()->isEnabled());
    form->ObjectView().DropTable();
    QCOMPARE(script.LastMessage(), QString("Please select a table."));
    form->ObjectView().ViewTableStruct();
    QCOMPARE(script.LastMessage(), QString("Please select a table."));
    form->ObjectView().ViewTableData();
    QCOMPARE(script.LastMessage(), QString("Please select a table or view."));

    // A view is an object: its data shows, but it is no table to drop.
    form->Tree()->setCurrentItem(Root()->child(1)->child(0));
    QVERIFY(!form->ObjectView().ActDropTable()->isEnabled());
    PopUp(Root()->child(1)->child(0), "View Table Data");
    QCOMPARE(form->Tabs()->tabText(0), QString(" select * from [v_alpha]"));

    script.QuestionAnswer = false;
    PopUp(TablesNode()->child(1), "Drop Table");
    QCOMPARE(script.Questions.last(), QString("Drop table beta?"));
    QCOMPARE(Names(TablesNode()), (QStringList{"alpha", "beta"}));
    script.QuestionAnswer = true;
    PopUp(TablesNode()->child(1), "Drop Table");
    QCOMPARE(Names(TablesNode()), QStringList{"alpha"});
    QCOMPARE(target->Dictionary().GetTables(""), std::vector<std::string>{"alpha"});

    QString shown;
    OnNextModal([&shown](QWidget* w) {
      auto* dlg = qobject_cast<TCreateTableDlg*>(w);
      if (dlg) shown = Child<QLineEdit>(dlg, "edtTableName")->text() + (dlg->ReadOnly() ? " read-only" : "");
      w->close();
    });
    PopUp(TablesNode()->child(0), "View Table Struct");
    QCOMPARE(shown, QString("alpha read-only"));
  }

  // Tabs: closing picks the tab before (the last one after the first), rename
  // through its dialog, blanks change nothing, logoff closes all.
  void tabsCloseRenameAndLogoff() {
    ShowLoggedOn("tabs.db", {"t"});
    auto& mgr = form->FormManager();
    QTabBar* tabs = form->Tabs();
    QVERIFY(!tabs->isVisible());
    for (int i = 0; i < 3; ++i) mgr.NewQuery();
    for (int i = 0; i < 3; ++i) tabs->setTabText(i, QString("q%1").arg(i));
    QCOMPARE(mgr.PageCount(), 3);

    mgr.ActivatePage(0);
    mgr.Pager().ClosePage(0);
    QVERIFY(WaitUntil([&] { return mgr.PageCount() == 2; }));
    QCOMPARE(tabs->tabText(tabs->currentIndex()), QString("q2"));
    QCOMPARE(form->Workspace()->activeSubWindow()->widget(), mgr.Pager().PageWidget(tabs->currentIndex()));

    mgr.NewQuery();
    tabs->setTabText(2, "q3");  // q1 q2 q3
    mgr.ActivatePage(1);
    mgr.Pager().ClosePage(1);
    QVERIFY(WaitUntil([&] { return mgr.PageCount() == 2; }));
    QCOMPARE(tabs->tabText(tabs->currentIndex()), QString("q1"));

    // Rename from the tab's own pop-up.
    struct {
      QString typed;
      QString expected;
    } renames[] = {{"Monthly totals", "Monthly totals"}, {"   ", "Monthly totals"}};
    for (const auto& r : renames) {
      QString label;
      OnNextModal([&label, r](QWidget* w) {
        for (QLabel* l : w->findChildren<QLabel*>())
          if (l->text().contains("q3") || l->text().contains("Monthly")) label = l->text();
        QLineEdit* edit = w->findChild<QLineEdit*>();
        Retype(edit, r.typed);
        QTest::keyClick(edit, Qt::Key_Return);
      });
      QPoint at = tabs->tabRect(1).center();
      QContextMenuEvent event(QContextMenuEvent::Mouse, at, tabs->mapToGlobal(at));
      QApplication::sendEvent(tabs, &event);
      QMenu* menu = mgr.Pager().TabMenu();
      QVERIFY(WaitUntil([menu] { return menu->isVisible(); }));
      QCOMPARE(tabs->currentIndex(), 1);
      QAction* rename = Child<QAction>(menu, "actTabRename");
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(rename).center());
      QVERIFY(!label.isEmpty());
      QCOMPARE(tabs->tabText(1), r.expected);
      QCOMPARE(form->Workspace()->activeSubWindow()->windowTitle(), r.expected);
    }

    mgr.NewQuery();
    QCOMPARE(mgr.PageCount(), 3);
    // A statement over several lines, or a long one, gets a one-line tab title.
    mgr.OpenQuery("select id,\n       name\nfrom t where name like '" + QString(80, 'x') + "'");
    QString title = tabs->tabText(tabs->currentIndex());
    QVERIFY2(title.startsWith(" select id, name from t where") && title.size() == 61 && title.endsWith(QChar(0x2026)),
             qPrintable(title));
    form->Logoff();
    QVERIFY(WaitUntil([&] { return mgr.PageCount() == 0; }));
    QVERIFY(form->Workspace()->subWindowList().isEmpty());
    QVERIFY(!tabs->isVisible());
  }

  // Every command of the menus, logged on and logged off: nothing crashes, the
  // disabled ones stay off, the dialogs they open close again.
  void everyMenuCommandInBothStates() {
    const char* loggedOnOnly[] = {"actQuery", "actOpenSql", "actOpen1To1Session", "actOpenNTo1Session",
                                  "act1To1", "actNTo1", "actCreateBatchFile", "actLogoff"};
    for (bool on : {true, false}) {
      if (on)
        ShowLoggedOn("menus.db", {"t"});
      else
        ShowLoggedOff();
      form->setWindowTitle(on ? "Tabulon" : "Tabulon -- Not Logged On");
      QString caption = form->windowTitle();
      const QList<QAction*> items = [this] {
        QList<QAction*> all;
        std::function<void(QMenu*)> walk = [&](QMenu* m) {
          for (QAction* a : m->actions()) {
            if (a->menu()) walk(a->menu());
            else if (!a->isSeparator()) all << a;
          }
        };
        for (QAction* a : form->menuBar()->actions()) walk(a->menu());
        return all;
      }();
      QVERIFY(items.size() >= 25);
      for (QAction* a : items) {
        QString name = a->objectName();
        if (name == "actExit" || name == "actLogon" || name == "actLogoff") continue;
        bool needsConnection = std::find_if(std::begin(loggedOnOnly), std::end(loggedOnOnly),
                                            [&](const char* n) { return name == n; }) != std::end(loggedOnOnly);
        if (needsConnection) QVERIFY2(a->isEnabled() == on, qPrintable(name));
        TDialogScript script;
        TDialogCloser closer(form.get());
        a->trigger();
        QVERIFY2(WaitUntil([] { return !QApplication::activeModalWidget(); }), qPrintable(name));
        QCOMPARE(form->IsConnected(), on);
      }
      QCOMPARE(form->windowTitle(), caption);
      form->FormManager().CloseAll();
      form.reset();
      target->Logon().Logoff();
    }
  }

  // The whole path of a new user: start, create a database in the logon dialog,
  // pick "Import From File" in the start dialog, go through the wizard (a new table
  // from the file), save the session, and find the table with its rows in the tree.
  // The next start offers the saved session in the start dialog's recent list.
  void newUserFromStartToImportedTable() {
    QString file = DbPath("new-user.db");
    std::string csv = uitest::WriteSalesCsv(files, "sales-2024.csv");
    QString session = DbPath("sales-2024.ldr");
    TAppSettings::ShowLaunch = true;
    TDialogScript script;
    script.SaveFiles << file;
    script.QuestionAnswer = true;
    TModalPath path;
    path.Then(TModalPath::Named("SqliteLogonForm"), [](QWidget* w) {
      Click(Child<QPushButton>(w, "btnNew"));
      Click(Child<QPushButton>(w, "btnConnect"));
    });
    path.Then(TModalPath::Named("StartTaskDlg"), [](QWidget* w) {
      QCOMPARE(w->windowTitle(), QString("Start a task - Tabulon"));
      QTest::mouseClick(Child<QLabel>(w, "lblWizardFileIcon"), Qt::LeftButton);
    });
    path.Then(TModalPath::Named("SelectSourceFileTypeDlg"), [](QWidget* w) { Click(Child<QPushButton>(w, "btnNext")); });
    path.Then(TModalPath::Named("edtDataFile"), [csv](QWidget* w) {
      uitest::Type(Child<TPathEdit>(w, "edtDataFile")->LineEdit(), QString::fromStdString(csv));
      QVERIFY(WaitUntil([w] { return Child<QPushButton>(w, "btnNext")->isEnabled(); }));
      QCOMPARE(Child<QComboBox>(w, "cbbDelimiter")->currentText(), QString(";"));
      Click(Child<QPushButton>(w, "btnNext"));
    });
    path.Then(TModalPath::Named("grdFields"), [](QWidget* w) {
      AnswerCreateTable(QString(), {});
      Click(Child<QToolButton>(w, "btnNewTable"));
      QCOMPARE(Child<QComboBox>(w, "cbbDestTable")->currentText(), QString("sales_2024"));
      Click(Child<QPushButton>(w, "btnNext"));
    });
    path.Then(TModalPath::Named("memSummary"), [](QWidget* w) { Click(Child<QPushButton>(w, "btnNext")); });
    path.Then(TModalPath::Named("memOutput"), [](QWidget* w) {
      QVERIFY(WaitUntil([w] { return !static_cast<TConvertDlg*>(w)->Converting(); }, 60000));
      QVERIFY2(Child<QPlainTextEdit>(w, "memOutput")->toPlainText().contains("8 records"),
               qPrintable(Child<QPlainTextEdit>(w, "memOutput")->toPlainText()));
      Click(Child<QPushButton>(w, "btnClose"));
    });
    path.Then(TModalPath::Named("SessionSaveDlg"), [session](QWidget* w) {
      Retype(Child<QLineEdit>(w, "edtSessionFile"), session);
      Click(Child<QPushButton>(w, "btnOK"));
    });

    form = std::make_unique<TMainForm>(target.get());
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    bool done = WaitUntil([&] { return path.Done() && !QApplication::activeModalWidget(); }, 90000);
    TAppSettings::ShowLaunch = false;
    QWidget* stuck = QApplication::activeModalWidget();
    QVERIFY2(done, qPrintable(QString("steps taken %1, open: %2; messages: %3")
                                  .arg(path.Taken())
                                  .arg(stuck ? stuck->objectName() + " " + stuck->windowTitle() : QString("-"))
                                  .arg(script.Messages.join(" / "))));
    QVERIFY2(script.Messages.isEmpty(), qPrintable(script.Messages.join("\n")));
    QVERIFY(form->IsConnected());
    QCOMPARE(Names(TablesNode()), QStringList{"sales_2024"});
    QCOMPARE(QString::fromStdString(uitest::Scalar(*uitest::OpenDb(file.toStdString()), "select count(*) from sales_2024")),
             QString("8"));
    QVERIFY(QFile::exists(session));

    // The start dialog lists the saved session; choosing it loads it into the
    // wizard, which opens on its summary.
    TModalPath again;
    again.Then(TModalPath::Named("StartTaskDlg"), [session](QWidget* w) {
      QMenu* recent = Child<QMenu>(w, "btnFileSessionsMenu");
      QVERIFY(!recent->actions().isEmpty());
      QCOMPARE(recent->actions().first()->data().toString(), session);
      recent->actions().first()->trigger();
    });
    again.Then(TModalPath::Named("memSummary"), [](QWidget* w) {
      QVERIFY(Child<QPlainTextEdit>(w, "memSummary")->toPlainText().contains("sales_2024"));
      w->close();
    });
    form->ShowTaskList();
    QVERIFY(WaitUntil([&] { return again.Done() && !QApplication::activeModalWidget(); }, 30000));
  }

  // The start dialog: each entry runs its command after the dialog closed; "Do not
  // show on start" is stored and shown inverted next time; without a recent session
  // the drop-down says so.
  void startDialogEntriesAndItsSetting() {
    ShowLoggedOn("start.db", {"t"});
    TUserStore::Default().DeleteValue(kProductRegistryKey, "NotShowLaunch");
    TAppSettings::ShowLaunch = true;
    struct {
      const char* click;
      const char* opens;  // the modal window the command shows
    } cases[] = {{"lblWizardFileIcon", "SelectSourceFileTypeDlg"}, {"lblWizardFolderIcon", "edtDataFolder"}};
    for (const auto& c : cases) {
      QString seen;
      TModalPath path;
      path.Then(TModalPath::Named("StartTaskDlg"), [&c](QWidget* w) {
        QVERIFY(!Child<QCheckBox>(w, "chkNotShow")->isChecked());
        QTest::mouseClick(Child<QLabel>(w, c.click), Qt::LeftButton);
      });
      path.Then([](QWidget* w) { return w->objectName() != "StartTaskDlg"; }, [&seen, &c](QWidget* w) {
        seen = TModalPath::Named(c.opens)(w) ? c.opens : w->objectName() + ": " + w->findChild<QLabel*>("qt_msgbox_label")->text();
        // The start dialog is gone before the command's window shows.
        for (QWidget* t : QApplication::topLevelWidgets())
          if (t->objectName() == "StartTaskDlg") QVERIFY(!t->isVisible());
        w->close();
      });
      form->ShowTaskList();
      QVERIFY(WaitUntil([&] { return path.Done() && !QApplication::activeModalWidget(); }, 20000));
      QCOMPARE(seen, QString(c.opens));
    }

    TModalPath path;
    path.Then(TModalPath::Named("StartTaskDlg"), [](QWidget* w) {
      QMenu* recent = Child<QMenu>(w, "btnFolderSessionsMenu");
      QCOMPARE(recent->actions().size(), 1);
      QVERIFY(!recent->actions().first()->isEnabled());
      Click(Child<QCheckBox>(w, "chkNotShow"));
      Click(Child<QPushButton>(w, "btnClose"));
    });
    form->ShowTaskList();
    QVERIFY(WaitUntil([&] { return path.Done() && !QApplication::activeModalWidget(); }));
    QVERIFY(!TAppSettings::ShowLaunch);
    QCOMPARE(TUserStore::Default().ReadValue(kProductRegistryKey, "NotShowLaunch").value_or(""), std::string("-1"));
    TAppSettings::LoadSettings();
    QVERIFY(!TAppSettings::ShowLaunch);
  }

  // A file dropped on the window, or named with --open: a session opens in its
  // wizard, a text file in the one-file wizard with the file chosen; a file that is
  // gone is said so.
  void droppedAndOpenedFiles() {
    std::string csv = uitest::WriteSalesCsv(files, "dropped.csv");
    std::string ldr = files.Write("saved.ldr", "[Load]\nConvertType=TxtToTable\nSourceType=Txt\nDestType=Table\nSourceFile=" +
                                                 csv + "\nSourceDelimiter=;\nSourceHeader=-1\nDestTable=t\nLoadType=0\n");
    ShowLoggedOn("drop.db", {"t"});
    struct {
      std::string file;
      const char* page;      // the wizard page that shows
      const char* holds;     // what its file box holds, or the summary's text
    } cases[] = {{csv, "edtDataFile", "dropped.csv"}, {ldr, "memSummary", "dropped.csv"}};
    for (const auto& c : cases) {
      QString shown;
      TModalPath path;
      path.Then(TModalPath::Named(c.page), [&shown, &c](QWidget* w) {
        if (auto* edit = w->findChild<TPathEdit*>(c.page)) shown = edit->text();
        if (auto* memo = w->findChild<QPlainTextEdit*>(c.page)) shown = memo->toPlainText();
        w->close();
      });
      QMimeData data;
      data.setUrls({QUrl::fromLocalFile(QString::fromStdString(c.file))});
      QPoint at = form->rect().center();
      QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(form.get(), &enter);
      QVERIFY(enter.isAccepted());
      QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(form.get(), &drop);
      QVERIFY(WaitUntil([&] { return path.Done() && !QApplication::activeModalWidget(); }, 20000));
      QVERIFY2(shown.contains(c.holds), qPrintable(shown));
    }
    // A folder is no file to drop.
    QMimeData folder;
    folder.setUrls({QUrl::fromLocalFile(dir.path())});
    QDragEnterEvent enter(form->rect().center(), Qt::CopyAction, &folder, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form.get(), &enter);
    QVERIFY(!enter.isAccepted());

    TDialogScript script;
    form->OpenFile(DbPath("gone.csv"));
    QCOMPARE(script.LastMessage(), "File " + DbPath("gone.csv") + " does not exist.");

    // Opened at start: logon first, then the wizard instead of the start dialog.
    form.reset();
    target->Logon().Logoff();
    TAppSettings::ShowLaunch = true;
    QString shown;
    TModalPath path;
    path.Then(TModalPath::Named("SqliteLogonForm"), [this](QWidget* w) {
      Retype(Child<TPathEdit>(w, "edtSqliteFile")->LineEdit(), DbPath("drop.db"));
      Click(Child<QPushButton>(w, "btnConnect"));
    });
    path.Then(TModalPath::Named("memSummary"), [&shown](QWidget* w) {
      shown = Child<QPlainTextEdit>(w, "memSummary")->toPlainText();
      w->close();
    });
    form = std::make_unique<TMainForm>(target.get());
    form->SetOpenOnShow(QString::fromStdString(ldr));
    form->show();
    QVERIFY(WaitUntil([&] { return path.Done() && !QApplication::activeModalWidget(); }, 20000));
    QTest::qWait(100);
    TAppSettings::ShowLaunch = false;
    QVERIFY(!QApplication::activeModalWidget());  // no start dialog after it
    QVERIFY2(shown.contains("dropped.csv"), qPrintable(shown));
  }

  // "Scheduled Tasks" lists the crontab's Tabulon lines only and removes the one
  // chosen, after asking; every other line stays.
  void scheduledTasksListAndRemoveOnlyTabulonLines() {
    std::string tab = files.Write("crontab.txt", "MAILTO=ops@example.org\n0 1 * * * /usr/bin/backup\n" +
                                                   CronLineFor("30 */6 * * *", "/home/u/stock.sh") + "\n" +
                                                   CronLineFor("0 2 * * *", "/home/u/daily.sh") + "\n");
    std::string fake = files.Write("fake-crontab.sh", "#!/bin/sh\nif [ \"$1\" = -l ]; then cat '" + tab +
                                                        "'; else cat > '" + tab + "'; fi\n");
    QFile::setPermissions(QString::fromStdString(fake), QFile::permissions(QString::fromStdString(fake)) | QFile::ExeOwner);
    ::setenv("TABULON_CRONTAB", fake.c_str(), 1);
    ShowLoggedOff();
    TDialogScript script;
    QStringList listed;
    TModalPath path;
    path.Then(TModalPath::Named("ScheduledTasksDlg"), [&](QWidget* w) {
      auto* grid = Child<QTableWidget>(w, "grdTasks");
      for (int r = 0; r < grid->rowCount(); ++r) listed << grid->item(r, 0)->text() + " | " + grid->item(r, 1)->text() + " | " + grid->item(r, 2)->text();
      script.QuestionAnswer = false;
      grid->selectRow(0);
      Click(Child<QPushButton>(w, "btnRemove"));
      QCOMPARE(grid->rowCount(), 2);
      script.QuestionAnswer = true;
      Click(Child<QPushButton>(w, "btnRemove"));
      QCOMPARE(grid->rowCount(), 1);
      QCOMPARE(grid->item(0, 2)->text(), QString("/home/u/daily.sh"));
      Click(Child<QPushButton>(w, "btnClose"));
    });
    Act("actScheduledTasks")->trigger();
    QVERIFY(WaitUntil([&] { return path.Done() && !QApplication::activeModalWidget(); }));
    ::unsetenv("TABULON_CRONTAB");
    QCOMPARE(listed, (QStringList{"30 */6 * * * | every 6 hours at minute 30 | /home/u/stock.sh",
                                  "0 2 * * * | every day at 02:00 | /home/u/daily.sh"}));
    QCOMPARE(script.Questions.size(), 2);
    QVERIFY(script.Questions[1].contains("/home/u/stock.sh"));
    QCOMPARE(test::ReadAll(tab), "MAILTO=ops@example.org\n0 1 * * * /usr/bin/backup\n" +
                                     CronLineFor("0 2 * * *", "/home/u/daily.sh") + "\n");
  }

  // Tiling lays the SQL windows out in strips one above the other, or in columns,
  // covering the area without overlap.
  void tileHorizontallyAndVertically() {
    ShowLoggedOn("tile.db", {"t"});
    for (int i = 0; i < 3; ++i) form->FormManager().NewQuery();
    const QRect area = form->Workspace()->viewport()->rect();
    for (bool horizontally : {true, false}) {
      Act(horizontally ? "actTileHorizontally" : "actTileVertically")->trigger();
      QList<QRect> frames;
      for (QMdiSubWindow* w : form->Workspace()->subWindowList()) frames << w->geometry();
      QCOMPARE(frames.size(), 3);
      std::sort(frames.begin(), frames.end(), [&](const QRect& a, const QRect& b) {
        return horizontally ? a.top() < b.top() : a.left() < b.left();
      });
      for (int i = 0; i < 3; ++i) {
        QCOMPARE(horizontally ? frames[i].width() : frames[i].height(), horizontally ? area.width() : area.height());
        if (i > 0) QCOMPARE(horizontally ? frames[i].top() : frames[i].left(), horizontally ? frames[i - 1].bottom() + 1 : frames[i - 1].right() + 1);
      }
      QCOMPARE(horizontally ? frames[2].bottom() : frames[2].right(), horizontally ? area.bottom() : area.right());
    }
  }

  // "Exit" closes the window; its SQL windows go with it.
  void exitClosesTheWindow() {
    ShowLoggedOn("exit.db", {});
    form->FormManager().NewQuery();
    QVERIFY(form->isVisible());
    Act("actExit")->trigger();
    QVERIFY(!form->isVisible());
    QVERIFY(WaitUntil([this] { return form->FormManager().PageCount() == 0; }));
  }
};

TABULON_UI_TEST_MAIN(MainFormTest)
#include "MainFormTest.moc"

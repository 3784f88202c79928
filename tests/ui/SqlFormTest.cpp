// The SQL window driven through its widgets: typing, F8, the grid's clicks and
// copy, cell edits, substitution variables and macros, scripts with errors, and
// bad input (not SQL, a locked or read-only database, an interrupted statement).
#include <Qsci/qsciscintilla.h>

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTextEdit>
#include <QToolBar>
#include <QtTest/QtTest>

#include "DbTestSupport.h"
#include "support/UiTest.h"
#include "dbtarget/DBObjectFactory.h"
#include "dbtarget/UniQuery.h"
#include "ui/PanDBGrid.h"
#include "ui/QueryModel.h"
#include "ui/SqlForm.h"

using namespace tabulon;

namespace {

std::string Scalar(TUniConnection& c, const std::string& sql) {
  TUniQuery q(&c);
  q.SetSQL(sql);
  q.Open();
  return q.Eof() ? std::string("<none>") : q.AsString(0);
}

}  // namespace

// Qt Test fixture. init rebuilds table t in a fresh file before every test slot, and cleanup tears
// the form and connection down afterwards, so no slot sees another slot's writes.
class SqlFormTest : public QObject {
  Q_OBJECT

 private:
  // Every database and SQL file the tests create goes in here, and QTemporaryDir removes them when
  // the fixture is destroyed.
  QTemporaryDir dir;
  std::unique_ptr<TUniConnection> db;
  std::unique_ptr<TSqlForm> form;

  // Builds a path inside the temporary directory; File("t.db") is the shared test database.
  std::string File(const char* name) { return dir.filePath(name).toStdString(); }

  // Types the text into the editor and presses F8.
  void TypeAndRun(const QString& text) {
    // Clearing first makes the typed text replace the previous run's SQL instead of being appended
    // to it.
    form->Editor()->clear();
    form->Editor()->setFocus();
    // Each line is typed separately with a Return press between lines. For example, "a;\nb"
    // becomes the keys a, ;, Return, b.
    QStringList lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
      if (i) QTest::keyClick(form->Editor(), Qt::Key_Return);
      QTest::keyClicks(form->Editor(), lines[i]);
    }
    // Checks the editor holds exactly what was meant before running it, so any change made while
    // typing fails here and not later as a confusing SQL error.
    QCOMPARE(form->Sql(), text);
    QTest::keyClick(form->Editor(), Qt::Key_F8);
    // Running is expected to be finished when the F8 key press returns, so the assertions that
    // follow see the final result.
    QVERIFY(!form->IsRunning());
  }

  // Rich text of the message pane; tests search it for the red colour used for errors.
  QString MemoHtml() { return form->findChild<QTextEdit*>("memInfo")->toHtml(); }

 private slots:
  // Recreates t with three rows: one price of 2.5, one integer 3 and one null. It then shows a
  // form connected to it.
  void init() {
    db = uitest::OpenDb(File("t.db"));
    db->ExecSQL("drop table if exists t");
    db->ExecSQL("create table t (id integer primary key, name text, price real)");
    db->ExecSQL("insert into t values (1, 'Ann', 2.5), (2, 'Bob', 3), (3, 'Cy', null)");
    form = std::make_unique<TSqlForm>();
    form->SetConnection(db.get());
    form->show();
    // Waiting until the window is exposed gives the grid real geometry, so the mouse clicks in
    // later tests land on actual cells.
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
  }

  void cleanup() {
    // The form is reset before db so it never outlives the connection it was given.
    form.reset();
    db.reset();
  }

  void layoutAndCaption() {
    QCOMPARE(form->windowTitle(), QString("Query"));
    // QVERIFY2 prints the missing widget's name when a lookup fails.
    for (const char* name : {"ToolBar2", "edtSql", "Splitter2", "pnlGrid", "SqlGrid", "pnlInfo", "memInfo",
                             "SqlStatusBar", "dbnvgr1"})
      QVERIFY2(form->findChild<QWidget*>(name) != nullptr, name);
    auto* run = form->findChild<QAction*>("actRunSql");
    QVERIFY(run);
    QCOMPARE(run->shortcuts(), (QList<QKeySequence>{QKeySequence(Qt::Key_F8), QKeySequence(Qt::Key_F5)}));
    QCOMPARE(run->toolTip(), QString("Execute"));
  }

  void selectShowsRowsAndCount() {
    TypeAndRun("select * from t");
    QVERIFY(form->GridShown());
    QCOMPARE(form->Model()->rowCount(), 3);
    QCOMPARE(form->Model()->columnCount(), 3);
    QCOMPARE(form->Model()->headerData(0, Qt::Horizontal).toString(), QString("id"));
    // Vertical headers are 1-based record numbers: row index 2 is labelled 3.
    QCOMPARE(form->Model()->headerData(2, Qt::Vertical).toInt(), 3);  // record numbers
    QCOMPARE(form->Model()->DisplayText(1, 1), QString("Bob"));
    // The status reads like "3 record(s)  0.001 second(s)", with two spaces between the parts. The
    // regex accepts a decimal or exponent form for the elapsed time.
    QVERIFY2(QRegularExpression("^3 record\\(s\\)  [0-9.e-]+ second\\(s\\)$").match(form->StatusText()).hasMatch(),
             qPrintable(form->StatusText()));
  }

  void f5AlsoRunsAndPragmaIsAQueryWithoutCount() {
    form->SetSql("  PRAGMA table_info(t)");
    form->Editor()->setFocus();
    QTest::keyClick(form->Editor(), Qt::Key_F5);
    QVERIFY(form->GridShown());
    QCOMPARE(form->Model()->rowCount(), 3);
    QVERIFY2(!form->StatusText().contains("record(s)"), qPrintable(form->StatusText()));
  }

  void aCommentBeforeTheSelectStillShowsRows() {
    // Both comment styles come before the SELECT. With ORDER BY price DESC, Bob (3) comes first;
    // Ann has 2.5 and Cy's null sorts last.
    form->SetSql("-- largest first\n/* all of them */ SELECT name FROM t ORDER BY price DESC;");
    form->Run();
    QVERIFY2(form->GridShown(), qPrintable(form->MessageText()));
    QCOMPARE(form->Model()->DisplayText(0, 0), QString("Bob"));
  }

  void onlyTheSelectionRuns() {
    form->SetSql("delete from t;\nselect name from t where id = 2");
    form->Editor()->setSelection(1, 0, 1, 32);
    QTest::keyClick(form->Editor(), Qt::Key_F8);
    QVERIFY(form->GridShown());
    QCOMPARE(form->Model()->rowCount(), 1);
    QCOMPARE(Scalar(*db, "select count(*) from t"), std::string("3"));
  }

  // Ctrl+A, then new text typed at once and F8: what runs is the text shown, not
  // the selection the editor still remembered from before the typing.
  void retypedAfterSelectAllRunsWhatIsShown() {
    TypeAndRun("select name from t");
    QTest::keyClick(form->Editor(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(form->Editor(), "update t set price = 9");
    // Ctrl+A followed by typing replaces the whole text. F8 must therefore run the update with no
    // selection, and it changes all three rows.
    QTest::keyClick(form->Editor(), Qt::Key_F8);
    QCOMPARE(Scalar(*db, "select count(*) from t where price = 9"), std::string("3"));
    QCOMPARE(form->Sql(), QString("update t set price = 9"));
  }

  void scriptStopsAtTheFailingStatementAndTheWindowKeepsWorking() {
    // The two updates touch 1 and 2 rows, the insert fails and the delete must be skipped.
    TypeAndRun("update t set price = 1 where id = 1;\n"
               "update t set price = 1 where id > 1;\n"
               "insert into nowhere values (1);\n"
               "delete from t;");
    QVERIFY(!form->GridShown());
    QString text = form->MessageText();
    QVERIFY2(text.contains("no such table: nowhere"), qPrintable(text));
    // 3 is the running total 1 + 2 from the statements before the failure.
    QVERIFY2(text.contains("3 Affected"), qPrintable(text));
    // The progress prefix must be gone once the script has stopped.
    QVERIFY(!text.contains("Executing..."));
    // The error is red, the counts are not.
    QVERIFY2(MemoHtml().contains("color:#ff0000"), qPrintable(MemoHtml()));
    QCOMPARE(Scalar(*db, "select count(*) from t where price = 1"), std::string("3"));
    QCOMPARE(Scalar(*db, "select count(*) from t"), std::string("3"));  // the delete never ran

    // The window must run normally after a failed script.
    TypeAndRun("select * from t");
    QVERIFY(form->GridShown());
    QCOMPARE(form->Model()->rowCount(), 3);
  }

  void severalStatementsStartingWithASelectRunAsAScript() {
    // A script that starts with a select but has further statements shows no grid. Only the
    // delete's single row is counted.
    TypeAndRun("select * from t;\ndelete from t where id = 3;");
    QVERIFY(!form->GridShown());
    QVERIFY2(form->MessageText().startsWith("1 Affected"), qPrintable(form->MessageText()));
    // A WITH clause in front of a DELETE still counts as a write. Id 3 is gone already and id 2
    // goes now, so one row of the three is left.
    TypeAndRun("with old(id) as (select 2) delete from t where id in (select id from old)");
    QVERIFY2(form->MessageText().startsWith("1 Affected"), qPrintable(form->MessageText()));
    QCOMPARE(Scalar(*db, "select count(*) from t"), std::string("1"));
  }

  void twoUpdatesReportTheTotal() {
    // The first update touches all 3 rows and the second touches ids 1 and 2, so the total is 5.
    TypeAndRun("update t set name = 'x';\nupdate t set name = 'y' where id < 3;");
    QVERIFY(form->MessageText().startsWith("5 Affected"));
    QCOMPARE(form->AffectedRows(), 5);
  }

  void scriptOfManyRowsCountsThemAll() {
    // begin and commit add nothing to the count, so the total equals the 2500 inserts.
    QString script = "begin;\n";
    for (int i = 0; i < 2500; ++i) script += QString("insert into t (name) values ('r%1');\n").arg(i);
    script += "commit;\n";
    form->SetSql(script);
    form->Run();
    QVERIFY2(form->MessageText().startsWith("2500 Affected"), qPrintable(form->MessageText()));
  }

  void aLongScriptShowsItsProgressWhileItRuns() {
    QStringList seen;
    QTimer sampler;
    // The timer fires only from the event loop, so a sample taken during Run shows the form
    // processing events while a script executes.
    connect(&sampler, &QTimer::timeout, this, [&] { seen << form->MessageText(); });
    sampler.start(20);
    // The second statement counts to three million only to keep the script running long enough for
    // a sample after the first statement's 1500 inserts.
    form->SetSql("with recursive c(n) as (select 1 union all select n + 1 from c where n < 1500) "
                 "insert into t (name) select 'n' || n from c;\n"
                 "with recursive c(n) as (select 1 union all select n + 1 from c where n < 3000000) "
                 "select count(*) from c;");
    form->Run();
    sampler.stop();
    // During the run the message is "Executing... " followed by the total affected so far.
    QVERIFY2(seen.contains("Executing... 1500 Affected"), qPrintable(seen.join(" | ")));
    // The final select adds nothing to the count, and the prefix is dropped.
    QVERIFY2(form->MessageText().startsWith("1500 Affected"), qPrintable(form->MessageText()));
  }

  void clearEmptiesTheEditorAndNoDatabaseIsSaidPlainly() {
    form->SetSql("select 1");
    // The click goes through the real tbClear button rather than a method call.
    uitest::Click(qobject_cast<QAbstractButton*>(form->findChild<QWidget*>("tbClear")));
    QCOMPARE(form->Sql(), QString());
    // With no connection set, running must say so in the message pane.
    form->SetConnection(nullptr);
    TypeAndRun("select 1");
    QVERIFY2(form->MessageText().contains("Not connected"), qPrintable(form->MessageText()));
  }

  void showResultModalShowsATablesRows() {
    TSqlForm* view = new TSqlForm;
    view->SetConnection(db.get());
    view->SetSql("select * from t");
    int rows = -1;
    // ShowResultModal blocks in its own loop, so the check and the close run from this timer
    // inside that loop. Closing the window is what lets ShowResultModal return.
    QTimer::singleShot(100, view, [&] {
      rows = view->Model()->rowCount();
      QVERIFY(view->isModal());
      view->close();
    });
    view->ShowResultModal();
    QCOMPARE(rows, 3);
    view->Model()->Clear();
    delete view;
  }

  // The modal window of a table's rows closes by keyboard from its editor and its
  // grid, and has a Close button.
  void showResultModalClosesByKeys() {
    // Each case names the widget to focus and the key combination that must close the modal
    // window.
    const struct {
      const char* focus;
      QKeyCombination key;
    } cases[] = {{"edtSql", Qt::Key_Escape}, {"SqlGrid", Qt::Key_Escape}, {"edtSql", Qt::CTRL | Qt::Key_W}};
    for (const auto& c : cases) {
      TSqlForm* view = new TSqlForm;
      view->SetConnection(db.get());
      view->SetSql("select * from t");
      bool closeButton = false;
      // Runs inside the modal loop: it records whether a Close button exists, then sends the key
      // to the focused widget.
      QTimer::singleShot(100, view, [&] {
        closeButton = view->findChild<QWidget*>("tbClose") != nullptr;
        QWidget* focus = view->findChild<QWidget*>(c.focus);
        focus->setFocus();
        QTest::keyClick(focus, c.key.key(), c.key.keyboardModifiers());
      });
      // A window that ignores the keys is closed by the guard, and the test fails.
      QTimer guard;
      bool closedByGuard = false;
      guard.setSingleShot(true);
      connect(&guard, &QTimer::timeout, view, [&] {
        closedByGuard = true;
        view->close();
      });
      // Three seconds is the limit for the key to close the window before the guard does.
      guard.start(3000);
      view->ShowResultModal();
      // Once the modal returns, the guard is stopped so its timeout can only mean the key failed.
      guard.stop();
      QVERIFY2(!closedByGuard, c.focus);
      QVERIFY(closeButton);
      view->Model()->Clear();
      delete view;
    }
  }

  void defineAndMacrosChangeWhatRuns() {
    uitest::TDialogScript dialogs;
    // One queued answer, "2", for the single prompt expected.
    dialogs.Inputs << "2";
    // DEFINE sets tbl and col, and &&name takes those values without asking. &id is not defined,
    // so it prompts once. The prompt is recorded as title|text.
    form->SetSql("DEFINE tbl=t col=name\nselect &&col from &&tbl where id = &id");
    form->Run();
    QCOMPARE(dialogs.Prompts, QStringList{"Set Value|Enter value for \"id\""});
    QVERIFY2(form->GridShown(), qPrintable(form->MessageText()));
    QCOMPARE(form->Model()->rowCount(), 1);
    QCOMPARE(form->Model()->DisplayText(0, 0), QString("Bob"));
    QCOMPARE(form->Model()->headerData(0, Qt::Horizontal).toString(), QString("name"));
  }

  void cancelledMacroIsEmpty() {
    // The cancelled &n becomes empty, so "count(*) + 0&n" runs as "count(*) + 0" and yields 3.
    uitest::TDialogScript dialogs;  // no inputs: the box is cancelled
    form->SetSql("select count(*) + 0&n from t");
    form->Run();
    QCOMPARE(dialogs.Prompts.size(), 1);
    QCOMPARE(form->Model()->DisplayText(0, 0), QString("3"));
  }

  void copyInEachSelectionMode() {
    TypeAndRun("select id, name from t order by id");
    TPanDBGrid* grid = form->Grid();
    QClipboard* clip = QGuiApplication::clipboard();
    auto copy = [&] {
      grid->setFocus();
      QTest::keySequence(grid, QKeySequence::Copy);
      return clip->text();
    };
    clip->setText("untouched");
    // With nothing selected, Copy must leave the clipboard as it was.
    QCOMPARE(copy(), QString("untouched"));  // nothing selected: nothing copied

    QHeaderView* top = grid->horizontalHeader();
    // Clicks 5 px into header section 1 (name), which selects that column.
    QTest::mouseClick(top->viewport(), Qt::LeftButton, {}, QPoint(top->sectionViewportPosition(1) + 5, 5));
    QCOMPARE(grid->SelectOptions().Mode, TDBGridSelectMode::Column);
    // A column copies its header and values, each followed by CRLF.
    QCOMPARE(copy(), QString("name\r\nAnn\r\nBob\r\nCy\r\n"));

    // Row 1, column 0 holds id 2, and a single cell copies as the bare value.
    QRect cell = grid->visualRect(form->Model()->index(1, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QCOMPARE(grid->SelectOptions().Mode, TDBGridSelectMode::Cell);
    QCOMPARE(copy(), QString("2"));

    QHeaderView* side = grid->verticalHeader();
    // Clicks the middle of row 2's vertical header (id 3, Cy). A row copies tab-separated with no
    // line ending.
    QTest::mouseClick(side->viewport(), Qt::LeftButton, {}, QPoint(5, side->sectionViewportPosition(2) + side->sectionSize(2) / 2));
    QCOMPARE(grid->SelectOptions().Mode, TDBGridSelectMode::Row);
    QCOMPARE(copy(), QString("3\tCy"));

    // The first QAbstractButton under the grid is used as the corner button, which selects
    // everything.
    auto* corner = grid->findChild<QAbstractButton*>();
    QVERIFY(corner);
    QTest::mouseClick(corner, Qt::LeftButton);
    QCOMPARE(grid->SelectOptions().Mode, TDBGridSelectMode::All);
    // The whole grid copies as a tab-separated header line plus every row, each ending in CRLF.
    QCOMPARE(copy(), QString("id\tname\r\n1\tAnn\r\n2\tBob\r\n3\tCy\r\n"));
  }

  void cellEditOfOneTableIsStored() {
    TypeAndRun("select name, price from t order by id");
    QVERIFY(form->Model()->Editable());
    QVERIFY2(!form->StatusText().contains("Read-only"), qPrintable(form->StatusText()));
    TPanDBGrid* grid = form->Grid();
    QRect cell = grid->visualRect(form->Model()->index(1, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    // F2 opens an inline QLineEdit inside the viewport on the current cell.
    QTest::keyClick(grid, Qt::Key_F2);
    QWidget* editor = grid->viewport()->findChild<QLineEdit*>();
    QVERIFY(editor);
    // Selecting the old text first makes "Bea" replace Bob instead of being appended.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "Bea");
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(form->Model()->DisplayText(1, 0), QString("Bea"));  // the editor commits from the event loop
    QCOMPARE(Scalar(*db, "select name from t where id = 2"), std::string("Bea"));

    // A number typed into a REAL column is stored as a number.
    grid->setCurrentIndex(form->Model()->index(2, 1));
    grid->setFocus();
    // The 7 that starts the edit is already in the line edit, so ".25" completes 7.25.
    QTest::keyClick(grid, Qt::Key_7);  // typing starts the edit
    auto* typed = grid->viewport()->findChild<QLineEdit*>();
    QVERIFY(typed);
    QTest::keyClicks(typed, ".25");
    QTest::keyClick(typed, Qt::Key_Return);
    QTRY_COMPARE(form->Model()->DisplayText(2, 1), QString("7.25"));
    // typeof proves the value was stored as a real and not as the text "7.25".
    QCOMPARE(Scalar(*db, "select typeof(price) || price from t where id = 3"), std::string("real7.25"));
  }

  void editingTheKeyItselfKeepsFollowingTheRow() {
    TypeAndRun("select id, name from t order by id");
    // Changes row 1's key from 2 to 20. The next edit on that row must find it by the new key and
    // write to id 20.
    QVERIFY(form->Model()->setData(form->Model()->index(1, 0), "20"));
    QCOMPARE(form->Model()->DisplayText(1, 0), QString("20"));
    QVERIFY(form->Model()->setData(form->Model()->index(1, 1), "Twenty"));
    QCOMPARE(Scalar(*db, "select name from t where id = 20"), std::string("Twenty"));

    // A WITHOUT ROWID table with a text key must follow a key change the same way, giving "b" ||
    // "y".
    db->ExecSQL("create table k2 (code text primary key, v text) without rowid");
    db->ExecSQL("insert into k2 values ('a', 'x')");
    TypeAndRun("select code, v from k2");
    QVERIFY(form->Model()->setData(form->Model()->index(0, 0), "b"));
    QVERIFY(form->Model()->setData(form->Model()->index(0, 1), "y"));
    QCOMPARE(Scalar(*db, "select code || v from k2"), std::string("by"));
  }

  void pasteWritesTheClipboardIntoTheSelectedCell() {
    TypeAndRun("select id, name from t order by id");
    TPanDBGrid* grid = form->Grid();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(form->Model()->index(0, 1)).center());
    QGuiApplication::clipboard()->setText("Pasted");
    // Triggering the action directly pastes into the cell clicked above (row 0, name), replacing
    // Ann.
    form->findChild<QAction*>("actPasteGrid")->trigger();
    QCOMPARE(Scalar(*db, "select name from t where id = 1"), std::string("Pasted"));
  }

  void editByPrimaryKeyWhenTheRowidCannotBeRead() {
    // Without a rowid the model must key rows by the primary key (a, b). Both rows share a = 'x',
    // so only b tells them apart.
    db->ExecSQL("create table k (a text, b text, v text, primary key (a, b)) without rowid");
    db->ExecSQL("insert into k values ('x', '1', 'old'), ('x', '2', 'keep')");
    TypeAndRun("select a, b, v from k");
    QVERIFY(form->Model()->Editable());
    QVERIFY(!form->Model()->RowKey().ByRowid);
    QVERIFY(form->Model()->setData(form->Model()->index(0, 2), "new"));
    // Ordered by b, only the b = '1' row may change, giving "new,keep".
    QCOMPARE(Scalar(*db, "select group_concat(v) from (select v from k order by b)"), std::string("new,keep"));
  }

  void resultsOfSeveralTablesAreReadOnly() {
    db->ExecSQL("create table u (id integer primary key, t_id integer)");
    db->ExecSQL("insert into u values (1, 1)");
    // A join, an aggregate and a computed column: none can be written back to a single table row.
    for (const char* sql : {"select t.name, u.id from t join u on u.t_id = t.id", "select count(*) from t",
                            "select name || '!' from t"}) {
      TypeAndRun(sql);
      QVERIFY2(form->GridShown(), sql);
      QVERIFY2(!form->Model()->Editable(), sql);
      QVERIFY(!(form->Model()->flags(form->Model()->index(0, 0)) & Qt::ItemIsEditable));
      QVERIFY2(form->StatusText().contains("Read-only"), qPrintable(form->StatusText()));
    }
  }

  void aMillionRowsOpenWithoutReadingThemAll() {
    db->ExecSQL("create table big (n integer, s text)");
    db->ExecSQL("with recursive c(n) as (select 1 union all select n + 1 from c where n < 1000000) "
                "insert into big select n, 'row ' || n from c");
    TypeAndRun("select * from big");
    QVERIFY(form->GridShown());
    QVERIFY2(form->StatusText().startsWith("1000000 record(s)"), qPrintable(form->StatusText()));
    // The status counts all million rows while the model has read at most four chunks.
    QVERIFY2(form->Model()->FetchedCount() <= 4 * TQueryModel::kChunk,
             qPrintable(QString::number(form->Model()->FetchedCount())));
    // Scrolling to the end reads more, chunk by chunk.
    int before = form->Model()->FetchedCount();
    form->Grid()->scrollToBottom();
    // Lets the view's fetch requests run after the scroll.
    QCoreApplication::processEvents();
    QVERIFY(form->Model()->FetchedCount() > before);
    QVERIFY(form->Model()->FetchedCount() < 1000000);
  }

  void textThatIsNotSql() {
    // Two misspellings, one at the first word and one later, must both give the engine's syntax
    // error in red.
    TypeAndRun("selec * frm t");
    QVERIFY(!form->GridShown());
    QVERIFY2(form->MessageText().contains("syntax error"), qPrintable(form->MessageText()));
    TypeAndRun("select * frm t");
    QVERIFY2(form->MessageText().contains("syntax error"), qPrintable(form->MessageText()));
    QVERIFY(MemoHtml().contains("color:#ff0000"));
  }

  void aLockedDatabaseFailsClearlyAfterTheBusyTimeout() {
    auto other = uitest::OpenDb(File("t.db"));
    // A second connection to the same file holds an exclusive transaction, so writes from db must
    // wait.
    other->ExecSQL("begin exclusive");
    db->SetBusyTimeoutMs(300);
    QElapsedTimer clock;
    clock.start();
    TypeAndRun("insert into t (name) values ('late')");
    // 250 rather than 300 leaves room for timer imprecision while still proving the wait happened.
    QVERIFY(clock.elapsed() >= 250);
    QString m = form->MessageText();
    // The message names both the lock and the configured timeout.
    QVERIFY2(m.contains("database is locked") && m.contains("300 ms"), qPrintable(m));
    // After the rollback the same kind of insert must succeed.
    other->ExecSQL("rollback");
    TypeAndRun("insert into t (name) values ('now')");
    QVERIFY2(form->MessageText().startsWith("1 Affected"), qPrintable(form->MessageText()));
  }

  void aReadOnlyDatabaseRefusesWritesAndStillReads() {
    // A true third argument gives a connection on which writes fail with "readonly database" while
    // reads still work.
    auto ro = uitest::OpenDb(File("t.db"), "", true);
    form->SetConnection(ro.get());
    TypeAndRun("delete from t");
    QVERIFY2(form->MessageText().contains("readonly database"), qPrintable(form->MessageText()));
    TypeAndRun("select * from t");
    QCOMPARE(form->Model()->rowCount(), 3);
    // An edit in the grid fails with the database's message, and the row stays.
    uitest::TDialogScript dialogs;
    // setData returns false, the engine's message goes to a dialog and the status bar, and the row
    // keeps its value.
    QVERIFY(!form->Model()->setData(form->Model()->index(0, 1), "nope"));
    QVERIFY2(dialogs.LastMessage().contains("readonly"), qPrintable(dialogs.LastMessage()));
    QVERIFY2(form->StatusText().contains("readonly"), qPrintable(form->StatusText()));
    // ro is destroyed when this slot ends, so the model is cleared and the form is switched back
    // to db before that.
    form->Model()->Clear();
    form->SetConnection(db.get());
    QCOMPARE(Scalar(*db, "select count(*) from t"), std::string("3"));
  }

  void escInterruptsALongStatement() {
    // The unbounded recursive query never finishes on its own. After 300 ms this timer checks that
    // it is still running and presses Escape.
    QTimer::singleShot(300, form.get(), [this] {
      QVERIFY(form->IsRunning());
      QTest::keyClick(form->Editor(), Qt::Key_Escape);
    });
    QElapsedTimer clock;
    clock.start();
    TypeAndRun("with recursive c(n) as (select 1 union all select n + 1 from c) select count(*) from c");
    // Escape must stop it well before this 20 s bound, and the window must run again afterwards.
    QVERIFY(clock.elapsed() < 20000);
    QVERIFY2(form->MessageText().contains("Interrupted"), qPrintable(form->MessageText()));
    TypeAndRun("select * from t");
    QCOMPARE(form->Model()->rowCount(), 3);
  }

  void closingWhileRunningStopsTheStatementFirst() {
    // Closes the window 200 ms into an endless statement. Run must return and the window must end
    // up hidden.
    QTimer::singleShot(200, form.get(), [this] { form->close(); });
    form->SetSql("with recursive c(n) as (select 1 union all select n + 1 from c) select count(*) from c");
    form->Run();
    QCoreApplication::processEvents();
    QVERIFY(!form->isVisible());
  }

  void worksOnAnEncryptedDatabaseThroughItsFactory() {
    std::string file = File("secret.db");
    {
      auto c = uitest::OpenDb(file, "pw");
      c->ExecSQL("create table s (v text)");
      c->ExecSQL("insert into s values ('hidden')");
    }
    TDBObjectFactory factory("Sqlite");
    factory.Connection().Database = file;
    factory.Connection().Password = "pw";
    factory.Connection().Connect();
    // The form takes the factory's connection. Grid edits must go through it, as the read at 486
    // checks.
    form->SetDatabase(&factory);
    TypeAndRun("select v from s");
    QCOMPARE(form->Model()->DisplayText(0, 0), QString("hidden"));
    QVERIFY(form->Model()->setData(form->Model()->index(0, 0), "changed"));
    QCOMPARE(Scalar(factory.Connection(), "select v from s"), std::string("changed"));
    form->Model()->Clear();
  }

  void longTextOpensTheViewer() {
    // char(10) puts a newline inside the name.
    db->ExecSQL("insert into t (id, name) values (9, 'line one' || char(10) || 'line two')");
    TypeAndRun("select name from t where id = 9");
    // Handles the modal viewer that the click opens, checking that the full text survives and then
    // closing it.
    uitest::OnNextModal([](QWidget* w) {
      auto* viewer = qobject_cast<TTextViewerForm*>(w);
      QVERIFY(viewer);
      QCOMPARE(viewer->Memo()->toPlainText(), QString("line one\nline two"));
      viewer->close();
    });
    TPanDBGrid* grid = form->Grid();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(form->Model()->index(0, 0)).center());
    // The cell shows only the first line followed by " …".
    QCOMPARE(form->Model()->data(form->Model()->index(0, 0)).toString(), QString("line one …"));
  }

  void openFileButtonLoadsAndRemembersIt() {
    QString name = dir.filePath("q.sql");
    QFile f(name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("select 'é' as x;\n");
    f.close();
    uitest::TDialogScript dialogs;
    dialogs.Files << name;
    // Clicks the toolbar's own button for tbLoad so the real button path is used. The dialog
    // script supplies the file name.
    auto* load = form->findChild<QToolBar*>("ToolBar2")->widgetForAction(form->findChild<QAction*>("tbLoad"));
    uitest::Click(qobject_cast<QAbstractButton*>(load));
    QCOMPARE(form->Sql(), QString::fromUtf8("select 'é' as x;\n"));
    // The loaded file becomes the most recent entry in the MRU list.
    QCOMPARE(TSqlMruList().Items().front(), name.toStdString());

    dialogs.Files << dir.filePath("missing.sql");
    uitest::Click(qobject_cast<QAbstractButton*>(load));
    // A missing file gives a message naming it, and the editor keeps the earlier text.
    QVERIFY2(dialogs.LastMessage().contains("missing.sql"), qPrintable(dialogs.LastMessage()));
    QCOMPARE(form->Sql(), QString::fromUtf8("select 'é' as x;\n"));  // the text stays
  }
};

TABULON_UI_TEST_MAIN(SqlFormTest)
#include "SqlFormTest.moc"

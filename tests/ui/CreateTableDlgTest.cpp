// The create-table dialog driven through its widgets: pre-filled from a sample
// file through the wizard's driver, edited, validated and created — the table is
// read back from the database's own catalogue.
#include <Qsci/qsciscintilla.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest/QtTest>

#include "DbTestSupport.h"
#include "common/ProposalFixtures.h"
#include "dbtarget/DBObjectFactory.h"
#include "dbtarget/DBDictionary.h"
#include "dbtarget/DestTableCreator.h"
#include "dbtarget/sqlite/SqliteTableCreator.h"
#include "dbtarget/UniQuery.h"
#include "support/UiTest.h"
#include "textsource/TxtSourceOptions.h"
#include "ui/CreateTableDlg.h"

using namespace tabulon;

// Each test gets a fresh SQLite database file in one shared temporary folder, a table creator that
// runs its statements on that database, and a dialog wired to both. The grid helpers find widgets
// by object name, so they break if the dialog's widget names change.
class CreateTableDlgTest : public QObject {
  Q_OBJECT

 private:
  // Lives as long as the test object, so the database files of every test share this folder and go
  // away with it.
  QTemporaryDir dir;
  std::unique_ptr<TDBObjectFactory> db;
  std::unique_ptr<TCreateTableDlg> dlg;
  std::unique_ptr<TSqliteTableCreator> creator;
  // Gives each init() a new file name: t1.db, t2.db and so on. It is never reset, so each case
  // that calls init() again in a loop also gets a database of its own.
  int files = 0;

  QTableWidget* Fields() { return dlg->findChild<QTableWidget*>("grdColumns"); }
  QTableWidget* Indexes() { return dlg->findChild<QTableWidget*>("grdIndexes"); }
  // Gives a null QString for a cell that has no item yet, such as a row just inserted before
  // anything is typed, instead of dereferencing null.
  QString Cell(QTableWidget* g, int r, int c) { return g->item(r, c) ? g->item(r, c)->text() : QString(); }
  QPushButton* Ok() { return dlg->findChild<QPushButton*>("OKBtn"); }

  // Types into a grid cell as a user does: select it, F2, type, Enter.
  // The result (the dialog may adjust a name) is the cell's text afterwards.
  void TypeInCell(QTableWidget* g, int row, int column, const QString& text, QString expected = QString()) {
    // A null expected means the cell must show exactly what was typed. Pass a value when the
    // dialog renames the text on commit.
    if (expected.isNull()) expected = text;
    g->setFocus();
    g->setCurrentCell(row, column);
    QTest::keyClick(g, Qt::Key_F2);
    QWidget* edit = nullptr;
    // Looks through the viewport's visible children and keeps the last QLineEdit or QComboBox. A
    // combo is then swapped for its line edit, so that Ctrl+A and the typed keys reach its text.
    for (QWidget* w : g->viewport()->findChildren<QWidget*>())
      if (w->isVisible() && (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w))) edit = w;
    QVERIFY(edit);
    if (auto* box = qobject_cast<QComboBox*>(edit)) edit = box->lineEdit();
    // Selects any text already in the editor, so the typed text replaces it instead of being
    // appended.
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
    // Retries the comparison, because the committed text may reach the cell only after events are
    // processed.
    QTRY_COMPARE(Cell(g, row, column), expected);
  }

  // Toggles a check box cell from the keyboard.
  void Tick(QTableWidget* g, int row, int column) {
    g->setFocus();
    g->setCurrentCell(row, column);
    // Space toggles the current item's check state. Nothing is verified here; callers check the
    // state they expect.
    QTest::keyClick(g, Qt::Key_Space);
  }

  // Presses OK; the outcome window is closed as soon as it shows.
  QString PressOkExpectingOutcome() {
    QString outcome;
    // Registered before the click, because the click may block in a modal window. OnNextModal
    // polls every 10 ms and skips the dialog passed as the exception, so it acts on the outcome
    // window. If that window is not a TSqlMessageForm, the result stays empty.
    uitest::OnNextModal(
        [&outcome](QWidget* w) {
          auto* form = qobject_cast<TSqlMessageForm*>(w);
          if (form) outcome = form->Message() + "\n" + form->Sql();
          w->close();
        },
        dlg.get());
    uitest::Click(Ok());
    return outcome;
  }

  std::vector<std::string> Tables() { return db->Dictionary().GetTables(""); }

 private slots:
  void init() {
    db = std::make_unique<TDBObjectFactory>("Sqlite");
    // A fresh database for every test (and every case of a table).
    db->Connection().Database = dir.filePath(QString("t%1.db").arg(++files)).toStdString();
    db->Connection().SpecificOptions.SetValue("ForceCreateDatabase", "True");
    db->Connection().Connect();
    creator = std::make_unique<TSqliteTableCreator>();
    // The creator runs statements on this connection's executor, and the dialog checks names
    // against this same dictionary. Because of that, what the dialog creates is what Tables() and
    // GetTableInfo read back.
    creator->SetExecutor(&db->SqlExecutor());
    dlg = std::make_unique<TCreateTableDlg>();
    dlg->SetCreator(creator.get());
    dlg->SetDictionary(&db->Dictionary());
  }

  // Resets in order of dependence. The dialog points at the creator and the dictionary, and the
  // creator points at the database's executor, so each object goes before what it points to.
  void cleanup() {
    dlg.reset();
    creator.reset();
    db.reset();
  }

  // The driver builds the dialog through the maker installed below. The outer handler checks the
  // pre-filled name (the item name "sales-2024" becomes "sales_2024") and records the columns. It
  // then presses OK, and the inner handler closes the outcome window.
  void prefilledFromASampleFileThroughTheWizardDriver() {
    test::TTempDir work;
    TTxtSourceOptions src;
    src.FileChoice.FileName = uitest::WriteSalesCsv(work);
    src.ParseOptions.Delimiter = ';';
    src.ParseOptions.Header = true;
    src.ItemName = "sales-2024";
    SetCreateTableDialogMaker([] { return std::make_unique<TCreateTableDlg>(); });
    TDestTableCreator driver(db.get());
    driver.SetSourceOptions(&src);
    QStringList seenTypes;
    QString outcome;
    uitest::OnNextModal([&](QWidget* w) {
      auto* shown = qobject_cast<TCreateTableDlg*>(w);
      QVERIFY(shown);
      QCOMPARE(shown->windowTitle(), QString("Create Table"));
      QCOMPARE(shown->findChild<QLineEdit*>("edtTableName")->text(), QString("sales_2024"));
      auto* g = shown->findChild<QTableWidget*>("grdColumns");
      // Each row is stored as "name=type" while the dialog is still open, because it no longer
      // exists once Execute returns.
      for (int r = 0; r < g->rowCount(); ++r) seenTypes << g->item(r, 0)->text() + "=" + g->item(r, 1)->text();
      uitest::OnNextModal(
          [&](QWidget* m) {
            outcome = qobject_cast<TSqlMessageForm*>(m)->Message();
            m->close();
          },
          shown);
      uitest::Click(shown->findChild<QPushButton*>("OKBtn"));
    });
    // Returns only after the modal handlers have run. It must be true here because OK created the
    // table.
    QVERIFY(driver.Execute());
    // The maker is cleared before any later check can fail, so it does not leak into other tests.
    SetCreateTableDialogMaker(nullptr);
    QVERIFY2(seenTypes.size() == 6, qPrintable(seenTypes.join(",")));
    QCOMPARE(seenTypes[0], QString("OrderID=integer"));
    QVERIFY2(seenTypes[3].endsWith("=datetime"), qPrintable(seenTypes.join(",")));
    QCOMPARE(outcome, QString("Table created."));
    QCOMPARE(driver.GetTableName(), std::string("sales_2024"));
    auto info = db->Dictionary().GetTableInfo("", "sales_2024");
    QCOMPARE(info->FieldNames.size(), size_t(6));
    QCOMPARE(info->FieldTypes.Value("OrderID"), std::string("integer"));
    QCOMPARE(info->FieldTypes.Value("CustomerName"), std::string("varchar(255)"));

    // The same file again: the name it took is offered no more.
    SetCreateTableDialogMaker([] { return std::make_unique<TCreateTableDlg>(); });
    QString offered;
    uitest::OnNextModal([&](QWidget* w) {
      offered = w->findChild<QLineEdit*>("edtTableName")->text();
      w->close();
    });
    TDestTableCreator again(db.get());
    again.SetSourceOptions(&src);
    again.Execute();
    SetCreateTableDialogMaker(nullptr);
    QCOMPARE(offered, QString("sales_2024_2"));
  }

  // A bank export: every name shown whole, each type with its reason as a tooltip,
  // the types offered in lower case like the proposals.
  void proposalsShowFullNamesReasonsAndLowerCaseTypes() {
    test::TTempDir work;
    const auto& bank = test::ProposalFixtures()[0];
    TTxtSourceOptions src;
    src.FileChoice.FileName = work.Write(bank.Name, bank.Content);
    src.ParseOptions.Delimiter = ';';
    src.ParseOptions.Header = true;
    src.ItemName = "bank";
    SetCreateTableDialogMaker([] { return std::make_unique<TCreateTableDlg>(); });
    TDestTableCreator driver(db.get());
    driver.SetSourceOptions(&src);
    QStringList rows, tips, offered;
    bool whole = true;
    uitest::OnNextModal([&](QWidget* w) {
      auto* shown = qobject_cast<TCreateTableDlg*>(w);
      QVERIFY(shown);
      auto* g = shown->findChild<QTableWidget*>("grdColumns");
      for (int r = 0; r < g->rowCount(); ++r) {
        rows << g->item(r, 0)->text() + "=" + g->item(r, 1)->text();
        tips << g->item(r, 1)->toolTip();
        // A name counts as whole when column 0 is at least as wide as the text's advance in the
        // grid's font. A single row that is too narrow makes whole false.
        int need = g->fontMetrics().horizontalAdvance(g->item(r, 0)->text());
        if (g->columnWidth(0) < need) whole = false;
      }
      // The type editor's list.
      g->setCurrentCell(0, 1);
      // Opening the type cell's editor creates the combo box whose items are read as the offered
      // types. If no combo is found, offered stays empty and the check at the end fails.
      g->editItem(g->item(0, 1));
      if (auto* box = g->viewport()->findChild<QComboBox*>())
        for (int i = 0; i < box->count(); ++i) offered << box->itemText(i);
      // Rejecting makes Execute return false, which is asserted just below.
      shown->reject();
    });
    QVERIFY(!driver.Execute());
    SetCreateTableDialogMaker(nullptr);
    QCOMPARE(rows.join("|"), QString("Buchungstag=datetime|Wertstellung=datetime|Umsatzart=varchar(255)|"
                                     "Buchungstext=varchar(255)|Betrag_\u20AC=double|IBAN_Kontoinhaber=varchar(255)"));
    QCOMPARE(tips[0], QString("every value is a date written as dd.mm.yyyy"));
    QVERIFY2(tips[4].startsWith("every value is a number written with a decimal comma; a value `-10,7` on line 2"),
             qPrintable(tips[4]));
    QVERIFY2(tips[5].contains("is not a number"), qPrintable(tips[5]));
    QVERIFY(whole);
    QVERIFY2(offered.contains("integer") && offered.contains("nvarchar(255)"), qPrintable(offered.join(",")));
    // Every offered type must already be lower case.
    for (const QString& t : offered) QCOMPARE(t, t.toLower());
  }

  void longNamesAreShownWhole() {
    TNameValueList proposal;
    std::string longName = "Kontoinhaber_der_Gegenseite_mit_vollstaendigem_Namen_und_Anschrift";
    proposal.AddLine(longName + "=varchar(255)");
    proposal.AddLine("b=integer");
    dlg->SetProposedFields(&proposal);
    dlg->FillFromProposal();
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
    QCOMPARE(Cell(Fields(), 0, 0), QString::fromStdString(longName));
    // The column must be wide enough for the whole name, and ElideNone makes sure no ellipsis cuts
    // it anyway.
    QVERIFY(Fields()->columnWidth(0) >= Fields()->fontMetrics().horizontalAdvance(QString::fromStdString(longName)));
    QCOMPARE(Fields()->textElideMode(), Qt::ElideNone);
  }

  void renamedFieldsThatCollideGetUniqueNames() {
    TNameValueList proposal;
    proposal.AddLine("Name=varchar(255)");
    proposal.AddLine("Name=integer");      // a repeated source column
    proposal.AddLine("City (Town)=text");  // adjusted: symbols removed, blanks made "_"
    dlg->SetProposedFields(&proposal);
    dlg->FillFromProposal();
    dlg->show();
    QVERIFY(QTest::qWaitForWindowExposed(dlg.get()));
    QCOMPARE(Cell(Fields(), 0, 0), QString("Name"));
    QCOMPARE(Cell(Fields(), 1, 0), QString("Name_001"));
    QCOMPARE(Cell(Fields(), 2, 0), QString("City_Town"));
    // Each rename runs against the names left by the steps before it. Row 1 is still "Name_001"
    // here, and row 2 ends as "Name_001_001" for the later steps.
    TypeInCell(Fields(), 2, 0, "Name", "Name_001_001");  // Name and Name_001 are taken
    TypeInCell(Fields(), 1, 0, "city");                  // no clash: kept as typed
    TypeInCell(Fields(), 0, 0, "CITY", "CITY_001");      // names clash without regard to case
  }

  void namesWithBracketsQuotesAndLineBreaksCreateExactlyTheDesign() {
    dlg->show();
    uitest::Retype(dlg->findChild<QLineEdit*>("edtTableName"), "odd]\"t");
    auto* insert = dlg->findChild<QToolButton*>("btnInsertColumn");
    for (int i = 0; i < 3; ++i) uitest::Click(insert);
    QCOMPARE(Fields()->rowCount(), 3);
    TypeInCell(Fields(), 0, 0, "a]b");
    TypeInCell(Fields(), 1, 0, "q\"x");
    // Set straight on the item, because a line break cannot be typed into the cell editor with key
    // clicks.
    Fields()->item(2, 0)->setText("line\nbreak");  // a pasted name may hold a line break
    // Column 2 holds the default value, which is read back through the insert below.
    TypeInCell(Fields(), 1, 2, "it's");
    QString outcome = PressOkExpectingOutcome();
    QVERIFY2(outcome.startsWith("Table created."), qPrintable(outcome));
    QCOMPARE(Tables(), std::vector<std::string>{"odd]\"t"});
    auto info = db->Dictionary().GetTableInfo("", "odd]\"t");
    QCOMPARE(info->FieldNames, (std::vector<std::string>{"a]b", "q\"x", "line\nbreak"}));
    // Inside double quotes each " is doubled and ] needs no escaping. Only a]b is given a value,
    // so q"x takes its default.
    db->Connection().ExecSQL("insert into \"odd]\"\"t\" (\"a]b\") values (1)");
    auto q = std::make_unique<TUniQuery>(&db->Connection());
    q->SetSQL("select \"q\"\"x\" from \"odd]\"\"t\"");
    q->Open();
    QCOMPARE(q->AsString(0), std::string("it's"));  // the default, quotes intact
  }

  // Each case designs a table that the dialog must refuse when OK is pressed. Each case checks the
  // dialog's last message, that the dialog is still open, that Created() is false and that the
  // database has no table.
  void invalidDesignsShowTheMessageAndCreateNothing() {
    struct Case {
      const char* what;
      std::function<void()> design;
      QString message;
    } cases[] = {
        {"empty name", [] {}, "Please input Table Name"},
        {"no fields", [this] { uitest::Retype(dlg->findChild<QLineEdit*>("edtTableName"), "t"); },
         "No Field, Please add"},
        {"name with a blank",
         [this] { uitest::Retype(dlg->findChild<QLineEdit*>("edtTableName"), "my t"); },
         "Table Name can not contain char \"    \"."},
        {"duplicate index",
         [this] {
           uitest::Retype(dlg->findChild<QLineEdit*>("edtTableName"), "t");
           uitest::Click(dlg->findChild<QToolButton*>("btnInsertColumn"));
           TypeInCell(Fields(), 0, 0, "a");
           dlg->findChild<QTabWidget*>("pcTable")->setCurrentIndex(1);
           for (int i = 0; i < 2; ++i) {
             uitest::Click(dlg->findChild<QToolButton*>("btnInsertIndex"));
             // Both index rows get the same name "ix" on the same field a, so rows 1 and 2 clash.
             TypeInCell(Indexes(), i, 0, "ix");
             TypeInCell(Indexes(), i, 1, "a");
           }
         },
         "Duplicate index name \"ix\" at row 1 and row 2"},
        {"blob key",
         [this] {
           uitest::Retype(dlg->findChild<QLineEdit*>("edtTableName"), "t");
           uitest::Click(dlg->findChild<QToolButton*>("btnInsertColumn"));
           TypeInCell(Fields(), 0, 0, "a");
           TypeInCell(Fields(), 0, 1, "blob");
           Tick(Fields(), 0, TCreateTableDlg::clmPK);
         },
         "can not set primary key to data type blob"},
    };
    for (const auto& c : cases) {
      // Starts each case on a fresh dialog and a fresh database. On the first pass this also
      // discards the objects made by the framework's own init().
      cleanup();
      init();
      dlg->show();
      // Made before the design and the click, so the message raised by OK is the last one it
      // holds.
      uitest::TDialogScript dialogs;
      c.design();
      uitest::Click(Ok());
      QCOMPARE(dialogs.LastMessage(), c.message);
      QVERIFY2(dlg->isVisible(), c.what);
      QVERIFY2(!dlg->Created(), c.what);
      QVERIFY2(Tables().empty(), c.what);
    }
  }

  void aRefusedStatementKeepsTheDialogOpen() {
    // The table already exists, so the dialog's own checks pass and the statement fails in the
    // database. Failing there must still leave the dialog open.
    db->Connection().ExecSQL("create table t (x)");
    dlg->show();
    uitest::Retype(dlg->findChild<QLineEdit*>("edtTableName"), "t");
    uitest::Click(dlg->findChild<QToolButton*>("btnInsertColumn"));
    TypeInCell(Fields(), 0, 0, "a");
    QString outcome = PressOkExpectingOutcome();
    QVERIFY2(outcome.startsWith("Table create failed."), qPrintable(outcome));
    QVERIFY(dlg->isVisible());
    QVERIFY(!dlg->Created());
  }

  void notNullKeyAndTypeModeRules() {
    TNameValueList proposal;
    proposal.AddLine("id=integer");
    proposal.AddLine("note=varchar(255)");
    dlg->SetProposedFields(&proposal);
    dlg->FillFromProposal();
    dlg->show();
    // Not-null is ticked first. The key and auto-increment are set only once it holds.
    Tick(Fields(), 0, TCreateTableDlg::clmNotNull);
    Tick(Fields(), 0, TCreateTableDlg::clmPK);
    Tick(Fields(), 0, TCreateTableDlg::clmAutoInc);
    QCOMPARE(Fields()->item(0, TCreateTableDlg::clmPK)->checkState(), Qt::Checked);
    Tick(Fields(), 0, TCreateTableDlg::clmNotNull);  // unticking clears key and auto-increment
    QCOMPARE(Fields()->item(0, TCreateTableDlg::clmPK)->checkState(), Qt::Unchecked);
    QCOMPARE(Fields()->item(0, TCreateTableDlg::clmAutoInc)->checkState(), Qt::Unchecked);

    auto* mode = dlg->findChild<QComboBox*>("cbbFieldTypeMode");
    QCOMPARE(mode->itemText(0), QString("Auto Detect"));
    QCOMPARE(mode->itemText(1), QString("nvarchar(255)"));
    mode->setFocus();
    // Down selects "nvarchar(255)" for every row, and Up back to "Auto Detect" restores each
    // proposed type. Both happen without any cell being edited.
    QTest::keyClick(mode, Qt::Key_Down);
    QCOMPARE(Cell(Fields(), 0, 1), QString("nvarchar(255)"));
    QCOMPARE(Cell(Fields(), 1, 1), QString("nvarchar(255)"));
    QTest::keyClick(mode, Qt::Key_Up);
    QCOMPARE(Cell(Fields(), 0, 1), QString("integer"));
    QCOMPARE(Cell(Fields(), 1, 1), QString("varchar(255)"));
  }

  void sqlViewFollowsTheDesign() {
    dlg->show();
    uitest::Retype(dlg->findChild<QLineEdit*>("edtTableName"), "t");
    uitest::Click(dlg->findChild<QToolButton*>("btnInsertColumn"));
    TypeInCell(Fields(), 0, 0, "id");
    // The field's type was never set, so the generated SQL shows the inserted column's default
    // type. Names are written in brackets and lines end with \r\n.
    dlg->ShowSqlView(true);
    auto* sql = dlg->findChild<QsciScintilla*>("synSql");
    QVERIFY(sql->isVisible());
    QCOMPARE(dlg->findChild<QToolButton*>("btnChangeView")->text(), QString("View SQL"));
    QVERIFY2(sql->text().startsWith("create table [t] (\r\n[id] nvarchar(255)"), qPrintable(sql->text()));
    // The SQL text follows the rename at once, without switching the view off and on.
    TypeInCell(Fields(), 0, 0, "key");
    QVERIFY2(sql->text().contains("[key]"), qPrintable(sql->text()));
    dlg->ShowSqlView(false);
    QVERIFY(!sql->isVisible());
  }

  void insertAndDeleteRows() {
    uitest::TDialogScript dialogs;
    dlg->show();
    auto* del = dlg->findChild<QToolButton*>("btnDeleteColumn");
    uitest::Click(del);  // empty grid: nothing happens
    QVERIFY(dialogs.Messages.isEmpty());
    uitest::Click(dlg->findChild<QToolButton*>("btnInsertColumn"));
    TypeInCell(Fields(), 0, 0, "first");
    uitest::Click(dlg->findChild<QToolButton*>("btnInsertColumn"));
    QCOMPARE(Fields()->rowCount(), 2);
    QCOMPARE(Fields()->currentRow(), 1);  // inserted after the selected row
    // Leaves no current row, so Delete must ask for a column instead of removing one.
    Fields()->clearSelection();
    Fields()->setCurrentCell(-1, -1);
    uitest::Click(del);
    QCOMPARE(dialogs.LastMessage(), QString("Please select the COLUMN you want to delete."));
    Fields()->setCurrentCell(0, 0);
    uitest::Click(del);
    QCOMPARE(Fields()->rowCount(), 1);
  }

  // The outcome window closes by keyboard: it opens on its Close button, and Esc
  // and Enter work also from inside its SQL text.
  void sqlMessageClosesByKeys() {
    const struct {
      bool intoText;
      Qt::Key key;
    } cases[] = {{false, Qt::Key_Return}, {false, Qt::Key_Escape}, {true, Qt::Key_Escape}, {true, Qt::Key_Return}};
    for (const auto& c : cases) {
      TSqlMessageForm form;
      QString focused;
      bool closedByKey = false;
      uitest::OnNextModal([&](QWidget* w) {
        // Taken before any key is pressed, so it shows which widget the form opens on.
        focused = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : w;
        if (c.intoText) {
          target = w->findChild<QWidget*>("edtSql");
          target->setFocus();
        }
        QTest::keyClick(target, c.key);
        closedByKey = !w->isVisible();
        // Still open: the test fails below instead of hanging.
        if (!closedByKey) QTimer::singleShot(0, w, &QWidget::close);
      });
      // The handler runs while Show has the form open. Afterwards, focused and closedByKey hold
      // what it saw.
      form.Show("Table created.", QString(), "create table t (a int)");
      QCOMPARE(focused, QString("btnClose"));
      QVERIFY(closedByKey);
    }
  }

  void readOnlyViewOfAnExistingTable() {
    // The table has a not-null column with a default and a unique index, so every grid the dialog
    // fills has something to show.
    db->Connection().ExecSQL("create table e (id integer primary key, name text not null default 'x')");
    db->Connection().ExecSQL("create unique index ix_name on e (name)");
    auto info = db->Dictionary().GetTableInfo("", "e");
    // Called before FillFromTable, so the dialog is filled in read-only form.
    dlg->MakeReadOnly();
    dlg->FillFromTable(*info);
    dlg->show();
    for (const char* b : {"btnInsertColumn", "btnDeleteColumn", "btnInsertIndex", "btnDeleteIndex"})
      QVERIFY2(!dlg->findChild<QToolButton*>(b)->isVisible(), b);
    QCOMPARE(Cell(Fields(), 1, 0), QString("name"));
    QCOMPARE(Fields()->item(1, TCreateTableDlg::clmNotNull)->checkState(), Qt::Checked);
    // The default is shown as the catalogue gives it, with its quotes.
    QCOMPARE(Cell(Fields(), 1, 2), QString("'x'"));
    QCOMPARE(Cell(Indexes(), 0, 1), QString("name"));
    // In read-only mode OK only closes the dialog.
    uitest::Click(Ok());
    QVERIFY(!dlg->isVisible());
  }

  void createsOnAnEncryptedDatabase() {
    // The old factory is destroyed while the creator and the dialog still point into it. Both are
    // pointed at the new database before the dialog is used.
    db.reset();
    db = std::make_unique<TDBObjectFactory>("Sqlite");
    db->Connection().Database = dir.filePath("secret.db").toStdString();
    db->Connection().Password = "pw";
    db->Connection().SpecificOptions.SetValue("ForceCreateDatabase", "True");
    db->Connection().Connect();
    creator->SetExecutor(&db->SqlExecutor());
    dlg->SetDictionary(&db->Dictionary());
    dlg->show();
    uitest::Retype(dlg->findChild<QLineEdit*>("edtTableName"), "hidden");
    uitest::Click(dlg->findChild<QToolButton*>("btnInsertColumn"));
    TypeInCell(Fields(), 0, 0, "v");
    QVERIFY(PressOkExpectingOutcome().startsWith("Table created."));
    // The table was created through the password-protected connection, and the file is still
    // encrypted afterwards.
    QVERIFY(db->Connection().IsEncrypted());
    QCOMPARE(Tables(), std::vector<std::string>{"hidden"});
  }
};

TABULON_UI_TEST_MAIN(CreateTableDlgTest)
#include "CreateTableDlgTest.moc"

// The import wizards driven like a user: real pages, real files in a temporary
// folder, a real SQLite database as the target, sessions saved to and loaded
// from real session files, and the command line run on the saved session.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QtTest>
#include <filesystem>
#include <functional>
#include <fstream>

#include "DbTestSupport.h"
#include "common/ProposalFixtures.h"
#include "app/GranarySessionObjectFactory.h"
#include "batch/LogonBatchFileCreator.h"
#include "core/AppGlobals.h"
#include "core/ErrorReport.h"
#include "log/Log.h"
#include "log/MemoryLogAppender.h"
#include "dbtarget/CreateTableCommand.h"
#include "dbtarget/DBDictionary.h"
#include "dbtarget/TableInfo.h"
#include "dbtarget/DBObjectFactory.h"
#include "dbtarget/sqlite/SqliteDBLogonOption.h"
#include "dbtarget/UniQuery.h"
#include "platform/Locale.h"
#include "session/ConvertSession.h"
#include "session/ConvertTypeOptions.h"
#include "session/SessionManager.h"
#include "support/UiTest.h"
#include "ui/ConvertSessionUIFactory.h"
#include "ui/ConvertWizard.h"
#include "ui/CreateTableDlg.h"
#include "ui/LogonBatchFileCreateDlg.h"
#include "ui/OutputDlg.h"
#include "ui/PathEdit.h"
#include "ui/SessionSaveDlg.h"
#include "ui/SummaryDlg.h"
#include "ui/TableDestUI.h"
#include "ui/TxtSourceUI.h"
#include "ui/ConvertUIPackage.h"

using namespace tabulon;
using tabulon::uitest::Click;
using tabulon::uitest::Retype;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

using uitest::Scalar;

std::vector<std::string> Rows(TUniConnection& c, const std::string& sql) {
  TUniQuery q(&c);
  q.SetSQL(sql);
  q.Open();
  std::vector<std::string> rows;
  while (!q.Eof()) {
    std::string row;
    for (int i = 0; i < q.FieldCount(); ++i) row += (i ? "|" : "") + (q.IsNull(i) ? std::string("NULL") : q.AsString(i));
    rows.push_back(row);
    q.Next();
  }
  return rows;
}

std::string Join(const std::vector<std::string>& rows) {
  std::string out;
  for (const auto& r : rows) out += (out.empty() ? "" : ",") + r;
  return out;
}

// Answers the create-table dialog with OK and closes the outcome window;
// `edit` changes the design first, as a user would.
// Waits for the dialog itself: the wizard is modal too, and a note may show
// while the file's types are still being read.
void AcceptCreateTable(QString* outcome = nullptr, std::function<void(TCreateTableDlg*)> edit = {}) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, outcome, edit] {
    auto* dlg = qobject_cast<TCreateTableDlg*>(QApplication::activeModalWidget());
    if (!dlg || !dlg->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    if (edit) edit(dlg);
    uitest::OnNextModal(
        [outcome](QWidget* m) {
          if (auto* f = qobject_cast<TSqlMessageForm*>(m); f && outcome) *outcome = f->Message();
          m->close();
        },
        dlg);
    uitest::Click(dlg->findChild<QPushButton*>("OKBtn"));
  });
  timer->start();
}

// A target database of its own, made the application's target while it lives.
struct TTargetDb {
  explicit TTargetDb(const std::string& file) : factory("Sqlite") {
    factory.Connection().Database = file;
    factory.Connection().SpecificOptions.SetValue("ForceCreateDatabase", "True");
    factory.Connection().Connect();
    SetDestDBObjectFactory(&factory);
  }
  ~TTargetDb() {
    SetDestDBObjectFactory(nullptr);
    factory.Connection().Disconnect();
  }
  TUniConnection& Conn() { return factory.Connection(); }
  TDBObjectFactory factory;
};

// The keyed prices table of the update, upsert and keyboard tests, holding `rows`
// (SQL value lists) before the import.
void MakePricesTable(TTargetDb& db, const std::string& rows) {
  db.Conn().ExecSQL("create table prices (sku text primary key, price real, label text)");
  db.Conn().ExecSQL("insert into prices values " + rows);
}

// The framework of a wizard and a session manager whose save dialog answers
// with `saveAs`.
struct TRig {
  TRig() {
    factory.BuildRegistries();
    manager.SetConfirm([this](const std::string& text) {
      confirms << Q(text);
      return confirmAnswer;
    });
    manager.SetSaveDialog([this](TTaskSession&) -> std::optional<TSessionSaveChoice> {
      if (saveAs.empty()) return std::nullopt;
      return TSessionSaveChoice{saveAs, false};
    });
  }
  std::unique_ptr<TNTo1Wizard> Folder() {
    return std::make_unique<TNTo1Wizard>(TConvertTypeOptions::CreateFromConvertType("TxtSetToTable"), ui, &manager);
  }
  std::unique_ptr<T1To1Wizard> OneFile() {
    return std::make_unique<T1To1Wizard>(TConvertTypeOptions::CreateFromConvertType("TxtToTable"), ui, &manager);
  }
  TGranarySessionObjectFactory factory;
  TConvertSessionUIFactory ui{factory};
  TSessionManager manager{nullptr};
  std::string saveAs;
  QStringList confirms;
  bool confirmAnswer = true;
};

template <class T>
T* On(QWidget* page, const char* name) {
  T* t = page->findChild<T*>(name);
  if (!t) qWarning("no %s on %s", name, qPrintable(page->objectName()));
  return t;
}

QPushButton* Next(QWidget* page) { return On<QPushButton>(page, "btnNext"); }

QComboBox* FieldCombo(QWidget* destPage, int row) {
  return qobject_cast<QComboBox*>(On<QTableWidget>(destPage, "grdFields")->cellWidget(row, 2));
}
QComboBox* FormatCombo(QWidget* destPage, int row) {
  return qobject_cast<QComboBox*>(On<QTableWidget>(destPage, "grdFields")->cellWidget(row, 3));
}

}  // namespace

class ImportWizardTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { SetCreateTableDialogMaker([] { return std::make_unique<TCreateTableDlg>(); }); }
  void cleanup() { SetCreateTableDialogMaker(nullptr); }
  void oneFileIntoNewTableEndToEnd();
  void folderIntoOneTable();
  void updateAndUpsertByKey();
  void mappingByCleanedNameAndByPosition();
  void stopInTheMiddleOfAMillionRows();
  void stoppedRunResumesFromTheRunPage();
  void sessionWithACheckpointResumesFromTheSummaryPage();
  void tableGoneAndDatabaseLockedAreClearMessages();
  void sessionThatDoesNotLoadShowsNoPage();
  void targetSummaryAndRunPagesByKeyboard();
  void sessionSavedByTheWizardRunsFromItsBatchScriptAndTheCommandLine();
  void typedPathAndAGoodRunReportNoError();
  void everyProposalFileImportsWholeThroughTheProposals();
  void mappingByTheNamesNewTableMakes();
};

void ImportWizardTest::oneFileIntoNewTableEndToEnd() {
  test::TTempDir dir;
  std::string csv = dir.Write("bestellungen.csv", uitest::OrdersCsvText());
  std::string sessionFile = dir.File("bestellungen.ldr");
  std::string logFile = dir.File("wizard.log");
  TTargetDb db(dir.File("shop.db"));
  // A user in Germany: amounts with the decimal comma read as numbers.
  TLocaleInfo german;
  german.DecimalSeparator = ",";
  german.ThousandSeparator = ".";
  german.LocaleName = "de_DE.UTF-8";
  TScopedLocale locale(german);
  TRig rig;
  rig.saveAs = sessionFile;
  uitest::TDialogScript dialogs;
  auto wizard = rig.OneFile();
  QCOMPARE(wizard->Pages().size(), size_t{4});
  wizard->Start();

  // Source: the file typed in; the page proposes ";" and the header.
  QWidget* source = wizard->SourcePage();
  QVERIFY(source->isVisible());
  QCOMPARE(source->windowTitle(), QString("Source"));
  uitest::Type(On<TPathEdit>(source, "edtDataFile")->LineEdit(), Q(csv));
  QCOMPARE(On<QComboBox>(source, "cbbDelimiter")->currentText(), QString(";"));
  Click(Next(source));

  // Target: no table of that name yet; "New Table" creates one from the proposal.
  QWidget* dest = wizard->DestPage();
  QVERIFY(dest->isVisible());
  QCOMPARE(dest->windowTitle(), QString("Target"));
  QVERIFY(!On<QComboBox>(dest, "cbbDestSchema")->isVisible());
  QCOMPARE(On<QComboBox>(dest, "cbbDestTable")->currentText(), QString());
  // Next without a table is refused.
  Click(Next(dest));
  QCOMPARE(dialogs.LastMessage(), QString("select table name"));
  QVERIFY(dest->isVisible());
  QString outcome;
  // "zwölf" on line 12 keeps Amount text in the proposal; the user makes it a
  // number all the same, so that row is rejected.
  QString amountType, amountWhy;
  AcceptCreateTable(&outcome, [&](TCreateTableDlg* dlg) {
    auto* g = dlg->findChild<QTableWidget*>("grdColumns");
    amountType = g->item(4, 1)->text();
    amountWhy = g->item(4, 1)->toolTip();
    g->item(4, 1)->setText("double");
  });
  Click(On<QToolButton>(dest, "btnNewTable"));
  QCOMPARE(outcome, QString("Table created."));
  QCOMPARE(amountType, QString("varchar(255)"));
  QCOMPARE(amountWhy, QString("a value `zwölf` on line 12 is not a number"));
  QCOMPARE(On<QComboBox>(dest, "cbbDestTable")->currentText(), QString("bestellungen"));
  auto* grid = On<QTableWidget>(dest, "grdFields");
  QCOMPARE(grid->rowCount(), 6);
  QCOMPARE(grid->item(1, 1)->text(), QString("Customer"));
  QCOMPARE(FieldCombo(dest, 1)->currentText(), QString("Customer"));
  QCOMPARE(FieldCombo(dest, 3)->currentText(), QString("OrderDate"));
  QCOMPARE(FormatCombo(dest, 3)->currentText(), QString("dd.mm.yyyy"));
  QCOMPARE(grid->item(5, 4)->text(), QString("NULL"));
  Click(Next(dest));

  // Summary: the description and the preview as the rows will be written.
  QWidget* summary = wizard->SummaryPage();
  QVERIFY2(summary->isVisible(), qPrintable(dialogs.Messages.join("\n")));
  QVERIFY(On<QPlainTextEdit>(summary, "memSummary")->toPlainText().contains("bestellungen"));
  auto* preview = On<QTableWidget>(summary, "grdPreview");
  QCOMPARE(preview->rowCount(), 10);
  QCOMPARE(preview->horizontalHeaderItem(4)->text(), QString("OrderDate"));
  QCOMPARE(preview->item(0, 2)->text(), QString("Café Rößli"));
  QVERIFY2(preview->item(0, 4)->text().startsWith("2024-03-15"), qPrintable(preview->item(0, 4)->text()));
  QCOMPARE(preview->item(0, 5)->text(), QString("1250.50"));
  QCOMPARE(preview->item(3, 6)->text(), QString("NULL"));
  QVERIFY(On<TPathEdit>(summary, "edtLogFile")->text().endsWith(".log"));
  // A log file that cannot be written is refused at once.
  std::string unwritable = dir.File("no-such-folder/x.log");
  On<TPathEdit>(summary, "edtLogFile")->setText(Q(unwritable));
  QCOMPARE(dialogs.LastMessage(), "Can not create log file \"" + Q(unwritable) +
                                      "\": No such file or directory, please select another file.");
  QCOMPARE(On<TPathEdit>(summary, "edtLogFile")->text(), QString());
  On<TPathEdit>(summary, "edtLogFile")->setText(Q(logFile));
  Click(Next(summary));

  // Run: every good row is in the table, with its type; the bad one is rejected.
  auto* run = wizard->RunPage();
  QVERIFY(run->isVisible());
  QVERIFY(!run->Converting());
  QString output = On<QPlainTextEdit>(run, "memOutput")->toPlainText();
  QVERIFY2(output.startsWith("Converting..."), qPrintable(output));
  QVERIFY2(output.contains("11 records"), qPrintable(output));
  // 11 of the 12 rows went in, one was rejected: every row was dealt with.
  QCOMPARE(On<QProgressBar>(run, "pbConvert")->maximum(), 12);
  QCOMPARE(On<QProgressBar>(run, "pbConvert")->value(), 12);
  QCOMPARE(On<QLabel>(run, "lblPercent")->text(), QString("100 %"));
  QVERIFY(On<QLabel>(run, "lblNotify")->text().startsWith("Error, please see log."));
  QVERIFY2(output.contains("Please see the Bad File: " + Q(dir.File("bestellungen_bad.txt"))), qPrintable(output));
  QVERIFY(On<QPushButton>(run, "btnView")->isEnabled());
  QVERIFY(!On<QPushButton>(run, "btnStop")->isEnabled());
  QCOMPARE(Scalar(db.Conn(), "select count(*) from bestellungen"), std::string("11"));
  QCOMPARE(Scalar(db.Conn(), "select Customer from bestellungen where OrderID = 1004"), std::string("Øresund A/S"));
  QCOMPARE(Scalar(db.Conn(), "select OrderDate from bestellungen where OrderID = 1001").substr(0, 10),
           std::string("2024-03-15"));
  QCOMPARE(Scalar(db.Conn(), "select typeof(Amount) || ':' || Amount from bestellungen where OrderID = 1001"),
           std::string("real:1250.5"));
  QCOMPARE(Scalar(db.Conn(), "select typeof(OrderID) from bestellungen where OrderID = 1012"), std::string("integer"));
  QCOMPARE(Scalar(db.Conn(), "select count(*) from bestellungen where Note is null"), std::string("1"));
  QVERIFY(QFile::exists(Q(logFile)));
  QVERIFY(test::ReadAll(logFile).find("11 records") != std::string::npos);
  std::string bad = dir.File("bestellungen_bad.txt");
  QVERIFY(QFile::exists(Q(bad)));
  QVERIFY(test::ReadAll(bad).find("zwölf") != std::string::npos);

  // "View" shows the table through the SQL window.
  std::string viewed;
  auto viewer = TTableDestController::ResultViewer();
  TTableDestController::ResultViewer() = [&](const std::string& sql) { viewed = sql; };
  Click(On<QPushButton>(run, "btnView"));
  TTableDestController::ResultViewer() = viewer;
  QCOMPARE(Q(viewed), QString("select * from [bestellungen]"));

  // Save the session.
  Click(On<QPushButton>(run, "btnSaveConfig"));
  QVERIFY(QFile::exists(Q(sessionFile)));
  wizard.reset();

  // Load it back: the wizard opens at the summary, every page as it was.
  auto again = rig.OneFile();
  again->LoadSession(sessionFile);
  QVERIFY(again->SummaryPage()->isVisible());
  // As big as a wizard the user came through, not the summary page's own size.
  QVERIFY(again->SummaryPage()->width() >= again->SourcePage()->width());
  QVERIFY(again->SummaryPage()->height() >= again->SourcePage()->height());
  QCOMPARE(On<TPathEdit>(again->SourcePage(), "edtDataFile")->text(), Q(csv));
  QCOMPARE(On<QComboBox>(again->SourcePage(), "cbbDelimiter")->currentText(), QString(";"));
  QCOMPARE(On<QComboBox>(again->DestPage(), "cbbDestTable")->currentText(), QString("bestellungen"));
  QCOMPARE(On<QComboBox>(again->DestPage(), "cbbLoadType")->currentText(), QString("Append"));
  QCOMPARE(FieldCombo(again->DestPage(), 4)->currentText(), QString("Amount"));
  QCOMPARE(FormatCombo(again->DestPage(), 3)->currentText(), QString("dd.mm.yyyy"));
  QCOMPARE(On<TPathEdit>(again->SummaryPage(), "edtLogFile")->text(), Q(logFile));
  // Back on the summary shows the target page, filled from the session.
  Click(On<QPushButton>(again->SummaryPage(), "btnBack"));
  QVERIFY(again->DestPage()->isVisible());
  again.reset();

  // The command line imports the same rows from the saved session.
  std::string db2 = dir.File("again.db");
  {
    auto c = uitest::OpenDb(db2);
    c->ExecSQL(Scalar(db.Conn(), "select sql from sqlite_master where name = 'bestellungen'"));
  }
  auto result = test::RunProgram(TABULON_EXE, {"session=" + sessionFile, "sqlite_database=" + db2,
                                               "logfile=" + dir.File("cmd.log")});
  QVERIFY2(result.exitCode == 1, result.err.c_str());  // one rejected row
  auto c2 = uitest::OpenDb(db2);
  QCOMPARE(Rows(*c2, "select * from bestellungen order by OrderID"),
           Rows(db.Conn(), "select * from bestellungen order by OrderID"));
}

namespace {

// Shows the target page of a one-file wizard for `csv` (the page the tests start on).
void ToTargetPage(T1To1Wizard& w, const std::string& csv) {
  w.Start();
  uitest::Type(On<TPathEdit>(w.SourcePage(), "edtDataFile")->LineEdit(), Q(csv));
  // A big file's lines are counted in the background first.
  auto& txt = static_cast<TTxtSourceController&>(w.Config().SourceSetController().SourceController());
  QVERIFY(uitest::WaitUntil([&] { return !txt.ParseController().ParseView()->Counting(); }, 60000));
  Click(Next(w.SourcePage()));
  QVERIFY(w.DestPage()->isVisible());
}

void ChooseTable(QWidget* dest, const QString& table) {
  auto* c = On<QComboBox>(dest, "cbbDestTable");
  c->setFocus();
  c->setCurrentIndex(c->findText(table));
}

void ChooseLoadType(QWidget* dest, const QString& type) {
  auto* c = On<QComboBox>(dest, "cbbLoadType");
  c->setFocus();
  c->setCurrentIndex(c->findText(type));
}

// Next through the target and summary pages: the run.
void RunFromTarget(TConvertWizard& w) {
  Click(Next(w.DestPage()));
  QVERIFY(w.SummaryPage()->isVisible());
  Click(Next(w.SummaryPage()));
  QVERIFY(w.RunPage()->isVisible());
}

}  // namespace

void ImportWizardTest::folderIntoOneTable() {
  test::TTempDir dir;
  std::string in = dir.File("in");
  std::string done = dir.File("done");
  std::filesystem::create_directories(in);
  std::filesystem::create_directories(done);
  dir.Write("in/jan.csv", "id,name,amount\n1,Anna,10.5\n2,Bär,20\n");
  dir.Write("in/feb.csv", "id,name,amount\n3,Chloé,7\n4,Dörte,x\n5,Émile,oops\n");
  dir.Write("in/mar.csv", "id,name,amount\n6,Fynn,1.25\n");
  TTargetDb db(dir.File("t.db"));
  db.Conn().ExecSQL("create table sales (id integer primary key, name text, amount real)");
  TRig rig;
  uitest::TDialogScript dialogs;
  auto w = rig.Folder();
  QCOMPARE(w->Pages().size(), size_t{5});
  QCOMPARE(Q(w->Steps().Name(1)), QString("Source Config"));
  w->Start();
  QWidget* folder = w->SourceSetPage();
  QVERIFY(folder->isVisible());
  uitest::Type(On<TPathEdit>(folder, "edtDataFolder")->LineEdit(), Q(in));
  auto* filter = On<QComboBox>(folder, "cbbFilter");
  filter->setFocus();
  filter->setCurrentIndex(filter->findText("*.csv"));
  Click(On<QCheckBox>(folder, "chkMoveFiles"));
  uitest::Type(On<TPathEdit>(folder, "edtMoveToFolder")->LineEdit(), Q(done));
  Click(Next(folder));
  QVERIFY2(w->SourceConfigPage()->isVisible(), qPrintable(dialogs.Messages.join("\n")));
  QCOMPARE(On<QComboBox>(w->SourceConfigPage(), "cbbDelimiter")->currentText(), QString(","));
  Click(Next(w->SourceConfigPage()));
  QWidget* dest = w->DestPage();
  QVERIFY(dest->isVisible());
  ChooseTable(dest, "sales");
  QCOMPARE(FieldCombo(dest, 2)->currentText(), QString("amount"));
  RunFromTarget(*w);

  auto* run = w->RunPage();
  QCOMPARE(run->objectName(), QString("OutputAllDlg"));
  QCOMPARE(On<QProgressBar>(run, "pbBatch")->maximum(), 3);
  QCOMPARE(On<QProgressBar>(run, "pbBatch")->value(), 3);
  QVERIFY2(On<QLabel>(run, "lblBatchMessage")->text().contains("files"), qPrintable(On<QLabel>(run, "lblBatchMessage")->text()));
  QVERIFY(On<QLabel>(run, "lblBatchMessage")->text().contains("Total Records: 4"));
  QCOMPARE(Scalar(db.Conn(), "select group_concat(name, ',') from (select name from sales order by id)"),
           std::string("Anna,Bär,Chloé,Fynn"));
  // The rejected rows of February are beside it (moved files take theirs along or leave them).
  QString output = On<QPlainTextEdit>(run, "memOutput")->toPlainText();
  QVERIFY2(output.contains("feb_bad.txt"), qPrintable(output));
  // Files that went in whole were moved; the partly imported one was not.
  QVERIFY(QFile::exists(Q(done + "/jan.csv")));
  QVERIFY(QFile::exists(Q(done + "/mar.csv")));
  QVERIFY(QFile::exists(Q(in + "/feb.csv")));
}

void ImportWizardTest::updateAndUpsertByKey() {
  test::TTempDir dir;
  std::string csv = dir.Write("prices.csv", "sku;price;label\nA-1;2,50;Äpfel\nB-2;3,10;Birnen\nC-3;9,99;Kirschen\n");
  TTargetDb db(dir.File("p.db"));
  MakePricesTable(db, "('A-1', 1, 'old'), ('B-2', 1, 'old')");
  TRig rig;
  uitest::TDialogScript dialogs;

  struct TCase {
    const char* loadType;
    const char* rows;
  } cases[] = {{"Update", "A-1|2.5|Äpfel,B-2|3.1|Birnen"}, {"Upsert", "A-1|2.5|Äpfel,B-2|3.1|Birnen,C-3|9.99|Kirschen"}};
  for (const TCase& c : cases) {
    db.Conn().ExecSQL("delete from prices where sku = 'C-3'");
    db.Conn().ExecSQL("update prices set price = 1, label = 'old'");
    auto w = rig.OneFile();
    ToTargetPage(*w, csv);
    QWidget* dest = w->DestPage();
    ChooseTable(dest, "prices");
    ChooseLoadType(dest, c.loadType);
    QVERIFY(On<QComboBox>(dest, "cbbUpdateKey")->isVisible());
    // The key is asked for; the primary key is offered first.
    Click(Next(dest));
    QCOMPARE(dialogs.LastMessage(), QString("select update key"));
    QCOMPARE(On<QComboBox>(dest, "cbbUpdateKey")->itemText(0), QString("sku"));
    // A key that is not mapped is refused.
    auto* key = On<QComboBox>(dest, "cbbUpdateKey");
    uitest::Type(key->lineEdit(), "label");
    auto* include = On<QTableWidget>(dest, "grdFields")->item(2, 0);
    include->setCheckState(Qt::Unchecked);
    Click(Next(dest));
    QCOMPARE(dialogs.LastMessage(), QString("Please check Update Key: label"));
    QVERIFY(dest->isVisible());
    include->setCheckState(Qt::Checked);
    Retype(key->lineEdit(), "sku");
    RunFromTarget(*w);
    std::vector<std::string> rows = Rows(db.Conn(), "select sku, price, label from prices order by sku");
    QCOMPARE(Q(Join(rows)), QString(c.rows));
  }
  // Back to "Append": the key text stays, and the mapped-key check still holds.
  auto w = rig.OneFile();
  ToTargetPage(*w, csv);
  QWidget* dest = w->DestPage();
  ChooseTable(dest, "prices");
  ChooseLoadType(dest, "Update");
  uitest::Type(On<QComboBox>(dest, "cbbUpdateKey")->lineEdit(), "sku");
  ChooseLoadType(dest, "Append");
  QVERIFY(!On<QComboBox>(dest, "cbbUpdateKey")->isVisible());
  QCOMPARE(On<QComboBox>(dest, "cbbUpdateKey")->currentText(), QString("sku"));
  On<QTableWidget>(dest, "grdFields")->item(0, 0)->setCheckState(Qt::Unchecked);
  Click(Next(dest));
  QCOMPARE(dialogs.LastMessage(), QString("Please check Update Key: sku"));
}

void ImportWizardTest::mappingByCleanedNameAndByPosition() {
  test::TTempDir dir;
  TTargetDb db(dir.File("m.db"));
  db.Conn().ExecSQL("create table people (unit_no integer, full_name text)");
  db.Conn().ExecSQL("create table other (a text, b text)");
  TRig rig;
  uitest::TDialogScript dialogs;
  // "unit.no" finds unit_no; "Name" matches nothing, and with two fields for
  // two columns nothing maps by position unless no name matched at all.
  std::string csv = dir.Write("people.csv", "unit.no,Name\n7,Ida\n");
  auto w = rig.OneFile();
  ToTargetPage(*w, csv);
  ChooseTable(w->DestPage(), "people");
  QCOMPARE(FieldCombo(w->DestPage(), 0)->currentText(), QString("unit_no"));
  QCOMPARE(FieldCombo(w->DestPage(), 1)->currentText(), QString("full_name"));
  // Next with an unmapped row: the row is named.
  FieldCombo(w->DestPage(), 1)->setCurrentIndex(0);
  Click(Next(w->DestPage()));
  QCOMPARE(dialogs.LastMessage(), QString("please config field #2"));
  // Two rows onto one field.
  FieldCombo(w->DestPage(), 1)->setCurrentIndex(1);
  Click(Next(w->DestPage()));
  QCOMPARE(dialogs.LastMessage(), QString("field #2 should not same as field #1 please change it."));
  Click(On<QPushButton>(w->DestPage(), "btnSelectNone"));
  Click(Next(w->DestPage()));
  QCOMPARE(dialogs.LastMessage(), QString("please select table fields."));
  Click(On<QPushButton>(w->DestPage(), "btnSelectAll"));
  // A table without matching names: by position.
  ChooseTable(w->DestPage(), "other");
  QCOMPARE(FieldCombo(w->DestPage(), 0)->currentText(), QString("a"));
  QCOMPARE(FieldCombo(w->DestPage(), 1)->currentText(), QString("b"));
  // A file named like a table preselects it.
  w.reset();
  std::string named = dir.Write("other.csv", "x,y\n1,2\n");
  auto w2 = rig.OneFile();
  ToTargetPage(*w2, named);
  QCOMPARE(On<QComboBox>(w2->DestPage(), "cbbDestTable")->currentText(), QString("other"));
}

void ImportWizardTest::stopInTheMiddleOfAMillionRows() {
  test::TTempDir dir;
  std::string csv = dir.File("big.csv");
  {
    std::ofstream out(csv, std::ios::binary);
    out << "id,name,amount\n";
    for (int i = 1; i <= 1000000; ++i) out << i << ",Name " << i << "," << (i % 1000) << ".25\n";
  }
  TTargetDb db(dir.File("big.db"));
  db.Conn().ExecSQL("create table big (id integer, name text, amount real)");
  TRig rig;
  uitest::TDialogScript dialogs;
  auto w = rig.OneFile();
  ToTargetPage(*w, csv);
  ChooseTable(w->DestPage(), "big");
  Click(Next(w->DestPage()));
  std::string logFile = dir.File("big.log");
  On<TPathEdit>(w->SummaryPage(), "edtLogFile")->setText(Q(logFile));
  auto* run = w->RunPage();
  // Stop once the run has written a few thousand rows.
  bool stopWasEnabled = false;
  QTimer poll;
  poll.setInterval(20);
  const QString programTitle = QApplication::applicationDisplayName();
  QString titleWhileStopping;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* stop = On<QPushButton>(run, "btnStop");
    if (!run->Converting() || On<QProgressBar>(run, "pbConvert")->value() < 5000) return;
    stopWasEnabled = stop->isEnabled() && !On<QPushButton>(run, "btnClose")->isEnabled();
    poll.stop();
    Click(stop);
    titleWhileStopping = QApplication::applicationDisplayName();
  });
  poll.start();
  Click(Next(w->SummaryPage()));
  QVERIFY(stopWasEnabled);
  QVERIFY(!run->Converting());
  // The stop title lasts while the run winds down, not for the rest of the session.
  QCOMPARE(titleWhileStopping, QString("TabulonConvert Stop"));
  QCOMPARE(QApplication::applicationDisplayName(), programTitle);
  int64_t rows = std::stoll(Scalar(db.Conn(), "select count(*) from big"));
  QVERIFY2(rows > 0 && rows < 1000000, std::to_string(rows).c_str());
  // Every row read before the stop is in, none after it, and the page says how many.
  QCOMPARE(Scalar(db.Conn(), "select max(id) from big"), std::to_string(rows));
  QVERIFY(On<QPlainTextEdit>(run, "memOutput")->toPlainText().contains(Q(std::to_string(rows) + " records")));
  QVERIFY(test::ReadAll(logFile).find("Stopped") != std::string::npos);
  QCOMPARE(On<QPlainTextEdit>(run, "memOutput")->toPlainText().count("Stopped"), 1);
  // The window is usable: back to the summary, and the run can be repeated.
  QVERIFY(On<QPushButton>(run, "btnBack")->isEnabled());
  Click(On<QPushButton>(run, "btnBack"));
  QVERIFY(w->SummaryPage()->isVisible());
}

// Stop (the desktop's Ctrl+C), then Resume on the run page: the rows stored stay,
// the rest follows, none twice, and the button goes once nothing is left to resume.
void ImportWizardTest::stoppedRunResumesFromTheRunPage() {
  test::TTempDir dir;
  std::string csv = dir.File("big.csv");
  {
    std::ofstream out(csv, std::ios::binary);
    out << "id,name,amount\n";
    for (int i = 1; i <= 300000; ++i) out << i << ",Name " << i << "," << (i % 1000) << ".25\n";
  }
  TTargetDb db(dir.File("big.db"));
  db.Conn().ExecSQL("create table big (id integer, name text, amount real)");
  TRig rig;
  uitest::TDialogScript dialogs;
  auto w = rig.OneFile();
  ToTargetPage(*w, csv);
  ChooseTable(w->DestPage(), "big");
  Click(Next(w->DestPage()));
  auto* run = w->RunPage();
  auto* resume = On<QPushButton>(run, "btnResume");
  QTimer poll;
  poll.setInterval(20);
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!run->Converting() || On<QProgressBar>(run, "pbConvert")->value() < 5000) return;
    QVERIFY(resume->isHidden());
    poll.stop();
    Click(On<QPushButton>(run, "btnStop"));
  });
  poll.start();
  Click(Next(w->SummaryPage()));
  QVERIFY(!run->Converting());
  int64_t rows = std::stoll(Scalar(db.Conn(), "select count(*) from big"));
  QVERIFY2(rows > 0 && rows < 300000, std::to_string(rows).c_str());
  QVERIFY(!resume->isHidden());
  QVERIFY(resume->isEnabled());

  Click(resume);
  QVERIFY(!run->Converting());
  QCOMPARE(Scalar(db.Conn(), "select count(*) || ' ' || count(distinct id) || ' ' || min(id) || ' ' || max(id) from big"),
           std::string("300000 300000 1 300000"));
  QVERIFY(On<QPlainTextEdit>(run, "memOutput")->toPlainText().contains("Resuming the stopped import"));
  QVERIFY(resume->isHidden());
  QCOMPARE(Scalar(db.Conn(), "select count(*) from sqlite_master where name = 'tabulon_resume'"), std::string("0"));
}

// A session file whose run was stopped (here in another wizard; the command line
// leaves the same checkpoint) offers Resume as soon as it is opened.
void ImportWizardTest::sessionWithACheckpointResumesFromTheSummaryPage() {
  test::TTempDir dir;
  std::string csv = dir.File("big.csv");
  {
    std::ofstream out(csv, std::ios::binary);
    out << "id,name,amount\n";
    for (int i = 1; i <= 300000; ++i) out << i << ",Name " << i << "," << (i % 1000) << ".25\n";
  }
  std::string session = dir.Write("big.ldr", "[Load]\r\nConvertType=TxtToTable\r\nSourceType=Txt\r\nDestType=Table\r\n"
                                             "SourceFile=" + csv +
                                                 "\r\nSourceDelimiter=,\r\nSourceQuotedBy=\"\r\nSourceHeader=-1\r\n"
                                                 "DestTable=big\r\nLoadType=0\r\n"
                                                 "DestFields=id#integer##|name#text##|amount#real##\r\n");
  TTargetDb db(dir.File("big.db"));
  db.Conn().ExecSQL("create table big (id integer, name text, amount real)");
  TRig rig;
  uitest::TDialogScript dialogs;
  {
    auto w = rig.OneFile();
    w->LoadSession(session);
    QVERIFY(On<QPushButton>(w->SummaryPage(), "btnResume")->isHidden());
    auto* run = w->RunPage();
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (!run->Converting() || On<QProgressBar>(run, "pbConvert")->value() < 5000) return;
      poll.stop();
      Click(On<QPushButton>(run, "btnStop"));
    });
    poll.start();
    Click(Next(w->SummaryPage()));
    QVERIFY(!run->Converting());
  }
  int64_t rows = std::stoll(Scalar(db.Conn(), "select count(*) from big"));
  QVERIFY2(rows > 0 && rows < 300000, std::to_string(rows).c_str());

  auto again = rig.OneFile();
  again->LoadSession(session);
  auto* resume = On<QPushButton>(again->SummaryPage(), "btnResume");
  QVERIFY(!resume->isHidden());
  Click(resume);
  auto* run = again->RunPage();
  QVERIFY(run->isVisible());
  QVERIFY(!run->Converting());
  QCOMPARE(Scalar(db.Conn(), "select count(*) || ' ' || count(distinct id) || ' ' || min(id) || ' ' || max(id) from big"),
           std::string("300000 300000 1 300000"));
  QVERIFY(On<QPlainTextEdit>(run, "memOutput")->toPlainText().contains("Resuming the stopped import"));
  // Back on the summary: nothing is left to resume.
  Click(On<QPushButton>(run, "btnBack"));
  QVERIFY(resume->isHidden());
}

void ImportWizardTest::tableGoneAndDatabaseLockedAreClearMessages() {
  test::TTempDir dir;
  std::string csv = dir.Write("t.csv", "a,b\n1,2\n3,4\n");
  TTargetDb db(dir.File("g.db"));
  db.Conn().ExecSQL("create table t (a integer, b integer)");
  TRig rig;
  uitest::TDialogScript dialogs;
  auto w = rig.OneFile();
  ToTargetPage(*w, csv);
  ChooseTable(w->DestPage(), "t");
  // Dropped behind the page's back: Next says so and stays.
  db.Conn().ExecSQL("drop table t");
  Click(Next(w->DestPage()));
  QVERIFY2(dialogs.LastMessage().contains("no longer exists"), qPrintable(dialogs.LastMessage()));
  QVERIFY(w->DestPage()->isVisible());
  db.Conn().ExecSQL("create table t (a integer, b integer)");
  Click(On<QToolButton>(w->DestPage(), "btnRefreshTables"));
  QCOMPARE(On<QComboBox>(w->DestPage(), "cbbDestTable")->currentText(), QString("t"));
  Click(Next(w->DestPage()));
  QVERIFY(w->SummaryPage()->isVisible());
  // Another connection holds a write lock during the run: the run reports it, nothing is written.
  auto other = uitest::OpenDb(dir.File("g.db"));
  other->ExecSQL("begin exclusive");
  Click(Next(w->SummaryPage()));
  QString output = On<QPlainTextEdit>(w->RunPage(), "memOutput")->toPlainText();
  QVERIFY2(output.contains("locked"), qPrintable(output));
  other->ExecSQL("rollback");
  other.reset();
  QCOMPARE(Scalar(db.Conn(), "select count(*) from t"), std::string("0"));
  // The wizard is usable afterwards: back and run again.
  Click(On<QPushButton>(w->RunPage(), "btnBack"));
  Click(Next(w->SummaryPage()));
  QCOMPARE(Scalar(db.Conn(), "select count(*) from t"), std::string("2"));
}

void ImportWizardTest::sessionThatDoesNotLoadShowsNoPage() {
  test::TTempDir dir;
  std::string csv = dir.Write("t.csv", "a,b\n1,2\n");
  std::string bad = dir.Write("bad.ldr", "[Convert]\nConvertType=TxtToTable\nSourceFile=" + csv +
                                             "\nDestTable=t\nDestFields=a#b\n");
  TTargetDb db(dir.File("s.db"));
  TRig rig;
  auto w = rig.OneFile();
  QVERIFY_THROWS_EXCEPTION(std::exception, w->LoadSession(bad));
  QVERIFY(!w->CurrentPage());
}

namespace {

// Presses Alt+key on the page; answers the focused control's name.
QString Mnemonic(QWidget* page, Qt::Key key) {
  QTest::keyClick(page, key, Qt::AltModifier);
  return uitest::FocusName(page);
}

}  // namespace

void ImportWizardTest::targetSummaryAndRunPagesByKeyboard() {
  test::TTempDir dir;
  std::string csv = dir.Write("prices.csv", "sku;price;label\nA-1;2,50;Äpfel\nB-2;3,10;Birnen\n");
  TTargetDb db(dir.File("k.db"));
  MakePricesTable(db, "('A-1', 1, 'old')");
  TRig rig;
  uitest::TDialogScript dialogs;
  auto w = rig.OneFile();
  ToTargetPage(*w, csv);

  // Target: in reading order; the grid is one stop (the arrows move in it), its
  // drop-downs follow row by row, then the buttons below it. The hidden schema
  // and update key are skipped.
  QWidget* dest = w->DestPage();
  QVERIFY(QTest::qWaitForWindowActive(dest));
  ChooseTable(dest, "prices");
  const QStringList grid{"grdFields", "cbbField0", "cbbFormat0", "cbbField1", "cbbFormat1", "cbbField2", "cbbFormat2"};
  const QStringList tail{"btnSelectAll", "btnSelectNone", "btnBack", "btnNext", "btnCancel", "cbbDestTable"};
  QStringList expected = QStringList{"cbbDestTable", "btnNewTable", "btnRefreshTables", "cbbLoadType"} + grid + tail;
  QCOMPARE(uitest::TabWalk(dest, On<QComboBox>(dest, "cbbDestTable"), expected.size() - 1), expected);
  // "Update" shows the key, which joins in after the load type.
  ChooseLoadType(dest, "Update");
  expected.insert(4, "cbbUpdateKey");
  QCOMPARE(uitest::TabWalk(dest, On<QComboBox>(dest, "cbbDestTable"), expected.size() - 1), expected);
  // Shift+Tab walks back the same way.
  On<QPushButton>(dest, "btnSelectAll")->setFocus(Qt::TabFocusReason);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  QCOMPARE(uitest::FocusName(dest), QString("cbbFormat2"));
  // Labels' mnemonics focus their controls.
  QCOMPARE(Mnemonic(dest, Qt::Key_T), QString("cbbDestTable"));
  QCOMPARE(Mnemonic(dest, Qt::Key_L), QString("cbbLoadType"));
  QCOMPARE(Mnemonic(dest, Qt::Key_K), QString("cbbUpdateKey"));
  QCOMPARE(Mnemonic(dest, Qt::Key_M), QString("grdFields"));
  // In the grid, Space ticks Include off; Alt+A (Select All) ticks it on again.
  auto* fields = On<QTableWidget>(dest, "grdFields");
  fields->setCurrentCell(1, 0);
  QTest::keyClick(fields, Qt::Key_Space);
  QCOMPARE(fields->item(1, 0)->checkState(), Qt::Unchecked);
  QTest::keyClick(dest, Qt::Key_A, Qt::AltModifier);
  QTRY_COMPARE(fields->item(1, 0)->checkState(), Qt::Checked);
  uitest::Type(On<QComboBox>(dest, "cbbUpdateKey")->lineEdit(), "sku");
  // Alt+N is Next.
  QTest::keyClick(dest, Qt::Key_N, Qt::AltModifier);
  QWidget* summary = w->SummaryPage();
  QTRY_VERIFY2(summary->isVisible(), qPrintable(dialogs.Messages.join("\n")));

  // Summary: the description, the preview (one stop), the options, the buttons.
  QVERIFY(QTest::qWaitForWindowActive(summary));
  expected = QStringList{"memSummary", "grdPreview", "cbbConvertRows", "edtErrorsToAllow", "edtLogFile.edit",
                         "edtLogFile.browse", "btnBack", "btnNext", "btnCancel", "memSummary"};
  QCOMPARE(uitest::TabWalk(summary, On<QPlainTextEdit>(summary, "memSummary"), expected.size() - 1), expected);
  On<TPathEdit>(summary, "edtLogFile")->BrowseButton()->setFocus(Qt::TabFocusReason);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  QCOMPARE(uitest::FocusName(summary), QString("edtLogFile.edit"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
  QCOMPARE(uitest::FocusName(summary), QString("edtErrorsToAllow"));
  // "Part" shows the rows to convert and to skip, in that order.
  auto* convertRows = On<QComboBox>(summary, "cbbConvertRows");
  convertRows->setFocus();
  convertRows->setCurrentIndex(convertRows->findText("Part"));
  expected = QStringList{"cbbConvertRows", "edtConvertRows", "edtSkipRows", "edtErrorsToAllow"};
  QCOMPARE(uitest::TabWalk(summary, convertRows, expected.size() - 1), expected);
  const std::pair<Qt::Key, const char*> mnemonics[] = {{Qt::Key_S, "memSummary"},   {Qt::Key_P, "grdPreview"},
                                                       {Qt::Key_C, "cbbConvertRows"}, {Qt::Key_K, "edtSkipRows"},
                                                       {Qt::Key_E, "edtErrorsToAllow"}, {Qt::Key_L, "edtLogFile.edit"}};
  for (const auto& [key, name] : mnemonics) QCOMPARE(Mnemonic(summary, key), QString(name));
  convertRows->setCurrentIndex(convertRows->findText("All"));
  QTest::keyClick(summary, Qt::Key_N, Qt::AltModifier);

  // Run, once finished: the output, then the buttons left to right (Stop is
  // disabled and skipped).
  auto* run = w->RunPage();
  QTRY_VERIFY(run->isVisible() && !run->Converting());
  QVERIFY(QTest::qWaitForWindowActive(run));
  expected = QStringList{"memOutput", "btnBack", "btnSaveConfig", "btnView", "btnClose", "memOutput"};
  QCOMPARE(uitest::TabWalk(run, On<QPlainTextEdit>(run, "memOutput"), expected.size() - 1), expected);
  QCOMPARE(Mnemonic(run, Qt::Key_O), QString("memOutput"));
  // The run the keyboard started updated the row by its key.
  QCOMPARE(Scalar(db.Conn(), "select group_concat(sku || '=' || price || '=' || label, ',') from prices"),
           std::string("A-1=2.5=Äpfel"));
}

// The whole way a user takes to a nightly job: import with the wizard, save the
// session through the wizard's own save dialog with "Save & Make Batch File",
// accept the batch file window; the script, run by the shell, and the command
// line on the session alone then import the same rows into the same database.
void ImportWizardTest::sessionSavedByTheWizardRunsFromItsBatchScriptAndTheCommandLine() {
  test::TTempDir dir;
  std::string csv = dir.Write("kunden.csv", "\xEF\xBB\xBFKundenID;Name;Ort;Umsatz\n7;Zoë Brontë;Köln;12.50\n"
                                            "8;Jürgen Weiß;Zürich;3.10\n9;Ana Conceição;Lisboa;0.99\n");
  std::string dbFile = dir.File("crm.db");
  TTargetDb db(dbFile);
  db.Conn().ExecSQL("create table kunden (KundenID integer, Name text, Ort text, Umsatz real)");
  const std::string all = "select group_concat(KundenID || '|' || Name || '|' || Ort || '|' || Umsatz, ',') from "
                          "(select * from kunden order by KundenID)";
  const std::string expected = "7|Zoë Brontë|Köln|12.5,8|Jürgen Weiß|Zürich|3.1,9|Ana Conceição|Lisboa|0.99";

  // The desktop's session manager: the real save dialog and batch file window,
  // the target database as the logged-on one.
  TSqliteDBLogonOption logon;
  logon.Database = dbFile;
  RegisterBatchFileDialog();
  TLogonBatchFileCreator creator;
  creator.SetLogonOptions(nullptr, &logon);
  TGranarySessionObjectFactory factory;
  factory.BuildRegistries();
  TConvertSessionUIFactory ui{factory};
  TSessionManager manager(&creator);
  InstallSessionDialogs(manager);
  auto opener = TLogonBatchFileCreateDlg::ScriptOpener();
  TLogonBatchFileCreateDlg::ScriptOpener() = [](const std::string&) {};
  uitest::TDialogScript dialogs;

  auto w = std::make_unique<T1To1Wizard>(TConvertTypeOptions::CreateFromConvertType("TxtToTable"), ui, &manager);
  ToTargetPage(*w, csv);
  ChooseTable(w->DestPage(), "kunden");
  RunFromTarget(*w);
  QCOMPARE(Scalar(db.Conn(), all), expected);

  std::string sessionFile = dir.File("kunden-nacht.ldr");
  std::string script = dir.File("kunden-nacht.sh");
  bool saveShown = false, batchShown = false;
  uitest::OnNextModal([&](QWidget* save) {
    saveShown = qobject_cast<TSessionSaveDlg*>(save) != nullptr;
    QVERIFY(saveShown);
    uitest::OnNextModal(
        [&](QWidget* batch) {
          auto* dlg = dynamic_cast<TLogonBatchFileCreateDlg*>(batch);
          batchShown = dlg != nullptr;
          QVERIFY(batchShown);
          QCOMPARE(On<TPathEdit>(batch, "edtBatchFile")->text(), Q(script));
          dlg->Options().SetProgramPath(TABULON_EXE);
          Click(On<QPushButton>(batch, "btnOK"));
        },
        save);
    uitest::Retype(On<QLineEdit>(save, "edtSessionFile"), Q(sessionFile));
    Click(On<QPushButton>(save, "btnSaveAndMakeBatch"));
  });
  Click(On<QPushButton>(w->RunPage(), "btnSaveConfig"));
  QVERIFY(uitest::WaitUntil([&] { return batchShown && QFile::exists(Q(script)); }));
  QVERIFY(saveShown);
  QVERIFY2(QFile::exists(Q(sessionFile)), qPrintable(dialogs.Messages.join("\n")));
  dialogs.QuestionAnswer = false;  // nothing is left to save on close
  w.reset();
  TLogonBatchFileCreateDlg::ScriptOpener() = opener;

  // The script, run by the shell, imports the rows again.
  db.Conn().ExecSQL("delete from kunden");
  auto r = test::RunProgram("/bin/bash", {script}, {}, 120);
  QVERIFY2(r.exitCode == 0, (r.out + r.err).c_str());
  QCOMPARE(Scalar(db.Conn(), all), expected);
  QVERIFY(test::ReadAll(dir.File("kunden-nacht.log")).find("3 records") != std::string::npos);

  // So does the command line given the session alone: the target is in it.
  db.Conn().ExecSQL("delete from kunden");
  r = test::RunProgram(TABULON_EXE, {"session=" + sessionFile, "logfile=" + dir.File("cmd.log")});
  QVERIFY2(r.exitCode == 0, (r.out + r.err).c_str());
  QCOMPARE(Scalar(db.Conn(), all), expected);
}

TABULON_UI_TEST_MAIN(ImportWizardTest)
#include "ImportWizardTest.moc"

// A path typed key by key is not an error, and a run reports only what failed in
// it: an error logged before the run (here by hand) does not end a good import
// with the error window.
void ImportWizardTest::typedPathAndAGoodRunReportNoError() {
  test::TTempDir dir;
  TTargetDb db(dir.File("good.db"));
  db.Conn().ExecSQL("create table konto (Datum text, Betrag real)");
  std::string csv = dir.Write("konto.csv", "Datum;Betrag\n01.02.2024;-10,7\n03.02.2024;2500\n");
  AttachErrorMarkerLog(std::make_unique<TMemoryLogAppender>(1024, llError));
  QStringList reports;
  SetErrorReporter([&](const std::string& text) { reports << Q(text) + ": " + Q(ErrorMarkerLog()->GetText()); });
  TRig rig;
  uitest::TDialogScript dialogs;
  auto w = rig.OneFile();
  w->Start();
  uitest::Type(On<TPathEdit>(w->SourcePage(), "edtDataFile")->LineEdit(), Q(csv));
  QVERIFY2(!HasErrors(), qPrintable(Q(ErrorMarkerLog()->GetText())));
  On<QCheckBox>(w->SourcePage(), "chkHeader")->setChecked(true);
  Click(Next(w->SourcePage()));
  QVERIFY(w->DestPage()->isVisible());
  ChooseTable(w->DestPage(), "konto");
  // The map's last column, NULLIF, is in sight at the page's size and when the
  // window grows.
  auto* grid = On<QTableWidget>(w->DestPage(), "grdFields");
  for (int width : {0, 1100}) {
    if (width) w->DestPage()->resize(width, w->DestPage()->height());
    QCoreApplication::processEvents();
    const int last = grid->columnCount() - 1;
    QVERIFY2(grid->columnViewportPosition(last) + grid->columnWidth(last) <= grid->viewport()->width(),
             qPrintable(QString("%1 + %2 > %3").arg(grid->columnViewportPosition(last)).arg(grid->columnWidth(last))
                            .arg(grid->viewport()->width())));
  }
  TLog::Global().Error("an error of something before the run");
  RunFromTarget(*w);
  QVERIFY(!w->RunPage()->Converting());
  SetErrorReporter(nullptr);
  DetachErrorMarkerLog();
  QCOMPARE(Scalar(db.Conn(), "select count(*) from konto"), std::string("2"));
  QVERIFY2(reports.isEmpty(), qPrintable(reports.join("\n")));
}

// Each real-looking file through the wizard as a new user takes it: the proposed
// layout, "New Table" with the proposed types, the column map as it maps, Next
// to the run. Every row goes in, none is rejected, numbers are stored as numbers
// and dates as ISO text.
void ImportWizardTest::everyProposalFileImportsWholeThroughTheProposals() {
  for (const auto& f : test::ProposalFixtures()) {
    test::TTempDir dir;
    std::string csv = dir.Write(f.Name, f.Content);
    std::string table = f.Name.substr(0, f.Name.size() - 4);
    TTargetDb db(dir.File("p.db"));
    TRig rig;
    uitest::TDialogScript dialogs;
    auto w = rig.OneFile();
    w->Start();
    uitest::Type(On<TPathEdit>(w->SourcePage(), "edtDataFile")->LineEdit(), Q(csv));
    QVERIFY2(On<QCheckBox>(w->SourcePage(), "chkHeader")->isChecked() == f.Header, f.Name.c_str());
    Click(Next(w->SourcePage()));
    QWidget* dest = w->DestPage();
    QVERIFY2(dest->isVisible(), f.Name.c_str());
    QString outcome;
    AcceptCreateTable(&outcome);
    Click(On<QToolButton>(dest, "btnNewTable"));
    QVERIFY2(outcome == "Table created.", f.Name.c_str());
    QCOMPARE(On<QComboBox>(dest, "cbbDestTable")->currentText(), Q(table));
    // Every row maps to the field New Table made of it, and says its NULL text.
    auto info = db.factory.Dictionary().GetTableInfo("", table);
    auto* grid = On<QTableWidget>(dest, "grdFields");
    QCOMPARE(grid->rowCount(), static_cast<int>(info->FieldNames.size()));
    for (int r = 0; r < grid->rowCount(); ++r) {
      QCOMPARE(FieldCombo(dest, r)->currentText(), Q(info->FieldNames[static_cast<size_t>(r)]));
      QCOMPARE(grid->item(r, 4)->text(), QString("NULL"));
    }
    RunFromTarget(*w);
    QVERIFY2(dialogs.Messages.isEmpty(), qPrintable(dialogs.Messages.join("\n")));
    QString output = On<QPlainTextEdit>(w->RunPage(), "memOutput")->toPlainText();
    QVERIFY2(!output.contains("Bad File"), qPrintable(output));
    QVERIFY2(!QFile::exists(Q(dir.File(table + "_bad.txt"))), f.Name.c_str());
    QCOMPARE(Scalar(db.Conn(), "select count(*) from [" + table + "]"), std::to_string(f.DataRows));
    for (size_t c = 0; c < info->FieldNames.size(); ++c) {
      const std::string col = "[" + info->FieldNames[c] + "]";
      const std::string& type = f.Types[c];
      std::string stored;
      if (type == "ftInteger")
        stored = "typeof(" + col + ") = 'integer'";
      else if (type == "ftFloat")
        stored = "typeof(" + col + ") in ('real', 'integer')";
      else if (type == "ftDateTime")
        stored = "date(" + col + ") is not null";
      else
        continue;
      QVERIFY2(Scalar(db.Conn(), "select count(*) from [" + table + "] where not (" + stored + ")") == "0",
               (f.Name + ": " + info->FieldNames[c]).c_str());
    }
  }
}

// Names New Table changed (blanks, symbols, repeats) map back by the same
// transformation, then without regard to case; no position is needed (the counts
// differ) and every mapped row shows its NULL text.
void ImportWizardTest::mappingByTheNamesNewTableMakes() {
  test::TTempDir dir;
  TTargetDb db(dir.File("k.db"));
  db.Conn().ExecSQL("create table konto (IBAN_Kontoinhaber text, [Betrag_\u20AC] real, datum text, a text, a_001 text)");
  TRig rig;
  std::string csv = dir.Write("k.csv", "Datum;IBAN Kontoinhaber;Betrag (\u20AC);a;a;Extra\n01.02.2024;DE02;-1,5;x;y;z\n");
  auto w = rig.OneFile();
  ToTargetPage(*w, csv);
  ChooseTable(w->DestPage(), "konto");
  QStringList mapped, nullIfs;
  auto* grid = On<QTableWidget>(w->DestPage(), "grdFields");
  for (int r = 0; r < grid->rowCount(); ++r) {
    mapped << FieldCombo(w->DestPage(), r)->currentText();
    nullIfs << grid->item(r, 4)->text();
  }
  QCOMPARE(mapped.join("|"), QString("datum|IBAN_Kontoinhaber|Betrag_\u20AC|a|a_001|"));
  QCOMPARE(nullIfs.join("|"), QString("NULL|NULL|NULL|NULL|NULL|"));
}

// The import wizards driven like a user: real pages, real files in a temporary
// folder, a real SQLite database as the target, sessions saved to and loaded
// from real session files, and the command line run on the saved session.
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
#include <fstream>

#include "DbTestSupport.h"
#include "app/GranarySessionObjectFactory.h"
#include "core/AppGlobals.h"
#include "dbtarget/CreateTableCommand.h"
#include "dbtarget/DBObjectFactory.h"
#include "dbtarget/UniQuery.h"
#include "platform/Locale.h"
#include "session/ConvertSession.h"
#include "session/ConvertTypeOptions.h"
#include "session/SessionManager.h"
#include "support/UiTest.h"
#include "ui/ConvertSessionUIFactory.h"
#include "ui/ConvertWizard.h"
#include "ui/CreateTableDlg.h"
#include "ui/OutputDlg.h"
#include "ui/PathEdit.h"
#include "ui/SummaryDlg.h"
#include "ui/TableDestUI.h"

using namespace tabulon;
using tabulon::uitest::Click;
using tabulon::uitest::Retype;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Orders from a German shop: accents, dd.mm.yyyy dates, decimal-comma amounts,
// a "NULL" note, and (past the ten sample rows) one amount that is no number.
std::string OrdersCsv() {
  return "\xEF\xBB\xBF"
         "OrderID;Customer;City;OrderDate;Amount;Note\n"
         "1001;Café Rößli;Zürich;15.03.2024;1250,50;Erste Bestellung\n"
         "1002;Señora Núñez;Málaga;01.04.2024;89,90;\n"
         "1003;Łódź Młyn;Kraków;29.02.2024;12,00;Schaltjahr\n"
         "1004;Øresund A/S;København;28.02.2024;-3,75;NULL\n"
         "1005;Ærø Bageri;Ærøskøbing;05.05.2024;0,99;\n"
         "1006;Crème & Brûlée;Lyon;13.06.2024;2000,00;Großauftrag\n"
         "1007;Jürgen Weiß;Köln;30.06.2024;45,10;\n"
         "1008;Ana Conceição;Lisboa;01.07.2024;7,25;\n"
         "1009;Şükrü Öztürk;İzmir;19.08.2024;310,00;\n"
         "1010;Zoë Brontë;York;24.12.2024;64,80;Weihnachten\n"
         "1011;Čapek s.r.o.;Brno;31.12.2024;zwölf;Betrag in Worten\n"
         "1012;Ørsted;Odense;02.01.2025;18,40;\n";
}

std::string Scalar(TUniConnection& c, const std::string& sql) {
  TUniQuery q(&c);
  q.SetSQL(sql);
  q.Open();
  return q.Eof() ? std::string("<none>") : q.AsString(0);
}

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

// Answers the create-table dialog with OK and closes the outcome window.
void AcceptCreateTable(QString* outcome = nullptr) {
  uitest::OnNextModal([outcome](QWidget* w) {
    auto* dlg = qobject_cast<TCreateTableDlg*>(w);
    QVERIFY(dlg);
    uitest::OnNextModal(
        [outcome](QWidget* m) {
          if (auto* f = qobject_cast<TSqlMessageForm*>(m); f && outcome) *outcome = f->Message();
          m->close();
        },
        dlg);
    uitest::Click(dlg->findChild<QPushButton*>("OKBtn"));
  });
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
};

void ImportWizardTest::oneFileIntoNewTableEndToEnd() {
  test::TTempDir dir;
  std::string csv = dir.Write("bestellungen.csv", OrdersCsv());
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
  AcceptCreateTable(&outcome);
  Click(On<QToolButton>(dest, "btnNewTable"));
  QCOMPARE(outcome, QString("Table created."));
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
  On<TPathEdit>(summary, "edtLogFile")->setText(Q(logFile));
  Click(Next(summary));

  // Run: every good row is in the table, with its type; the bad one is rejected.
  auto* run = wizard->RunPage();
  QVERIFY(run->isVisible());
  QVERIFY(!run->Converting());
  QString output = On<QPlainTextEdit>(run, "memOutput")->toPlainText();
  QVERIFY2(output.startsWith("Converting..."), qPrintable(output));
  QVERIFY2(output.contains("11 records"), qPrintable(output));
  // 11 of the 12 rows went in.
  QCOMPARE(On<QProgressBar>(run, "pbConvert")->maximum(), 12);
  QCOMPARE(On<QProgressBar>(run, "pbConvert")->value(), 11);
  QCOMPARE(On<QLabel>(run, "lblPercent")->text(), QString("92 %"));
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

TABULON_UI_TEST_MAIN(ImportWizardTest)
#include "ImportWizardTest.moc"

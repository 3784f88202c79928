// The import wizards' later pages with a real database behind them: the target
// page after "New Table" (mapped, formats proposed), the summary with its
// preview, the run page finished and in the middle of a 1,000,000-row run, the
// folder run page with its file progress, the URL page, the convert type
// question, the save dialog and the batch file window.
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/GranarySessionObjectFactory.h"
#include "batch/LogonBatchOptions.h"
#include "core/AppGlobals.h"
#include "dbtarget/DBObjectFactory.h"
#include "dbtarget/sqlite/SqliteDBLogonOption.h"
#include "dbtarget/UniConnection.h"
#include "engine/ConvertStatus.h"
#include "screenshots/Screenshots.h"
#include "support/UiTest.h"
#include "session/ConvertSession.h"
#include "session/ConvertTypeOptions.h"
#include "session/SessionManager.h"
#include "ui/ConvertSessionUIFactory.h"
#include "ui/ConvertUIPackage.h"
#include "ui/ConvertWizard.h"
#include "ui/ExecuteUI.h"
#include "ui/LogonBatchFileCreateDlg.h"
#include "ui/OpenUrlDlg.h"
#include "ui/OutputDlg.h"
#include "ui/PathEdit.h"
#include "ui/SessionSaveDlg.h"
#include "ui/SummaryDlg.h"

namespace tabulon::shots {

namespace {

// One wizard page shown as the window, with the wizard and its database kept
// alive behind it.
class TWizardShot : public QWidget {
 public:
  // Opens or creates a SQLite file named after the convert type and makes sure the target table
  // exists. It installs that factory as the destination factory before the registries, UI factory
  // and wizard are built. NTo1 convert types get a TNTo1Wizard and every other type a T1To1Wizard.
  TWizardShot(TShotContext& ctx, const char* convertType) : db_("Sqlite") {
    // "TxtToTable" gives wizard-TxtToTable.db, so shots of different convert types never share a
    // database file.
    db_.Connection().Database = ctx.Work.File(std::string("wizard-") + convertType + ".db");
    db_.Connection().SpecificOptions.SetValue("ForceCreateDatabase", "True");
    db_.Connection().Connect();
    // "if not exists" lets a later shot of the same type reuse the file without an error.
    db_.Connection().ExecSQL(
        "create table if not exists bestellungen (OrderID integer primary key, Customer varchar(255), City "
        "varchar(255), OrderDate datetime, Amount real, Note varchar(255))");
    // This is a global setting, and the destructor clears it again. db_ must therefore stay alive
    // for as long as the wizard does.
    SetDestDBObjectFactory(&db_);
    factory_.BuildRegistries();
    ui_ = std::make_unique<TConvertSessionUIFactory>(factory_);
    auto type = TConvertTypeOptions::CreateFromConvertType(convertType);
    if (type->IsNTo1())
      wizard_ = std::make_unique<TNTo1Wizard>(std::move(type), *ui_, &manager_);
    else
      wizard_ = std::make_unique<T1To1Wizard>(std::move(type), *ui_, &manager_);
    // Writes the header and the first ten rows, 1001 to 1010, so rows 1011 and 1012 are left out.
    // ToTarget later types this path into the source page.
    csv_ = ctx.Work.Write("bestellungen.csv", uitest::OrdersCsvText(10));
  }
  // The page is unparented first, so this window's own destruction, which deletes its child
  // widgets, does not delete it. Next the wizard is released, and only then is the destination
  // factory cleared, while db_ still exists.
  ~TWizardShot() override {
    if (page_) page_->setParent(nullptr);
    wizard_.reset();
    SetDestDBObjectFactory(nullptr);
  }
  TConvertWizard& Wizard() { return *wizard_; }
  const std::string& Csv() const { return csv_; }
  // Puts the page into this window.
  void Take(TWizardDlg* page) {
    page_ = page;
    setWindowTitle(page->windowTitle());
    // The window flags change to Qt::Widget before reparenting, so the page is embedded as a plain
    // child rather than opened as its own top-level window.
    page->setWindowFlags(Qt::Widget);
    page->setParent(this);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(page);
    page->show();
    // Each wizard shot uses the same fixed size of 624 by 442.
    resize(624, 442);
  }
  void Settle() {
    // Runs a fixed twenty rounds of pending events so queued work set off by setText or a click is
    // handled. It does not wait for any condition.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  }
  // The source page with the orders file, then the target page after Next.
  void ToTarget() {
    // The cast is valid only for convert types that are not NTo1. Every caller here passes
    // "TxtToTable".
    auto& w = static_cast<T1To1Wizard&>(*wizard_);
    w.Start();
    // The source page must have a TPathEdit named edtDataFile.
    w.SourcePage()->findChild<TPathEdit*>("edtDataFile")->setText(QString::fromStdString(csv_));
    Settle();
    w.SourcePage()->NextButton()->click();
    Settle();
  }

 private:
  // Declared first, so it is destroyed last, after the wizard and everything else that may use it.
  TDBObjectFactory db_;
  TGranarySessionObjectFactory factory_;
  std::unique_ptr<TConvertSessionUIFactory> ui_;
  TSessionManager manager_{nullptr};
  std::unique_ptr<TConvertWizard> wizard_;
  std::string csv_;
  // The page currently shown. It is not owned, and the destructor detaches it.
  TWizardDlg* page_ = nullptr;
};

}  // namespace

TABULON_SCREENSHOT("wizard-target", [](TShotContext& ctx) -> std::unique_ptr<QWidget> {
  auto shot = std::make_unique<TWizardShot>(ctx, "TxtToTable");
  // Start, enter the file, press Next, then move the destination page into this window.
  shot->ToTarget();
  shot->Take(shot->Wizard().DestPage());
  return shot;
});

// The summary page; `resumable`: as for a session opened with a stopped run's
// checkpoint in its target.
static std::unique_ptr<QWidget> SummaryShot(TShotContext& ctx, bool resumable) {
  auto shot = std::make_unique<TWizardShot>(ctx, "TxtToTable");
  shot->ToTarget();
  // Next on the destination page leads to the summary page.
  shot->Wizard().DestPage()->NextButton()->click();
  shot->Settle();
  // Set before Take, so the page already shows the resumable state when it is embedded.
  shot->Wizard().SummaryPage()->SetResumable(resumable);
  shot->Take(shot->Wizard().SummaryPage());
  return shot;
}

TABULON_SCREENSHOT("wizard-summary", [](TShotContext& ctx) { return SummaryShot(ctx, false); });

TABULON_SCREENSHOT("wizard-summary-resumable", [](TShotContext& ctx) { return SummaryShot(ctx, true); });

TABULON_SCREENSHOT("wizard-run-finished", [](TShotContext& ctx) -> std::unique_ptr<QWidget> {
  auto shot = std::make_unique<TWizardShot>(ctx, "TxtToTable");
  shot->ToTarget();
  shot->Wizard().DestPage()->NextButton()->click();
  shot->Settle();
  // The log path is placed in the work folder before Next is pressed on the summary, which leads
  // to the run page.
  shot->Wizard().SummaryPage()->findChild<TPathEdit*>("edtLogFile")->setText(
      QString::fromStdString(ctx.Work.File("run.log")));
  shot->Wizard().SummaryPage()->NextButton()->click();
  shot->Settle();
  shot->Take(shot->Wizard().RunPage());
  return shot;
});

TABULON_SCREENSHOT("wizard-run-stopped", [](TShotContext& ctx) -> std::unique_ptr<QWidget> {
  auto shot = std::make_unique<TWizardShot>(ctx, "TxtToTable");
  TConvertDlg* run = shot->Wizard().RunPage();
  // No conversion runs. The run page and its outputer are driven by hand.
  TProgressConvertOutputer& out = shot->Wizard().Config().ExecuteController().Outputer();
  run->BeginConvert();
  out.Output("Converting...");
  TProgressMonitor& m = out.Monitor();
  m.StartTick = TConvertStatus::Now() - 14200;
  m.SetMax(1000000);
  m.Step = 100;
  // 452,300 of 1,000,000 is 45.23%. StartTick is put 14200 units before now so the elapsed time
  // shown is not zero.
  m.Progress(452300);
  out.Output("Stopped");
  // EndConvert and then SetResumable(true) leave the page in its stopped, resumable state.
  run->EndConvert();
  run->SetResumable(true);
  shot->Take(run);
  return shot;
});

TABULON_SCREENSHOT("wizard-run-midway", [](TShotContext& ctx) -> std::unique_ptr<QWidget> {
  auto shot = std::make_unique<TWizardShot>(ctx, "TxtToTable");
  TConvertDlg* run = shot->Wizard().RunPage();
  TProgressConvertOutputer& out = shot->Wizard().Config().ExecuteController().Outputer();
  run->BeginConvert();
  out.Output("Converting...");
  TProgressMonitor& m = out.Monitor();
  m.StartTick = TConvertStatus::Now() - 14200;
  m.SetMax(1000000);
  m.Step = 100;
  m.Progress(452300);
  // This matches the stopped shot without the "Stopped" line, EndConvert or SetResumable, so the
  // page stays in its running state.
  shot->Take(run);
  return shot;
});

TABULON_SCREENSHOT("wizard-folder-run-midway", [](TShotContext& ctx) -> std::unique_ptr<QWidget> {
  auto shot = std::make_unique<TWizardShot>(ctx, "TxtSetToTable");
  TConvertDlg* run = shot->Wizard().RunPage();
  // The cast requires the "TxtSetToTable" session to use the N-item execute controller.
  auto& exec = static_cast<TNItemConvertSessionExecuteController&>(shot->Wizard().Config().ExecuteController());
  TProgressConvertOutputer& out = exec.Outputer();
  run->BeginConvert();
  TBatchOutputer* batch = exec.BatchOutputer();
  batch->Reset();
  // The total of 12 is set while only five items are added, so the shot shows a run partway
  // through its files.
  batch->SetItemTotal(12);
  const char* months[] = {"2024-01.csv", "2024-02.csv", "2024-03.csv", "2024-04.csv", "2024-05.csv"};
  int64_t rows[] = {48210, 45877, 51002, 49630, 50118};
  out.Output("Converting...");
  for (int i = 0; i < 5; ++i) {
    batch->BeginItem(months[i]);
    // Only the third item, i == 2, is marked "Partly", which matches the notice below.
    batch->SetItemStatus(i == 2 ? "Partly" : "Success");
    batch->SetItemRows(rows[i]);
    batch->SetItemTarget("bestellungen");
    // The digit is 3 + i % 3, giving 3, 4, 5, 3, 4, so one digit always fits after "00:00:0". For
    // the first item the line starts "48210 records,    Elapsed: 00:00:03".
    out.Output(std::to_string(rows[i]) + " records,    Elapsed: 00:00:0" + std::to_string(3 + i % 3) +
               ".    From File: /data/orders/" + months[i] + ",    DB: shop.db, Table: bestellungen.");
  }
  batch->ShowNotice("2024-03.csv: 3 rows can not convert, see 2024-03_bad.txt");
  TProgressMonitor& m = out.Monitor();
  m.StartTick = TConvertStatus::Now() - 2100;
  m.SetMax(50771);
  m.Step = 100;
  // 21,400 of 50,771 rows is about 42% of the current file.
  m.Progress(21400);
  shot->Take(run);
  return shot;
});

TABULON_SCREENSHOT("wizard-url", [](TShotContext& ctx) -> std::unique_ptr<QWidget> {
  // The page is built on its own, with no wizard behind it. No download runs: the bar and the
  // label are set directly.
  auto page = std::make_unique<TOpenUrlDlg>();
  TNameValueList steps;
  for (const char* s : {"Url=Open Url", "Source=Config Source", "Target=Set Target", "Summary=Summary",
                        "Convert=Convert Data"})
    steps.AddLine(s);
  // Five name=caption step lines, with step 0 as the current one.
  page->SetSteps(steps, 0);
  page->HideBack();
  page->SetUrl("https://data.example.org/exports/orders-2024.csv");
  page->SetFileName(ctx.Work.File("orders-2024.csv"));
  page->findChild<QProgressBar*>("pbDownload")->setValue(64);
  page->findChild<QLabel*>("lblDownload")->setText("2 816 of 4 400 KB");
  return page;
});

TABULON_SCREENSHOT("select-convert-type", [](TShotContext&) -> std::unique_ptr<QWidget> {
  return std::make_unique<TSelectSourceFileTypeDlg>();
});

TABULON_SCREENSHOT("session-save", [](TShotContext& ctx) -> std::unique_ptr<QWidget> {
  struct TShot : QWidget {
    TShot(TShotContext& c) {
      factory.BuildRegistries();
      // BuildRegistries must run before NewSession.
      session = factory.NewSession(TConvertTypeOptions::CreateFromConvertType("TxtToTable"));
      session->FileName = c.Work.File("bestellungen.ldr");
      dlg = std::make_unique<TSessionSaveDlg>(*session, this);
      auto* l = new QVBoxLayout(this);
      l->setContentsMargins(0, 0, 0, 0);
      dlg->setWindowFlags(Qt::Widget);
      l->addWidget(dlg.get());
      setWindowTitle(dlg->windowTitle());
      resize(dlg->sizeHint());
    }
    // The dialog is released first, while the session it was built on still exists.
    ~TShot() override { dlg.reset(); }
    TGranarySessionObjectFactory factory;
    std::unique_ptr<TConvertSession> session;
    std::unique_ptr<TSessionSaveDlg> dlg;
  };
  return std::make_unique<TShot>(ctx);
});

TABULON_SCREENSHOT("batch-file", [](TShotContext& ctx) -> std::unique_ptr<QWidget> {
  struct TShot : TLogonBatchFileCreateDlg {
    explicit TShot(TShotContext& c) {
      logon.Database = c.Work.File("shop.db");
      // Options() must really be a TLogonBatchOptions. It is pointed at the member logon, so the
      // dialog reads this database path.
      auto* o = dynamic_cast<TLogonBatchOptions*>(&Options());
      o->DestLogonOption = &logon;
      SetSessionFile(c.Work.File("bestellungen.ldr"));
      Options().SetProgramPath("/usr/bin/tabulon");
      // edtEvery is filled directly with the repeat interval text.
      findChild<QLineEdit*>("edtEvery")->setText("PT6H0M");
      ShowLogonNow();
    }
    void ShowLogonNow() {
      // What Execute shows before it runs the dialog.
      auto* o = dynamic_cast<TLogonBatchOptions*>(&Options());
      // The label shows the destination type followed by " (Target DB)".
      findChild<QLabel*>("lblDestType")->setText(QString::fromStdString(o->DestDBTypeName() + " (Target DB)"));
      findChild<QLabel*>("lblDestParams")->setText(QString::fromStdString(o->DestParamsMasked()));
    }
    TSqliteDBLogonOption logon;
  };
  return std::make_unique<TShot>(ctx);
});

}  // namespace tabulon::shots

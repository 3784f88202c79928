/*
 * Connects a conversion run to the run page's widgets. TGUIProgressMonitor turns positions into
 * bar moves, a percent label and an elapsed/remaining message, painting no more often than
 * RepaintInterval allows. The batch outputers receive per-item events from the executor and show
 * them either as a monitor counting finished items or as cells in the grid row found by the item's
 * name. The execute controllers build these from the bound UI package in CreateView and hand them
 * to their TConvertSessionExecutor. RunConvert then connects the databases, resets the log, stop
 * flags and resume state, and calls Execute.
 */
#include "ui/ExecuteUI.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QWidget>
#include <cmath>

#include "core/AppGlobals.h"
#include "dbtarget/DBLogon.h"
#include "dbtarget/DBObjectFactory.h"
#include "dbtarget/ResumeStore.h"
#include "dbtarget/UniConnection.h"
#include "engine/ConvertSessionExecutor.h"
#include "engine/ConvertStatus.h"
#include "engine/MessagePump.h"
#include "engine/ResumeRun.h"
#include "session/ConvertMiscOptions.h"
#include "session/ConvertSession.h"
#include "session/ConvertTypeOptions.h"
#include "ui/Dialogs.h"
#include "ui/UIPackage.h"

namespace tabulon {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Rounds to a whole number: 37.6 becomes "38 %".
std::string PercentText(double percent) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.0f %%", percent);
  return buf;
}

}  // namespace

// ---- TGUIProgressMonitor ----

int TGUIProgressMonitor::RepaintInterval = 100;

TGUIProgressMonitor::TGUIProgressMonitor(QProgressBar* bar, QLabel* message, QLabel* percent, QLabel* notice)
    : bar_(bar), message_(message), percent_(percent), notice_(notice) {
  if (notice_) {
    // Only this label's palette changes, so only its text takes the colour.
    QPalette pal = notice_->palette();
    pal.setColor(QPalette::WindowText, QColor(0x1a, 0x4f, 0xc4));
    notice_->setPalette(pal);
  }
}

void TGUIProgressMonitor::SetMax(int64_t max) {
  max_ = max;
  // A total of -1 means unknown. The bar then gets maximum 0, which Qt shows as a busy indicator,
  // and PlaceBar grows the maximum as positions arrive.
  openEnded_ = max == -1;
  // QProgressBar works in int, so larger totals are capped at INT32_MAX.
  if (bar_) bar_->setMaximum(openEnded_ ? 0 : static_cast<int>(std::min<int64_t>(max, INT32_MAX)));
}

void TGUIProgressMonitor::PlaceBar(int64_t position) {
  if (!bar_) return;
  // With no known total the maximum stays one past the position, so the bar never reads full while
  // the run goes on: position 500 gives maximum 501.
  if (openEnded_) bar_->setMaximum(static_cast<int>(std::min<int64_t>(position + 1, INT32_MAX)));
  // Clamping keeps a negative position, or one beyond the total, inside the bar's range.
  int64_t p = std::clamp<int64_t>(position, 0, bar_->maximum());
  bar_->setValue(static_cast<int>(p));
  // Painted with the next batch of window messages (at most ~50 ms away during
  // a run): painting here, offscreen or not, costs more than the rows between.
  bar_->update();
}

void TGUIProgressMonitor::ShowPercent(int64_t position) {
  // Without a total there is no percent, which also avoids a division by zero.
  if (max_ > 0 && percent_) percent_->setText(Q(PercentText(static_cast<double>(position) * 100.0 / max_)));
}

void TGUIProgressMonitor::Progress(int64_t position) {
  // A zero step would make the modulo below divide by zero.
  if (Step == 0) Step = 1;
  if (position % Step != 0) return;
  // A repaint per step would cost more than the rows themselves on a fast run;
  // the first position and one every few hundredths of a second are enough.
  double now = TConvertStatus::Now();
  // Position 0 always paints; any other position paints only once RepaintInterval has passed since
  // the last paint. Now() is compared in the same unit as RepaintInterval.
  if (position != 0 && now - lastPaint_ < RepaintInterval) return;
  lastPaint_ = now;
  PlaceBar(position);
  ShowPercent(position);
  double elapsed = now - StartTick;
  // The rate so far is extrapolated: 250 of 1000 done after 10 s gives 10 / 0.25 = 40 s in all, so
  // 30 s remain. An unknown total or position 0 gives 0.
  double remaining = position > 0 && max_ > 0 ? elapsed / (static_cast<double>(position) / max_) - elapsed : 0;
  // Without a total the message shows a lower bound instead, as in "1200 records / > 1200
  // records".
  std::string of = max_ > 0 ? std::to_string(max_) : "> " + std::to_string(position);
  SetMessage(std::to_string(position) + " " + UnitWord + " / " + of + " " + UnitWord + "    Elapsed: " +
             ElapsedText(elapsed) + "    Remaining: " + ElapsedText(std::max(0.0, remaining)));
}

void TGUIProgressMonitor::Done(int64_t position) {
  if (bar_) {
    // A bar without a total is set to exactly the final position (at least 1), so it ends full.
    if (openEnded_) bar_->setMaximum(static_cast<int>(std::min<int64_t>(std::max<int64_t>(position, 1), INT32_MAX)));
    bar_->setValue(static_cast<int>(std::clamp<int64_t>(position, 0, bar_->maximum())));
    // repaint paints at once instead of waiting for the event loop, so the final state shows even
    // if no events are processed after the run.
    bar_->repaint();
  }
  ShowPercent(position);
  // Moving the last paint far into the past makes the next Progress paint at once, whatever its
  // position.
  lastPaint_ = -1e9;
}

void TGUIProgressMonitor::Reset() {
  if (bar_) {
    bar_->setValue(0);
    bar_->repaint();
  }
  for (QLabel* l : {message_, percent_, notice_})
    if (l) {
      l->clear();
      l->setToolTip(QString());
    }
  lastPaint_ = -1e9;
}

void TGUIProgressMonitor::SetNotice(const std::string& text) {
  if (!notice_) return;
  notice_->setText(Q(text));
  notice_->setToolTip(Q(text));
}

void TGUIProgressMonitor::SetMessage(const std::string& text) {
  if (!message_) return;
  message_->setText(Q(text));
  message_->setToolTip(Q(text));
}

void TGUIProgressMonitor::AppendMessage(const std::string& text) {
  if (!message_) return;
  // Joined with the same four-space gap that separates the parts of Progress's message.
  SetMessage(message_->text().toStdString() + "    " + text);
}

// ---- TProgressBatchOutputer ----

TProgressBatchOutputer::TProgressBatchOutputer() : monitor_(std::make_unique<TMockProgressMonitor>()) {}

void TProgressBatchOutputer::Bind(std::unique_ptr<TProgressMonitor> monitor, const std::string& unitWord) {
  // A null monitor is replaced by the mock, so the other methods never see a null monitor_. Step 1
  // makes every finished item a position worth showing.
  monitor_ = monitor ? std::move(monitor) : std::make_unique<TMockProgressMonitor>();
  monitor_->Step = 1;
  monitor_->UnitWord = unitWord;
}

void TProgressBatchOutputer::Reset() {
  monitor_->Reset();
  monitor_->StartTick = TConvertStatus::Now();
  item_.clear();
  target_.clear();
  done_ = 0;
  rows_ = 0;
}

void TProgressBatchOutputer::SetItemTotal(int64_t count) {
  monitor_->SetMax(count);
  expected_ = count;
}

void TProgressBatchOutputer::BeginItem(const std::string& name) {
  item_ = name;
  target_.clear();
  rows_ = 0;
}

void TProgressBatchOutputer::SetItemStatus(const std::string& status) {
  // Every status except Failed counts as done, so the bar counts items that got through rather
  // than items tried. The count rises even when Update then shows nothing.
  if (status != "Failed") ++done_;
  Update();
}

void TProgressBatchOutputer::SetItemRows(int64_t count) {
  rows_ = count;
  Update();
}

void TProgressBatchOutputer::SetItemTarget(const std::string& name) {
  target_ = name;
  Update();
}

void TProgressBatchOutputer::Update() {
  // Nothing is shown until both the item and its target are known. BeginItem clears the target, so
  // each item waits for its SetItemTarget.
  if (item_.empty() || target_.empty()) return;
  monitor_->Progress(done_);
  // Each file's end is shown, however quickly the files follow each other.
  monitor_->Done(done_);
}

void TProgressBatchOutputer::ShowTotal(int64_t count) { monitor_->AppendMessage("Total Records: " + std::to_string(count)); }

void TProgressBatchOutputer::ShowNotice(const std::string& text) { monitor_->SetNotice(text); }

// ---- TGridBatchOutputer ----

void TGridBatchOutputer::BeginItem(const std::string& name) {
  row_ = -1;
  QAbstractItemModel* m = grid_ ? grid_->model() : nullptr;
  if (!m) return;
  // An exact match on the name column wins first, then a case-insensitive one, taking the first
  // row that fits. An item with no row leaves row_ at -1, and SetCell then writes nothing for it.
  for (int r = 0; r < m->rowCount() && row_ < 0; ++r)
    if (m->index(r, NameColumn).data().toString() == Q(name)) row_ = r;
  for (int r = 0; r < m->rowCount() && row_ < 0; ++r)
    if (m->index(r, NameColumn).data().toString().compare(Q(name), Qt::CaseInsensitive) == 0) row_ = r;
}

void TGridBatchOutputer::SetCell(int column, const QString& text) {
  QAbstractItemModel* m = grid_ ? grid_->model() : nullptr;
  // TargetColumn defaults to -1, so targets are dropped unless a column is set.
  if (!m || row_ < 0 || column < 0) return;
  m->setData(m->index(row_, column), text);
}

void TGridBatchOutputer::SetItemStatus(const std::string& status) {
  SetCell(StatusColumn, Q(status));
  QAbstractItemModel* m = grid_ ? grid_->model() : nullptr;
  if (!m || row_ < 0) return;
  // Failed is shown in red. Partly and Success each get their own colour, and any other status a
  // shared fallback colour.
  QColor color = status == "Failed"    ? QColor(Qt::red)
                 : status == "Partly"  ? QColor(0x80, 0x00, 0x80)
                 : status == "Success" ? QColor(0x00, 0x80, 0x00)
                                       : QColor(0x80, 0x80, 0x00);
  m->setData(m->index(row_, StatusColumn), color, Qt::ForegroundRole);
}

void TGridBatchOutputer::SetItemRows(int64_t count) { SetCell(RowsColumn, QString::number(count)); }

void TGridBatchOutputer::SetItemTarget(const std::string& name) { SetCell(TargetColumn, Q(name)); }

void TGridBatchOutputer::Reset() {
  QAbstractItemModel* m = grid_ ? grid_->model() : nullptr;
  if (!m) return;
  // Only the status and row cells are emptied; names and targets stay.
  for (int r = 0; r < m->rowCount(); ++r) {
    m->setData(m->index(r, StatusColumn), QString());
    m->setData(m->index(r, RowsColumn), QString());
  }
}

// ---- execute controllers ----

TConvertSessionExecuteController::TConvertSessionExecuteController()
    : outputer_(std::make_unique<TProgressConvertOutputer>()), executor_(std::make_unique<TConvertSessionExecutor>()) {
  // The executor gets a non-owning pointer; both objects are members of this controller.
  executor_->SetOutputer(outputer_.get());
}

TConvertSessionExecuteController::~TConvertSessionExecuteController() = default;

void TConvertSessionExecuteController::CreateView() {
  auto* package = PackageAs<TConvertExecuteUIPackage>();
  if (!package || !package->Bound()) return;
  TOutputUIPackage& out = package->Output();
  auto monitor = std::make_unique<TGUIProgressMonitor>(out.pbConvert, out.lblMessage, out.lblPercent, out.lblNotify);
  monitor->UnitWord = "records";
  QPlainTextEdit* memo = out.memOutput;
  // The line and clear callbacks capture the memo pointer itself, so they write to that widget for
  // as long as the outputer keeps them.
  outputer_->Bind(
      std::move(monitor), [memo](const std::string& line) { memo->appendPlainText(Q(line)); },
      [memo] { memo->clear(); });
}

bool TConvertSessionExecuteController::CanResume() const {
  TDBObjectFactory* target = DestDBObjectFactory();
  if (!session_ || !target || !target->Connection().Connected()) return false;
  // The stopped run's key is used when the executor still holds one, else the key derived from the
  // session. This is the same key RunConvert keeps for a resumed run.
  const std::string& key =
      executor_->ResumeRun.Session.empty() ? ResumeSessionKey(*session_) : executor_->ResumeRun.Session;
  // Any failure to read the store means no resume is offered, rather than an error.
  try {
    TResumeStore store(target->Connection());
    TResumeCheckpoint checkpoint;
    return store.Load(key, checkpoint);
  } catch (const std::exception&) {
    return false;
  }
}

bool TConvertSessionExecuteController::RunConvert(bool resume) {
  if (!session_) return false;
  QWidget* window = QApplication::activeWindow();
  // Each factory that exists must be connected; a failed EnsureConnected ends the run with false
  // before anything is written.
  for (TDBObjectFactory* f : {SourceDBObjectFactory(), DestDBObjectFactory()}) {
    if (!f) continue;
    if (!f->Logon().EnsureConnected()) return false;
  }
  // The source factory may be absent, but the destination may not.
  if (!DestDBObjectFactory()) {
    ShowMessage(window, "No database is open: log on to the database that shall receive the rows first.");
    return false;
  }
  // The run lets the window system work between rows: the page repaints and
  // Stop can be pressed.
  SetMessagePump([] { QCoreApplication::processEvents(); });
  outputer_->FileName = session_->MiscOptions().LogFile;
  outputer_->Clear();
  outputer_->Output("Converting...");
  SetCurrentConvertType(&session_->ConvertTypeOptions());
  // Both stop flags are cleared, or a Stop from the previous run would end this one at once.
  executor_->Stopped = false;
  executor_->Converter().Stopped = false;
  executor_->SetSession(session_);
  // A resumed run keeps the name the stopped run's checkpoint was written under,
  // even when the session has been saved to a file since.
  if (!resume) executor_->ResumeRun.Session.clear();
  executor_->ResumeRun.Resume = resume;
  executor_->ResumeRun.Resumable = true;
  // The stop title says what the program is doing while a stopped run winds
  // down; once the run is over, every window is the program's again.
  const QString title = QApplication::applicationDisplayName();
  // The destructor restores the display name on every way out of Execute, an exception included,
  // undoing the title set by StopConvert.
  struct TRestoreTitle {
    QString title;
    ~TRestoreTitle() { QApplication::setApplicationDisplayName(title); }
  } restore{title};
  return executor_->Execute();
}

void TConvertSessionExecuteController::StopConvert() {
  executor_->Stop();
  QApplication::setApplicationDisplayName("TabulonConvert Stop");
}

TNItemConvertSessionExecuteController::TNItemConvertSessionExecuteController() = default;
TNItemConvertSessionExecuteController::~TNItemConvertSessionExecuteController() = default;

void TNItemConvertSessionExecuteController::CreateView() {
  // The base builds the record progress first; the batch outputer then goes either into the grid
  // or into a second progress bar, as the package chooses.
  TConvertSessionExecuteController::CreateView();
  auto* package = PackageAs<TNItemConvertExecuteUIPackage>();
  if (!package || !package->Bound()) return;
  if (package->BatchOutputToGrid()) {
    batch_ = std::make_unique<TGridBatchOutputer>(package->GridOutput().grdTables);
  } else {
    TProgressBatchOutputUIPackage& p = package->ProgressOutput();
    auto batch = std::make_unique<TProgressBatchOutputer>();
    std::string unit = "items";
    if (session_) {
      const std::string& source = session_->ConvertTypeOptions().SourceType;
      // The unit names what the run iterates over, so a TableSet run reads, for example, "12
      // tables / 40 tables".
      unit = source == "TableSet" ? "tables" : source == "MongoCollectionSet" ? "collections" : "files";
    }
    batch->Bind(std::make_unique<TGUIProgressMonitor>(p.pbBatch, p.lblBatchMessage, p.lblBatchPercent, p.lblBatchNotify),
                unit);
    batch_ = std::move(batch);
  }
  // The executor gets a non-owning pointer; batch_ keeps the outputer alive.
  executor_->SetBatchOutputer(batch_.get());
}

}  // namespace tabulon

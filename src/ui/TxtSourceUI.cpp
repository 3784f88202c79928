/*
 * Drives the text-file source area. The file-choice view checks the chosen path and shows its
 * size. The parse view reads preview lines, runs the parser's detection into the controls, fills
 * the preview grid, counts the file's lines (on a worker for big files) and starts a background
 * field-type sampling. Shared state is a UI-thread list of running sampling jobs by sample key,
 * and guard objects whose View pointer the view clears in its destructor, so late worker results
 * are dropped. While a count runs, analysis, adoption of loaded settings, change notices and
 * WhenReady actions wait in flags and a list, and LineCountDone replays them. TTxtSourceController
 * links the parts: a chosen file without a problem goes on to the parse controller.
 */
#include "ui/TxtSourceUI.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableView>
#include <QTextBlock>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <utility>

#include "platform/AnsiCodePage.h"
#include "platform/FileUtil.h"
#include "textsource/CharsetUtil.h"
#include "textsource/FieldTypeSampling.h"
#include "textsource/TxtReader.h"
#include "textsource/Decompress.h"
#include "textsource/FileLineCountCache.h"
#include "textsource/TxtParseUtil.h"
#include "textsource/TxtSourceOptions.h"
#include "ui/Dialogs.h"
#include "ui/PathEdit.h"
#include "ui/PreviewGrid.h"

namespace tabulon {

// One background reading of a file for its field type proposals. The worker
// keeps the result per sample key (KeepFieldTypeProposals); the UI thread only
// asks whether it is done.
struct TSampleJob {
  // The reader's sample key. Running jobs and kept proposals are matched by it.
  std::string Key;
  // Stop is set on the UI thread and read by the sampler; Done is set by the worker and read by
  // the UI thread. Both are atomic because two threads touch them.
  std::atomic<bool> Stop{false};
  std::atomic<bool> Done{false};
};

namespace {
// The preview reads at most 100 lines. This also caps the start row's maximum in LoadPreview.
constexpr int kPreviewLines = 100;
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// Jobs running, by key (UI thread only).
std::vector<std::shared_ptr<TSampleJob>>& RunningJobs() {
  // A function-local static list, touched from the UI thread only.
  static std::vector<std::shared_ptr<TSampleJob>> jobs;
  return jobs;
}

std::shared_ptr<TSampleJob> RunningJob(const std::string& key) {
  auto& jobs = RunningJobs();
  // Finished jobs are pruned first, so a finished job is never returned and the list does not
  // grow.
  jobs.erase(std::remove_if(jobs.begin(), jobs.end(), [](const auto& j) { return j->Done.load(); }), jobs.end());
  for (const auto& j : jobs)
    if (j->Key == key) return j;
  return nullptr;
}

// Starts reading `reader`'s file for its proposals unless they are known or
// being made; answers the job (none when known). `done` runs on the UI thread.
std::shared_ptr<TSampleJob> StartSampling(std::shared_ptr<TTxtReader> reader, std::function<void()> done = {}) {
  std::string key = TxtReaderSampleKey(*reader);
  // An empty key or proposals already kept give null, and callers treat null as nothing to wait
  // for.
  if (key.empty() || KeptFieldTypeProposals(key)) return nullptr;
  // A running job for the same key is returned as it is, so a file and its settings are read once
  // at a time. Its done callback stays the one it was started with.
  if (auto job = RunningJob(key)) return job;
  auto job = std::make_shared<TSampleJob>();
  job->Key = key;
  RunningJobs().push_back(job);
  // The number of records to sample depends on the file name.
  int64_t limit = SampleRecordLimit(reader->FileName());
  // job and reader are captured by shared_ptr, so both outlive this call and the caller's
  // references.
  QThreadPool::globalInstance()->start([job, reader, limit, done] {
    try {
      if (auto p = SampleFieldTypes(*reader, limit, &job->Stop)) KeepFieldTypeProposals(job->Key, *p);
    } catch (const std::exception&) {
      // The designer reads the file itself and reports what fails.
    }
    // Done is set only after the proposals are kept, so a waiter that sees Done can find them,
    // unless sampling failed.
    job->Done = true;
    // A queued call on qApp runs done on the UI thread, never on the worker.
    if (done) QMetaObject::invokeMethod(qApp, done, Qt::QueuedConnection);
  });
  return job;
}
}  // namespace

bool AwaitFieldTypeProposals(TSourceOptions& source, QWidget* parent) {
  auto* txt = dynamic_cast<TTxtSourceOptions*>(&source);
  // Only text sources are sampled. Any other source has nothing to wait for.
  if (!txt) return true;
  std::shared_ptr<TSampleJob> job;
  try {
    auto reader = std::make_shared<TTxtReader>();
    // The options configure themselves first, then the parse options set up the reader used for
    // sampling.
    txt->ConfigReader();
    txt->ParseOptions.ConfigReader(*reader);
    job = StartSampling(reader);
  } catch (const std::exception&) {
    return true;  // the designer meets the same failure and reports it
  }
  // No job means the proposals are already known or the reader has no key, so the caller goes on
  // at once.
  if (!job) return true;
  // The window keeps painting while the worker reads; after a moment a
  // window-modal note says why, and its Cancel gives up the new table.
  QProgressDialog progress(QObject::tr("Reading the file for its field types..."), QObject::tr("Cancel"), 0, 0,
                           parent);
  progress.setObjectName("dlgReadingTypes");
  progress.setWindowTitle(QObject::tr("New Table"));
  progress.setWindowModality(Qt::WindowModal);
  // The dialog stays hidden, and the loop shows it only after 300 ms, so short readings pass
  // without it. The range 0 to 0 makes it a busy indicator.
  progress.setMinimumDuration(0);
  progress.setAutoReset(false);
  progress.setAutoClose(false);
  progress.hide();
  QElapsedTimer shown;
  shown.start();
  QApplication::setOverrideCursor(Qt::BusyCursor);
  bool cancelled = false;
  while (!job->Done.load()) {
    if (!progress.isVisible() && shown.elapsed() > 300) progress.show();
    // Up to 15 ms of events per turn keep the window painting and let Cancel be clicked. The 2 ms
    // sleep keeps the loop from spinning.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 15);
    if (progress.wasCanceled()) {
      cancelled = true;
      // The worker can still finish and keep its proposals after the cancel.
      job->Stop = true;  // the worker ends at its next check
      break;
    }
    if (!job->Done.load()) QThread::msleep(2);
  }
  QApplication::restoreOverrideCursor();
  // True when the reading finished, false when the user cancelled.
  return !cancelled;
}

QString TxtFileFilter() {
  return "Text files (*.txt *.csv *.tsv);;Txt files (*.txt);;Csv files (*.csv);;Tsv files (*.tsv);;All files (*)";
}

// 1023 gives "File Size: 1023 Bytes", 1048575 gives "1023.999 KB", and 1048576 gives "1.000 MB".
// The MB text is trimmed because %8.3f pads on the left.
QString FileSizeText(uint64_t size) {
  if (size < 1024) return QString("File Size: %1 Bytes").arg(size);
  if (size <= 1048575) return "File Size: " + QString::asprintf("%3.3f", static_cast<double>(size) / 1024) + " KB";
  return "File Size: " + QString::asprintf("%8.3f", static_cast<double>(size) / 1048576).trimmed() + " MB";
}

// ---- packages ----

void TTxtFileChoiceUIPackage::Bind(QWidget* form) {
  edtDataFile = FindControl<TPathEdit>(form, "edtDataFile");
  lblFileSize = FindControl<QLabel>(form, "lblFileSize");
  lblProblem = FindOptionalControl<QLabel>(form, "lblProblem");
  bound_ = true;
}

// Every control is optional here. The file edit is disabled and the size hidden, since this
// binding is used when the set type is not one-to-one.
void TTxtFileChoiceUIPackage::BindTolerant(QWidget* form) {
  edtDataFile = FindOptionalControl<TPathEdit>(form, "edtDataFile");
  lblFileSize = FindOptionalControl<QLabel>(form, "lblFileSize");
  lblDataFile = FindOptionalControl<QLabel>(form, "lblDataFile");
  lblProblem = FindOptionalControl<QLabel>(form, "lblProblem");
  if (edtDataFile) edtDataFile->setEnabled(false);
  if (lblFileSize) lblFileSize->hide();
  bound_ = true;
}

void TTxtParseUIPackage::Bind(QWidget* form) {
  edtFileData = FindControl<QPlainTextEdit>(form, "edtFileData");
  cbbDelimiter = FindControl<QComboBox>(form, "cbbDelimiter");
  cbbQuote = FindControl<QComboBox>(form, "cbbQuote");
  cbbEncoding = FindControl<QComboBox>(form, "cbbEncoding");
  edtStartRow = FindControl<QSpinBox>(form, "edtStartRow");
  chkHeader = FindControl<QCheckBox>(form, "chkHeader");
  chkMultiLine = FindControl<QCheckBox>(form, "chkMultiLine");
  lblFieldCount = FindControl<QLabel>(form, "lblFieldCount");
  edtFieldCount = FindControl<QSpinBox>(form, "edtFieldCount");
  btnDelimiterCustom = FindControl<QAbstractButton>(form, "btnDelimiterCustom");
  btnQuoteCustom = FindControl<QAbstractButton>(form, "btnQuoteCustom");
  grdPreview = FindOptionalControl<QTableView>(form, "grdPreview");
  lblLineCount = FindOptionalControl<QLabel>(form, "lblLineCount");
  lblEncodingFound = FindOptionalControl<QLabel>(form, "lblEncodingFound");
  lblProblem = FindOptionalControl<QLabel>(form, "lblProblem");
  bound_ = true;
}

void TTxtParseUIPackage::HideMultiLine() {
  chkMultiLine->hide();
  lblFieldCount->hide();
  edtFieldCount->hide();
}

void TTxtSourceUIPackage::Bind(QWidget* form) {
  parse_.Bind(form);
  // The multi-line box and field count are hidden for the N-to-N set type.
  if (SetType == kSetTypeNToN) parse_.HideMultiLine();
  // Only the one-to-one type binds the file choice strictly; every other type binds it tolerantly.
  if (SetType == kSetType1To1)
    fileChoice_.Bind(form);
  else
    fileChoice_.BindTolerant(form);
  bound_ = true;
}

// ---- TTxtFileChoiceView ----

TTxtFileChoiceView::TTxtFileChoiceView(TTxtFileChoiceUIPackage& package) : package_(package) {
  problemLabel_ = package.lblProblem;
  if (package.edtDataFile) {
    package.edtDataFile->SetFilter(TxtFileFilter());
    package.edtDataFile->SetDialogTitle(QObject::tr("Open a file"));
  }
  RegisterEvent(package.edtDataFile, "OnChange", [this](TObject*) {
    // A blank name only resets the size label and raises no change.
    if (FileName().trimmed().isEmpty()) {
      if (package_.lblFileSize) package_.lblFileSize->setText(QObject::tr("File Size:"));
      return;  // a blank name raises nothing
    }
    CheckFile();
    DoChange(this);  // also after a failed check: the name is stored all the same
  });
}

QString TTxtFileChoiceView::FileName() const {
  return package_.edtDataFile ? package_.edtDataFile->text().trimmed() : QString();
}

void TTxtFileChoiceView::SetFileName(const QString& name) {
  if (package_.edtDataFile) package_.edtDataFile->setText(name);
}

QString TTxtFileChoiceView::FileProblem(const QString& name) const {
  std::string n = S(name);
  // Checks in order: a folder, a missing file, an empty file. FileSize may throw, and its message
  // then becomes the problem text.
  if (DirectoryExists(n)) return "File " + name + " is a folder, not a file.";
  if (!FileExists(n)) return "File " + name + " not exists.";
  try {
    if (FileSize(n) == 0) return "File " + name + " is empty.";
  } catch (const std::exception& e) {
    return Q(e.what());
  }
  return {};
}

bool TTxtFileChoiceView::CheckFile() {
  QString name = FileName();
  QString problem = FileProblem(name);
  // The label is reset first, so a failing file shows "File Size:" without a number.
  if (package_.lblFileSize) package_.lblFileSize->setText(QObject::tr("File Size:"));
  if (!problem.isEmpty()) {
    // The problem goes to the page's own label when there is one, otherwise into a message box.
    if (problemLabel_)
      ShowProblem(problem);
    else
      ShowMessage(package_.edtDataFile ? package_.edtDataFile->window() : nullptr, problem);
    // Focus returns to the edit only while it is enabled, and tolerant binding disables it.
    if (package_.edtDataFile && package_.edtDataFile->isEnabled()) package_.edtDataFile->setFocus();
    return false;
  }
  // Clears only a problem that starts with "File ", as FileProblem's do. A parse problem shown in
  // the same label stays.
  if (problemLabel_ && problemLabel_->text().startsWith("File ")) ShowProblem({});
  if (package_.lblFileSize) package_.lblFileSize->setText(FileSizeText(FileSize(S(name))));
  return true;
}

bool TTxtFileChoiceView::Validate() {
  QString name = FileName();
  // Unlike the change handler, Validate treats an empty name as an error.
  QString problem = name.isEmpty() ? QString("select data file") : FileProblem(name);
  if (problem.isEmpty()) return true;
  QWidget* parent = package_.edtDataFile ? package_.edtDataFile->window() : nullptr;
  ShowMessage(parent, problem);
  if (package_.edtDataFile && package_.edtDataFile->isEnabled()) package_.edtDataFile->setFocus();
  return false;
}

// ---- TTxtParseView ----

int64_t TTxtParseView::BackgroundCountSize = 16 * 1048576;

TTxtParseView::TTxtParseView(TTxtParseUIPackage& package)
    : package_(package), grid_(std::make_unique<TPreviewGridModel>()),
      sampleGuard_(std::make_shared<TCountGuard>(TCountGuard{this})) {
  problemLabel_ = package.lblProblem;
  initialDelimiter_ = package.cbbDelimiter->currentText();
  package.cbbQuote->setEditable(true);
  // The quote combo takes a single character of typed text.
  if (package.cbbQuote->lineEdit()) package.cbbQuote->lineEdit()->setMaxLength(1);
  gridView_ = package.grdPreview;
  if (gridView_) gridView_->setModel(grid_.get());
  // The preview lines depend on the encoding, so they are reread before the settings are analysed
  // again.
  RegisterEvent(package.cbbEncoding, "OnChange", [this](TObject*) {
    LoadPreview();
    ParseChanged();
  });
  RegisterEvent(package.edtStartRow, "OnChange", [this](TObject*) { StartRowChanged(); });
  RegisterEvent(package.chkHeader, "OnClick", [this](TObject*) { ParseChanged(); });
  RegisterEvent(package.chkMultiLine, "OnClick", [this](TObject*) { ParseChanged(); });
  RegisterEvent(package.cbbDelimiter, "OnChange", [this](TObject*) { ParseChanged(); });
  RegisterEvent(package.cbbQuote, "OnChange", [this](TObject*) { ParseChanged(); });
  RegisterEvent(package.edtFieldCount, "OnChange", [this](TObject*) { ParseChanged(); });
  // The custom buttons are connected through Qt directly and run their prompt inside Guarded.
  QObject::connect(package.btnDelimiterCustom, &QAbstractButton::clicked, package.btnDelimiterCustom, [this] {
    Guarded([this] { AskCustom(package_.cbbDelimiter, "Custom Delimiter", "Delimiter"); });
  });
  QObject::connect(package.btnQuoteCustom, &QAbstractButton::clicked, package.btnQuoteCustom, [this] {
    Guarded([this] { AskCustom(package_.cbbQuote, "Custom Quote Char", "Quote Char"); });
  });
  package.edtFieldCount->setEnabled(package.chkMultiLine->isChecked());
}

TTxtParseView::~TTxtParseView() {
  // Clearing the guards makes queued count and sampling results find a null View and do nothing.
  if (countGuard_) countGuard_->View = nullptr;
  sampleGuard_->View = nullptr;
  if (sampleJob_) sampleJob_->Stop = true;
  // The model is taken off the table view before grid_ is freed with this object.
  if (gridView_ && gridView_->model() == grid_.get()) gridView_->setModel(nullptr);
}

void TTxtParseView::ResetControls() {
  // Events are silenced for the reset only if they are on now.
  TEventsSilencer silence(EventsDisabled() ? nullptr : this);
  package_.cbbEncoding->setCurrentIndex(0);
  package_.edtStartRow->setValue(1);
  package_.chkHeader->setChecked(false);
  package_.chkMultiLine->setChecked(false);
  package_.cbbDelimiter->setCurrentText(initialDelimiter_);
  package_.cbbQuote->setCurrentIndex(0);
  // Both index and text are set, since the editable combo's text can differ from its selected
  // item.
  package_.cbbQuote->setCurrentText(package_.cbbQuote->itemText(0));
  package_.edtFieldCount->setValue(0);
  package_.edtFieldCount->setEnabled(false);
}

void TTxtParseView::SetFile(const std::string& name) {
  ResetControls();
  if (!FileExists(name)) return;  // the previous file and preview stay
  fileName_ = name;
  readProblem_.clear();
  SetProblem({});
  // The count goes first because a big file sets counting_, and Analyze then waits for the count.
  // The preview loads in any case.
  StartLineCount();
  Analyze();
  LoadPreview();
}

void TTxtParseView::StartLineCount() {
  int64_t size = 0;
  try {
    // An unreadable size stays 0, so the synchronous path below runs and catches its own failure.
    size = static_cast<int64_t>(FileSize(fileName_));
  } catch (...) {
  }
  if (package_.lblLineCount) package_.lblLineCount->clear();
  if (TCompression c = FileCompression(fileName_); c != TCompression::None) {
    // Counting would decompress the whole file; the page reads its first MiB
    // only, and the import counts the lines as it goes.
    if (package_.lblLineCount)
      package_.lblLineCount->setText(QObject::tr("%1 compressed: lines counted during the import").arg(CompressionName(c)));
    return;
  }
  // Files under 16 MiB (16777216 bytes) are counted right here through the cache. A failure leaves
  // the label empty.
  if (size < BackgroundCountSize) {
    try {
      int64_t lines = TFileLineCountCache::LineCount(fileName_);
      if (package_.lblLineCount) package_.lblLineCount->setText(QObject::tr("%L1 lines").arg(lines));
    } catch (...) {
    }
    return;
  }
  // A big file: count on a worker thread; the result comes back through the event
  // loop, and is dropped when the view is gone by then.
  if (countGuard_) countGuard_->View = nullptr;
  countGuard_ = std::make_shared<TCountGuard>(TCountGuard{this});
  counting_ = true;
  if (package_.lblLineCount) package_.lblLineCount->setText(QObject::tr("Counting lines..."));
  std::shared_ptr<TCountGuard> guard = countGuard_;
  std::string file = fileName_;
  QThreadPool::globalInstance()->start([guard, file] {
    int64_t count = 0;
    QString error;
    try {
      count = TFileLineCountCache::LineCount(file);
    } catch (const std::exception& e) {
      error = Q(e.what());
    }
    QMetaObject::invokeMethod(
        qApp,
        [guard, file, count, error] {
          // View is null once the view is destroyed or a newer count has begun.
          if (guard->View) guard->View->LineCountDone(file, count, error);
        },
        Qt::QueuedConnection);
  });
}

void TTxtParseView::LineCountDone(const std::string& file, int64_t count, const QString& error) {
  // A result for another file is ignored, and counting_ stays as it is.
  if (file != fileName_) return;
  counting_ = false;
  if (package_.lblLineCount)
    package_.lblLineCount->setText(error.isEmpty() ? QObject::tr("%L1 lines").arg(count) : QString());
  // Moved out before running, so actions queued during the replay land in a fresh list.
  auto actions = std::move(afterCount_);
  afterCount_.clear();
  bool adopt = std::exchange(adoptAfterCount_, false);
  bool analyze = std::exchange(analyzeAfterCount_, false);
  bool change = std::exchange(changeAfterCount_, false);
  Guarded([&] {
    if (adopt) AdoptSettings();
    if (analyze) Analyze();
    RefreshGrid();
    for (auto& a : actions) a();
    // The change is raised here only when no actions waited, since an action from SetFile raises
    // its own.
    if (actions.empty() && change) DoChange(this);
  });
}

void TTxtParseView::AdoptAfterLoad() {
  if (counting_) {
    adoptAfterCount_ = true;
    analyzeAfterCount_ = false;  // the loaded values stand; no proposals over them
  } else {
    AdoptSettings();
  }
}

// Runs the action at once, or after the count when one is running.
void TTxtParseView::WhenReady(std::function<void()> action) {
  if (counting_)
    afterCount_.push_back(std::move(action));
  else
    action();
}

TTxtParseParams TTxtParseView::CollectParams() const {
  TTxtParseParams p;
  p.FileName = fileName_;
  p.EncodingName = S(package_.cbbEncoding->currentText());
  p.StartRow = package_.edtStartRow->value();
  p.MultiLine = package_.chkMultiLine->isChecked();
  p.Header = package_.chkHeader->isChecked();
  // The delimiter and quote combos hold display texts, which these helpers turn into parser
  // values.
  p.Delimiter = DelimiterFromText(S(package_.cbbDelimiter->currentText()));
  p.QuotedBy = QuoteFromText(S(package_.cbbQuote->currentText()));
  p.ColumnCount = package_.edtFieldCount->value();
  return p;
}

void TTxtParseView::SetProblem(const QString& text) {
  QString old = problem_;
  problem_ = text;
  if (!problemLabel_) return;
  // The label is cleared only while it still shows this view's old problem, so a message from the
  // file choice stays.
  if (!text.isEmpty())
    ShowProblem(text);
  else if (!old.isEmpty() && problemLabel_->text() == old)
    ShowProblem({});
}

void TTxtParseView::Analyze() {
  if (fileName_.empty()) return;
  // During a count the analysis is only marked, and LineCountDone runs it.
  if (counting_) {
    analyzeAfterCount_ = true;
    return;
  }
  QString problem;
  try {
    parser_.Update(CollectParams());
    // The detected values are written silently, so they do not reenter ParseChanged.
    TEventsSilencer silence(EventsDisabled() ? nullptr : this);
    package_.chkHeader->setChecked(parser_.DetectedHeader());
    package_.cbbDelimiter->setCurrentText(Q(DelimiterToText(parser_.DetectedDelimiter())));
    package_.cbbQuote->setCurrentText(Q(QuoteToText(parser_.DetectedQuote())));
    // A detected count of 0 leaves the field count as it is.
    if (parser_.DetectedColumnCount() > 0) package_.edtFieldCount->setValue(parser_.DetectedColumnCount());
  } catch (const std::exception& e) {
    problem = "The file cannot be read with these settings: " + Q(e.what());
  }
  // A read problem from the preview outranks a parse problem.
  SetProblem(!readProblem_.isEmpty() ? readProblem_ : problem);
  RefreshGrid();
  // Sampling starts only for settings that parse without a problem.
  if (problem_.isEmpty()) StartTypeSampling();
}

void TTxtParseView::StartTypeSampling() {
  // The proposals of the settings shown now; an earlier reading is not wanted.
  if (sampleJob_) sampleJob_->Stop = true;
  sampleJob_.reset();
  sampling_ = false;
  auto reader = std::make_shared<TTxtReader>();
  TTxtParseParams p = CollectParams();
  TTxtParseOptions o;
  o.FileName = p.FileName;
  o.EncodingName = p.EncodingName;
  o.StartRow = p.StartRow;
  o.Delimiter = p.Delimiter;
  o.QuotedBy = p.QuotedBy;
  o.Header = p.Header;
  o.MultiLine = p.MultiLine;
  o.ColumnCount = p.ColumnCount;
  o.ConfigReader(*reader);
  std::shared_ptr<TCountGuard> guard = sampleGuard_;
  auto job = StartSampling(reader, [guard] {
    if (guard->View) guard->View->SamplingDone();
  });
  // Null means the proposals are known or have no key, and sampling_ stays false.
  if (!job) return;
  job->Stop = false;  // a job found running for these settings is wanted again
  sampleJob_ = job;
  sampling_ = true;
}

void TTxtParseView::SamplingDone() {
  // Sampling ends only when the job this view holds is done, not a job for other settings.
  if (sampleJob_ && sampleJob_->Done) sampling_ = false;
}

void TTxtParseView::AdoptSettings() {
  // Nothing is adopted without a file or while a count runs. AdoptAfterLoad arranges a later call
  // then.
  if (fileName_.empty() || counting_) return;
  // Each Update takes over the first setting that differs; a few rounds take all.
  for (int round = 0; round < 8; ++round) {
    TTxtParseParams p = CollectParams();
    const TTxtParseParams& applied = parser_.Settings();
    bool same = applied.FileName == p.FileName && applied.EncodingName == p.EncodingName &&
                applied.StartRow == p.StartRow && applied.MultiLine == p.MultiLine &&
                parser_.DetectedHeader() == p.Header && parser_.DetectedDelimiter() == p.Delimiter &&
                parser_.DetectedQuote() == p.QuotedBy &&
                (p.ColumnCount == 0 || parser_.DetectedColumnCount() == p.ColumnCount);
    // Round 0 always calls Update, so the parser sees the current settings at least once. Later
    // rounds stop when nothing differs, and there are 8 rounds at most.
    if (same && round > 0) break;
    try {
      parser_.Update(p);
    } catch (const std::exception&) {
      return;  // the problem shows when the user changes something
    }
  }
  // The loaded settings, not the proposals the file was first shown with, are
  // what the types are read for.
  StartTypeSampling();
}

void TTxtParseView::LoadPreview() {
  package_.edtFileData->clear();
  lines_.clear();
  // A missing file leaves an empty preview and an empty grid.
  if (!FileExists(fileName_)) {
    RefreshGrid();
    return;
  }
  TPreviewRead read = ReadPreviewLines(fileName_, S(package_.cbbEncoding->currentText()), kPreviewLines);
  lines_ = std::move(read.Lines);
  QStringList text;
  for (const std::string& l : lines_) text << Q(l);
  package_.edtFileData->setPlainText(text.join('\n'));
  {
    TEventsSilencer silence(EventsDisabled() ? nullptr : this);
    // The start row's maximum becomes the number of preview lines, at least 1 and at most 100. A
    // higher value is clamped.
    package_.edtStartRow->setMaximum(std::max<int>(1, static_cast<int>(lines_.size())));
  }
  if (package_.lblEncodingFound) {
    // The stored names ("Unicode") say less than a user needs to recognise the file.
    QString found = read.Encoding == "Unicode"              ? QString("UTF-16 LE")
                    : read.Encoding == "Unicode Big Endian" ? QString("UTF-16 BE")
                    : read.Encoding == "Ansi" ? QString("Ansi (%1)").arg(Q(AnsiCodePage().Name()))
                                              : Q(read.Encoding);
    package_.lblEncodingFound->setText(read.Encoding.empty() ? QString() : QObject::tr("Read as %1").arg(found));
  }
  readProblem_ = Q(read.Problem);
  // Only a new problem is shown here. SetFile clears the old one.
  if (!readProblem_.isEmpty()) SetProblem(readProblem_);
  SelectPreviewLine(0);
  RefreshGrid();
}

void TTxtParseView::SelectPreviewLine(int row) {
  QPlainTextEdit* edit = package_.edtFileData;
  QTextBlock block = edit->document()->findBlockByNumber(row);
  if (block.isValid()) {
    QTextCursor cursor(block);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    edit->setTextCursor(cursor);
  }
  // The plain-text edit scrolls by lines, so the value row puts that line at the top.
  edit->verticalScrollBar()->setValue(row);
  edit->horizontalScrollBar()->setValue(0);
}

void TTxtParseView::StartRowChanged() {
  int row = package_.edtStartRow->value() - 1;
  // A start row beyond the preview selects the first line. With start row 150 and 100 lines, row
  // 149 becomes 0.
  if (static_cast<int>(lines_.size()) < row) row = 0;
  SelectPreviewLine(row);
  ParseChanged();
}

void TTxtParseView::ParseChanged() {
  if (fileName_.empty()) return;
  // The field count is editable only while multi-line is on.
  package_.edtFieldCount->setEnabled(package_.chkMultiLine->isChecked());
  // During a count the grid refreshes now, while analysis and the change notice wait for
  // LineCountDone.
  if (counting_) {
    RefreshGrid();
    analyzeAfterCount_ = true;
    changeAfterCount_ = true;
    return;
  }
  Analyze();
  DoChange(this);
}

void TTxtParseView::RefreshGrid() {
  TPreviewSettings s;
  s.StartRow = package_.edtStartRow->value();
  s.Header = package_.chkHeader->isChecked();
  s.MultiLine = package_.chkMultiLine->isChecked();
  s.Delimiter = DelimiterFromText(S(package_.cbbDelimiter->currentText()));
  s.QuotedBy = QuoteFromText(S(package_.cbbQuote->currentText()));
  grid_->SetLines(lines_, s);
  if (QTableView* g = package_.grdPreview) {
    g->resizeColumnsToContents();
    // Columns fit their contents but never grow wider than 320 pixels.
    for (int c = 0; c < grid_->columnCount(); ++c) g->setColumnWidth(c, std::min(g->columnWidth(c), 320));
  }
}

void TTxtParseView::AskCustom(QComboBox* combo, const QString& title, const QString& prompt) {
  QString value;
  // Cancel or an empty entry changes nothing.
  if (!InputQuery(combo->window(), title, prompt, value) || value.isEmpty()) return;
  if (combo->findText(value) < 0) combo->addItem(value);
  if (combo->currentText() == value) return;
  combo->setCurrentIndex(combo->findText(value));
  // If selecting the index did not give the text, it is set as the editable combo's text.
  if (combo->currentText() != value) combo->setCurrentText(value);
}

bool TTxtParseView::Validate() {
  QWidget* parent = package_.edtFileData->window();
  // Validation refuses while the line count runs, because deferred analysis may still change the
  // settings.
  if (counting_) {
    ShowMessage(parent, QObject::tr("The lines of the file are still being counted. Please wait a moment."));
    return false;
  }
  if (!problem_.isEmpty()) {
    ShowMessage(parent, problem_);
    package_.cbbEncoding->setFocus();
    return false;
  }
  return true;
}

// ---- controllers ----

void TTxtFileChoiceController::CreateView() {
  // The package is used without a null check, so it must be a bound TTxtFileChoiceUIPackage.
  SetView(std::make_unique<TTxtFileChoiceView>(*PackageAs<TTxtFileChoiceUIPackage>()));
}

void TTxtFileChoiceController::SetOptions(TDataConvertModel* options) {
  TDataConvertController::SetOptions(options);
  choice_ = OptionsAs<TTxtFileChoiceOptions>(options);
}

void TTxtFileChoiceController::SaveOptions() {
  if (choice_ && FileView()) choice_->FileName = S(FileView()->FileName());
}

void TTxtFileChoiceController::LoadOptions() {
  if (!choice_ || !FileView()) return;
  {
    TEventsSilencer silence(View());
    // The stored name is set silently. A non-empty name is then checked directly, so its size or
    // problem shows.
    FileView()->SetFileName(Q(choice_->FileName));
  }
  if (!choice_->FileName.empty()) FileView()->CheckFile();
}

void TTxtFileChoiceController::SetFileName(const std::string& name) {
  if (!FileView()) return;
  // A new name runs the check through the edit's change; the same name again
  // changes nothing there, so the check runs here.
  if (FileView()->FileName() != Q(name))
    FileView()->SetFileName(Q(name));
  else if (!name.empty())
    FileView()->CheckFile();
}

void TTxtParseController::CreateView() {
  SetView(std::make_unique<TTxtParseView>(*PackageAs<TTxtParseUIPackage>()));
}

void TTxtParseController::SetOptions(TDataConvertModel* options) {
  TDataConvertController::SetOptions(options);
  parse_ = OptionsAs<TTxtParseOptions>(options);
}

void TTxtParseController::SaveOptions() {
  TTxtParseView* v = ParseView();
  if (!parse_ || !v) return;
  // The parse settings come from the view's controls, not from the parser's detections.
  TTxtParseParams p = v->CollectParams();
  parse_->FileName = v->FileName();
  parse_->EncodingName = p.EncodingName;
  parse_->StartRow = p.StartRow;
  parse_->Header = p.Header;
  parse_->MultiLine = p.MultiLine;
  parse_->Delimiter = p.Delimiter;
  parse_->QuotedBy = p.QuotedBy;
  parse_->ColumnCount = p.ColumnCount;
}

void TTxtParseController::LoadOptions() {
  TTxtParseView* v = ParseView();
  if (!parse_ || !v) return;
  auto* package = PackageAs<TTxtParseUIPackage>();
  // SetFile resets the controls and runs detection first. The stored values then overwrite them
  // silently.
  v->SetFile(parse_->FileName);
  TEventsSilencer silence(v);
  package->edtStartRow->setMaximum(std::max<int>(package->edtStartRow->maximum(), static_cast<int>(parse_->StartRow)));
  package->edtStartRow->setValue(static_cast<int>(parse_->StartRow));
  package->cbbEncoding->setCurrentText(Q(parse_->EncodingName));
  package->chkHeader->setChecked(parse_->Header);
  package->chkMultiLine->setChecked(parse_->MultiLine);
  package->cbbDelimiter->setCurrentText(Q(DelimiterToText(parse_->Delimiter)));
  package->cbbQuote->setCurrentText(Q(QuoteToText(parse_->QuotedBy)));
  // A stored count of 0 leaves the detected field count in place.
  if (parse_->ColumnCount > 0) package->edtFieldCount->setValue(parse_->ColumnCount);
  package->edtFieldCount->setEnabled(parse_->MultiLine);
  // The preview follows the stored encoding and start row.
  v->LoadPreview();
  package->edtStartRow->setValue(static_cast<int>(parse_->StartRow));
  // Last, so the parser takes the stored settings rather than its own detections.
  v->AdoptAfterLoad();
}

void TTxtParseController::SetFile(const std::string& name) {
  TTxtParseView* v = ParseView();
  if (!v) return;
  v->SetFile(name);
  // The change is raised once the line count is done, or at once when there is none.
  v->WhenReady([this] { ViewChanged(ParseView()); });
}

TTxtSourceController::TTxtSourceController() {
  // File-choice changes go through FileChosen, and parse changes go straight up.
  fileChoice_.OnChange = [this](TObject* sender) { FileChosen(sender); };
  parse_.OnChange = ViewChangedHandler();
  AddSubController(&fileChoice_);
  AddSubController(&parse_);
}

void TTxtSourceController::SetOptions(TDataConvertModel* options) {
  TSourceController::SetOptions(options);
  txt_ = OptionsAs<TTxtSourceOptions>(options);
  fileChoice_.SetOptions(txt_ ? &txt_->FileChoice : nullptr);
  parse_.SetOptions(txt_ ? &txt_->ParseOptions : nullptr);
}

void TTxtSourceController::InitUIForSubControllers() {
  auto* package = PackageAs<TTxtSourceUIPackage>();
  fileChoice_.InitUI(&package->FileChoice());
  parse_.InitUI(&package->Parse());
}

void TTxtSourceController::SetSetType(const std::string& setType) {
  TSourceController::SetSetType(setType);
  // After any set type is applied, the file-choice sub-controller is removed from the list.
  RemoveSubController(&fileChoice_);
}

void TTxtSourceController::SetDataFile(const std::string& fileName) { fileChoice_.SetFileName(fileName); }

void TTxtSourceController::FileChosen(TObject*) {
  std::string name = fileChoice_.FileView() ? S(fileChoice_.FileView()->FileName()) : std::string();
  // The item is named after the file; a source that is not the chosen file (the
  // first of a folder) reads it from here on, too.
  if (txt_) txt_->SetSourcePath(name);
  // A path being typed is no file yet: the page says so in its own line, and
  // nothing tries to read it (each key would be an error otherwise).
  if (fileChoice_.FileView() && !fileChoice_.FileView()->FileProblem(Q(name)).isEmpty()) return;
  // The parse view reads a file only once its name passes FileProblem.
  parse_.SetFile(name);
}

}  // namespace tabulon

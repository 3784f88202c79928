/*
 * Downloads a URL to a local file on a worker thread while the wizard page stays responsive, and
 * also offers a small dialog for choosing between a file source and a URL source. Download creates
 * a fresh TState holding the cancel flag and the thread, then disables the inputs. The thread
 * reports back only through the progressed and finished signals, queued to the dialog's thread,
 * where Finish joins it, frees the state and re-enables the page. A successful Finish records the
 * URL and file pair, and IsDownloaded lets the page proceed only while that pair still matches the
 * inputs.
 */
#include "ui/OpenUrlDlg.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/Folders.h"
#include "textsource/UrlDownloader.h"
#include "ui/PathEdit.h"

namespace tabulon {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

TOpenUrlDlg::TOpenUrlDlg(const std::string& sourceType, QWidget* parent) : TWizardDlg(parent), sourceType_(sourceType) {
  setObjectName("OpenUrlDlg");
  QWidget* w = Work();
  edtUrl_ = new QLineEdit(w);
  edtUrl_->setObjectName("edtUrl");
  edtUrl_->setPlaceholderText("https://example.org/data/orders.csv");
  auto* lblUrl = new QLabel(tr("&URL"), w);
  lblUrl->setObjectName("lblUrl");
  lblUrl->setBuddy(edtUrl_);
  edtSaveTo_ = new TPathEdit(TPathEdit::pmFile, w);
  edtSaveTo_->setObjectName("edtSaveTo");
  edtSaveTo_->SetFilter(tr("Text files (*.txt *.csv *.tsv *.dat);;All files (*)"));
  auto* lblSaveTo = new QLabel(tr("Save &To"), w);
  lblSaveTo->setObjectName("lblSaveTo");
  lblSaveTo->setBuddy(edtSaveTo_->LineEdit());
  btnDownload_ = new QPushButton(tr("&Download"), w);
  btnDownload_->setObjectName("btnDownload");
  btnCancelDownload_ = new QPushButton(tr("Cancel Do&wnload"), w);
  btnCancelDownload_->setObjectName("btnCancelDownload");
  btnCancelDownload_->setEnabled(false);
  pbDownload_ = new QProgressBar(w);
  pbDownload_->setObjectName("pbDownload");
  pbDownload_->setRange(0, 100);
  pbDownload_->setValue(0);
  lblDownload_ = new QLabel(w);
  lblDownload_->setObjectName("lblDownload");
  lblDownload_->setWordWrap(true);
  lblProblem_ = new QLabel(w);
  lblProblem_->setObjectName("lblProblem");
  lblProblem_->setWordWrap(true);
  lblProblem_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QPalette pal = lblProblem_->palette();
  pal.setColor(QPalette::WindowText, QColor(0xb0, 0x1c, 0x1c));
  lblProblem_->setPalette(pal);
  lblProblem_->hide();

  QGridLayout* g = WorkLayout();
  g->addWidget(lblUrl, 0, 0);
  g->addWidget(edtUrl_, 1, 0);
  g->addWidget(lblSaveTo, 2, 0);
  g->addWidget(edtSaveTo_, 3, 0);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnDownload_);
  buttons->addWidget(btnCancelDownload_);
  buttons->addStretch();
  g->addLayout(buttons, 4, 0);
  g->addWidget(pbDownload_, 5, 0);
  g->addWidget(lblDownload_, 6, 0);
  g->addWidget(lblProblem_, 7, 0);
  g->setRowStretch(8, 1);
  g->setColumnStretch(0, 1);

  connect(btnDownload_, &QPushButton::clicked, this, &TOpenUrlDlg::Download);
  connect(btnCancelDownload_, &QPushButton::clicked, this, &TOpenUrlDlg::CancelDownload);
  // Editing the URL or the target file forgets any finished download, so IsDownloaded will ask for
  // a new one.
  connect(edtUrl_, &QLineEdit::textChanged, this, [this] { ResetDone(); });
  connect(edtSaveTo_, &TPathEdit::textChanged, this, [this] { ResetDone(); });
  // When the URL edit is left with no target file given, a target is proposed from the URL; a
  // target the user already typed is kept.
  connect(edtUrl_, &QLineEdit::editingFinished, this, [this] {
    if (edtSaveTo_->text().trimmed().isEmpty() && !GetUrl().empty()) edtSaveTo_->setText(Q(DefaultFileFor(GetUrl())));
  });
  // This slot runs in the dialog's thread even though the worker emits the signal. With a known
  // size the bar shows a percentage, so 524288 of 2097152 bytes gives 25 and the text "512 of 2048
  // KB". A total of 0 or less shows only the received kilobytes.
  connect(this, &TOpenUrlDlg::progressed, this, [this](qint64 received, qint64 total) {
    if (total > 0) {
      pbDownload_->setMaximum(100);
      pbDownload_->setValue(static_cast<int>(received * 100 / total));
      lblDownload_->setText(tr("%1 of %2 KB").arg(received / 1024).arg(total / 1024));
    } else {
      pbDownload_->setMaximum(0);  // busy: the size is not known yet
      lblDownload_->setText(tr("%1 KB").arg(received / 1024));
    }
  }, Qt::QueuedConnection);
  connect(this, &TOpenUrlDlg::finished, this, &TOpenUrlDlg::Finish, Qt::QueuedConnection);
  edtUrl_->setFocus();
}

TOpenUrlDlg::~TOpenUrlDlg() {
  // The base destructor hides the window, and the focused edit's focus-out
  // then reports an edit that is finished to a page that is already gone.
  QObject::disconnect(edtUrl_, nullptr, this, nullptr);
  QObject::disconnect(edtSaveTo_, nullptr, this, nullptr);
  // A running download is told to stop, so its next progress callback returns false. It is then
  // joined before the members the thread reaches through this are destroyed.
  if (state_) {
    state_->Cancel = true;
    if (state_->Worker.joinable()) state_->Worker.join();
  }
}

std::string TOpenUrlDlg::DefaultFileFor(const std::string& url) {
  QString name = QFileInfo(QUrl(Q(url)).path()).fileName();
  if (name.isEmpty()) name = "download.csv";
  return DocumentsFolder() + "downloads/" + name.toStdString();
}

std::string TOpenUrlDlg::GetFileName() const { return edtSaveTo_->text().trimmed().toStdString(); }
std::string TOpenUrlDlg::GetUrl() const { return edtUrl_->text().trimmed().toStdString(); }
void TOpenUrlDlg::SetFileName(const std::string& name) { edtSaveTo_->setText(Q(name)); }
void TOpenUrlDlg::SetUrl(const std::string& url) { edtUrl_->setText(Q(url)); }

void TOpenUrlDlg::ShowProblem(const QString& text) {
  lblProblem_->setText(text);
  lblProblem_->setVisible(!text.isEmpty());
}

// Does nothing while a download runs. Otherwise it forgets the finished URL and file, resets the
// bar and status text, and hides the problem label.
void TOpenUrlDlg::ResetDone() {
  if (Downloading()) return;
  doneUrl_.clear();
  doneFile_.clear();
  pbDownload_->setMaximum(100);
  pbDownload_->setValue(0);
  lblDownload_->clear();
  ShowProblem(QString());
}

// A second press while a download runs is ignored, and an empty URL only shows a problem. A
// missing target is filled in from the URL and its folder is created. The inputs, Download and
// Next stay disabled until Finish, so the recorded pair cannot change mid-download.
void TOpenUrlDlg::Download() {
  if (Downloading()) return;
  std::string url = GetUrl();
  if (url.empty()) {
    ShowProblem(tr("Enter the URL of the file to download."));
    edtUrl_->setFocus();
    return;
  }
  if (GetFileName().empty()) SetFileName(DefaultFileFor(url));
  std::string file = GetFileName();
  ResetDone();
  QFileInfo(Q(file)).absoluteDir().mkpath(".");
  state_ = std::make_unique<TState>();
  btnDownload_->setEnabled(false);
  btnCancelDownload_->setEnabled(true);
  NextButton()->setEnabled(false);
  edtUrl_->setEnabled(false);
  edtSaveTo_->setEnabled(false);
  lblDownload_->setText(tr("Connecting..."));
  TState* state = state_.get();
  // The worker gets the URL and file by value and the state by raw pointer; state_ keeps that
  // state alive until Finish or the destructor joins the thread. The progress callback returns
  // false once Cancel is set, and otherwise forwards the counts as progressed.
  state_->Worker = std::thread([this, state, url, file] {
    TDownloadOptions options;
    options.Progress = [this, state](int64_t received, int64_t total) {
      if (state->Cancel) return false;
      emit progressed(received, total);
      return true;
    };
    // Any std::exception becomes the error text, with "Download failed" used when its message is
    // empty. An empty error is therefore what Finish takes as success, and finished is emitted
    // last either way.
    QString error;
    try {
      DownloadUrlToFile(url, file, options);
    } catch (const std::exception& e) {
      error = QString::fromStdString(e.what());
      if (error.isEmpty()) error = "Download failed";
    }
    emit finished(error);
  });
}

// Only sets the flag, which the worker sees at its next progress call. The page is restored when
// finished arrives.
void TOpenUrlDlg::CancelDownload() {
  if (state_) state_->Cancel = true;
}

// A finished signal that arrives without a state is ignored. The join returns quickly because
// emitting finished is the worker's last step. On success, the current URL and file, unchanged
// since Download disabled their edits, become the recorded pair and the size is shown in whole
// kilobytes. On failure the bar is emptied and the error is shown.
void TOpenUrlDlg::Finish(const QString& error) {
  if (!state_) return;
  if (state_->Worker.joinable()) state_->Worker.join();
  state_.reset();
  btnDownload_->setEnabled(true);
  btnCancelDownload_->setEnabled(false);
  NextButton()->setEnabled(true);
  edtUrl_->setEnabled(true);
  edtSaveTo_->setEnabled(true);
  if (error.isEmpty()) {
    doneUrl_ = GetUrl();
    doneFile_ = GetFileName();
    pbDownload_->setMaximum(100);
    pbDownload_->setValue(100);
    lblDownload_->setText(tr("Downloaded: %1 (%2 KB)")
                              .arg(Q(doneFile_))
                              .arg(QFileInfo(Q(doneFile_)).size() / 1024));
    ShowProblem(QString());
  } else {
    pbDownload_->setMaximum(100);
    pbDownload_->setValue(0);
    lblDownload_->clear();
    ShowProblem(error);
  }
}

// The checks run in order, and each failure shows its reason and focuses the control to act on.
// For example, if the URL is edited after a download, ResetDone clears the recorded pair, so the
// last check fails even though the file exists.
bool TOpenUrlDlg::IsDownloaded() {
  if (Downloading()) {
    ShowProblem(tr("The download is still running."));
    return false;
  }
  if (GetUrl().empty()) {
    ShowProblem(tr("Enter the URL of the file to download."));
    edtUrl_->setFocus();
    return false;
  }
  if (GetFileName().empty()) {
    ShowProblem(tr("Enter the file to save the download to."));
    edtSaveTo_->setFocus();
    return false;
  }
  if (!QFileInfo(Q(GetFileName())).isFile()) {
    ShowProblem(tr("Press Download first: %1 does not exist yet.").arg(Q(GetFileName())));
    btnDownload_->setFocus();
    return false;
  }
  if (doneUrl_ != GetUrl() || doneFile_ != GetFileName()) {
    ShowProblem(tr("Press Download: the file was not downloaded from this URL yet."));
    btnDownload_->setFocus();
    return false;
  }
  return true;
}

// ---- TSelectSourceFileTypeDlg ----

TSelectSourceFileTypeDlg::TSelectSourceFileTypeDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("SelectSourceFileTypeDlg");
  setWindowTitle(tr("Select Convert Type"));
  auto* label = new QLabel(tr("Source Type"), this);
  label->setObjectName("lblSourceType");
  auto* rgSourceFrom = new QGroupBox(tr("From"), this);
  rgSourceFrom->setObjectName("rgSourceFrom");
  // File is checked by default. The buttons in each group box are exclusive because they share a
  // parent, and the format group is built but hidden.
  file_ = new QRadioButton(tr("File"), rgSourceFrom);
  file_->setObjectName("rbFile");
  url_ = new QRadioButton(tr("Url"), rgSourceFrom);
  url_->setObjectName("rbUrl");
  file_->setChecked(true);
  auto* from = new QHBoxLayout(rgSourceFrom);
  from->addWidget(file_);
  from->addWidget(url_);
  auto* rgSourceFormat = new QGroupBox(tr("Format"), this);
  rgSourceFormat->setObjectName("rgSourceFormat");
  auto* formats = new QVBoxLayout(rgSourceFormat);
  for (const char* f : {"TXT", "CSV", "TSV", "Excel", "XML", "JSON"}) formats->addWidget(new QRadioButton(f, rgSourceFormat));
  rgSourceFormat->hide();
  auto* btnNext = new QPushButton(tr("OK"), this);
  btnNext->setObjectName("btnNext");
  btnNext->setDefault(true);
  auto* btnCancel = new QPushButton(tr("Cancel"), this);
  btnCancel->setObjectName("btnCancel");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnNext);
  buttons->addWidget(btnCancel);
  auto* v = new QVBoxLayout(this);
  v->addWidget(label);
  v->addWidget(rgSourceFrom);
  v->addWidget(rgSourceFormat);
  v->addStretch();
  v->addLayout(buttons);
  // OK sets accepted_ before accept() closes the dialog. Cancel only rejects and leaves accepted_
  // unchanged.
  connect(btnNext, &QPushButton::clicked, this, [this] {
    accepted_ = true;
    accept();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Wide enough for its caption in a window manager's title font.
  setFixedSize(sizeHint().expandedTo(QSize(360, 150)));
}

// Reports "Url" only when the URL button is checked; any other state gives "File".
QString TSelectSourceFileTypeDlg::SourceFrom() const { return url_->isChecked() ? "Url" : "File"; }

}  // namespace tabulon

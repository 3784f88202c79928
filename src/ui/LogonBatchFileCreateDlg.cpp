/*
 * Implements the window of the batch file creator: it shows the source and target logon, edits the
 * session, log and script paths, and proposes a cron schedule. The base TBatchFileCreateDlg owns
 * the path texts; Execute and SetSessionFile copy them into the edits, and CopyBoxes copies the
 * trimmed edits back before Accept or AcceptAndSchedule runs. Changing the interval or the time
 * recomputes the five cron fields, and changing those fields or the script path rebuilds the
 * preview line. Scheduling reads the user's crontab through the crontab command, merges the new
 * line into it and writes the whole text back through standard input.
 */
#include "ui/LogonBatchFileCreateDlg.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <cstdlib>

#include "batch/BatchOptions.h"
#include "batch/Crontab.h"
#include "batch/LogonBatchFileCreator.h"
#include "batch/LogonBatchOptions.h"
#include "core/RttiUtil.h"
#include "platform/Shell.h"
#include "ui/Dialogs.h"
#include "ui/PathEdit.h"

namespace tabulon {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QLabel* Wrapped(QWidget* parent, const char* name) {
  auto* l = new QLabel(parent);
  l->setObjectName(name);
  l->setWordWrap(true);
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return l;
}

// A set, non-empty TABULON_CRONTAB names the command to run; an unset or empty variable falls back
// to "crontab" on the search path.
QString CrontabCommand() {
  const char* env = std::getenv("TABULON_CRONTAB");
  return env && *env ? QString::fromLocal8Bit(env) : QString("crontab");
}

// Why the crontab command did not start, in words a user can act on.
[[noreturn]] void CannotStart(const QProcess& p) {
  // The "not installed" message is given only when the process failed to start and the command is
  // neither found on the search path nor an executable file itself; every other failure carries
  // Qt's own error text.
  if (p.error() == QProcess::FailedToStart && QStandardPaths::findExecutable(CrontabCommand()).isEmpty() &&
      !QFileInfo(CrontabCommand()).isExecutable())
    throw EError("cron is not installed (no crontab command)");
  throw EError("Cannot run " + CrontabCommand().toStdString() + ": " + p.errorString().toStdString());
}

}  // namespace

TLogonBatchFileCreateDlg::TLogonBatchFileCreateDlg(TComponent* owner)
    : QDialog(nullptr), TBatchFileCreateDlg(owner, std::make_unique<TLogonBatchOptions>()) {
  setObjectName("LogonBatchFileCreateDlg");
  setWindowTitle(tr("Create Batch File"));

  auto* pnlSource = new QGroupBox(this);
  pnlSource->setObjectName("pnlSource");
  lblSourceType_ = Wrapped(pnlSource, "lblSourceType");
  lblSourceParams_ = Wrapped(pnlSource, "lblSourceParams");
  auto* sv = new QVBoxLayout(pnlSource);
  sv->addWidget(lblSourceType_);
  sv->addWidget(lblSourceParams_);
  // Hidden until ShowLogon finds a source database type in the options.
  pnlSource->hide();
  auto* pnlTarget = new QGroupBox(this);
  pnlTarget->setObjectName("pnlTarget");
  lblDestType_ = Wrapped(pnlTarget, "lblDestType");
  QFont bold = lblDestType_->font();
  bold.setBold(true);
  lblDestType_->setFont(bold);
  lblSourceType_->setFont(bold);
  lblDestParams_ = Wrapped(pnlTarget, "lblDestParams");
  auto* tv = new QVBoxLayout(pnlTarget);
  tv->addWidget(lblDestType_);
  tv->addWidget(lblDestParams_);

  edtSessionFile_ = new TPathEdit(TPathEdit::pmFile, this);
  edtSessionFile_->setObjectName("edtSessionFile");
  edtSessionFile_->SetFilter(tr("Session files (*.ldr *.ldm);;All files (*)"));
  edtLogFile_ = new TPathEdit(TPathEdit::pmFile, this);
  edtLogFile_->setObjectName("edtLogFile");
  edtBatchFile_ = new TPathEdit(TPathEdit::pmFile, this);
  edtBatchFile_->setObjectName("edtBatchFile");
  edtBatchFile_->SetFilter(tr("Shell scripts (*.sh)"));
  lblSessionFile_ = new QLabel(tr("&Session File"), this);
  lblSessionFile_->setObjectName("lblSessionFile");
  lblSessionFile_->setBuddy(edtSessionFile_->LineEdit());
  auto* lblLogFile = new QLabel(tr("&Log File"), this);
  lblLogFile->setBuddy(edtLogFile_->LineEdit());
  auto* lblBatchFile = new QLabel(tr("&Batch File"), this);
  lblBatchFile->setBuddy(edtBatchFile_->LineEdit());
  auto* files = new QFormLayout;
  files->addRow(lblSessionFile_, edtSessionFile_);
  files->addRow(lblLogFile, edtLogFile_);
  files->addRow(lblBatchFile, edtBatchFile_);

  auto* pnlSchedule = new QGroupBox(tr("Schedule (for \"Create && Schedule Task\")"), this);
  pnlSchedule->setObjectName("pnlSchedule");
  // Starts at an interval of one day run at 02:00, so the first proposal is a daily schedule.
  edtEvery_ = new QLineEdit("P1DT0H0M", pnlSchedule);
  edtEvery_->setObjectName("edtEvery");
  edtEvery_->setToolTip(tr("How often, as an ISO 8601 duration: PT15M, PT1H0M, P1DT0H0M"));
  edtAt_ = new QTimeEdit(QTime(2, 0), pnlSchedule);
  edtAt_->setObjectName("edtAt");
  edtAt_->setDisplayFormat("HH:mm");
  edtSchedule_ = new QLineEdit(pnlSchedule);
  edtSchedule_->setObjectName("edtSchedule");
  edtSchedule_->setToolTip(tr("Minute, hour, day of month, month, day of week"));
  lblCronLine_ = new QLineEdit(pnlSchedule);
  lblCronLine_->setObjectName("edtCronLine");
  // A frameless read-only line edit rather than a label, so a long cron line can be scrolled and
  // selected in one line.
  lblCronLine_->setReadOnly(true);
  lblCronLine_->setFrame(false);
  lblCronLine_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  auto* every = new QHBoxLayout;
  every->addWidget(edtEvery_);
  every->addWidget(new QLabel(tr("at"), pnlSchedule));
  every->addWidget(edtAt_);
  every->addStretch();
  auto* sf = new QFormLayout(pnlSchedule);
  sf->addRow(tr("Every"), every);
  sf->addRow(tr("Cron fields"), edtSchedule_);
  sf->addRow(tr("Line"), lblCronLine_);

  auto* btnOK = new QPushButton(tr("OK"), this);
  btnOK->setObjectName("btnOK");
  btnOK->setDefault(true);
  auto* btnCancel = new QPushButton(tr("Cancel"), this);
  btnCancel->setObjectName("btnCancel");
  auto* btnSchedule = new QPushButton(tr("Create && Schedule Task"), this);
  btnSchedule->setObjectName("btnSchedule");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnSchedule);
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);

  auto* v = new QVBoxLayout(this);
  v->addWidget(pnlSource);
  v->addWidget(pnlTarget);
  v->addLayout(files);
  v->addWidget(pnlSchedule);
  v->addStretch();
  v->addLayout(buttons);
  resize(560, sizeHint().height());

  // CopyBoxes has to run first: Accept and AcceptAndSchedule work on the base's texts, not on the
  // edits.
  connect(btnOK, &QPushButton::clicked, this, [this] {
    CopyBoxes();
    Accept();
    close();
  });
  connect(btnSchedule, &QPushButton::clicked, this, [this] {
    CopyBoxes();
    AcceptAndSchedule();
    close();
  });
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // A change of interval or time overwrites the cron fields with a new proposal, dropping any hand
  // edits; a change of the fields or of the script path only refreshes the line.
  connect(edtEvery_, &QLineEdit::textChanged, this, [this] { ProposeSchedule(); });
  connect(edtAt_, &QTimeEdit::timeChanged, this, [this] { ProposeSchedule(); });
  connect(edtSchedule_, &QLineEdit::textChanged, this, [this] { UpdateLine(); });
  connect(edtBatchFile_, &TPathEdit::textChanged, this, [this] { UpdateLine(); });
  // Fills the fields and the line once for the default interval and time.
  ProposeSchedule();
}

void TLogonBatchFileCreateDlg::SetParamName(const std::string& name) {
  TBatchFileCreateDlg::SetParamName(name);
  // The base derives SessionFileLabel from the name; the label shows it afterwards.
  lblSessionFile_->setText(Q(SessionFileLabel));
}

void TLogonBatchFileCreateDlg::SetSessionFile(const std::string& path) {
  TBatchFileCreateDlg::SetSessionFile(path);
  edtSessionFile_->setText(Q(SessionFileText));
  edtLogFile_->setText(Q(LogFileText));
  edtBatchFile_->setText(Q(BatchFileText));
}

void TLogonBatchFileCreateDlg::ShowLogon() {
  // Only logon options carry database types and parameters; with any other options the labels keep
  // what they had.
  auto* o = dynamic_cast<TLogonBatchOptions*>(&Options());
  if (!o) return;
  std::string source = o->SourceDBTypeName();
  // Hides the whole source panel, the label's group box, when there is no source database type.
  lblSourceType_->parentWidget()->setVisible(!source.empty());
  lblSourceType_->setText(Q(source + " (Source DB)"));
  lblSourceParams_->setText(Q(o->SourceParamsMasked()));
  std::string dest = o->DestDBTypeName();
  lblDestType_->setText(dest.empty() ? tr("No target database: the session file's own logon is used")
                                     : Q(dest + " (Target DB)"));
  lblDestParams_->setText(Q(o->DestParamsMasked()));
}

void TLogonBatchFileCreateDlg::Execute() {
  ShowLogon();
  // The edits are refilled from the base's texts on every run, so values set after construction
  // show.
  edtSessionFile_->setText(Q(SessionFileText));
  edtLogFile_->setText(Q(LogFileText));
  edtBatchFile_->setText(Q(BatchFileText));
  exec();
}

void TLogonBatchFileCreateDlg::CopyBoxes() {
  SessionFileText = edtSessionFile_->text().trimmed().toStdString();
  LogFileText = edtLogFile_->text().trimmed().toStdString();
  BatchFileText = edtBatchFile_->text().trimmed().toStdString();
}

void TLogonBatchFileCreateDlg::ProposeSchedule() {
  QTime at = edtAt_->time();
  // An empty answer means no cron schedule repeats at that interval; the fields are then emptied
  // and the placeholder asks for them by hand.
  std::string s = CronScheduleForDuration(edtEvery_->text().trimmed().toStdString(), at.hour(), at.minute());
  edtSchedule_->setPlaceholderText(s.empty() ? tr("no schedule repeats at this interval: enter the five fields")
                                             : QString());
  edtSchedule_->setText(Q(s));
  UpdateLine();
}

QString TLogonBatchFileCreateDlg::ScheduleText() const { return edtSchedule_->text().trimmed(); }
QString TLogonBatchFileCreateDlg::CronLineText() const { return lblCronLine_->text(); }

void TLogonBatchFileCreateDlg::UpdateLine() {
  std::string schedule = ScheduleText().toStdString();
  std::string script = edtBatchFile_->text().trimmed().toStdString();
  // The line is built only with both a script path and a valid schedule; otherwise it stays empty
  // for an empty schedule and says "(not a cron schedule)" for any other text.
  if (script.empty() || !IsCronSchedule(schedule)) {
    lblCronLine_->setText(schedule.empty() ? QString() : tr("(not a cron schedule)"));
    return;
  }
  try {
    // CronLineFor may raise; its message then stands in the line's place. The cursor goes to 0 so
    // the start of a long line is in view.
    lblCronLine_->setText(Q(CronLineFor(schedule, script)));
    lblCronLine_->setCursorPosition(0);
    lblCronLine_->setToolTip(lblCronLine_->text());
  } catch (const std::exception& e) {
    lblCronLine_->setText(Q(e.what()));
  }
}

void TLogonBatchFileCreateDlg::ShowMessage(const std::string& text) { tabulon::ShowMessage(this, Q(text)); }

std::function<void(const std::string&)>& TLogonBatchFileCreateDlg::ScriptOpener() {
  // One static opener for every dialog: assigning to it changes what OpenBatchFile does
  // everywhere; by default the path goes to the desktop's opener.
  static std::function<void(const std::string&)> opener = [](const std::string& path) { ShellOpen(path); };
  return opener;
}

void TLogonBatchFileCreateDlg::OpenBatchFile(const std::string& path) { ScriptOpener()(path); }

std::string TLogonBatchFileCreateDlg::ReadCrontab() {
  QProcess p;
  // Gives the command 5 seconds to start and 10 to finish; a start failure is turned into an
  // EError by CannotStart.
  p.start(CrontabCommand(), {"-l"});
  if (!p.waitForStarted(5000)) CannotStart(p);
  p.waitForFinished(10000);
  QString err = QString::fromLocal8Bit(p.readAllStandardError());
  // Success is a normal exit with code 0, and standard output is then the crontab text.
  if (p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return p.readAllStandardOutput().toStdString();
  // No crontab yet is an empty one.
  if (err.contains("no crontab", Qt::CaseInsensitive)) return std::string();
  // The "no crontab" check is case-insensitive on the error output; any other failure raises with
  // the trimmed error text.
  throw EError("Cannot read the crontab: " + err.trimmed().toStdString());
}

void TLogonBatchFileCreateDlg::WriteCrontab(const std::string& text) {
  QProcess p;
  p.start(CrontabCommand(), {"-"});
  if (!p.waitForStarted(5000)) CannotStart(p);
  p.write(text.data(), static_cast<qint64>(text.size()));
  // Closing the write channel ends the input, which lets crontab read the whole text and install
  // it.
  p.closeWriteChannel();
  p.waitForFinished(10000);
  // A crash or a non-zero exit code raises with the trimmed error output of the command.
  if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
    throw EError("Cannot write the crontab: " + QString::fromLocal8Bit(p.readAllStandardError()).trimmed().toStdString());
}

void TLogonBatchFileCreateDlg::ShowTaskScheduler(const std::string& batchFile) {
  std::string schedule = ScheduleText().toStdString();
  // The script already exists at this point; an invalid schedule is reported in a message and the
  // crontab is left alone.
  if (!IsCronSchedule(schedule)) {
    ShowMessage("File " + batchFile + " Created. It is not scheduled: \"" + schedule +
                "\" is not a cron schedule (five fields: minute, hour, day of month, month, day of week).");
    return;
  }
  try {
    std::string line = CronLineFor(schedule, batchFile);
    // A "no" leaves the crontab untouched; the script stays created.
    if (!AskQuestion(this, tr("Schedule"),
                     tr("File %1 Created.\n\nAdd this line to your crontab?\n\n%2").arg(Q(batchFile), Q(line))))
      return;
    // Read, merged and written back in one pass: the written text replaces the whole crontab, so
    // it starts from what is there now.
    std::string current = ReadCrontab();
    WriteCrontab(MergeCrontab(current, batchFile, line));
    ShowMessage("Scheduled: " + line);
  } catch (const std::exception& e) {
    // Failures while reading or writing are reported in a message rather than raised, naming the
    // file that was created.
    ShowMessage(std::string("File ") + batchFile + " Created, but it could not be scheduled: " + e.what());
  }
}

void RegisterBatchFileDialog() {
  // Registers a factory under kLogonBatchFileCreateDlgClass, so creating that class by name
  // through TRttiUtil yields this dialog with the given owner.
  TRttiUtil::RegisterComponent(kLogonBatchFileCreateDlgClass, [](TComponent* owner) -> std::unique_ptr<TComponent> {
    return std::make_unique<TLogonBatchFileCreateDlg>(owner);
  });
}

}  // namespace tabulon

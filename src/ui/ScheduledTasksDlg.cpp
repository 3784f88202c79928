/*
 * Lists the crontab lines that run Tabulon batch scripts, and lets the user open such a script or
 * remove its line. Reload reads the crontab through the batch-file dialog's helpers, keeps the
 * filtered entries in entries_ and rebuilds the grid so that grid row i always shows entries_[i].
 * The Open and Remove handlers rely on that to map the current row back to an entry.
 * RemoveSelected reads the crontab again, writes it back without the line and then calls Reload,
 * while UpdateButtons keeps Open and Remove in step with the grid's selection.
 */
#include "ui/ScheduledTasksDlg.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/Shell.h"
#include "ui/Dialogs.h"
#include "ui/LogonBatchFileCreateDlg.h"

namespace tabulon {

namespace {

// Words for the usual schedules; anything else is shown as cron writes it.
QString DescribeSchedule(const std::string& schedule) {
  // Exact matches are tried first, so "* * * * *" is described from this table before the field
  // parsing below ever sees it.
  static const std::pair<const char*, const char*> known[] = {
      {"@hourly", "every hour"}, {"@daily", "every day at midnight"}, {"@midnight", "every day at midnight"},
      {"@weekly", "every Sunday at midnight"}, {"@monthly", "on the 1st of every month"},
      {"@reboot", "when the computer starts"}, {"* * * * *", "every minute"}};
  for (const auto& [text, words] : known)
    if (schedule == text) return QObject::tr(words);
  // Splitting on single spaces means a line with doubled spaces yields empty fields, fails the
  // five-field test and gets no description.
  QStringList f = QString::fromStdString(schedule).split(' ');
  if (f.size() != 5) return QString();
  bool numMin = false, numHour = false;
  int minute = f[0].toInt(&numMin), hour = f[1].toInt(&numHour);
  bool everyDay = f[2] == "*" && f[3] == "*" && f[4] == "*";
  // For example "30 2 * * *" gives "every day at 02:30", since hour and minute are both padded to
  // two digits with zeros.
  if (numMin && numHour && everyDay) return QObject::tr("every day at %1:%2").arg(hour, 2, 10, QChar('0')).arg(minute, 2, 10, QChar('0'));
  // For example "15 * * * *" gives "every hour at minute 15".
  if (numMin && f[1] == "*" && everyDay) return QObject::tr("every hour at minute %1").arg(minute);
  if (numMin && f[1].startsWith("*/") && everyDay)
    return QObject::tr("every %1 hours at minute %2").arg(f[1].mid(2)).arg(minute);
  if (f[0].startsWith("*/") && f[1] == "*" && everyDay) return QObject::tr("every %1 minutes").arg(f[0].mid(2));
  // An empty string leaves the When cell blank, while the Schedule column still shows the raw cron
  // text.
  return QString();
}

}  // namespace

TScheduledTasksDlg::TScheduledTasksDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("ScheduledTasksDlg");
  setWindowTitle(tr("Scheduled Tasks"));
  auto* intro = new QLabel(tr("Batch scripts that your crontab runs on a schedule. Schedule a script in "
                              "Tools > Create Batch File; other lines of your crontab are not shown here."),
                           this);
  intro->setWordWrap(true);
  grid_ = new QTableWidget(0, 3, this);
  grid_->setObjectName("grdTasks");
  grid_->setHorizontalHeaderLabels({tr("Schedule"), tr("When"), tr("Batch script")});
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->verticalHeader()->hide();
  grid_->horizontalHeader()->setStretchLastSection(true);
  grid_->setWordWrap(false);
  status_ = new QLabel(this);
  status_->setObjectName("lblStatus");
  status_->setWordWrap(true);
  remove_ = new QPushButton(tr("&Remove"), this);
  remove_->setObjectName("btnRemove");
  open_ = new QPushButton(tr("&Open Script"), this);
  open_->setObjectName("btnOpenScript");
  auto* refresh = new QPushButton(tr("Re&fresh"), this);
  refresh->setObjectName("btnRefresh");
  auto* close = new QPushButton(tr("Close"), this);
  close->setObjectName("btnClose");
  connect(remove_, &QPushButton::clicked, this, &TScheduledTasksDlg::RemoveSelected);
  connect(open_, &QPushButton::clicked, this, [this] {
    int row = grid_->currentRow();
    // The bounds check works because Reload fills the grid rows and entries_ together, one row per
    // entry.
    if (row < 0 || row >= static_cast<int>(entries_.size())) return;
    if (!ShellOpen(entries_[row].Script))
      ShowMessage(this, tr("Cannot open %1.").arg(QString::fromStdString(entries_[row].Script)));
  });
  connect(refresh, &QPushButton::clicked, this, &TScheduledTasksDlg::Reload);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  connect(grid_, &QTableWidget::itemSelectionChanged, this, &TScheduledTasksDlg::UpdateButtons);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(remove_);
  buttons->addWidget(open_);
  buttons->addWidget(refresh);
  buttons->addStretch(1);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(intro);
  layout->addWidget(grid_, 1);
  layout->addWidget(status_);
  layout->addLayout(buttons);
  resize(720, 340);
  Reload();
}

void TScheduledTasksDlg::Reload() {
  // Both are emptied first, so if reading the crontab throws, the grid stays empty and the status
  // label shows the error instead.
  entries_.clear();
  grid_->setRowCount(0);
  try {
    entries_ = TabulonCronEntries(TLogonBatchFileCreateDlg::ReadCrontab());
    status_->setText(entries_.empty() ? tr("No Tabulon batch script is scheduled.")
                                      : tr("%n scheduled batch script(s).", nullptr, static_cast<int>(entries_.size())));
  } catch (const std::exception& e) {
    status_->setText(QString::fromUtf8(e.what()));
  }
  grid_->setRowCount(static_cast<int>(entries_.size()));
  for (int i = 0; i < static_cast<int>(entries_.size()); ++i) {
    const TCronEntry& e = entries_[i];
    auto* script = new QTableWidgetItem(QString::fromStdString(e.Script));
    script->setToolTip(QString::fromStdString(e.Line));
    // The comma expression colours the cell dark red and replaces the crontab-line tooltip set
    // just above with a note that the file is gone.
    if (!QFileInfo::exists(script->text())) script->setForeground(Qt::darkRed), script->setToolTip(tr("The script does not exist any more."));
    grid_->setItem(i, 0, new QTableWidgetItem(QString::fromStdString(e.Schedule)));
    grid_->setItem(i, 1, new QTableWidgetItem(DescribeSchedule(e.Schedule)));
    grid_->setItem(i, 2, script);
  }
  grid_->resizeColumnsToContents();
  // selectRow emits the selection signal only when there are rows; the direct UpdateButtons call
  // below also covers an empty list, where no signal comes.
  if (!entries_.empty()) grid_->selectRow(0);
  UpdateButtons();
}

void TScheduledTasksDlg::UpdateButtons() {
  // A current row can remain after the selection is cleared, so both tests must pass before Open
  // or Remove are enabled.
  bool selected = grid_->currentRow() >= 0 && !grid_->selectedItems().isEmpty();
  remove_->setEnabled(selected);
  open_->setEnabled(selected);
}

void TScheduledTasksDlg::RemoveSelected() {
  int row = grid_->currentRow();
  if (row < 0 || row >= static_cast<int>(entries_.size())) return;
  // The path is copied because the Reload at the end clears entries_, which would leave a
  // reference dangling.
  const std::string script = entries_[row].Script;
  if (!AskQuestion(this, tr("Scheduled Tasks"),
                   tr("Remove this line from your crontab?\n\n%1\n\nThe batch script itself is kept.")
                       .arg(QString::fromStdString(entries_[row].Line))))
    return;
  try {
    // The crontab is read fresh rather than rebuilt from entries_, so lines added or changed since
    // the last Reload are kept.
    std::string current = TLogonBatchFileCreateDlg::ReadCrontab();
    TLogonBatchFileCreateDlg::WriteCrontab(RemoveFromCrontab(current, script));
  } catch (const std::exception& e) {
    ShowMessage(this, tr("The crontab was not changed: %1").arg(QString::fromUtf8(e.what())));
  }
  // Reload runs after success or failure alike, so the grid shows what the crontab holds now.
  Reload();
}

}  // namespace tabulon

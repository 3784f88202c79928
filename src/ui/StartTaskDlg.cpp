/*
 * Builds the start dialog: two groups of rows, each row a clickable icon beside a link-styled
 * button, and in the session group a button that drops down the recent session files. Every way of
 * choosing goes through Choose, which records the task and, for a recent entry, its file, then
 * accepts. The caller reads them after the dialog closes. Close rejects, and the checkbox saves
 * the show-on-start setting at once.
 */
#include "ui/StartTaskDlg.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

#include "platform/MruList.h"
#include "settings/AppSettings.h"
#include "settings/RegistryUtil.h"

namespace tabulon {

namespace {

// A picture that acts like its link beside it.
class TClickableIcon : public QLabel {
 public:
  // The callback runs on any mouse release over the picture, whichever button was pressed.
  TClickableIcon(const QIcon& icon, QWidget* parent, std::function<void()> click)
      : QLabel(parent), click_(std::move(click)) {
    // Some themes have the smaller sizes only; every entry shows the same size.
    QPixmap picture = icon.pixmap(32, 32);
    // Example: a theme offering only 16×16 gives a pixmap narrower than 32, which is scaled up to
    // 32×32 with its aspect kept.
    if (picture.width() < 32) picture = picture.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    setPixmap(picture);
    setMinimumSize(36, 36);
    setAlignment(Qt::AlignCenter);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent*) override { click_(); }

 private:
  std::function<void()> click_;
};

}  // namespace

TStartTaskDlg::TStartTaskDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("StartTaskDlg");
  setWindowTitle(tr("Start a task - Tabulon"));

  auto* wizard = new QGroupBox(tr("Wizard Import"), this);
  wizard->setObjectName("grpWizard");
  auto* wizardGrid = new QGridLayout(wizard);
  wizardGrid->setColumnStretch(1, 1);
  AddLink(wizard, "lblWizardFile", tr("Wizard - Import From File"), TTask::ImportFile);
  AddLink(wizard, "lblWizardFolder", tr("Wizard - Import From Folder "), TTask::ImportFolder);

  auto* session = new QGroupBox(tr("Open Saved Session"), this);
  session->setObjectName("grpSession");
  auto* sessionGrid = new QGridLayout(session);
  sessionGrid->setColumnStretch(1, 1);
  AddLink(session, "lblSessionFile", tr("Session - Import From File"), TTask::OpenFileSession);
  AddRecentButton(session, "btnFileSessions", "FileSessionList", TTask::OpenFileSession);
  AddLink(session, "lblSessionFolder", tr("Session - Import From Folder"), TTask::OpenFolderSession);
  AddRecentButton(session, "btnFolderSessions", "FolderSessionList", TTask::OpenFolderSession);

  notShow_ = new QCheckBox(tr("Do not show on start"), this);
  notShow_->setObjectName("chkNotShow");
  // The box shows the inverse of the setting, and each click saves it right away, however the
  // dialog is closed afterwards.
  notShow_->setChecked(!TAppSettings::ShowLaunch);
  connect(notShow_, &QCheckBox::clicked, this, [](bool checked) {
    TAppSettings::ShowLaunch = !checked;
    TAppSettings::SaveSettings();
  });
  auto* close = new QPushButton(tr("Close"), this);
  close->setObjectName("btnClose");
  connect(close, &QPushButton::clicked, this, &QDialog::reject);

  auto* bottom = new QHBoxLayout;
  bottom->addWidget(notShow_);
  bottom->addStretch(1);
  bottom->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(wizard);
  layout->addWidget(session);
  layout->addLayout(bottom);
  // The fixed size constraint makes the dialog take its layout's size and stay that size; the
  // minimum width stops short captions from making it narrow.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  setMinimumWidth(340);
  close->setDefault(true);
  // The first entry has the focus (a focused entry takes Enter), Esc closes.
  findChild<QPushButton*>("lblWizardFile")->setFocus();
}

// Appends at the grid's current row count, so rows follow call order. Any task other than the
// first three named ones gets the open-folder icon.
QPushButton* TStartTaskDlg::AddLink(QWidget* group, const char* name, const QString& text, TTask task) {
  auto* grid = static_cast<QGridLayout*>(group->layout());
  int row = grid->rowCount();
  QStyle::StandardPixmap picture = task == TTask::ImportFile         ? QStyle::SP_FileIcon
                                   : task == TTask::ImportFolder     ? QStyle::SP_DirIcon
                                   : task == TTask::OpenFileSession  ? QStyle::SP_DialogOpenButton
                                                                     : QStyle::SP_DirOpenIcon;
  auto* icon = new TClickableIcon(style()->standardIcon(picture), group, [this, task] { Choose(task); });
  icon->setObjectName(QString(name) + "Icon");
  // A button that looks like a link: it takes Tab in reading order, shows its
  // focus, and Enter or Space choose it (a link inside a label does none of that
  // reliably).
  auto* link = new QPushButton(text.trimmed(), group);
  link->setObjectName(name);
  link->setCursor(Qt::PointingHandCursor);
  // The transparent border reserves the space that the dotted focus border takes, so the text does
  // not shift when focus arrives.
  link->setStyleSheet(
      "QPushButton { border: 1px solid transparent; padding: 2px 4px; text-align: left;"
      " color: palette(link); text-decoration: underline; background: transparent; }"
      " QPushButton:focus { border: 1px dotted palette(text); }");
  connect(link, &QPushButton::clicked, this, [this, task] { Choose(task); });
  grid->addWidget(icon, row, 0);
  grid->addWidget(link, row, 1, Qt::AlignLeft);
  return link;
}

QToolButton* TStartTaskDlg::AddRecentButton(QWidget* group, const char* name, const char* listName, TTask task) {
  auto* grid = static_cast<QGridLayout*>(group->layout());
  // Uses the row that the preceding AddLink created, so it must be called right after that link.
  int row = grid->rowCount() - 1;
  auto* button = new QToolButton(group);
  button->setObjectName(name);
  button->setText("...");
  button->setToolTip(tr("Recently used sessions"));
  button->setArrowType(Qt::NoArrow);
  button->setPopupMode(QToolButton::MenuButtonPopup);
  auto* menu = new QMenu(button);
  menu->setObjectName(QString(name) + "Menu");
  // The list is read once, while the dialog is built. Entries show the file name and then its
  // folder, with the full path as tooltip and data.
  TMruList recent(std::string(kProductRegistryKey) + "\\" + listName);
  for (const std::string& item : recent.Items()) {
    QString file = QString::fromStdString(item);
    QAction* a = menu->addAction(QFileInfo(file).fileName() + "   " + QFileInfo(file).absolutePath());
    a->setToolTip(file);
    a->setData(file);
    connect(a, &QAction::triggered, this, [this, file] { Choose(TTask::LoadSession, file); });
  }
  // An empty list gets one disabled placeholder, so the menu never opens blank.
  if (menu->isEmpty()) menu->addAction(tr("(no recent session)"))->setEnabled(false);
  button->setMenu(menu);
  // The button itself opens a session like its link; the arrow lists the recent ones.
  connect(button, &QToolButton::clicked, this, [this, task] { Choose(task); });
  grid->addWidget(button, row, 2);
  return button;
}

void TStartTaskDlg::Choose(TTask task, const QString& file) {
  // file stays empty for tasks chosen from a link or icon; only recent-session entries pass
  // LoadSession with a path.
  task_ = task;
  sessionFile_ = file;
  accept();
}

}  // namespace tabulon

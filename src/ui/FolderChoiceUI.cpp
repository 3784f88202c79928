/*
 * Binds the folder page's controls and drives them. The view scans the chosen folder only on
 * demand, shows the file count, the first file and a capped file list, and checks the page before
 * it can be left. The controller copies the controls to and from TFolderChoiceOptions. Editing the
 * folder, the filter or the recursion box discards the last scan through ResetScan, so Preview or
 * Validate must scan again. scanned_ is true only after Scan has run on the current settings, and
 * Validate depends on that.
 */
#include "ui/FolderChoiceUI.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QTreeWidget>

#include "platform/FileUtil.h"
#include "textsource/FolderChoiceOptions.h"
#include "ui/Dialogs.h"
#include "ui/PathEdit.h"

namespace tabulon {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }
constexpr int kListedFiles = 2000;  // the list shows this many; the count says how many there are
}  // namespace

// Every control except lblFirstFile and lstFiles is looked up as required. Those two may be null,
// and the code below checks them before each use.
void TFolderChoiceUIPackage::Bind(QWidget* form) {
  edtDataFolder = FindControl<TPathEdit>(form, "edtDataFolder");
  cbbFilter = FindControl<QComboBox>(form, "cbbFilter");
  chkRecursive = FindControl<QCheckBox>(form, "chkRecursive");
  lblFileCount = FindControl<QLabel>(form, "lblFileCount");
  btnPreview = FindControl<QAbstractButton>(form, "btnPreview");
  hintPreview = FindControl<TBalloonHint>(form, "hintPreview");
  chkMoveFiles = FindControl<QCheckBox>(form, "chkMoveFiles");
  edtMoveToFolder = FindControl<TPathEdit>(form, "edtMoveToFolder");
  lblMoveToFolder = FindControl<QLabel>(form, "lblMoveToFolder");
  chkFileNameAsColumn = FindControl<QCheckBox>(form, "chkFileNameAsColumn");
  chkWithoutExt = FindControl<QCheckBox>(form, "chkWithoutExt");
  lblFirstFile = FindOptionalControl<QLabel>(form, "lblFirstFile");
  lstFiles = FindOptionalControl<QTreeWidget>(form, "lstFiles");
  bound_ = true;
}

TFolderChoiceView::TFolderChoiceView(TFolderChoiceUIPackage& package) : package_(package) {
  // Any change to what would be scanned forgets the previous result, so a stale file count can
  // never pass Validate.
  auto reset = [this](TObject*) { ResetScan(); };
  RegisterEvent(package.edtDataFolder, "OnChange", reset);
  RegisterEvent(package.cbbFilter, "OnChange", reset);
  RegisterEvent(package.chkRecursive, "OnClick", reset);
  QObject::connect(package.btnPreview, &QAbstractButton::clicked, package.btnPreview,
                   [this] { Guarded([this] { Preview(); }); });
  // The toggled handlers only track later changes, so the two setEnabled calls after them set the
  // starting state from the boxes as they are now.
  QObject::connect(package.chkFileNameAsColumn, &QCheckBox::toggled, package.chkWithoutExt,
                   [this](bool on) { package_.chkWithoutExt->setEnabled(on); });
  QObject::connect(package.chkMoveFiles, &QCheckBox::toggled, package.edtMoveToFolder,
                   [this](bool on) { package_.edtMoveToFolder->setEnabled(on); });
  package.chkWithoutExt->setEnabled(package.chkFileNameAsColumn->isChecked());
  package.edtMoveToFolder->setEnabled(package.chkMoveFiles->isChecked());
  package.edtDataFolder->SetDialogTitle(QObject::tr("Data Folder"));
  package.edtMoveToFolder->SetDialogTitle(QObject::tr("Move To Folder"));
}

void TFolderChoiceView::ResetScan() {
  scanner_.Clear();
  scanned_ = false;
  package_.lblFileCount->setText("Files :");
  if (package_.lblFirstFile) package_.lblFirstFile->setText("First File :");
  if (package_.lstFiles) package_.lstFiles->clear();
  package_.hintPreview->ActivateHint(package_.btnPreview,
                                     "Click \"Preview\" button to see the chanage", 5000);
}

// Returns true only when the scan found at least one file. DoChange is raised only in that case.
bool TFolderChoiceView::Preview() {
  package_.hintPreview->CancelHint();
  QWidget* parent = package_.btnPreview->window();
  QString folder = package_.edtDataFolder->text().trimmed();
  QString filter = package_.cbbFilter->currentText().trimmed();
  // A blank folder would scan the file system's root.
  if (folder.isEmpty()) {
    ShowMessage(parent, "Please select data folder.");
    package_.edtDataFolder->setFocus();
    return false;
  }
  if (!DirectoryExists(S(folder))) {
    ShowMessage(parent, "Folder " + folder + " not exists.");
    package_.edtDataFolder->setFocus();
    return false;
  }
  // Scan runs on this thread, so the wait cursor stays until it returns.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  scanner_.Clear();
  // The trailing delimiter lets FillList cut the folder off each path by length. With Folder
  // "/data/" and path "/data/sub/a.csv", the list shows "sub/a.csv".
  scanner_.Folder = IncludeTrailingPathDelimiter(S(folder));
  // An empty filter scans for "*.*". The no-file message below still uses the empty filter text.
  scanner_.Mask = S(filter.isEmpty() ? QString("*.*") : filter);
  scanner_.Recursive = package_.chkRecursive->isChecked();
  scanner_.Scan();
  scanned_ = true;
  QApplication::restoreOverrideCursor();
  package_.lblFileCount->setText(QString("Files : %1").arg(scanner_.FileCount()));
  if (package_.lblFirstFile) package_.lblFirstFile->setText("First File : " + Q(scanner_.FirstFile()));
  FillList();
  if (scanner_.FileCount() > 0) {
    DoChange(this);
    return true;
  }
  ShowMessage(parent, "No " + filter + " file in this folder.");
  return false;
}

void TFolderChoiceView::FillList() {
  QTreeWidget* list = package_.lstFiles;
  if (!list) return;
  list->clear();
  QLocale locale;
  int n = 0;
  for (const std::string& path : scanner_.Files()) {
    // n counts before the check, so with kListedFiles = 2000 the 2001st path stops the loop and at
    // most 2000 rows are added.
    if (++n > kListedFiles) break;
    QFileInfo info(Q(path));
    auto* item = new QTreeWidgetItem(list);
    // std::min keeps substr's start within the path. A path no longer than Folder yields an empty
    // name instead of substr throwing.
    item->setText(0, Q(path.substr(std::min(path.size(), scanner_.Folder.size()))));
    item->setText(1, locale.formattedDataSize(info.size(), 1, QLocale::DataSizeTraditionalFormat));
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    item->setText(2, locale.toString(info.lastModified(), QLocale::ShortFormat));
    // The file the scanner reports as first is shown in bold.
    if (path == scanner_.FirstFile()) {
      QFont f = item->font(0);
      f.setBold(true);
      item->setFont(0, f);
    }
  }
  list->resizeColumnToContents(1);
}

// Checks run in page order: data folder, then the move-to folder when moving is on, then the scan.
// Each failure focuses the edit concerned.
bool TFolderChoiceView::Validate() {
  QWidget* parent = package_.btnPreview->window();
  QString folder = package_.edtDataFolder->text().trimmed();
  if (folder.isEmpty()) {
    ShowMessage(parent, "Please select data folder.");
    package_.edtDataFolder->setFocus();
    return false;
  }
  if (package_.chkMoveFiles->isChecked()) {
    QString move = package_.edtMoveToFolder->text().trimmed();
    QString problem;
    if (move.isEmpty())
      problem = "Please select Move To Folder.";
    else if (!DirectoryExists(S(move)))
      problem = "The Move To Folder \"" + move + "\" not exists.";
    else if (move == folder)
      problem = "The Move To Folder can not same to Data Folder.";
    if (!problem.isEmpty()) {
      ShowMessage(parent, problem);
      package_.edtMoveToFolder->setFocus();
      return false;
    }
  }
  // If no scan has run, Preview runs here and shows its own messages. If a scan ran but found
  // nothing, the page just refuses with focus on the folder.
  if (!scanned_ || scanner_.FileCount() == 0) {
    if (!scanned_) Preview();
    if (scanner_.FileCount() == 0) {
      package_.edtDataFolder->setFocus();
      return false;
    }
  }
  return true;
}

void TFolderChoiceController::CreateView() {
  SetView(std::make_unique<TFolderChoiceView>(*PackageAs<TFolderChoiceUIPackage>()));
}

// Save and Load do nothing until folder_ and the package are both set.
void TFolderChoiceController::SetOptions(TDataConvertModel* options) {
  TDataConvertController::SetOptions(options);
  folder_ = OptionsAs<TFolderChoiceOptions>(options);
}

void TFolderChoiceController::SaveOptions() {
  auto* p = PackageAs<TFolderChoiceUIPackage>();
  if (!folder_ || !p) return;
  // Text is stored trimmed, matching how Preview and Validate read the same edits.
  folder_->DataFolder = S(p->edtDataFolder->text().trimmed());
  folder_->Filter = S(p->cbbFilter->currentText().trimmed());
  folder_->Recursive = p->chkRecursive->isChecked();
  folder_->FileNameAsColumn = p->chkFileNameAsColumn->isChecked();
  folder_->WithoutExt = p->chkWithoutExt->isChecked();
  folder_->MoveFiles = p->chkMoveFiles->isChecked();
  folder_->MoveToFolder = S(p->edtMoveToFolder->text().trimmed());
}

void TFolderChoiceController::LoadOptions() {
  auto* p = PackageAs<TFolderChoiceUIPackage>();
  if (!folder_ || !p) return;
  {
    // The view's events are silenced only while the controls are set; the labels below are filled
    // after the silencer ends.
    TEventsSilencer silence(View());
    if (folder_->DataFolder.empty()) {
      ShowMessage(p->edtDataFolder->window(), "Please select a data folder.");
      p->edtDataFolder->setFocus();
    } else {
      p->edtDataFolder->setText(Q(folder_->DataFolder));
    }
    p->cbbFilter->setCurrentText(Q(folder_->Filter));
    p->chkRecursive->setChecked(folder_->Recursive);
    p->chkFileNameAsColumn->setChecked(folder_->FileNameAsColumn);
    p->chkWithoutExt->setChecked(folder_->WithoutExt);
    p->chkMoveFiles->setChecked(folder_->MoveFiles);
    p->edtMoveToFolder->setText(Q(folder_->MoveToFolder));
  }
  // The count and first file come from the stored options, not from the view's scanner, so
  // scanned_ stays false after loading.
  p->lblFileCount->setText(QString("Files : %1").arg(folder_->ItemCount()));
  if (p->lblFirstFile) p->lblFirstFile->setText(Q(folder_->FirstItemPath()));
}

}  // namespace tabulon

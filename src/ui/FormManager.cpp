#include "ui/FormManager.h"

#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QStyle>
#include <QTabBar>

#include "ui/SmallDialogs.h"
#include "ui/SqlForm.h"

namespace tabulon {

namespace {

constexpr const char* kTagProperty = "tabulonTag";

int TagOf(const QObject* o) { return o ? o->property(kTagProperty).toInt() : 0; }

}  // namespace

TMDIPager::TMDIPager(QMdiArea* area, QTabBar* tabs, QWidget* owner)
    : QObject(owner), area_(area), tabs_(tabs), owner_(owner), tabMenu_(new QMenu(owner)) {
  tabMenu_->setObjectName("pmTab");
  QAction* close = tabMenu_->addAction(tr("Close"));
  close->setObjectName("actTabClose");
  QAction* rename = tabMenu_->addAction(tr("Rename"));
  rename->setObjectName("actTabRename");
  connect(close, &QAction::triggered, this, [this] { ClosePage(popupIndex_); });
  connect(rename, &QAction::triggered, this, [this] { RenamePage(popupIndex_); });

  tabs_->setVisible(false);
  tabs_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
    if (index < 0) return;
    currentTag_ = tabs_->tabData(index).toInt();
    if (QMdiSubWindow* w = WindowOfTag(currentTag_)) area_->setActiveSubWindow(w);
  });
  connect(tabs_, &QTabBar::customContextMenuRequested, this, [this](const QPoint& at) {
    int index = tabs_->tabAt(at);
    if (index < 0) return;
    // The tab under the mouse becomes the active one before its menu opens.
    tabs_->setCurrentIndex(index);
    popupIndex_ = index;
    tabMenu_->popup(tabs_->mapToGlobal(at));
  });
  // A child activated some other way (the Window menu, a click) shows its tab.
  connect(area_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
    // While the current child closes (it has left the area, its tab is still here)
    // the area activates another; the tab rule chooses when the child is gone.
    if (currentTag_ && !WindowOfTag(currentTag_) && IndexOfTag(currentTag_) >= 0) return;
    int index = w ? IndexOfTag(TagOf(w)) : -1;
    if (index >= 0 && index != tabs_->currentIndex()) tabs_->setCurrentIndex(index);
  });
}

QMdiSubWindow* TMDIPager::AddChild(QWidget* child, const QString& title) {
  int tag = nextTag_++;
  QMdiSubWindow* frame = nullptr;
  try {
    frame = area_->addSubWindow(child);
  } catch (const std::exception& e) {
    QMessageBox::critical(owner_, tr("System Error"),
                          tr("The window could not be opened: %1\nPlease report this to the Tabulon maintainers.")
                              .arg(QString::fromUtf8(e.what())));
    delete child;
    return nullptr;
  }
  frame->setAttribute(Qt::WA_DeleteOnClose);
  frame->setProperty(kTagProperty, tag);
  child->setProperty(kTagProperty, tag);
  frame->setWindowTitle(title);
  // Without one of its own the frame shows the toolkit's logo.
  frame->setWindowIcon(frame->style()->standardIcon(QStyle::SP_FileDialogDetailedView));
  connect(frame, &QObject::destroyed, this, [this, tag] { ChildGone(tag); });
  int index = tabs_->addTab(title);
  tabs_->setTabData(index, tag);
  frame->showMaximized();
  tabs_->setCurrentIndex(index);
  area_->setActiveSubWindow(frame);
  tabs_->setVisible(true);
  return frame;
}

int TMDIPager::IndexOfTag(int tag) const {
  for (int i = 0; i < tabs_->count(); ++i)
    if (tabs_->tabData(i).toInt() == tag) return i;
  return -1;
}

QMdiSubWindow* TMDIPager::WindowOfTag(int tag) const {
  for (QMdiSubWindow* w : area_->subWindowList())
    if (TagOf(w) == tag) return w;
  return nullptr;
}

void TMDIPager::ChildGone(int tag) {
  if (!tabs_) return;
  int index = IndexOfTag(tag);
  if (index < 0) return;
  bool wasCurrent = tag == currentTag_;
  {
    QSignalBlocker block(tabs_);
    tabs_->removeTab(index);
  }
  if (tabs_->count() == 0) {
    currentTag_ = 0;
    tabs_->setVisible(false);
    return;
  }
  if (wasCurrent) {
    // The tab before the closed one; the last one when the first was closed.
    int next = index == 0 ? tabs_->count() - 1 : index - 1;
    currentTag_ = tabs_->tabData(next).toInt();
    tabs_->setCurrentIndex(next);
    if (QMdiSubWindow* w = WindowOfTag(currentTag_)) area_->setActiveSubWindow(w);
  }
}

void TMDIPager::ActivatePage(int index) {
  if (index >= 0 && index < tabs_->count()) tabs_->setCurrentIndex(index);
}

int TMDIPager::PageCount() const { return tabs_->count(); }

QWidget* TMDIPager::PageWidget(int index) const {
  if (index < 0 || index >= tabs_->count()) return nullptr;
  QMdiSubWindow* w = WindowOfTag(tabs_->tabData(index).toInt());
  return w ? w->widget() : nullptr;
}

void TMDIPager::ClosePage(int index) {
  if (index < 0 || index >= tabs_->count()) return;
  if (QMdiSubWindow* w = WindowOfTag(tabs_->tabData(index).toInt())) w->close();
}

void TMDIPager::CloseAll() {
  for (int i = tabs_->count() - 1; i >= 0; --i) ClosePage(i);
}

void TMDIPager::RenamePage(int index) {
  if (index < 0 || index >= tabs_->count()) return;
  TTabRenameDlg dlg(owner_);
  QString name = dlg.Execute(tabs_->tabText(index));
  if (name.trimmed().isEmpty()) return;
  // The dialog may have let other events close the tab meanwhile.
  if (index >= tabs_->count()) return;
  tabs_->setTabText(index, name);
  if (QMdiSubWindow* w = WindowOfTag(tabs_->tabData(index).toInt())) w->setWindowTitle(name);
}

TDBConvertFormManager::TDBConvertFormManager(QMdiArea* area, QTabBar* tabs, QWidget* owner)
    : QObject(owner), pager_(new TMDIPager(area, tabs, owner)), owner_(owner) {}

TSqlForm* TDBConvertFormManager::NewSqlForm(const QString& title) {
  auto* form = new TSqlForm;
  form->SetDatabase(factory_);
  if (!pager_->AddChild(form, title)) return nullptr;
  return form;
}

TSqlForm* TDBConvertFormManager::NewQuery() { return NewSqlForm(tr(" Query")); }

TSqlForm* TDBConvertFormManager::OpenSqlFile(const QString& fileName) {
  auto* form = new TSqlForm;
  form->SetDatabase(factory_);
  if (!form->LoadFile(fileName)) {
    delete form;
    return nullptr;
  }
  if (!pager_->AddChild(form, " " + QFileInfo(fileName).fileName())) return nullptr;
  form->MruList().Add(fileName.toStdString());
  return form;
}

TSqlForm* TDBConvertFormManager::OpenQuery(const QString& sql) {
  // A tab shows one line: a statement over several lines or a long one is shortened
  // there (the editor holds all of it).
  constexpr int kMaxTitle = 60;
  QString title = sql.simplified();
  if (title.size() > kMaxTitle) title = title.left(kMaxTitle - 1) + QChar(0x2026);
  TSqlForm* form = NewSqlForm(" " + title);
  if (!form) return nullptr;
  form->SetSql(sql);
  form->Run();
  return form;
}

}  // namespace tabulon

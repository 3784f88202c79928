#include "ui/MainForm.h"

#include <QMdiArea>

namespace tabulon {

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent), workspace_(new QMdiArea(this)) {
  setObjectName("MainForm");
  setWindowTitle(tr("Tabulon"));
  workspace_->setObjectName("Workspace");
  workspace_->setViewMode(QMdiArea::TabbedView);
  workspace_->setTabsClosable(true);
  workspace_->setTabsMovable(true);
  setCentralWidget(workspace_);
  resize(1024, 700);
}

}  // namespace tabulon

// TMainForm: the main window: a multiple-document area in tab mode that holds the
// SQL windows and wizards.
#pragma once

#include <QMainWindow>

class QMdiArea;

namespace tabulon {

class TMainForm : public QMainWindow {
  Q_OBJECT

 public:
  explicit TMainForm(QWidget* parent = nullptr);
  QMdiArea* Workspace() const { return workspace_; }

 private:
  QMdiArea* workspace_;
};

}  // namespace tabulon

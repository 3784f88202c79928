// "Scheduled Tasks": the lines of the user's crontab that run Tabulon batch scripts
// (made by the batch-file dialog), with a way to remove one. Other lines of the
// crontab are neither shown nor touched.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "batch/Crontab.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace tabulon {

class TScheduledTasksDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TScheduledTasksDlg(QWidget* parent = nullptr);

  // Reads the crontab again and shows its Tabulon lines.
  void Reload();
  // Removes the selected line after asking; the crontab is read again first, so a
  // line changed meanwhile is not written back stale.
  void RemoveSelected();
  const std::vector<TCronEntry>& Entries() const { return entries_; }

 private:
  void UpdateButtons();

  std::vector<TCronEntry> entries_;
  QTableWidget* grid_;
  QLabel* status_;
  QPushButton* remove_;
  QPushButton* open_;
};

}  // namespace tabulon

// TOpenTxtDlg: the text page: the data file, its size and line count, the parse
// settings, the first 100 lines as text and split into a grid. Also the page
// that shows the first file of a folder (its file edit then disabled).
// TOpenFolderDlg: the folder page: data folder, filter, recursion, the files
// found, the file-name column and moving the converted files.
#pragma once

#include "ui/WizardDlg.h"

class QDragEnterEvent;
class QDropEvent;

namespace tabulon {

class TOpenTxtDlg : public TWizardDlg {
  Q_OBJECT

 public:
  explicit TOpenTxtDlg(QWidget* parent = nullptr);

 protected:
  // A file dropped anywhere on the page is chosen as if browsed.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
};

class TOpenFolderDlg : public TWizardDlg {
  Q_OBJECT

 public:
  explicit TOpenFolderDlg(QWidget* parent = nullptr);
  // Replaces the filter list by the ";"-separated masks and selects the first.
  void SetFilterList(const QString& masks);
};

}  // namespace tabulon

// TSetTableDlg: the target page: the table that receives the rows, how they are
// written (load type, update key) and the column map from the source's columns
// onto the table's fields with a date/number format and a NULLIF text per row.
#pragma once

#include "ui/WizardDlg.h"

namespace tabulon {

class TSetTableDlg : public TWizardDlg {
  Q_OBJECT

 public:
  explicit TSetTableDlg(QWidget* parent = nullptr);
};

}  // namespace tabulon

// UI packages: a package finds the controls of one area of a page by their
// object names, so the page's layout and the code that binds it stay apart.
// TUIPackage is the base; TPartUIPackage the base of the packages for one area;
// the packages of the run and summary areas that the framework itself binds
// share this file. Packages hold references only: the page owns the controls.
#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "core/RttiUtil.h"

class QAbstractButton;
class QAbstractItemView;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QSpinBox;

namespace tabulon {

class TPathEdit;

class TUIPackage : public TObject {
 public:
  // slot 0: looks the controls up on the form.
  virtual void Bind(QWidget* form) { (void)form; }
};

// The control `name` on the form. Raises "Can not find '" + name + "' in '" +
// form name + "'" when it is absent, and a cast error naming both classes when it
// is not a T.
template <class T>
T* FindControl(QWidget* form, const char* name);
// The tolerant variant: none when absent (still a cast error for a wrong class).
template <class T>
T* FindOptionalControl(QWidget* form, const char* name);

std::string CanNotFindText(const std::string& name, const QWidget* form);
std::string ControlCastText(const char* expected, const QObject* found);

class TPartUIPackage : public TUIPackage {
 public:
  // True once Bind found the controls (a part the wizard never binds stays false).
  bool Bound() const { return bound_; }

 protected:
  bool bound_ = false;
};

// Rows to convert and to skip (summary page).
class TConvertRowsSelectUIPackage : public TPartUIPackage {
 public:
  void Bind(QWidget* form) override;
  QComboBox* cbbConvertRows = nullptr;
  QSpinBox* edtConvertRows = nullptr;
  QSpinBox* edtSkipRows = nullptr;
  QLabel* lblSkipRows = nullptr;
};

// Errors to allow and the log file (summary page).
class TConvertMiscUIPackage : public TPartUIPackage {
 public:
  void Bind(QWidget* form) override;
  QSpinBox* edtErrorsToAllow = nullptr;
  TPathEdit* edtLogFile = nullptr;
};

// Progress of one item's run.
class TOutputUIPackage : public TPartUIPackage {
 public:
  void Bind(QWidget* form) override;
  QProgressBar* pbConvert = nullptr;
  QLabel* lblMessage = nullptr;
  QLabel* lblNotify = nullptr;
  QLabel* lblPercent = nullptr;
  QPlainTextEdit* memOutput = nullptr;
};

class TConvertExecuteUIPackage : public TPartUIPackage {
 public:
  void Bind(QWidget* form) override;
  TOutputUIPackage& Output() { return output_; }
  QAbstractButton* btnView = nullptr;

 private:
  TOutputUIPackage output_;
};

// Where the progress over many items goes: a grid of items ...
class TGridBatchOutputUIPackage : public TPartUIPackage {
 public:
  void Bind(QWidget* form) override;
  // Given the item-map grid instead of binding one (many-to-many types).
  void SetGrid(QAbstractItemView* grid) { grdTables = grid; }
  QAbstractItemView* grdTables = nullptr;
};

// ... or a second progress bar.
class TProgressBatchOutputUIPackage : public TPartUIPackage {
 public:
  void Bind(QWidget* form) override;
  QProgressBar* pbBatch = nullptr;
  QLabel* lblBatchMessage = nullptr;
  QLabel* lblBatchNotify = nullptr;
  QLabel* lblBatchPercent = nullptr;
};

class TNItemConvertExecuteUIPackage : public TConvertExecuteUIPackage {
 public:
  void Bind(QWidget* form) override;
  bool BatchOutputToGrid() const { return toGrid_; }
  TGridBatchOutputUIPackage& GridOutput() { return gridOutput_; }
  TProgressBatchOutputUIPackage& ProgressOutput() { return progressOutput_; }

 private:
  bool toGrid_ = false;
  TGridBatchOutputUIPackage gridOutput_;
  TProgressBatchOutputUIPackage progressOutput_;
};

// Column positions of the item-map grid.
struct TItemMapColumnConfig {
  int SelectColumn = 0;
  int SourceColumn = 1;
  int DestColumn = 2;
};

class TItemMapUIPackage : public TPartUIPackage {
 public:
  void Bind(QWidget* form) override;
  const TItemMapColumnConfig& ColumnConfig() const { return *columnConfig_; }
  QAbstractItemView* grdTables = nullptr;
  QAbstractButton* btnSelectAll = nullptr;
  QAbstractButton* btnSelectNone = nullptr;

 private:
  std::unique_ptr<TItemMapColumnConfig> columnConfig_ = std::make_unique<TItemMapColumnConfig>();
};

class TNullItemMapUIPackage : public TPartUIPackage {};

// ---- templates ----

template <class T>
T* FindOptionalControl(QWidget* form, const char* name) {
  if (!form) return nullptr;
  QWidget* w = form->objectName() == name ? form : form->findChild<QWidget*>(name);
  if (!w) return nullptr;
  T* t = qobject_cast<T*>(w);
  if (!t) throw EError(ControlCastText(T::staticMetaObject.className(), w));
  return t;
}

template <class T>
T* FindControl(QWidget* form, const char* name) {
  T* t = FindOptionalControl<T>(form, name);
  if (!t) throw EError(CanNotFindText(name, form));
  return t;
}

}  // namespace tabulon

/*
 * Binds each area's controls by object name: each Bind fetches its controls with FindControl,
 * which throws an EError when one is absent or of the wrong class, and only then sets bound_, so
 * Bound() is true just for a package whose every lookup succeeded. Composite packages bind their
 * inner packages in turn. The two text helpers build the error messages used by the lookup
 * templates.
 */
#include "ui/UIPackage.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSpinBox>

#include "ui/PathEdit.h"

namespace tabulon {

std::string CanNotFindText(const std::string& name, const QWidget* form) {
  // A null form gives an empty form name, e.g. "Can not find 'x' in ''".
  return "Can not find '" + name + "' in '" + (form ? form->objectName().toStdString() : std::string()) + "'";
}

std::string ControlCastText(const char* expected, const QObject* found) {
  // Keeps the text after the last colon, so "tabulon::TPathEdit" becomes "TPathEdit"; a name with
  // no colon is kept whole.
  auto strip = [](std::string n) {
    size_t colon = n.rfind(':');
    return colon == std::string::npos ? n : n.substr(colon + 1);
  };
  return TRttiUtil::CastErrorText("QWidget", strip(expected), strip(found->metaObject()->className()));
}

void TConvertRowsSelectUIPackage::Bind(QWidget* form) {
  cbbConvertRows = FindControl<QComboBox>(form, "cbbConvertRows");
  edtConvertRows = FindControl<QSpinBox>(form, "edtConvertRows");
  edtSkipRows = FindControl<QSpinBox>(form, "edtSkipRows");
  lblSkipRows = FindControl<QLabel>(form, "lblSkipRows");
  bound_ = true;
}

void TConvertMiscUIPackage::Bind(QWidget* form) {
  edtErrorsToAllow = FindControl<QSpinBox>(form, "edtErrorsToAllow");
  edtLogFile = FindControl<TPathEdit>(form, "edtLogFile");
  bound_ = true;
}

void TOutputUIPackage::Bind(QWidget* form) {
  pbConvert = FindControl<QProgressBar>(form, "pbConvert");
  lblMessage = FindControl<QLabel>(form, "lblMessage");
  lblNotify = FindControl<QLabel>(form, "lblNotify");
  lblPercent = FindControl<QLabel>(form, "lblPercent");
  memOutput = FindControl<QPlainTextEdit>(form, "memOutput");
  bound_ = true;
}

void TConvertExecuteUIPackage::Bind(QWidget* form) {
  // If the output lookup throws, btnView and bound_ are left unset.
  output_.Bind(form);
  btnView = FindControl<QAbstractButton>(form, "btnView");
  bound_ = true;
}

void TGridBatchOutputUIPackage::Bind(QWidget* form) {
  grdTables = FindControl<QAbstractItemView>(form, "grdTables");
  bound_ = true;
}

void TProgressBatchOutputUIPackage::Bind(QWidget* form) {
  pbBatch = FindControl<QProgressBar>(form, "pbBatch");
  lblBatchMessage = FindControl<QLabel>(form, "lblBatchMessage");
  lblBatchNotify = FindControl<QLabel>(form, "lblBatchNotify");
  lblBatchPercent = FindControl<QLabel>(form, "lblBatchPercent");
  bound_ = true;
}

void TNItemConvertExecuteUIPackage::Bind(QWidget* form) {
  TConvertExecuteUIPackage::Bind(form);
  // The tolerant lookup makes a missing grid pick the progress-bar output instead of raising an
  // error; only one of the two batch outputs is ever bound.
  toGrid_ = FindOptionalControl<QAbstractItemView>(form, "grdTables") != nullptr;
  if (toGrid_)
    gridOutput_.Bind(form);
  else
    progressOutput_.Bind(form);
}

void TItemMapUIPackage::Bind(QWidget* form) {
  grdTables = FindControl<QAbstractItemView>(form, "grdTables");
  btnSelectAll = FindControl<QAbstractButton>(form, "btnSelectAll");
  btnSelectNone = FindControl<QAbstractButton>(form, "btnSelectNone");
  bound_ = true;
}

}  // namespace tabulon

// The summary pages: TSummaryDlg shows the session's description;
// TPreviewSummaryDlg adds a preview of the first rows as they will be written;
// TSimpleSummaryDlg is the same without the preview. Both carry the run options:
// rows to convert and to skip, errors to allow, the log file.
#pragma once

#include "ui/WizardDlg.h"

namespace tabulon {

class TConvertSession;

class TSummaryDlg : public TWizardDlg {
  Q_OBJECT

 public:
  explicit TSummaryDlg(bool withPreview, QWidget* parent = nullptr);
  // The session's description into "memSummary".
  virtual void ShowSummary(TConvertSession& session);
  // Shows "Resume" beside Next (hidden otherwise): a stopped run of the session
  // left a checkpoint in its target, and the run can go on from there.
  void SetResumable(bool value);
  std::function<void(TSummaryDlg*)> OnResume;
};

class TPreviewSummaryDlg : public TSummaryDlg {
  Q_OBJECT

 public:
  explicit TPreviewSummaryDlg(QWidget* parent = nullptr) : TSummaryDlg(true, parent) {
    setObjectName("PreviewSummaryDlg");
  }
};

class TSimpleSummaryDlg : public TSummaryDlg {
  Q_OBJECT

 public:
  explicit TSimpleSummaryDlg(QWidget* parent = nullptr) : TSummaryDlg(false, parent) {
    setObjectName("SimpleSummaryDlg");
  }
};

}  // namespace tabulon

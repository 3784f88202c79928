// The run pages: TConvertDlg is the page that runs a conversion (Back, Stop,
// Close, Save Session, View); TOutputDlg shows one item's progress and output,
// TOutputAllDlg adds the progress over a folder's files.
#pragma once

#include <functional>

#include "ui/WizardDlg.h"

namespace tabulon {

class TConvertDlg : public TWizardDlg {
  Q_OBJECT

 public:
  explicit TConvertDlg(QWidget* parent = nullptr);

  std::function<void(TConvertDlg*)> OnStop;
  std::function<void(TConvertDlg*)> OnSaveSession;
  // Whether the page may close; closing is allowed when unset.
  std::function<bool(TConvertDlg*)> OnQueryClose;
  std::function<void(TConvertDlg*)> OnView;
  std::function<void(TConvertDlg*)> OnResume;
  // Shows Resume (hidden otherwise): the session's stopped run can go on.
  void SetResumable(bool value);

  // Only Stop is usable while a run goes on.
  virtual void BeginConvert();
  virtual void EndConvert();
  bool Converting() const { return converting_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;

 private:
  bool converting_ = false;
};

class TOutputDlg : public TConvertDlg {
  Q_OBJECT

 public:
  explicit TOutputDlg(QWidget* parent = nullptr) : TOutputDlg(false, parent) {}

 protected:
  TOutputDlg(bool withBatch, QWidget* parent);
};

class TOutputAllDlg : public TOutputDlg {
  Q_OBJECT

 public:
  explicit TOutputAllDlg(QWidget* parent = nullptr);
};

}  // namespace tabulon

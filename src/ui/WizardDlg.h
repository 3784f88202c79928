// The page frame of the import wizards. TWizardDlg is the base of every wizard
// page: the step panel on the left, the page's own work area, and Back / Next /
// Cancel at the bottom. The wizard sets OnBack, OnNext and OnClose and decides
// what they do; TWizardPages is the navigation the wizards share: one page
// visible at a time, Next only past the page's check, Back, and closing all
// pages together.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "platform/NameValueList.h"

class QGridLayout;
class QPushButton;

namespace tabulon {

// The list of steps: a caption per step with its comment below, the current step
// in bold. Not focusable.
class TStepPanel : public QWidget {
  Q_OBJECT

 public:
  explicit TStepPanel(QWidget* parent = nullptr);
  void Clear();
  void AddStep(const QString& caption, const QString& comment);
  void SetCurrent(int index);
  int Current() const { return current_; }
  int Count() const { return static_cast<int>(steps_.size()); }
  QString Caption(int i) const { return steps_.at(static_cast<size_t>(i)).first; }
  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<std::pair<QString, QString>> steps_;
  int current_ = -1;
};

class TWizardDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TWizardDlg(QWidget* parent = nullptr);

  std::function<void(TWizardDlg*)> OnBack;
  std::function<void(TWizardDlg*)> OnNext;
  std::function<void(TWizardDlg*)> OnClose;

  // One step per entry (name = caption, value = comment); `index` is current, and
  // its name becomes the window caption.
  void SetSteps(const TNameValueList& steps, int index);
  void HideBack();
  TStepPanel* WizardImage() const { return wimg1_; }
  QPushButton* BackButton() const { return btnBack_; }
  QPushButton* NextButton() const { return btnNext_; }
  QPushButton* CancelButton() const { return btnCancel_; }

 protected:
  // The page's own area (a grid layout in "pnlWork").
  QWidget* Work() const { return pnlWork_; }
  QGridLayout* WorkLayout() const { return work_; }
  void closeEvent(QCloseEvent* event) override;
  // Esc closes the page like Cancel (which closes the whole wizard).
  void reject() override { close(); }

 private:
  TStepPanel* wimg1_;
  QWidget* pnlWork_;
  QGridLayout* work_;
  QPushButton* btnBack_;
  QPushButton* btnNext_;
  QPushButton* btnCancel_;
};

// The pages of one wizard, in step order (not owned), and the moves between them.
class TWizardPages {
 public:
  void Add(TWizardDlg* page) { pages_.push_back(page); }
  const std::vector<TWizardDlg*>& Pages() const { return pages_; }
  int IndexOf(const TWizardDlg* page) const;
  // Shows `to` in the place of `from` (same geometry), brings it to the front and
  // hides `from`.
  void Move(TWizardDlg* from, TWizardDlg* to);
  // The page before `page`.
  void GoBack(TWizardDlg* page);
  // When `gate` holds, the page after `page`; otherwise nothing moves.
  bool GoNext(TWizardDlg* page, const std::function<bool()>& gate);
  // Closes every other page (once, however many close events follow).
  void CloseAll(TWizardDlg* page);
  // Gives each page SetSteps(steps, its position) and wires Back and Close.
  void Wire(const TNameValueList& steps);

 private:
  std::vector<TWizardDlg*> pages_;
  bool closing_ = false;
};

}  // namespace tabulon

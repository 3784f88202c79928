// TPathEdit: a file-name or folder edit with a browse button: typing is allowed,
// the button opens the platform's chooser (through the replaceable dialogs).
// TBalloonHint: a short hint that opens at the lower right of a control and
// closes by itself.
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QWidget>

class QTimer;
class QToolButton;

namespace tabulon {

class TPathEdit : public QWidget {
  Q_OBJECT

 public:
  enum TMode { pmFile, pmFolder };
  TPathEdit(TMode mode, QWidget* parent = nullptr);

  QString text() const { return edit_->text(); }
  void setText(const QString& text) { edit_->setText(text); }
  TMode Mode() const { return mode_; }
  // Qt's filter form ("Text files (*.txt *.csv);;All files (*)").
  void SetFilter(const QString& filter) { filter_ = filter; }
  const QString& Filter() const { return filter_; }
  void SetDialogTitle(const QString& title) { title_ = title; }
  // Read-only: no typing, and the browse button still works (a chooser-only edit).
  void SetReadOnly(bool readOnly) { edit_->setReadOnly(readOnly); }
  QLineEdit* LineEdit() const { return edit_; }
  QToolButton* BrowseButton() const { return browse_; }

 public slots:
  // Opens the chooser at the current text; a choice replaces the text.
  void Browse();

 signals:
  void textChanged(const QString& text);

 private:
  TMode mode_;
  QString filter_;
  QString title_;
  QLineEdit* edit_;
  QToolButton* browse_;
};

class TBalloonHint : public QLabel {
  Q_OBJECT

 public:
  explicit TBalloonHint(QWidget* parent);
  // Shows the text just below and right of the anchor's centre for `ms` milliseconds.
  void ActivateHint(QWidget* anchor, const QString& text, int ms);
  void CancelHint();

 private:
  QTimer* timer_;
};

}  // namespace tabulon

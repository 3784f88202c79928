// TOpenUrlDlg: the first page of a one-file import from the web: the URL, the
// file it is saved to, and a Download button with progress and Cancel. The
// transfer runs on a worker thread; the page stays responsive and Cancel stops it
// within a moment, leaving no file behind.
// TSelectSourceFileTypeDlg: the "Select Convert Type" question before a one-file
// import: from a file or from a URL.
#pragma once

#include <QDialog>
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "ui/WizardDlg.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QGroupBox;

namespace tabulon {

class TPathEdit;

class TOpenUrlDlg : public TWizardDlg {
  Q_OBJECT

 public:
  explicit TOpenUrlDlg(const std::string& sourceType = "Txt", QWidget* parent = nullptr);
  ~TOpenUrlDlg() override;

  // The Next gate: a URL and a file are given, the file exists and its download
  // completed; otherwise the page says what is missing and answers false.
  bool IsDownloaded();
  std::string GetFileName() const;
  std::string GetUrl() const;
  void SetFileName(const std::string& name);
  void SetUrl(const std::string& url);

  // Starts the download of the URL into the file (nothing when one runs).
  void Download();
  void CancelDownload();
  bool Downloading() const { return state_ != nullptr; }
  // Where a URL is saved when no file is named: the documents folder's
  // "Tabulon/downloads" + the URL's last path part.
  static std::string DefaultFileFor(const std::string& url);

 signals:
  void progressed(qint64 received, qint64 total);
  void finished(const QString& error);

 private:
  struct TState {
    std::atomic<bool> Cancel{false};
    std::thread Worker;
  };
  void Finish(const QString& error);
  void ShowProblem(const QString& text);
  void ResetDone();

  std::string sourceType_;
  QLineEdit* edtUrl_;
  TPathEdit* edtSaveTo_;
  QPushButton* btnDownload_;
  QPushButton* btnCancelDownload_;
  QProgressBar* pbDownload_;
  QLabel* lblDownload_;
  QLabel* lblProblem_;
  std::unique_ptr<TState> state_;
  // What the last complete download fetched, and where to.
  std::string doneUrl_;
  std::string doneFile_;
};

class TSelectSourceFileTypeDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TSelectSourceFileTypeDlg(QWidget* parent = nullptr);
  // "File" or "Url".
  QString SourceFrom() const;
  bool Accepted() const { return accepted_; }

 private:
  bool accepted_ = false;
  QRadioButton* file_;
  QRadioButton* url_;
};

}  // namespace tabulon

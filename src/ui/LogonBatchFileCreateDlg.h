// TLogonBatchFileCreateDlg: the "Create Batch File" window: the target database
// the script logs on to (its parameters, password hidden), the session, log and
// script files, and a schedule: "Create && Schedule Task" also puts a line that
// runs the script into the user's crontab (shown and confirmed before it is
// written, no other line touched). RegisterBatchFileDialog makes it the window of
// the batch file creator.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "batch/BatchFileCreateDlg.h"

class QLabel;
class QLineEdit;
class QTimeEdit;

namespace tabulon {

class TPathEdit;

class TLogonBatchFileCreateDlg : public QDialog, public TBatchFileCreateDlg {
  Q_OBJECT

 public:
  explicit TLogonBatchFileCreateDlg(TComponent* owner = nullptr);

  void SetParamName(const std::string& name) override;
  void SetSessionFile(const std::string& path) override;
  void Execute() override;

  // The schedule fields proposed for the "Every" duration, and the line shown.
  QString ScheduleText() const;
  QString CronLineText() const;

  // The crontab command ("crontab", or $TABULON_CRONTAB): reads with "-l" and
  // replaces with "-" from standard input. Raises with its message on failure.
  static std::string ReadCrontab();
  static void WriteCrontab(const std::string& text);
  // Opens the written script for editing (replaceable: tests do not start an editor).
  static std::function<void(const std::string&)>& ScriptOpener();

 protected:
  void ShowMessage(const std::string& text) override;
  void OpenBatchFile(const std::string& path) override;
  void ShowTaskScheduler(const std::string& batchFile) override;

 private:
  void ShowLogon();
  void CopyBoxes();
  void ProposeSchedule();
  void UpdateLine();

  QLabel* lblSessionFile_;
  TPathEdit* edtSessionFile_;
  TPathEdit* edtLogFile_;
  TPathEdit* edtBatchFile_;
  QLabel* lblSourceType_;
  QLabel* lblSourceParams_;
  QLabel* lblDestType_;
  QLabel* lblDestParams_;
  QLineEdit* edtEvery_;
  QTimeEdit* edtAt_;
  QLineEdit* edtSchedule_;
  QLineEdit* lblCronLine_;
};

void RegisterBatchFileDialog();

}  // namespace tabulon

#include "batch/BatchFileCreateDlg.h"

#include "platform/FileUtil.h"
#include "platform/Shell.h"
#include "platform/Utf8.h"

namespace tabulon {

TBatchFileDefaults BatchFileDefaults(const std::string& sessionFile) {
  if (sessionFile.empty()) return {};
  // Only the file name's extension is replaced: replacing the first occurrence of
  // the extension text anywhere would rename a folder (/a.ldr/x.ldr) and leave
  // the log named like a session file; and a name without extension would make
  // both defaults the session file itself.
  return {ChangeFileExt(sessionFile, ".log"), ChangeFileExt(sessionFile, std::string(".") + kBatchFileDefaultExt)};
}

TBatchFileCreateDlg::TBatchFileCreateDlg(TComponent* owner, std::unique_ptr<TBatchOptions> options)
    : TComponent(owner), options_(std::move(options)) {}

TBatchFileCreateDlg::~TBatchFileCreateDlg() = default;

void TBatchFileCreateDlg::SetParamName(const std::string& name) {
  if (AsciiLower(name) != "task") return;
  SessionFileLabel = "Task File";
  options_->ParamName = "task";
}

void TBatchFileCreateDlg::SetSessionFile(const std::string& path) {
  SessionFileText = path;
  TBatchFileDefaults d = BatchFileDefaults(path);
  LogFileText = d.LogFile;
  BatchFileText = d.BatchFile;
}

bool TBatchFileCreateDlg::CopyAndCreate() {
  options_->SessionFile = SessionFileText;
  options_->LogFile = LogFileText;
  options_->BatchFile = BatchFileText;
  if (!options_->Validate()) {
    ShowMessage(options_->ErrorMessage);
    return false;
  }
  options_->CreateBatchFile();
  return true;
}

bool TBatchFileCreateDlg::Accept() {
  if (!CopyAndCreate()) return false;
  ShowMessage("File " + options_->BatchFile + " Created.");
  OpenBatchFile(options_->BatchFile);
  return true;
}

bool TBatchFileCreateDlg::AcceptAndSchedule() {
  if (!CopyAndCreate()) return false;
  ShowTaskScheduler(options_->BatchFile);
  return true;
}

void TBatchFileCreateDlg::OpenBatchFile(const std::string& path) { ShellOpen(path); }

void TBatchFileCreateDlg::ShowTaskScheduler(const std::string&) {}

}  // namespace tabulon

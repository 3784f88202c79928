/*
 * Turns the events of a run's TConvertStatus into report lines. TConvertOutputer::Attach points
 * the status's five callbacks at this object's virtual handlers. TLogConvertOutputer writes those
 * lines to the log file only. TProgressConvertOutputer also sends each line to a bound output box
 * and drives a progress monitor. Status must be set before Attach and before any event fires,
 * because every handler dereferences it.
 */
#include "engine/Outputer.h"

#include "log/LogUtil.h"

namespace tabulon {

void TOutputer::Output(const std::string& text) { WriteLogLine(FileName, text); }

void TConvertOutputer::Attach() {
  // The lambdas capture a raw this, so this outputer must outlive any firing of the status's
  // callbacks.
  Status->OnError = [this] { OnError(); };
  Status->OnNotify = [this] { OnNotify(); };
  Status->OnStart = [this] { OnStart(); };
  Status->OnFinish = [this] { OnFinish(); };
  Status->OnProgress = [this] { OnProgress(); };
}

void TLogConvertOutputer::OnError() {
  // rowErrors_ grows only for row errors, because of the short-circuit. Rows 1 to 100 are logged
  // in full, row 101 writes the one notice below, and later row errors write nothing. Errors that
  // are not row errors are always logged.
  if (Status->LastErrorIsRow && ++rowErrors_ > kRowErrorsLogged) {
    if (rowErrors_ == kRowErrorsLogged + 1)
      Output("More than " + std::to_string(kRowErrorsLogged) +
             " rows can not convert; the log lists no more of them (see the rejected-rows file).");
    return;
  }
  Output(Status->ErrorMessage);
}

void TLogConvertOutputer::OnFinish() {
  if (!Status->SourceDesc.empty() && !Status->DestDesc.empty()) {
    Output(Status->SourceDesc);
    Output(Status->DestDesc);
  }
  std::string line = std::to_string(Status->ConvertedRows) + " records" + "    Elapsed: " +
                     ElapsedText(Status->EndTick - Status->StartTick);
  // line is never empty here, so back() is defined. Each added sentence gets a ".  " separator
  // unless line already ends in a period, in which case it gets two spaces.
  auto add = [&line](const std::string& text) { line += (line.back() == '.' ? "  " : ".  ") + text; };
  if (Status->ErrorRows > 0) add(std::to_string(Status->ErrorRows) + " rows can not convert.");
  if (Status->NotSavedRows > 0) add(std::to_string(Status->NotSavedRows) + " rows not saved.");
  if (Status->SkippedRows > 0)
    add(std::to_string(Status->SkippedRows) + " rows skipped by the table's ON CONFLICT IGNORE.");
  if (Status->NoKeyRows > 0)
    add(std::to_string(Status->NoKeyRows) + " rows matched no key (lines " + Status->NoKeyLines + ").");
  Output(line);
}

// A do-nothing monitor is installed up front, so monitor_ is never null even when Bind is never
// called.
TProgressConvertOutputer::TProgressConvertOutputer() : monitor_(std::make_unique<TMockProgressMonitor>()) {}

void TProgressConvertOutputer::Bind(std::unique_ptr<TProgressMonitor> monitor,
                                    std::function<void(const std::string&)> addLine, std::function<void()> clearBox) {
  // A null monitor is replaced by the do-nothing one, which keeps every monitor_ call valid.
  monitor_ = monitor ? std::move(monitor) : std::make_unique<TMockProgressMonitor>();
  addLine_ = std::move(addLine);
  clearBox_ = std::move(clearBox);
}

void TProgressConvertOutputer::Clear() {
  if (clearBox_) clearBox_();
  monitor_->Reset();
}

void TProgressConvertOutputer::Output(const std::string& text) {
  if (addLine_) addLine_(text);
  // Each line goes to the output box, when one is bound, and also to the log file.
  TOutputer::Output(text);
}

int64_t TProgressConvertOutputer::StepFor(int64_t totalRows) {
  // Worked values: 99 rows gives 1, 250 rows gives (250+99)/100 = 3, 10,000 rows gives 100, and
  // anything larger stays at 100.
  if (totalRows < 100) return 1;
  if (totalRows <= 10000) return (totalRows + 99) / 100;
  return 100;
}

void TProgressConvertOutputer::OnStart() {
  monitor_->StartTick = TConvertStatus::Now();
  monitor_->SetMax(Status->TotalRows);
  monitor_->Step = StepFor(Status->TotalRows);
  monitor_->Progress(0);
}

void TProgressConvertOutputer::OnFinish() {
  monitor_->SetMax(Status->TotalRows);
  // Rejected rows were read and dealt with too: a finished run fills the bar.
  monitor_->Done(Status->ConvertedRows + Status->ErrorRows);
  std::string text = std::to_string(Status->ConvertedRows) + " records" + ",    Elapsed: " +
                     ElapsedText(Status->EndTick - Status->StartTick);
  if (!Status->SourceDesc.empty() && !Status->DestDesc.empty())
    text += ".    " + Status->SourceDesc + ",    " + Status->DestDesc;
  text += ".    ";
  if (Status->ErrorRows > 0) text += std::to_string(Status->ErrorRows) + " rows can not convert.";
  if (Status->NotSavedRows > 0) text += "  " + std::to_string(Status->NotSavedRows) + " rows not saved.";
  if (Status->SkippedRows > 0)
    text += "  " + std::to_string(Status->SkippedRows) + " rows skipped by the table's ON CONFLICT IGNORE.";
  if (Status->NoKeyRows > 0)
    text += "  " + std::to_string(Status->NoKeyRows) + " rows matched no key (lines " + Status->NoKeyLines + ").";
  monitor_->SetMessage(text);
  Output(text);
  // The notice starts with the error pointer only when the run left an error message.
  // Status->Message is then appended, and an empty result leaves the notice unchanged.
  std::string notice = Status->ErrorMessage.empty() ? std::string() : "Error, please see log.    ";
  notice += Status->Message;
  if (!notice.empty()) monitor_->SetNotice(notice);
}

}  // namespace tabulon

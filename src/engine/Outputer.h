// Outputers report a run: TOutputer writes time-stamped lines to a log file;
// TConvertOutputer also listens to the run's status; TLogConvertOutputer is the
// command line's, TProgressConvertOutputer the wizard's (its widgets come from
// the user interface through a progress monitor). These units travel together.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/ConvertStatus.h"

namespace tabulon {

class TOutputer {
 public:
  virtual ~TOutputer() = default;
  std::string FileName;  // the log file; empty writes nothing
  virtual void Attach() = 0;
  virtual void Clear() {}
  // Appends a log line to FileName (WriteLogLine).
  virtual void Output(const std::string& text);
};

class TConvertOutputer : public TOutputer {
 public:
  TConvertStatus* Status = nullptr;  // not owned
  // Wires the status's five events to this outputer.
  void Attach() override;
  virtual void OnError() = 0;
  virtual void OnNotify() = 0;
  virtual void OnStart() = 0;
  virtual void OnFinish() = 0;
  virtual void OnProgress() = 0;
};

class TLogConvertOutputer : public TConvertOutputer {
 public:
  // Row errors written in full per item; the rest are only counted (and the rows
  // are in the rejected-rows file), so a file of bad rows cannot flood the log.
  static constexpr int64_t kRowErrorsLogged = 100;
  void OnError() override;
  void OnNotify() override { Output(Status->Message); }
  void OnStart() override { rowErrors_ = 0; }
  // Source and target, then "N records    Elapsed: hh:mm:ss[.  E rows can not convert.]".
  void OnFinish() override;
  void OnProgress() override {}

 private:
  int64_t rowErrors_ = 0;
};

// The progress display contract of a run page.
class TProgressMonitor {
 public:
  virtual ~TProgressMonitor() = default;
  double StartTick = 0;
  int64_t Step = 1;
  std::string UnitWord = "records";
  virtual void SetMax(int64_t max) = 0;  // -1: no count
  virtual void Progress(int64_t position) = 0;
  virtual void Done(int64_t position) = 0;
  virtual void Reset() = 0;
  virtual void SetNotice(const std::string& text) = 0;
  virtual void SetMessage(const std::string& text) = 0;
  virtual void AppendMessage(const std::string& text) { (void)text; }
};

class TMockProgressMonitor : public TProgressMonitor {
 public:
  void SetMax(int64_t) override {}
  void Progress(int64_t) override {}
  void Done(int64_t) override {}
  void Reset() override {}
  void SetNotice(const std::string&) override {}
  void SetMessage(const std::string&) override {}
};

// The wizard's outputer without its widgets: the run page binds a monitor and a
// line sink for its output box.
class TProgressConvertOutputer : public TConvertOutputer {
 public:
  TProgressConvertOutputer();
  // `addLine` adds a line to the run page's output box, `clearBox` empties it.
  void Bind(std::unique_ptr<TProgressMonitor> monitor, std::function<void(const std::string&)> addLine,
            std::function<void()> clearBox);
  TProgressMonitor& Monitor() { return *monitor_; }

  void Clear() override;
  void Output(const std::string& text) override;
  void OnError() override { Output(Status->ErrorMessage); }
  void OnNotify() override {}
  void OnStart() override;
  void OnFinish() override;
  void OnProgress() override { monitor_->Progress(Status->ConvertedRows); }

  // 1 below 100 rows, ceil(total / 100) up to 10,000, else 100.
  static int64_t StepFor(int64_t totalRows);

 private:
  std::unique_ptr<TProgressMonitor> monitor_;
  std::function<void(const std::string&)> addLine_;
  std::function<void()> clearBox_;
};

// Per-item results of runs over several items.
class TBatchOutputer {
 public:
  virtual ~TBatchOutputer() = default;
  virtual void BeginItem(const std::string& name) = 0;
  virtual void SetItemStatus(const std::string& status) = 0;
  virtual void SetItemRows(int64_t count) = 0;
  virtual void SetItemTarget(const std::string& name) = 0;
  virtual void Reset() = 0;
  virtual void SetItemTotal(int64_t count) = 0;
  virtual void ShowTotal(int64_t count) = 0;
  virtual void ShowNotice(const std::string& text) = 0;
};

}  // namespace tabulon

// The run page's side of a conversion: TGUIProgressMonitor drives a progress
// bar and its labels; TProgressBatchOutputer and TGridBatchOutputer show the
// progress over the items of a folder run; the execute controllers own the
// progress outputer and the session executor and run the session.
#pragma once

#include <memory>
#include <string>

#include "engine/Outputer.h"
#include "ui/AreaControllers.h"

class QAbstractItemView;
class QLabel;
class QProgressBar;

namespace tabulon {

class TGUIProgressMonitor : public TProgressMonitor {
 public:
  // The notice label turns blue; notice and message show their full text as hint.
  TGUIProgressMonitor(QProgressBar* bar, QLabel* message, QLabel* percent, QLabel* notice);
  void SetMax(int64_t max) override;
  void Progress(int64_t position) override;
  void Done(int64_t position) override;
  void Reset() override;
  void SetNotice(const std::string& text) override;
  void SetMessage(const std::string& text) override;
  void AppendMessage(const std::string& text) override;

  // Milliseconds between two repaints while a run reports progress (the last
  // position is always shown by Done).
  static int RepaintInterval;

 private:
  void PlaceBar(int64_t position);
  void ShowPercent(int64_t position);
  QProgressBar* bar_;
  QLabel* message_;
  QLabel* percent_;
  QLabel* notice_;
  int64_t max_ = 0;
  bool openEnded_ = false;
  double lastPaint_ = -1e9;
};

class TProgressBatchOutputer : public TBatchOutputer {
 public:
  TProgressBatchOutputer();
  void Bind(std::unique_ptr<TProgressMonitor> monitor, const std::string& unitWord);
  void BeginItem(const std::string& name) override;
  void SetItemStatus(const std::string& status) override;
  void SetItemRows(int64_t count) override;
  void SetItemTarget(const std::string& name) override;
  void Reset() override;
  void SetItemTotal(int64_t count) override;
  void ShowTotal(int64_t count) override;
  void ShowNotice(const std::string& text) override;
  int64_t DoneCount() const { return done_; }

 private:
  void Update();
  std::unique_ptr<TProgressMonitor> monitor_;
  std::string item_;
  std::string target_;
  int64_t rows_ = 0;
  int64_t done_ = 0;
  int64_t expected_ = 0;
};

class TGridBatchOutputer : public TBatchOutputer {
 public:
  explicit TGridBatchOutputer(QAbstractItemView* grid) : grid_(grid) {}
  int NameColumn = 0;
  int StatusColumn = 1;
  int RowsColumn = 2;
  int TargetColumn = -1;
  void BeginItem(const std::string& name) override;
  void SetItemStatus(const std::string& status) override;
  void SetItemRows(int64_t count) override;
  void SetItemTarget(const std::string& name) override;
  void Reset() override;
  void SetItemTotal(int64_t) override {}
  void ShowTotal(int64_t) override {}
  void ShowNotice(const std::string&) override {}

 private:
  void SetCell(int column, const QString& text);
  QAbstractItemView* grid_;
  int row_ = -1;
};

}  // namespace tabulon

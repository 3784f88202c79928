// TPartRowDataReader: a window of the inner reader's records: from a 1-based
// start record, at most a given number. It ends by itself after the window, as
// the inner record count is only an estimate.
#pragma once

#include <cstdint>

#include "textsource/FilterDataReader.h"

namespace tabulon {

class TPartRowDataReader : public TFilterDataReader {
 public:
  TPartRowDataReader(TDataReader* inner, int64_t startRecord, int64_t maxRecords)
      : TFilterDataReader(inner), start_(startRecord), max_(maxRecords) {}

  int64_t StartRecord() const { return start_; }
  int64_t MaxRecords() const { return max_; }

  int64_t CurrentIndex() const override { return inner_->CurrentIndex() - start_ + 1; }
  // inner RecordCount + 1 - start, capped at the maximum, never below 0.
  int64_t RecordCount() override;
  int64_t GotoIndex(int64_t index) override { return inner_->GotoIndex(index + start_ - 1); }
  bool HasNext() const override {
    int64_t i = CurrentIndex();
    return inner_->HasNext() && i >= 1 && i <= max_;
  }

 private:
  int64_t start_;
  int64_t max_;
};

}  // namespace tabulon

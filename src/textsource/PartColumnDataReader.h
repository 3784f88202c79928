// TPartColumnDataReader: a chosen subset of the inner reader's columns, in a
// chosen order; position -1 stands for a column the source does not have and
// answers the empty text.
#pragma once

#include <vector>

#include "textsource/FilterDataReader.h"

namespace tabulon {

class TPartColumnDataReader : public TFilterDataReader {
 public:
  TPartColumnDataReader(TDataReader* inner, std::vector<int> positions)
      : TFilterDataReader(inner), positions_(std::move(positions)) {}

  const std::vector<int>& Positions() const { return positions_; }
  int ColumnCount() override { return static_cast<int>(positions_.size()); }
  const std::string& ColumnName(int index) override;
  const std::string& ColumnValue(int index) override;
  const std::string& FilteredValue(int index) override;

 private:
  int Map(int index) const;
  std::vector<int> positions_;
};

}  // namespace tabulon

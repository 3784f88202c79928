// The column and row wrappers over any reader.
#include <gtest/gtest.h>

#include "platform/Errors.h"
#include "textsource/PartColumnDataReaderAdapter.h"
#include "textsource/PartRowDataReader.h"

namespace tabulon {

// A reader over rows held in memory; the first row holds the column names.
class TMemoryReader : public TDataReader {
 public:
  // Row 0 of rows_ holds the column names and data rows start at index 1, so RecordCount is the
  // row count less one: Sample's six rows give 5 records.
  explicit TMemoryReader(std::vector<std::vector<std::string>> rows) : rows_(std::move(rows)) {}
  // Open puts the index on the first data row, and Close sets it to 0, where HasNext is false.
  void Open() override { currentIndex_ = 1; }
  void Close() override { currentIndex_ = 0; }
  // The index is stored without a check; ColumnValue then reaches it through at(), which throws
  // std::out_of_range past the last row.
  int64_t GotoIndex(int64_t index) override {
    currentIndex_ = index;
    return currentIndex_;
  }
  // HasNext holds only for indexes 1 through size-1; with Sample's six rows, index 6 ends the
  // read.
  bool HasNext() const override { return currentIndex_ >= 1 && currentIndex_ < static_cast<int64_t>(rows_.size()); }
  void Next() override { ++currentIndex_; }
  const std::string& ColumnName(int i) override { return rows_[0].at(static_cast<size_t>(i)); }
  const std::string& ColumnValue(int i) override {
    return rows_.at(static_cast<size_t>(currentIndex_)).at(static_cast<size_t>(i));
  }
  int64_t RecordCount() override { return static_cast<int64_t>(rows_.size()) - 1; }
  int ColumnCount() override { return static_cast<int>(rows_[0].size()); }
  std::string SourceDesc() const override { return "From Memory"; }
  std::string BadFileName() const override { return "/tmp/mem_bad.txt"; }

 private:
  std::vector<std::vector<std::string>> rows_;
};

namespace {

// Five data records under three column names; the window counts below are measured against these
// five.
TMemoryReader Sample() {
  return TMemoryReader({{"id", "name", "city"}, {"1", "Ann", "Oslo"}, {"2", "Bob", "Rome"}, {"3", "Cy", "Lima"},
                        {"4", "Di", "Bonn"}, {"5", "Ed", "Kiev"}});
}

// The list {2, -1, 0} maps outer column 0 to inner column 2, gives outer column 1 an empty name
// and value, and maps outer column 2 to inner column 0. That is why FilteredValue(2) is "1", and
// why index 3, past the list, throws EError.
TEST(PartColumnDataReader, ChosenColumnsInChosenOrderAndMissingOnesEmpty) {
  TMemoryReader inner = Sample();
  TPartColumnDataReaderAdapter adapter;
  TPartColumnDataReader* cols = adapter.Wrap(&inner, {2, -1, 0});
  cols->Open();
  EXPECT_EQ(cols->ColumnCount(), 3);
  EXPECT_EQ(cols->ColumnName(0), "city");
  EXPECT_EQ(cols->ColumnName(1), "");
  EXPECT_EQ(cols->ColumnValue(0), "Oslo");
  EXPECT_EQ(cols->FilteredValue(2), "1");
  EXPECT_EQ(cols->ColumnValue(1), "");
  EXPECT_THROW(cols->ColumnValue(3), EError);
  EXPECT_EQ(cols->SourceDesc(), "From Memory");
  EXPECT_EQ(cols->BadFileName(), "/tmp/mem_bad.txt");
  EXPECT_EQ(cols->DebugText(), "FilterDataReader class TPartColumnDataReader\r\n DataReader class TMemoryReader\r\n Desc: From Memory");
  // A second Wrap on the same adapter yields the reader that Current reports, with only the new
  // column list.
  TPartColumnDataReader* again = adapter.Wrap(&inner, {1});
  EXPECT_EQ(adapter.Current(), again);
  EXPECT_EQ(again->ColumnCount(), 1);
}

// With five records, the count is the smaller of max and 5 - start + 1, never below 0. For
// example, start 2 and max 100 gives 4, start 6 gives 0, and max 0 gives 0.
TEST(PartRowDataReader, WindowIndexesAndCount) {
  TMemoryReader inner = Sample();
  struct Case {
    int64_t start, max, count;
  } cases[] = {{1, 100, 5}, {2, 100, 4}, {2, 2, 2}, {5, 10, 1}, {6, 10, 0}, {9, 10, 0}, {1, 0, 0}};
  for (const auto& c : cases) {
    TPartRowDataReader rows(&inner, c.start, c.max);
    EXPECT_EQ(rows.RecordCount(), c.count) << c.start << "/" << c.max;
  }
  TPartRowDataReader rows(&inner, 3, 2);
  rows.Open();
  // Window index 1 maps to inner index start, here 3, so the name read is "Cy"; Next then moves
  // both indexes together.
  rows.GotoIndex(1);  // the window's first record is the inner third
  EXPECT_EQ(inner.CurrentIndex(), 3);
  EXPECT_EQ(rows.CurrentIndex(), 1);
  EXPECT_EQ(rows.ColumnValue(1), "Cy");
  rows.Next();
  EXPECT_EQ(rows.CurrentIndex(), 2);
  EXPECT_EQ(rows.ColumnValue(1), "Di");
}

// On a plain reader, FilteredValue(1) gives column 1 of the current row, "Ann" after Open.
TEST(DataReader, Defaults) {
  TMemoryReader r = Sample();
  r.Open();
  EXPECT_EQ(r.PositionText(), " Row 1");
  EXPECT_FALSE(r.NoRecordCount());
  EXPECT_FALSE(r.HasHeader());
  r.SetHasHeader(true);
  EXPECT_TRUE(r.HasHeader());
  EXPECT_EQ(r.FilteredValue(1), "Ann");
}

}  // namespace
}  // namespace tabulon

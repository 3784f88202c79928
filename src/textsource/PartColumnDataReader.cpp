/*
 * Maps each outer column index through positions_ to a column of the inner reader, and answers the
 * empty text for position -1.
 */
#include "textsource/PartColumnDataReader.h"

#include "platform/Errors.h"

namespace tabulon {

int TPartColumnDataReader::Map(int index) const {
  // An index outside the positions list throws EError and never reaches the inner reader.
  if (index < 0 || static_cast<size_t>(index) >= positions_.size())
    throw EError("Read Data, Out of index: " + std::to_string(index));
  return positions_[static_cast<size_t>(index)];
}

const std::string& TPartColumnDataReader::ColumnName(int index) {
  int p = Map(index);
  return p < 0 ? EmptyText() : inner_->ColumnName(p);
}

const std::string& TPartColumnDataReader::ColumnValue(int index) {
  int p = Map(index);
  return p < 0 ? EmptyText() : inner_->ColumnValue(p);
}

const std::string& TPartColumnDataReader::FilteredValue(int index) {
  int p = Map(index);
  return p < 0 ? EmptyText() : inner_->FilteredValue(p);
}

}  // namespace tabulon

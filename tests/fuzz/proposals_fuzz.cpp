// Field type proposals over rows built from arbitrary bytes (values split at
// ";" and line breaks). Property: what a column is proposed holds for every one
// of its values when they are checked again one by one, without the sampler's
// shortcuts: an integer column's values read, in order, as whole 64-bit numbers
// through the import's number rules, a float column's as numbers, a date
// column's match its layout; and every column gets exactly one proposal.
#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "values/DateFormatDetector.h"
#include "values/FieldTypeProposal.h"

using namespace tabulon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TSampleRows rows(1);
  std::string value;
  size_t columns = 0;
  for (size_t i = 0; i < size; ++i) {
    char c = static_cast<char>(data[i]);
    if (c == ';' || c == '\n') {
      rows.back().push_back(value);
      value.clear();
      if (c == '\n') {
        columns = std::max(columns, rows.back().size());
        rows.emplace_back();
      }
    } else {
      value += c;
    }
  }
  rows.back().push_back(value);
  columns = std::max(columns, rows.back().size());
  auto proposals = ProposeFieldTypes(rows, columns);
  if (proposals.size() != columns) __builtin_trap();
  TNumberFormatParser numbers;
  std::string plain, prepared;
  for (size_t c = 0; c < columns; ++c) {
    const TColumnProposal& p = proposals[c];
    TNumberColumnReader reader(numbers);
    int row = p.DateFormat.empty() ? -1 : TDateFormatDetector::RowOf(p.DateFormat);
    for (const auto& r : rows) {
      if (c >= r.size()) continue;
      TNumberFormat format;
      auto result = reader.Read(r[c], plain, format);
      if (p.Type == ftInteger || p.Type == ftFloat) {
        if (result == TNumberColumnReader::TResult::NotNumber) __builtin_trap();
        bool whole, fits;
        if (result == TNumberColumnReader::TResult::Number &&
            (!IsPlainNumberText(plain, whole, fits) || (p.Type == ftInteger && !(whole && fits))))
          __builtin_trap();
      }
      if (p.Type == ftDateTime || p.Type == ftTimeStamp) {
        if (row < 0) __builtin_trap();
        if (result == TNumberColumnReader::TResult::Null) continue;  // no value: not part of the decision
        if (!TDateFormatDetector::PrepareValue(r[c], prepared) ||
            !TDateFormatDetector::RowRegex(static_cast<size_t>(row)).Matches(prepared))
          __builtin_trap();
      }
    }
  }
  return 0;
}

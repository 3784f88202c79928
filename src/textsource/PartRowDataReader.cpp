#include "textsource/PartRowDataReader.h"

#include <algorithm>

namespace tabulon {

int64_t TPartRowDataReader::RecordCount() {
  const int64_t all = inner_->RecordCount();
  if (all < 0) return -1;  // not known (standard input)
  int64_t n = all + 1 - start_;
  return std::max<int64_t>(0, std::min(n, max_));
}

}  // namespace tabulon

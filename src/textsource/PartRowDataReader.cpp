#include "textsource/PartRowDataReader.h"

#include <algorithm>

namespace tabulon {

int64_t TPartRowDataReader::RecordCount() {
  int64_t n = inner_->RecordCount() + 1 - start_;
  return std::max<int64_t>(0, std::min(n, max_));
}

}  // namespace tabulon

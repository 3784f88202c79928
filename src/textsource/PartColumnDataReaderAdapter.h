// TPartColumnDataReaderAdapter: owns the current column wrapper and replaces it
// on request.
#pragma once

#include <memory>
#include <vector>

#include "textsource/PartColumnDataReader.h"

namespace tabulon {

class TPartColumnDataReaderAdapter {
 public:
  // Frees the wrapper made last, makes and keeps a new one over `inner`.
  TPartColumnDataReader* Wrap(TDataReader* inner, std::vector<int> positions) {
    wrapper_ = std::make_unique<TPartColumnDataReader>(inner, std::move(positions));
    return wrapper_.get();
  }
  TPartColumnDataReader* Current() const { return wrapper_.get(); }

 private:
  std::unique_ptr<TPartColumnDataReader> wrapper_;
};

}  // namespace tabulon

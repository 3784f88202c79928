// TReadParser: the common base of the layout detectors of source kinds (empty; the
// text kind's detector is TTxtReadParser).
#pragma once

namespace tabulon {

class TReadParser {
 public:
  virtual ~TReadParser() = default;
};

}  // namespace tabulon

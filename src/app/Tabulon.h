// TTabulon: the product's application class; its Instance makes the object on
// first use.
#pragma once

#include "app/Granary.h"

namespace tabulon {

class TTabulon : public TGranary {
 public:
  TTabulon() = default;
  // The application object, created (and initialised) when none exists yet.
  static TTabulon& Instance();
};

}  // namespace tabulon

// TSessionObjectFactory: what the command line needs to know about session files.
// The operations that create sessions, executors and outputers join this interface
// with the classes they create.
#pragma once

#include <string>

#include "core/RttiUtil.h"

namespace tabulon {

class TSessionObjectFactory : public TObject {
 public:
  virtual bool IsSessionFile(const std::string& fileName) const = 0;
};

}  // namespace tabulon

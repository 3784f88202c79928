// EConvertError: a text that should be a number or a date and time is not one, or
// its parts do not make a valid value. The message quotes the offending text.
#pragma once

#include <string>

#include "platform/Errors.h"

namespace tabulon {

class EConvertError : public EError {
 public:
  explicit EConvertError(const std::string& message) : EError(message) {}
};

}  // namespace tabulon

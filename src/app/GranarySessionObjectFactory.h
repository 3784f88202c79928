// TGranarySessionObjectFactory: this product's registrations: the ".ldr" and
// ".ldm" session files, the text source kind "Txt" and the table target kind.
#pragma once

#include "session/ConvertSessionObjectFactory.h"

namespace tabulon {

class TGranarySessionObjectFactory : public TConvertSessionObjectFactory {
 public:
  void RegisterFileExtensions() override;
  void RegisterSessionFileSettings() override;
  void RegisterTypeClasses() override;
};

}  // namespace tabulon

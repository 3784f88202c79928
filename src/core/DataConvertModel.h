// TDataConvertModel: the base of every option record of a session. A record
// writes its keys into one section of a session file and reads them back.
#pragma once

#include <string>

#include "core/RttiUtil.h"

namespace tabulon {

class TDataConvertModel : public TObject {
 public:
  virtual void SaveToFile(const std::string& fileName, const std::string& section) = 0;
  virtual void LoadFromFile(const std::string& fileName, const std::string& section) = 0;
  // The two records hold equal settings (used to detect unsaved changes).
  virtual bool SameAs(const TDataConvertModel& other) const = 0;
  // Recomputes derived data after a load or an edit.
  virtual void Refresh() {}
  // A multi-line description for the debug log.
  virtual std::string Describe() const { return "DataConvertModel class " + ClassName(); }
};

}  // namespace tabulon

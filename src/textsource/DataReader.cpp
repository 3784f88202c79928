/*
 * Gives the base reader's position text, debug text and a shared empty string that readers can
 * hand out by reference.
 */
#include "textsource/DataReader.h"

namespace tabulon {

std::string TDataReader::PositionText() const { return " Row " + std::to_string(CurrentIndex()); }

std::string TDataReader::DebugText() const {
  return "DataReader class " + ClassName() + "\r\n Desc: " + SourceDesc();
}

// A function-local static, so the returned reference stays valid for the whole run and never
// changes.
const std::string& TDataReader::EmptyText() {
  static const std::string empty;
  return empty;
}

}  // namespace tabulon

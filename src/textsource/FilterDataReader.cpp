/*
 * Builds the debug text: this wrapper's class, then its inner reader's text on the next line.
 */
#include "textsource/FilterDataReader.h"

namespace tabulon {

std::string TFilterDataReader::DebugText() const {
  return "FilterDataReader class " + ClassName() + "\r\n " + inner_->DebugText();
}

}  // namespace tabulon

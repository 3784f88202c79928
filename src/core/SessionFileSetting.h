// TSessionFileSetting: how the files of one conversion type are listed, filtered,
// named and sectioned.
#pragma once

#include <string>

namespace tabulon {

struct TSessionFileSetting {
  std::string ListName;     // recent-files list under the product's store key
  std::string Filter;       // file dialog filter
  std::string DefaultExt;   // without dot
  std::string SectionName;  // the session's section in the file
};

}  // namespace tabulon

// TDefinedValuesParser: the substitution variables of the SQL window. Lines of
// the form "DEFINE name=value …" assign values; "&&name" elsewhere in the text is
// replaced by the value of a defined name. The DEFINE lines stay in the text (the
// script runner skips them).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/NameValueList.h"

namespace tabulon {

class TDefinedValuesParser {
 public:
  // The text lines worked on.
  std::vector<std::string> Lines;
  // name=value, names without regard to case.
  TNameValueList Defines;

  void SetText(std::string_view text);
  std::string Text() const;

  // Collects the definitions of every line into Defines.
  void CollectDefines();
  // Collects, then replaces every "&&name" of a defined name by its value (the
  // reference is matched exactly as written); undefined references stay.
  // Answers the substituted text.
  std::string Substitute();

  // A text split as a command line is: characters up to code 32 separate tokens,
  // double quotes group (blanks included) and are removed, an empty "" before a
  // token is skipped.
  static std::vector<std::string> SplitCommandLine(std::string_view text);
};

}  // namespace tabulon

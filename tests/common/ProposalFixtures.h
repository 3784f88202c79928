// Real-looking text files and what the wizard should propose for each: the
// header flag, the delimiter and a field type per column. Shared by the
// inference tests and the wizard's offscreen import test.
#pragma once

#include <string>
#include <vector>

namespace tabulon::test {

struct TProposalFixture {
  std::string Name;     // file name, also the case's name
  std::string Content;  // UTF-8 text
  bool Header;
  char32_t Delimiter;
  std::vector<std::string> Types;  // ftXxx per column
  int DataRows;                    // records below the header
};

const std::vector<TProposalFixture>& ProposalFixtures();

}  // namespace tabulon::test

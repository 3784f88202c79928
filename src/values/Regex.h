// TRegex: one PCRE2 pattern (8-bit, UTF mode, "$" only at the very end),
// compiled and JIT-compiled once when constructed; matching allocates nothing
// (each thread keeps one match block). Subjects must be valid UTF-8: callers check
// once with IsValidUtf8 (an invalid text never reaches PCRE2, which would
// otherwise report an error or, on the JIT path, misbehave).
#pragma once

#include <array>
#include <bitset>
#include <string>
#include <string_view>

namespace tabulon {

class TRegex {
 public:
  static constexpr int kMaxGroups = 15;

  // Capture spans of the last match: group i is Text(i); an unset group is empty.
  struct TGroups {
    static constexpr size_t kUnset = ~size_t(0);  // PCRE2_UNSET
    std::array<size_t, 2 * (kMaxGroups + 1)> Offsets;  // the first 2 * Count are set
    std::string_view Subject;
    int Count = 0;  // groups + 1 (group 0 is the whole match)
    bool IsSet(int i) const { return i >= 0 && i < Count && Offsets[2 * i] != kUnset; }
    std::string_view Text(int i) const {
      return IsSet(i) ? Subject.substr(Offsets[2 * i], Offsets[2 * i + 1] - Offsets[2 * i]) : std::string_view();
    }
  };

  // Raises EError "Invalid regular expression: " + pattern + ": " + reason.
  explicit TRegex(std::string pattern);
  ~TRegex();
  TRegex(const TRegex&) = delete;
  TRegex& operator=(const TRegex&) = delete;

  const std::string& Pattern() const { return pattern_; }
  int GroupCount() const { return groupCount_; }

  // Whether the pattern matches `subject` (valid UTF-8). A match that needs more
  // than 10000 backtracking steps (only pathological texts do) counts as none.
  bool Matches(std::string_view subject) const;
  // The same, filling `groups` on success.
  bool Match(std::string_view subject, TGroups& groups) const;
  // Matches without the start shortcut below; for checking that shortcut.
  bool MatchesUnfiltered(std::string_view subject) const { return Run(subject) > 0; }

 private:
  int Run(std::string_view subject) const;
  // PCRE2's own start information, checked before calling it: a subject
  // shorter than the shortest match, or starting with a byte no match starts
  // with, is refused without a call (most table rows fail on the first byte).
  bool MayMatch(std::string_view subject) const {
    if (subject.size() < minLength_) return false;
    return subject.empty() || firstBytes_.test(static_cast<unsigned char>(subject[0]));
  }

  std::string pattern_;
  void* code_ = nullptr;  // pcre2_code_8
  bool jit_ = false;
  int groupCount_ = 0;
  size_t minLength_ = 0;            // in code points, so never more than the bytes
  std::bitset<256> firstBytes_;     // possible first bytes (all when unknown)
};

}  // namespace tabulon

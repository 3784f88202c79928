#define PCRE2_CODE_UNIT_WIDTH 8
#include "values/Regex.h"

#include <pcre2.h>

#include <memory>

#include "platform/Errors.h"

namespace tabulon {

namespace {

struct MatchDataDeleter {
  void operator()(pcre2_match_data* d) const { pcre2_match_data_free(d); }
};

// One match block per thread, large enough for every pattern we compile.
pcre2_match_data* ThreadMatchData() {
  thread_local std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(
      pcre2_match_data_create(TRegex::kMaxGroups + 1, nullptr));
  return data.get();
}

// Anchored date patterns need a handful of backtracking steps on any real value;
// a long run that two neighbouring repeats can share ("1" + 100 KB of blanks
// against "\s+(...)*\s+") would take seconds. Past this limit a match counts
// as no match.
constexpr uint32_t kMatchLimit = 10000;

pcre2_match_context* MatchContext() {
  static pcre2_match_context* context = [] {
    pcre2_match_context* c = pcre2_match_context_create(nullptr);
    pcre2_set_match_limit(c, kMatchLimit);
    return c;
  }();
  return context;
}

}  // namespace

static_assert(TRegex::TGroups::kUnset == PCRE2_UNSET);

TRegex::TRegex(std::string pattern) : pattern_(std::move(pattern)) {
  int error = 0;
  PCRE2_SIZE offset = 0;
  pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern_.data()), pattern_.size(),
                                   PCRE2_UTF | PCRE2_DOLLAR_ENDONLY, &error, &offset, nullptr);
  if (!code) {
    PCRE2_UCHAR message[256];
    pcre2_get_error_message(error, message, sizeof message);
    throw EError("Invalid regular expression: " + pattern_ + ": " + reinterpret_cast<const char*>(message));
  }
  uint32_t groups = 0;
  pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &groups);
  if (groups > static_cast<uint32_t>(kMaxGroups)) {
    pcre2_code_free(code);
    throw EError("Invalid regular expression: " + pattern_ + ": too many groups");
  }
  groupCount_ = static_cast<int>(groups);
  uint32_t minLength = 0;
  if (pcre2_pattern_info(code, PCRE2_INFO_MINLENGTH, &minLength) == 0) minLength_ = minLength;
  uint32_t firstType = 0;
  pcre2_pattern_info(code, PCRE2_INFO_FIRSTCODETYPE, &firstType);
  const uint8_t* bitmap = nullptr;
  if (firstType == 1) {
    uint32_t unit = 0;
    pcre2_pattern_info(code, PCRE2_INFO_FIRSTCODEUNIT, &unit);
    uint32_t flags = 0;
    pcre2_pattern_info(code, PCRE2_INFO_ALLOPTIONS, &flags);
    firstBytes_.set(unit & 0xFF);
    if (flags & PCRE2_CASELESS) firstBytes_.set();  // not used by the table; stay safe
  } else if (pcre2_pattern_info(code, PCRE2_INFO_FIRSTBITMAP, &bitmap) == 0 && bitmap) {
    for (int b = 0; b < 256; ++b)
      if (bitmap[b / 8] & (1u << (b % 8))) firstBytes_.set(static_cast<size_t>(b));
  } else {
    firstBytes_.set();
  }
  // Without JIT support the interpreter serves; only slower.
  jit_ = pcre2_jit_compile(code, PCRE2_JIT_COMPLETE) == 0;
  code_ = code;
}

TRegex::~TRegex() { pcre2_code_free(static_cast<pcre2_code*>(code_)); }

int TRegex::Run(std::string_view subject) const {
  auto* code = static_cast<pcre2_code*>(code_);
  pcre2_match_data* data = ThreadMatchData();
  auto s = reinterpret_cast<PCRE2_SPTR>(subject.data());
  if (jit_) return pcre2_jit_match(code, s, subject.size(), 0, 0, data, MatchContext());
  return pcre2_match(code, s, subject.size(), 0, PCRE2_NO_UTF_CHECK, data, MatchContext());
}

bool TRegex::Matches(std::string_view subject) const { return MayMatch(subject) && Run(subject) > 0; }

bool TRegex::Match(std::string_view subject, TGroups& groups) const {
  if (!MayMatch(subject)) return false;
  int rc = Run(subject);
  if (rc <= 0) return false;
  const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(ThreadMatchData());
  groups.Subject = subject;
  groups.Count = groupCount_ + 1;
  for (int i = 0; i < groups.Count; ++i) {
    // Groups past the highest one that took part in the match are unset.
    if (i < rc) {
      groups.Offsets[2 * i] = ov[2 * i];
      groups.Offsets[2 * i + 1] = ov[2 * i + 1];
    } else {
      groups.Offsets[2 * i] = PCRE2_UNSET;
      groups.Offsets[2 * i + 1] = PCRE2_UNSET;
    }
  }
  return true;
}

}  // namespace tabulon

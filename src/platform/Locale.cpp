/*
 * Reads number, time and month texts from the environment's locale through a locale_t object,
 * converts them to UTF-8, and caches the result. Two process-wide pointers, guarded by one mutex,
 * hold the state: an injected TLocaleInfo, which SystemLocale prefers, and the environment's
 * values, read lazily on first need. SetSystemLocale and TScopedLocale replace the injected
 * values, while ResetSystemLocale drops both so the environment is read again on the next call.
 */
#include "platform/Locale.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include "platform/Utf8.h"

namespace tabulon {

namespace {

std::mutex localeLock;
std::unique_ptr<TLocaleInfo> injected;
std::unique_ptr<TLocaleInfo> fromEnvironment;

// nl_langinfo texts are in the locale's own code set.
std::string ToUtf8(const char* text, const std::string& codeset) {
  std::string in = text ? text : "";
  if (in.empty() || codeset.empty() || SameText(codeset, "UTF-8") || SameText(codeset, "ANSI_X3.4-1968"))
    return in;
  iconv_t cd = iconv_open("UTF-8", codeset.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return in;
  // Four output bytes per input byte suffice, since each character takes at least one input byte
  // and at most four in UTF-8.
  std::string out(in.size() * 4 + 4, '\0');
  // iconv takes non-const char pointers, so it works on the copy in `in`.
  char* ip = in.data();
  size_t il = in.size();
  char* op = out.data();
  size_t ol = out.size();
  size_t r = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return in;
  // ol is the space left unused, so this keeps only the bytes written.
  out.resize(out.size() - ol);
  return out;
}

std::string LanguageOf(const std::string& localeName) {
  // "de_DE.UTF-8@euro" -> language "de", territory "DE".
  static const std::map<std::string, std::string> languages = {
      {"en", "English"},  {"de", "German"},     {"fr", "French"},   {"es", "Spanish"},   {"it", "Italian"},
      {"pt", "Portuguese"}, {"nl", "Dutch"},    {"sv", "Swedish"},  {"da", "Danish"},    {"nb", "Norwegian"},
      {"fi", "Finnish"},  {"pl", "Polish"},     {"cs", "Czech"},    {"sk", "Slovak"},    {"hu", "Hungarian"},
      {"ru", "Russian"},  {"uk", "Ukrainian"},  {"tr", "Turkish"},  {"el", "Greek"},     {"ja", "Japanese"},
      {"zh", "Chinese"},  {"ko", "Korean"},     {"ar", "Arabic"},   {"he", "Hebrew"},    {"ro", "Romanian"},
      {"bg", "Bulgarian"}, {"hr", "Croatian"},  {"sl", "Slovenian"}, {"sr", "Serbian"},  {"lt", "Lithuanian"},
      {"lv", "Latvian"},  {"et", "Estonian"},   {"id", "Indonesian"}, {"th", "Thai"},    {"vi", "Vietnamese"}};
  static const std::map<std::string, std::string> territories = {
      {"US", "United States"}, {"GB", "United Kingdom"}, {"DE", "Germany"}, {"AT", "Austria"},
      {"CH", "Switzerland"},   {"FR", "France"},         {"BE", "Belgium"}, {"CA", "Canada"},
      {"ES", "Spain"},         {"MX", "Mexico"},         {"IT", "Italy"},   {"PT", "Portugal"},
      {"BR", "Brazil"},        {"NL", "Netherlands"},    {"SE", "Sweden"},  {"DK", "Denmark"},
      {"NO", "Norway"},        {"FI", "Finland"},        {"PL", "Poland"},  {"CZ", "Czech Republic"},
      {"RU", "Russia"},        {"UA", "Ukraine"},        {"TR", "Turkey"},  {"GR", "Greece"},
      {"JP", "Japan"},         {"CN", "China"},          {"TW", "Taiwan"},  {"KR", "Korea"},
      {"AU", "Australia"},     {"NZ", "New Zealand"},    {"IE", "Ireland"}, {"IN", "India"}};
  // Example: "de_DE.UTF-8@euro" gives base "de_DE", language "de" and territory "DE", hence
  // "German (Germany)". Codes missing from the tables stay as written: "xx_YY" gives "xx (YY)".
  std::string base = localeName.substr(0, localeName.find_first_of(".@"));
  if (base.empty() || base == "C" || base == "POSIX") return "English (United States)";
  std::string lang = base.substr(0, base.find('_'));
  std::string terr = base.find('_') == std::string::npos ? "" : base.substr(base.find('_') + 1);
  auto l = languages.find(lang);
  std::string text = l != languages.end() ? l->second : lang;
  if (!terr.empty()) {
    auto t = territories.find(terr);
    text += " (" + (t != territories.end() ? t->second : terr) + ")";
  }
  return text;
}

std::string EnvLocaleName() {
  // The first of these variables that is set and non-empty supplies the name; none set gives "C".
  for (const char* var : {"LC_ALL", "LC_NUMERIC", "LC_TIME", "LANG"}) {
    const char* v = std::getenv(var);
    if (v && *v) return v;
  }
  return "C";
}

}  // namespace

TLocaleInfo ReadEnvironmentLocale() {
  TLocaleInfo info;
  // The empty name asks newlocale to take the locale names from the environment. When that fails,
  // every field keeps its "C" default, LocaleName included.
  locale_t loc = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0)) return info;  // an unknown locale name: keep the "C" values
  // Read first because every text below is converted from this code set.
  std::string codeset = nl_langinfo_l(CODESET, loc);
  info.LocaleName = EnvLocaleName();
  std::string radix = ToUtf8(nl_langinfo_l(RADIXCHAR, loc), codeset);
  // An empty radix keeps ".", but the thousand separator is taken even when empty, so a locale
  // without one replaces "," by "".
  if (!radix.empty()) info.DecimalSeparator = radix;
  info.ThousandSeparator = ToUtf8(nl_langinfo_l(THOUSEP, loc), codeset);
  std::string am = ToUtf8(nl_langinfo_l(AM_STR, loc), codeset);
  std::string pm = ToUtf8(nl_langinfo_l(PM_STR, loc), codeset);
  // A locale without a 12-hour clock leaves them empty; the texts are still needed to read times.
  if (!am.empty()) info.TimeAMString = am;
  if (!pm.empty()) info.TimePMString = pm;
  for (int m = 0; m < 12; ++m) {
    std::string s = ToUtf8(nl_langinfo_l(static_cast<nl_item>(ABMON_1 + m), loc), codeset);
    std::string l = ToUtf8(nl_langinfo_l(static_cast<nl_item>(MON_1 + m), loc), codeset);
    // Empty month names keep the English defaults, one month at a time.
    if (!s.empty()) info.ShortMonthNames[static_cast<size_t>(m)] = s;
    if (!l.empty()) info.LongMonthNames[static_cast<size_t>(m)] = l;
  }
  info.LanguageName = LanguageOf(info.LocaleName);
  // Freed only after the last nl_langinfo_l call, whose results point into this locale.
  freelocale(loc);
  return info;
}

const TLocaleInfo& SystemLocale() {
  std::lock_guard<std::mutex> guard(localeLock);
  if (injected) return *injected;
  // Later changes to the environment are not seen until ResetSystemLocale drops the cache.
  if (!fromEnvironment) fromEnvironment = std::make_unique<TLocaleInfo>(ReadEnvironmentLocale());
  return *fromEnvironment;
}

void SetSystemLocale(const TLocaleInfo& info) {
  std::lock_guard<std::mutex> guard(localeLock);
  injected = std::make_unique<TLocaleInfo>(info);
}

void ResetSystemLocale() {
  std::lock_guard<std::mutex> guard(localeLock);
  injected.reset();
  fromEnvironment.reset();
}

TScopedLocale::TScopedLocale(const TLocaleInfo& info) {
  std::lock_guard<std::mutex> guard(localeLock);
  hadOverride_ = injected != nullptr;
  // The earlier override is saved by value so the destructor can restore it; nested scopes unwind
  // in reverse order.
  if (hadOverride_) saved_ = *injected;
  injected = std::make_unique<TLocaleInfo>(info);
}

TScopedLocale::~TScopedLocale() {
  std::lock_guard<std::mutex> guard(localeLock);
  // When no override existed before, the injection is removed, which also drops any
  // SetSystemLocale made during the scope.
  if (hadOverride_)
    injected = std::make_unique<TLocaleInfo>(saved_);
  else
    injected.reset();
}

}  // namespace tabulon

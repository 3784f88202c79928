/*
 * Default behaviour of the per-kind database helpers: escaping string literals, parameter
 * placeholders and quoting and qualifying names, which a kind's subclass overrides where its SQL
 * differs.
 */
#include "dbtarget/DBHelper.h"

#include "platform/Errors.h"
#include "platform/Utf8.h"

namespace tabulon {

// Doubles each single quote, so it's becomes it''s; the enclosing quotes are left to the caller.
std::string TDBHelper::EscapeString(const std::string& text) const {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out;
}

std::string TDBHelper::GetParamExpression(const std::string& paramName, const std::string&) const {
  return ":" + paramName;
}

std::string TDBHelper::GetLobParamExpression(const std::string& paramName, const std::string&) const {
  return ":" + paramName;
}

// A subclass whose NeedStringToDateFunction is true must override this; the base raises rather
// than return an empty function name.
std::string TDBHelper::GetStringToDateFunction(TFieldType) const {
  if (NeedStringToDateFunction())
    throw EError("Class: " + ClassName() + " Should implement GetStringToDateFunction");
  return std::string();
}

bool TDBHelper::UseQueryRecCount(TUniConnection*, const std::string&) const { return true; }

void TDBHelper::AdjustFieldTypes(TNameValueList&) const {}

// Schema and table are trimmed and quoted separately; an empty or blank schema gives the quoted
// table alone, with no leading dot.
std::string TDBHelper::GetQualifiedName(const std::string& schema, const std::string& table) const {
  std::string s = Trim(schema);
  std::string name = QuoteName(Trim(table));
  return s.empty() ? name : QuoteName(s) + "." + name;
}

std::string TDBHelper::QuoteNameList(const std::vector<std::string>& names) const {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) out += ",";
    out += QuoteName(names[i]);
  }
  return out;
}

}  // namespace tabulon

// TSqliteDBHelper: the SQLite dialect. Names are quoted so that any name is one
// valid identifier and can never end the identifier early: "[" + name + "]" when
// the name holds no "]" (SQLite's brackets have no escape), otherwise a
// double-quoted identifier with inner double quotes doubled. A name already
// written as a well-formed bracketed identifier ("[x]") is kept.
#pragma once

#include "dbtarget/DBHelper.h"

namespace tabulon {

class TSqliteDBHelper : public TDBHelper {
 public:
  // Fails with "A name can not contain a NUL character" for such a name.
  std::string QuoteName(const std::string& name) const override;
  // "INSERT OR REPLACE INTO " + qualified table + " (" + names + ")" + CR LF +
  // "VALUES (" + values + ")"; the key field is not used (the table's own keys
  // decide what is replaced).
  std::string GetUpsertSql(const std::string& schema, const std::string& table,
                           const std::vector<std::string>& valueTexts, const std::vector<std::string>& fieldNames,
                           const std::string& keyField) const override;
  bool NeedStringToDateFunction() const override { return false; }
  std::string GetLimitSql(const std::string& sql, int count) const override;

  // True for "[" + text without "]" + "]".
  static bool IsBracketedIdentifier(const std::string& name);
};

}  // namespace tabulon

// TPostgresDBHelper: the PostgreSQL dialect. Every name is one double-quoted
// identifier with inner double quotes doubled, so any name (mixed case, blanks,
// quotes, UTF-8) stays one identifier; brackets are never used.
#pragma once

#include "dbtarget/DBHelper.h"

namespace tabulon {

class TPostgresDBHelper : public TDBHelper {
 public:
  // Fails with "A name can not contain a NUL character" for such a name.
  std::string QuoteName(const std::string& name) const override;
  // "INSERT INTO " + table + " (" + names + ")" + CR LF + "VALUES (" + values + ")"
  // + CR LF + "ON CONFLICT (" + key + ") DO UPDATE SET " + every other field =
  // EXCLUDED.field (DO NOTHING when the key is the only field).
  std::string GetUpsertSql(const std::string& schema, const std::string& table,
                           const std::vector<std::string>& valueTexts, const std::vector<std::string>& fieldNames,
                           const std::string& keyField) const override;
  bool NeedStringToDateFunction() const override { return false; }
  std::string GetTestSql() const override { return "SELECT 1"; }
  std::string GetLimitSql(const std::string& sql, int count) const override;
  std::string GetBlobTypeName() const override { return "bytea"; }
  std::string GetClobTypeName() const override { return "text"; }
  // Byte fields are bytea (the shared type map offers a bit string, which holds
  // bits, not a value's bytes).
  void AdjustFieldTypes(TNameValueList& fieldTypes) const override;
};

}  // namespace tabulon

// TDBFieldTypeMap: column types of one database kind to another's, through 23
// generic type names (char, varchar, clob, bigint, …), with size suffixes carried
// over and adjusted to the destination's limits. Used when a table is proposed from
// a database table of another (or the same) kind.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "dbtarget/DBHelper.h"
#include "platform/NameValueList.h"

namespace tabulon {

class TDBFieldTypeMap {
 public:
  TDBFieldTypeMap();
  ~TDBFieldTypeMap();

  // Store the kind text and select its table (the eight kinds of
  // EnumFieldTypeMap.h; another kind leaves no table selected). The destination's
  // helper is made when its class is registered.
  void SetSourceKind(const std::string& kind);
  void SetDestKind(const std::string& kind);

  // One type text converted; "" when either table is missing.
  std::string ConvertType(const std::string& dbType);
  // Field name = type text, converted (different kinds) or fixed for the kind (the
  // same kind); a new list.
  TNameValueList ConvertTypes(const TNameValueList& fieldTypes);
  // The major version of the current target's SQL Server; 12 without one.
  virtual int GetSqlServerMajorVersion() const;

  // "varchar(300)" -> 300; 0 when there is no number in parentheses.
  static int SizeOf(const std::string& type);

 private:
  std::string AdjustSize(const std::string& type) const;
  std::string OldSqlServerTypes(const std::string& type) const;

  std::array<TNameValueList, 8> sourceTables_;
  std::array<TNameValueList, 8> destTables_;
  int source_ = -1, dest_ = -1;
  std::string sourceKind_, destKind_;          // as given
  std::string sourceKindLower_, destKindLower_;  // normalised, lower case
  std::unique_ptr<TDBHelper> destHelper_;
};

}  // namespace tabulon

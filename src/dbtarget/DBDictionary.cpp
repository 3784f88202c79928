/*
 * Reads database structure through the connection's catalogue. TDBDictionary keeps the connection
 * and a helper made for its normalised provider name, and the helper quotes the names in the
 * select, count and drop statements. TUniDBDictionary asks the catalogue for tables, views,
 * columns and indexes. It splits each declared column type with SplitDeclaredType and rebuilds its
 * text with TypeText. GetTableInfo fills columns first, then indexes, then constraints, all into
 * one TTableInfo.
 */
#include "dbtarget/DBDictionary.h"

#include "core/DBTypeUtil.h"
#include "dbtarget/DBLogonOption.h"
#include "dbtarget/sqlite/SqliteCatalog.h"
#include "dbtarget/UniConnection.h"
#include "dbtarget/UniQuery.h"
#include "log/Log.h"
#include "platform/Utf8.h"

namespace tabulon {

namespace {

bool OneOf(const std::string& s, std::initializer_list<const char*> list) {
  for (const char* x : list)
    if (s == x) return true;
  return false;
}

// The type text the dictionary reports for a column.
std::string TypeText(const TDeclaredType& t, bool withMax) {
  // Decimal and numeric carry length and scale together: declared "numeric(10,2)" gives
  // "numeric(10,2)", and "decimal(5)", whose scale SplitDeclaredType sets to "0", gives
  // "decimal(5,0)".
  if (OneOf(t.DataType, {"decimal", "numeric"}))
    return t.Length.empty() ? t.DataType : t.DataType + "(" + t.Length + "," + t.Scale + ")";
  // With withMax (GetTableInfo), varchar2 and nvarchar2 are also sized and a length of -1 is
  // spelled MAX. Without it (GetDBFieldTypes), "varchar(-1)" stays as written and "varchar2(20)"
  // loses its size.
  bool sized = withMax ? OneOf(t.DataType, {"varchar", "nvarchar", "varchar2", "nvarchar2", "vargraphic", "varbinary",
                                            "char", "nchar"})
                       : OneOf(t.DataType, {"varchar", "nvarchar", "char", "nchar", "vargraphic", "varbinary"});
  // A sized type declared without a length, such as plain "varchar", is returned bare.
  if (sized && !t.Length.empty())
    return t.DataType + "(" + (withMax && t.Length == "-1" ? std::string("MAX") : t.Length) + ")";
  return t.DataType;
}

}  // namespace

// Cuts at the first "(" and the next ")": " NUMERIC( 10 , 2 )" gives DataType "numeric", Length
// "10", Scale "2". Without ")" the arguments run to the end; without "(" the whole trimmed text is
// the type.
TDeclaredType SplitDeclaredType(const std::string& declared) {
  TDeclaredType t;
  size_t open = declared.find('(');
  t.DataType = AsciiLower(Trim(declared.substr(0, open)));
  if (open != std::string::npos) {
    size_t close = declared.find(')', open);
    std::string args = declared.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    size_t comma = args.find(',');
    t.Length = Trim(args.substr(0, comma));
    if (comma != std::string::npos) t.Scale = Trim(args.substr(comma + 1));
    // Only decimal and numeric get a default scale of "0"; "varchar(20)" keeps an empty Scale.
    if (t.Scale.empty() && OneOf(t.DataType, {"decimal", "numeric"}) && !t.Length.empty()) t.Scale = "0";
  }
  return t;
}

TDBDictionary::TDBDictionary() = default;
TDBDictionary::~TDBDictionary() = default;

// The old helper is dropped first, so clearing the connection leaves no helper and Helper()
// raises; the role class is chosen by the normalised provider name.
void TDBDictionary::SetConnection(TUniConnection* connection) {
  connection_ = connection;
  helper_.reset();
  if (connection_) helper_ = CreateRoleObject<TDBHelper>(NormalizeDBType(connection_->ProviderName), "DBHelper");
}

TUniConnection& TDBDictionary::Conn() const {
  if (!connection_) throw EError("The dictionary has no connection");
  return *connection_;
}

TDBHelper& TDBDictionary::Helper() const {
  if (!helper_) throw EError("The dictionary has no connection");
  return *helper_;
}

std::string TDBDictionary::GetProviderName() const { return connection_ ? connection_->ProviderName : ""; }

std::string TDBDictionary::GetDatabase() const { return connection_ ? connection_->Database : ""; }

std::string TDBDictionary::GetDatabaseName() const { return connection_ ? ConnectionDisplayName(*connection_) : ""; }

bool TDBDictionary::SupportsSchema() const {
  std::string p = AsciiLower(GetProviderName());
  return !(p == "access" || p == "sqlite" || p == "dbf");
}

std::string TDBDictionary::GetQualifiedName(const std::string& schema, const std::string& table) const {
  return Helper().GetQualifiedName(schema, table);
}

std::string TDBDictionary::GetSelectSql(const std::string& schema, const std::string& table) const {
  return "select * from " + GetQualifiedName(schema, table);
}

std::string TDBDictionary::GetCountSql(const std::string& schema, const std::string& table) const {
  return "select count(1) from " + GetQualifiedName(schema, table);
}

std::string TDBDictionary::GetDropTableSql(const std::string& schema, const std::string& table) const {
  return "drop table " + GetQualifiedName(schema, table);
}

bool TDBDictionary::UseQueryRecCount(const std::string& sql) const {
  return Helper().UseQueryRecCount(connection_, sql);
}

std::vector<std::string> TDBDictionary::GetFieldNames(const std::string& schema, const std::string& table) {
  std::vector<std::string> names;
  try {
    // "where 1=0" returns no rows but still yields the column list; any failure, including a
    // missing connection raised by Conn(), is caught below and gives an empty list.
    std::string sql = GetSelectSql(schema, table) + " where 1=0";
    TLog::Global().Info("TDBDictionary.GetFieldNames: " + sql);
    TUniQuery q(&Conn());
    q.SetSQL(sql);
    q.Open();
    names = q.FieldNames();
  } catch (const std::exception&) {
    // The caller asks whether the table has fields; a failure answers none.
  }
  return names;
}

// Fills a throwaway TTableInfo with GetIndexes alone, then keeps the column of each UNIQUE index
// that has exactly one column; composite indexes, whose column text holds a comma, are skipped.
std::vector<std::string> TDBDictionary::GetUniqueIndexFields(const std::string& schema, const std::string& table) {
  TTableInfo scratch(schema, table);
  GetIndexes(schema, table, scratch);
  std::vector<std::string> fields;
  for (size_t i = 0; i < scratch.Indexes.Count(); ++i) {
    std::string name = scratch.Indexes.Name(i);
    std::string cols = scratch.Indexes.ValueFromIndex(i);
    if (scratch.IndexKinds.Value(name) == "UNIQUE" && cols.find(',') == std::string::npos) fields.push_back(cols);
  }
  return fields;
}

void TUniDBDictionary::GetIndexes(const std::string&, const std::string& table, TTableInfo& info) {
  for (const auto& ix : CatalogIndexes(Conn(), ToMetaDataName(table))) {
    // The primary key's own index is the key, which GetConstraints reports.
    if (ix.Origin == "pk") continue;
    // Kinds and column lists are both keyed by index name, so GetUniqueIndexFields can pair them;
    // columns are joined by commas without spaces, e.g. "a,b".
    info.IndexKinds.Put(ix.Name, ix.Unique ? "UNIQUE" : "NON_UNIQUE");
    std::string cols;
    for (size_t i = 0; i < ix.Columns.size(); ++i) cols += (i ? "," : "") + ix.Columns[i];
    info.Indexes.Put(ix.Name, cols);
  }
}

std::vector<std::string> TUniDBDictionary::GetTables(const std::string&) {
  return CatalogObjectNames(Conn(), "table");
}

std::vector<std::string> TUniDBDictionary::GetViews(const std::string&) { return CatalogObjectNames(Conn(), "view"); }

TNameValueList TUniDBDictionary::GetDBFieldTypes(const std::string& schema, const std::string& table) {
  TLog::Global().Info("TDBDictionary.GetDBFieldTypes: " + schema + "." + table);
  TNameValueList types;
  for (const auto& c : CatalogColumns(Conn(), ToMetaDataName(table)))
    types.Put(c.Name, TypeText(SplitDeclaredType(c.DeclaredType), false));
  return types;
}

std::unique_ptr<TTableInfo> TUniDBDictionary::GetTableInfo(const std::string& schema, const std::string& table) {
  TLog::Global().Info("TDBDictionary.GetTableInfo: " + schema + "." + table);
  auto info = std::make_unique<TTableInfo>(schema, table);
  for (const auto& c : CatalogColumns(Conn(), ToMetaDataName(table))) {
    info->FieldNames.push_back(c.Name);
    info->FieldTypes.Put(c.Name, TypeText(SplitDeclaredType(c.DeclaredType), true));
    // NotNulls holds BoolText of the flag; default values are stored exactly as the catalogue
    // reports them.
    info->NotNulls.Put(c.Name, BoolText(c.NotNull));
    info->DefaultValues.Put(c.Name, c.DefaultValue);
  }
  // Indexes come before constraints: GetIndexes skips the primary key's index, leaving the key to
  // GetConstraints, which does nothing in the base class.
  GetIndexes(schema, table, *info);
  GetConstraints(schema, table, *info);
  return info;
}

}  // namespace tabulon

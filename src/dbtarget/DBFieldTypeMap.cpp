/*
 * Converts column type texts between database kinds in two lookups: a per-kind source table names
 * each native type's generic type, and a destination table gives each generic type's spelling for
 * the target kind. ConvertType splits off the size suffix, picks the generic type, looks it up for
 * the destination, reattaches the suffix and applies AdjustSize's per-kind limits. SetSourceKind
 * and SetDestKind must run first; until both select a table ConvertType answers "". ConvertTypes
 * maps each field and lets the destination helper adjust the list, or, for equal kinds, only
 * patches a few known texts.
 */
#include "dbtarget/DBFieldTypeMap.h"

#include <cstdlib>

#include "core/AppGlobals.h"
#include "core/DBTypeUtil.h"
#include "dbtarget/DBObjectFactory.h"
#include "dbtarget/EnumFieldTypeMap.h"
#include "dbtarget/UniConnection.h"
#include "log/Log.h"
#include "platform/Utf8.h"
#include "textsource/StringUtil.h"

namespace tabulon {

namespace {

// Destination tables: generic name, then the kinds in kTypeMapKinds order.
const char* const kDest[][9] = {
    {"char", "varchar", "char", "char", "char", "character", "char", "char", "char"},
    {"nchar", "varchar", "nchar", "nchar", "char", "character", "char", "nchar", "char"},
    {"varchar", "varchar", "varchar", "varchar2", "varchar", "varchar", "varchar", "varchar", "varchar"},
    {"nvarchar", "varchar", "nvarchar", "nvarchar2", "nvarchar", "vargraphic", "varchar", "nvarchar", "varchar"},
    {"blob", "longbinary", "varbinary(MAX)", "blob", "longblob", "blob", "bytea", "blob", "blob"},
    {"clob", "longchar", "varchar(MAX)", "clob", "longtext", "clob", "text", "clob", "memo"},
    {"nclob", "longchar", "nvarchar(MAX)", "nclob", "longtext", "dbclob", "text", "ntext", "memo"},
    {"raw", "binary", "binary", "raw", "binary", "blob", "bytea", "bit varying", "blob"},
    {"bigint", "integer", "bigint", "number", "bigint", "bigint", "bigint", "integer", "integer"},
    {"int", "integer", "int", "number", "int", "integer", "bigint", "integer", "integer"},
    {"bit", "bit", "bit", "number(1)", "boolean", "smallint", "boolean", "boolean", "logical"},
    {"xml", "longchar", "xml", "nclob", "longtext", "clob", "xml", "xml", "memo"},
    {"date", "date", "datetime", "date", "date", "date", "date", "date", "date"},
    {"time", "time", "datetime", "date", "time", "time", "time", "datetime", "datetime"},
    {"datetime", "datetime", "datetime", "date", "datetime", "timestamp", "timestamp", "datetime", "datetime"},
    {"timestamp", "timestamp", "datetime", "timestamp", "timestamp", "timestamp", "timestamp", "datetime", "datetime"},
    {"real", "real", "real", "number", "real", "real", "real", "real", "double"},
    {"double", "double", "real", "number", "double", "double", "decimal", "real", "double"},
    {"decimal", "numeric", "decimal", "number", "decimal", "decimal", "decimal", "numeric", "numeric"},
    {"float", "numeric", "float", "number", "float", "real", "real", "real", "float"},
    {"numeric", "numeric", "numeric", "number", "numeric", "decimal", "numeric", "numeric", "numeric"},
    {"money", "currency", "money", "number", "decimal", "decimal", "decimal", "numeric", "currency"},
    {"other", "varchar", "varchar", "varchar2", "varchar", "varchar", "varchar", "varchar", "varchar"},
};

struct Pair {
  const char* from;
  const char* to;
};

// SQLite's declared types; the constructor also uses this table for dbf sources.
const Pair kSqliteSource[] = {
    {"integer", "bigint"}, {"int", "bigint"},     {"tinyint", "int"},      {"numeric", "numeric"}, {"real", "real"},
    {"float", "float"},    {"decimal", "decimal"}, {"nvarchar", "nvarchar"}, {"nchar", "nchar"},   {"varchar", "varchar"},
    {"char", "char"},      {"date", "date"},      {"datetime", "datetime"}, {"text", "clob"},      {"ntext", "nclob"},
    {"clob", "clob"},      {"blob", "blob"},      {"boolean", "bit"},      {"bit", "bit"},
};
const Pair kAccessSource[] = {
    {"varchar", "varchar"}, {"longchar", "clob"}, {"byte", "int"},          {"integer", "int"},
    {"counter", "bigint"},  {"real", "real"},     {"double", "double"},     {"numeric", "numeric"},
    {"currency", "money"},  {"guid", "varchar"},  {"datetime", "datetime"}, {"date", "date"},
    {"time", "time"},       {"timestamp", "timestamp"}, {"bit", "bit"},     {"longbinary", "blob"},
    {"binary", "raw"},
};
// Keys such as "nvarchar(MAX)" are listed whole because ConvertType does not strip a "(max)"
// suffix from its lookup name.
const Pair kMsSqlSource[] = {
    {"bigint", "bigint"},     {"binary", "raw"},          {"bit", "bit"},           {"char", "char"},
    {"date", "date"},         {"datetime", "datetime"},   {"decimal", "decimal"},   {"float", "float"},
    {"image", "blob"},        {"int", "int"},             {"money", "money"},       {"nchar", "nchar"},
    {"ntext", "nclob"},       {"numeric", "numeric"},     {"nvarchar", "nvarchar"}, {"nvarchar(MAX)", "nclob"},
    {"real", "real"},         {"smalldatetime", "datetime"}, {"smallint", "int"},   {"smallmoney", "money"},
    {"sql_variant", "other"}, {"text", "clob"},           {"timestamp", "varchar"}, {"tinyint", "int"},
    {"uniqueidentifier", "varchar"}, {"varbinary", "raw"}, {"varbinary(MAX)", "blob"}, {"varchar", "varchar"},
    {"varchar(MAX)", "clob"}, {"xml", "xml"},
};
// number maps to decimal here; ConvertType sends whole-number forms of number to bigint before
// this table is used.
const Pair kOracleSource[] = {
    {"binary_double", "double"}, {"binary_float", "float"}, {"long", "blob"},       {"long raw", "clob"},
    {"blob", "blob"},            {"clob", "clob"},          {"nclob", "nclob"},     {"char", "char"},
    {"nchar", "nchar"},          {"varchar2", "varchar"},   {"nvarchar2", "nvarchar"}, {"date", "datetime"},
    {"timestamp", "timestamp"},  {"number", "decimal"},     {"raw", "raw"},
};
const Pair kMySqlSource[] = {
    {"bigint", "bigint"},   {"binary", "raw"},       {"bit", "bit"},           {"blob", "blob"},
    {"bool", "bit"},        {"boolean", "bit"},      {"char", "nchar"},        {"date", "date"},
    {"datetime", "datetime"}, {"decimal", "decimal"}, {"double", "double"},    {"enum", "nvarchar"},
    {"float", "float"},     {"int", "int"},          {"longblob", "blob"},     {"longtext", "nclob"},
    {"mediumblob", "blob"}, {"mediumint", "int"},    {"mediumtext", "nclob"},  {"numeric", "numeric"},
    {"real", "real"},       {"set", "int"},          {"smallint", "int"},      {"text", "nclob"},
    {"time", "time"},       {"timestamp", "timestamp"}, {"tinyblob", "blob"},  {"tinyint", "int"},
    {"tinytext", "nclob"},  {"varbinary", "raw"},    {"varchar", "nvarchar"},  {"year", "int"},
};
const Pair kDb2Source[] = {
    {"smallint", "int"},   {"integer", "int"},      {"bigint", "bigint"},    {"decimal", "decimal"},
    {"real", "real"},      {"double", "double"},    {"character", "char"},   {"varchar", "varchar"},
    {"graphic", "nvarchar"}, {"vargraphic", "nvarchar"}, {"date", "date"},  {"time", "time"},
    {"timestamp", "timestamp"}, {"blob", "blob"},   {"clob", "clob"},        {"dbclob", "nclob"},
    {"long varchar", "nclob"}, {"long vargraphic", "nclob"},
};
const Pair kPostgresSource[] = {
    {"smallint", "int"},    {"integer", "int"},       {"bigint", "bigint"},    {"serial", "int"},
    {"bigserial", "bigint"}, {"decimal", "decimal"},  {"numeric", "numeric"},  {"real", "real"},
    {"double", "double"},   {"char", "nchar"},        {"varchar", "nvarchar"}, {"character varying", "nvarchar"},
    {"interval", "varchar"}, {"date", "date"},        {"time", "time"},        {"timestamp", "timestamp"},
    {"timestamp without time zone", "timestamp"}, {"timestamp with time zone", "timestamp"},
    {"boolean", "bit"},     {"bit", "raw"},           {"bit varying", "raw"},  {"xml", "xml"},
    {"text", "clob"},       {"bytea", "blob"},        {"cidr", "varchar"},     {"inet", "varchar"},
    {"macaddr", "varchar"},
};

template <size_t N>
void Fill(TNameValueList& list, const Pair (&pairs)[N]) {
  for (const auto& p : pairs) list.Put(p.from, p.to);
}

bool Has(const std::string& s, std::string_view part) { return s.find(part) != std::string::npos; }

// Digits only: empty text, signs, spaces and commas all fail, so "10,2" and "-1" are not integers.
bool IsInteger(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// ASCII case-insensitive: matches are found in an upper-cased copy, but unmatched text is copied
// from the original, so only the replaced parts change case. Matches do not overlap; the scan
// resumes after each one.
std::string ReplaceNoCase(const std::string& text, std::string_view from, std::string_view to) {
  std::string upper = AsciiUpper(text), f = AsciiUpper(from), out;
  size_t pos = 0;
  for (size_t hit; (hit = upper.find(f, pos)) != std::string::npos; pos = hit + f.size())
    out += text.substr(pos, hit - pos) + std::string(to);
  return out + text.substr(pos);
}

// Case-sensitive and first occurrence only: "enum('a','enum')" becomes "varchar('a','enum')".
std::string ReplaceFirst(const std::string& text, std::string_view from, std::string_view to) {
  size_t hit = text.find(from);
  return hit == std::string::npos ? text : text.substr(0, hit) + std::string(to) + text.substr(hit + from.size());
}

}  // namespace

// Each of the eight source slots gets its kind's native-to-generic table, and dbf reuses SQLite's.
// Each kDest row then fills every destination table: column 0 is the generic name and column k+1
// the spelling for kind k, so the "nvarchar" row puts "nvarchar2" into the Oracle table.
TDBFieldTypeMap::TDBFieldTypeMap() {
  // Source tables in kTypeMapKinds order: access, mssql, oracle, mysql, db2, postgres, sqlite, dbf.
  Fill(sourceTables_[0], kAccessSource);
  Fill(sourceTables_[1], kMsSqlSource);
  Fill(sourceTables_[2], kOracleSource);
  Fill(sourceTables_[3], kMySqlSource);
  Fill(sourceTables_[4], kDb2Source);
  Fill(sourceTables_[5], kPostgresSource);
  Fill(sourceTables_[6], kSqliteSource);
  Fill(sourceTables_[7], kSqliteSource);
  for (const auto& row : kDest)
    for (size_t k = 0; k < destTables_.size(); ++k) destTables_[k].Put(row[0], row[k + 1]);
}

TDBFieldTypeMap::~TDBFieldTypeMap() = default;

// The table index comes from the kind as given, while the lower-case name tested by ConvertType's
// special cases comes from NormalizeDBType; an unknown kind selects no table.
void TDBFieldTypeMap::SetSourceKind(const std::string& kind) {
  sourceKind_ = kind;
  sourceKindLower_ = AsciiLower(NormalizeDBType(kind));
  source_ = TypeMapKindIndex(kind);
}

void TDBFieldTypeMap::SetDestKind(const std::string& kind) {
  destKind_ = kind;
  destKindLower_ = AsciiLower(NormalizeDBType(kind));
  dest_ = TypeMapKindIndex(kind);
  // The old helper goes first, so a kind with no registered DBHelper class ends with none and
  // ConvertTypes skips the helper step.
  destHelper_.reset();
  if (TRttiUtil::IsRegistered(RoleClassName(kind, "DBHelper")))
    destHelper_ = CreateRoleObject<TDBHelper>(kind, "DBHelper");
}

int TDBFieldTypeMap::SizeOf(const std::string& type) {
  std::string inner = TextBetween(type, "(", ")");
  // "numeric(10,2)" gives "10,2", which is not all digits, so the answer is 0.
  return IsInteger(Trim(inner)) ? std::atoi(Trim(inner).c_str()) : 0;
}

std::string TDBFieldTypeMap::AdjustSize(const std::string& x) const {
  static const char* const bare[] = {"varchar", "varchar2", "nvarchar", "nvarchar2", "char", "nchar"};
  for (const char* b : bare)
    if (x == b) return x + "(255)";
  bool sizedVarchar = Has(x, "varchar") && Has(x, "(") && Has(x, ")");
  std::string sizeText = Trim(TextBetween(x, "(", ")"));
  // A varchar size that is neither digits nor exactly "MAX" becomes 255, e.g. "varchar(n)" gives
  // "varchar(255)".
  if (sizedVarchar && !IsInteger(sizeText) && sizeText != "MAX") return x.substr(0, x.find('(')) + "(255)";
  // size stays -1 for anything but a varchar type with a numeric size, so the limits below never
  // touch char types; Access numeric and Postgres bytea are matched by name instead.
  long size = sizedVarchar && IsInteger(sizeText) ? std::atol(sizeText.c_str()) : -1;
  const std::string& k = destKindLower_;
  // Access turns 256 and above into longchar while 255 stays; MS SQL over 4000 keeps the type with
  // (MAX); MySQL over 21845 gives text; Oracle over 2000 gives clob, or nclob for nvarchar2; DB2
  // over 4000 gives clob.
  if (k == "access") {
    if (Has(x, "numeric")) return "numeric";
    if (size >= 256) return "longchar";
  } else if (k == "db2") {
    if (size > 4000) return "clob";
  } else if (k == "mssql") {
    if (size > 4000) return x.substr(0, x.find('(')) + "(MAX)";
  } else if (k == "mysql") {
    if (size > 21845) return "text";
  } else if (k == "oracle") {
    if (size > 2000) return Has(x, "nvarchar2") ? "nclob" : "clob";
  } else if (k == "postgres") {
    if (Has(x, "bytea")) return "bytea";
  }
  return x;
}

std::string TDBFieldTypeMap::OldSqlServerTypes(const std::string& type) const {
  // NVARCHAR(MAX) is replaced before VARCHAR(MAX), which it contains; in the other order
  // "nvarchar(max)" would become "nTEXT".
  std::string t = ReplaceNoCase(type, "NVARCHAR(MAX)", "NTEXT");
  t = ReplaceNoCase(t, "VARBINARY(MAX)", "IMAGE");
  return ReplaceNoCase(t, "VARCHAR(MAX)", "TEXT");
}

std::string TDBFieldTypeMap::ConvertType(const std::string& t) {
  if (source_ < 0 || dest_ < 0) return std::string();
  const TNameValueList& src = sourceTables_[static_cast<size_t>(source_)];
  const TNameValueList& dst = destTables_[static_cast<size_t>(dest_)];

  // The lookup name is the trimmed lower-case type cut at its "(", unless the text holds "(max)":
  // "varchar(300)" looks up "varchar", but "varchar(max)" looks up "varchar(max)".
  std::string base = AsciiLower(Trim(t));
  if (Has(base, "(") && !Has(base, "(max)")) base = Trim(base.substr(0, base.find('(')));
  // The suffix is the original text after the first occurrence of the lookup name, e.g. "(300)";
  // with no occurrence it is empty.
  size_t at = base.empty() ? std::string::npos : t.find(base);
  std::string suffix = at == std::string::npos ? std::string() : t.substr(at + base.size());

  std::string generic;
  // A type the source table does not list becomes "other", which each destination table maps to a
  // varchar type.
  if (!src.HasName(base)) {
    generic = "other";
  } else if (sourceKindLower_ == "postgres" && t == "numeric(,)") {
    generic = "numeric", suffix.clear();
  } else if (sourceKindLower_ == "mssql" && t == "decimal(18,0)") {
    generic = "bigint", suffix.clear();
  } else if (sourceKindLower_ == "sqlite" && Has(t, "varchar")) {
    // Long varchars become large text; shorter ones keep their size on the
    // destination's plain text type.
    if (SizeOf(suffix) >= 256) generic = "clob", suffix.clear();
  } else if (sourceKindLower_ == "oracle" && base == "number" && (Has(suffix, ",0") || suffix == "(,)")) {
    generic = "bigint", suffix.clear();
  } else if (sourceKindLower_ == "oracle" && base == "timestamp") {
    generic = src.Value(base), suffix.clear();
  } else {
    generic = src.Value(base);
  }

  // Every generic name produced here is a kDest row, so only the empty generic left by a short
  // SQLite varchar falls back to "other". For example, "varchar(100)" from SQLite to Oracle gives
  // "varchar2" plus "(100)".
  std::string destType = generic.empty() ? std::string() : dst.Value(generic);
  if (destType.empty()) destType = dst.Value("other");
  // An empty "(,)" is dropped, and "(0)" becomes "(255)".
  if (suffix == "(,)") suffix.clear();
  if (suffix == "(0)") suffix = "(255)";
  std::string result = AdjustSize(Trim(destType + suffix));
  TLog::Global().Info("TDBFieldTypeMap.ConvertType: " + sourceKind_ + " " + t + " => " + destKind_ + " " + result);
  // Servers at version 8 or below get the older large-type names, e.g. "nvarchar(MAX)" becomes
  // "NTEXT"; without a destination factory the version is 12 and nothing changes.
  if (destKindLower_ == "mssql") {
    int version = GetSqlServerMajorVersion();
    if (version <= 8) {
      result = OldSqlServerTypes(result);
      TLog::Global().Info("For SQL Server version : " + std::to_string(version) + " => " + result);
    }
  }
  return result;
}

TNameValueList TDBFieldTypeMap::ConvertTypes(const TNameValueList& fieldTypes) {
  TNameValueList out;
  // Kinds are compared as given, so two spellings of one kind take the conversion path.
  if (sourceKind_ != destKind_) {
    for (size_t i = 0; i < fieldTypes.Count(); ++i)
      out.Put(fieldTypes.Name(i), ConvertType(fieldTypes.ValueFromIndex(i)));
    // The helper adjusts the whole list only after every field has been mapped.
    if (destHelper_) destHelper_->AdjustFieldTypes(out);
    return out;
  }
  // Equal kinds keep their types apart from the fixes below; the SQL Server version is read once
  // for the whole list.
  bool oldSqlServer = destKindLower_ == "mssql" && GetSqlServerMajorVersion() <= 8;
  for (size_t i = 0; i < fieldTypes.Count(); ++i) {
    std::string v = fieldTypes.ValueFromIndex(i);
    if (destKindLower_ == "mysql") {
      // The first "enum" becomes "varchar" and the value list stays, e.g. "enum('a','b')" gives
      // "varchar('a','b')".
      v = ReplaceFirst(v, "enum", "varchar");
    } else if (oldSqlServer) {
      v = OldSqlServerTypes(v);
    } else if (destKindLower_ == "oracle") {
      if (v == "number(,)") v = "number";
    } else if (destKindLower_ == "postgres") {
      // Missing sizes get defaults: "numeric(,)" loses its parentheses, and "character varying()"
      // and a bare "character" get 255.
      if (v == "numeric(,)") v = "numeric";
      else if (v == "character varying()") v = "character varying(255)";
      else if (v == "character") v = "character(255)";
    }
    out.Put(fieldTypes.Name(i), v);
  }
  return out;
}

int TDBFieldTypeMap::GetSqlServerMajorVersion() const {
  // The version is read from the destination factory's connection; with no factory the answer is
  // 12.
  TDBObjectFactory* factory = DestDBObjectFactory();
  if (!factory) return 12;
  std::string full = factory->Connection().ServerVersionFull();
  // The major version is the text after "Microsoft SQL Server" up to the first dot, e.g. "7.1"
  // gives 7; if that text is not all digits the answer is 12.
  std::string rest = Trim(TextAfter(full, "Microsoft SQL Server"));
  std::string major = rest.substr(0, rest.find('.'));
  return IsInteger(major) ? std::atoi(major.c_str()) : 12;
}

}  // namespace tabulon

/*
 * Builds one CREATE TABLE and its CREATE INDEX statements from the attached TTableInfo and runs
 * them through the attached executor. The kind's DBHelper quotes every name, and subclass hooks
 * supply column types, clauses, the table suffix and the name limits. Initialize must run from the
 * concrete constructor, because it calls the virtual type setup and CreateDBHelper, and
 * FieldTypeModes then reads the helper. Build refills CreateSql, IndexSqls and UniqueFieldNames on
 * every call and writes NOT NULL marks back into the description; GetSql and Execute use those
 * results. Separate helpers normalise, check and de-duplicate names for the dialog.
 */
#include "dbtarget/TableCreator.h"

#include <cstdio>

#include "platform/Errors.h"
#include "platform/Utf8.h"
#include "settings/DBImportSettings.h"
#include "textsource/StringUtil.h"

namespace tabulon {

namespace {

const char* const kCrLf = "\r\n";

// Copies the text between matches and appends `to` for each one, then resumes after the match, so
// inserted text is never searched again. An empty `from` returns the text unchanged, which also
// keeps the loop from never ending. Example: ("a--b", "-", "_") gives "a__b".
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  if (from.empty()) return text;
  std::string out;
  size_t pos = 0;
  for (size_t hit; (hit = text.find(from, pos)) != std::string::npos; pos = hit + from.size())
    out.append(text, pos, hit - pos).append(to);
  return out.append(text, pos, std::string::npos);
}

// Only the leftmost match is replaced; text without a match comes back unchanged.
std::string ReplaceFirst(const std::string& text, std::string_view from, std::string_view to) {
  size_t hit = text.find(from);
  return hit == std::string::npos ? text : text.substr(0, hit) + std::string(to) + text.substr(hit + from.size());
}

// Compares with SameText, so "ID" and "id" count as the same name.
bool Contains(const std::vector<std::string>& list, const std::string& name) {
  for (const auto& s : list)
    if (SameText(s, name)) return true;
  return false;
}

// ASCII digits only; an empty view answers false.
bool IsDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Dotted paths of nested sources ("items.item.price") lose the parts that only
// repeat the next one.
std::string ApplyDottedPathRule(std::string name) {
  // The parts come from the name as given and are not re-split after a change, so later matches
  // are searched for in the already shortened name.
  std::vector<std::string> parts = SplitText(name, '.');
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    const std::string& part = parts[i];
    const std::string& next = parts[i + 1];
    // A plural part followed by its singular drops everything up to and including the plural and
    // its dot: "order.items.item.price" becomes "item.price".
    if (part == next + "s") {
      size_t hit = name.find(part + ".");
      if (hit != std::string::npos) name.erase(0, hit + part.size() + 1);
    } else if (size_t dash = part.find('-'); dash != std::string::npos) {
      std::string after = part.substr(dash + 1);
      if (next.compare(0, after.size(), after) == 0) name = ReplaceFirst(name, part, part.substr(0, dash));
    }
  }
  return name;
}

// Counts UTF-8 characters, not bytes, through Utf8Length and Utf8Left.
std::string CutTo(const std::string& text, int limit) {
  return Utf8Length(text) > static_cast<size_t>(limit) ? Utf8Left(text, static_cast<size_t>(limit)) : text;
}

}  // namespace

TTableCreator::TTableCreator() = default;
TTableCreator::~TTableCreator() = default;

void TTableCreator::Initialize() {
  InitDataTypes();
  InitNoKeyDataTypes();
  RemovedQuoteChars = {"\"", "[", "]"};
  RemovedSymbolChars = {"(", ")", "'", "#", "$"};
  SeparatorChars = {" ", "\t", "|", "/", ".", ",", ";", ":", "-", "+", "<br/>", "<br>"};
  WideSeparatorChars = {"\xEF\xBC\x88", "\xEF\xBC\x89"};  // full-width ( and )
  CreateDBHelper();
  // Reads DefaultDataType before the settings override it on the next line, so the first mode is
  // the kind's own default, not the user's. It also needs dbHelper_, which CreateDBHelper has just
  // set.
  FieldTypeModes = {AsciiLower(DefaultDataType), AsciiLower(dbHelper_->GetClobTypeName())};
  if (!TDBImportSettings::DefaultFieldType.empty()) DefaultDataType = TDBImportSettings::DefaultFieldType;
}

std::string TTableCreator::GetQuotedTableName() const {
  return dbHelper_->GetQualifiedName(tableInfo_ ? tableInfo_->Schema : "", tableInfo_ ? tableInfo_->TableName : "");
}

// Quotes and symbols are removed before the dotted-path rule while the dots still exist. The rule
// runs before "." becomes "_", and the cut comes last so the limit applies to the final text.
// Example: field " items.item.price " becomes "item_price".
std::string TTableCreator::NormalizeName(const std::string& name, bool field, int limit) const {
  std::string s = Trim(name);
  for (const auto& c : RemovedQuoteChars) s = ReplaceAll(s, c, "");
  for (const auto& c : RemovedSymbolChars) s = ReplaceAll(s, c, "");
  if (field) s = ApplyDottedPathRule(s);
  for (const auto& c : SeparatorChars) s = ReplaceAll(s, c, "_");
  for (const auto& c : WideSeparatorChars) s = ReplaceAll(s, c, "_");
  return FixName(CutTo(s, limit));
}

std::string TTableCreator::NormalizeTableName(const std::string& name) const {
  return NormalizeName(name, false, GetMaxTableNameLength());
}

std::string TTableCreator::NormalizeFieldName(const std::string& name) const {
  return NormalizeName(name, true, GetMaxFieldNameLength());
}

// An over-long name reports only its length. Otherwise every symbol and separator entry found is
// listed, each followed by a space; the quote characters are not checked.
std::string TTableCreator::CheckName(const std::string& name, const char* what, int limit) const {
  if (Utf8Length(name) > static_cast<size_t>(limit))
    return std::string(what) + " length can not > " + std::to_string(limit) + ".";
  std::string found;
  for (const auto* list : {&RemovedSymbolChars, &SeparatorChars})
    for (const auto& c : *list)
      if (name.find(c) != std::string::npos) found += c + " ";
  if (found.empty()) return std::string();
  return std::string(what) + " can not contain char \" " + found + " \".";
}

std::string TTableCreator::CheckTableName(const std::string& name) const {
  return CheckName(name, "Table Name", GetMaxTableNameLength());
}

std::string TTableCreator::CheckFieldName(const std::string& name) const {
  return CheckName(name, "Field Name", GetMaxFieldNameLength());
}

std::string TTableCreator::CheckIndexName(const std::string& name) const {
  return CheckName(name, "Index Name", GetMaxFieldNameLength());
}

std::string TTableCreator::MakeUniqueName(const std::string& name, const std::vector<std::string>& used) const {
  // Room for "_" plus three digits; with the default 255 limit this is 251.
  size_t keep = static_cast<size_t>(GetMaxFieldNameLength() - 4);
  std::string n = name;
  while (Contains(used, n)) {
    int counter = 1;
    // A counter is read only from a name longer than keep. Example with keep 251: a used
    // 255-character name ending "_001" becomes its first 251 characters + "_002". A short name
    // like "id" simply becomes "id_001".
    if (Utf8Length(n) > keep) {
      std::string rest = Utf8Right(n, Utf8Length(n) - keep);
      if (rest.size() > 1 && rest[0] == '_' && IsDigits(rest.substr(1)) && rest.size() < 10)
        counter = std::stoi(rest.substr(1)) + 1;
    }
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", counter);
    n = Utf8Left(n, keep) + "_" + digits;
  }
  return n;
}

// Non-blank names are kept untrimmed. Repeats are found with SameText: "Name" after "name" becomes
// "Name_2", and a blank name at index 3 becomes "Field_3".
std::vector<std::string> TTableCreator::ProposeFieldNames(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (size_t i = 0; i < names.size(); ++i) {
    std::string n = Trim(names[i]).empty() ? "Field_" + std::to_string(i) : names[i];
    if (Contains(out, n)) {
      int k = 2;
      while (Contains(out, n + "_" + std::to_string(k))) ++k;
      n += "_" + std::to_string(k);
    }
    out.push_back(n);
  }
  return out;
}

// Needs a letter or "_" first, then letters, digits, "_" or spaces. Anything after that must be
// one "(…)" closing the text, holding only those characters plus , + - and dots. So "numeric(18,
// 2)" passes; "int)", "text;x" and "int(1)(2)" fail.
bool TTableCreator::IsValidTypeText(const std::string& type) {
  std::string t = Trim(type);
  if (t.empty()) return false;
  auto word = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ' ';
  };
  if (!((t[0] >= 'a' && t[0] <= 'z') || (t[0] >= 'A' && t[0] <= 'Z') || t[0] == '_')) return false;
  size_t i = 0;
  while (i < t.size() && word(t[i])) ++i;
  if (i == t.size()) return true;
  if (t[i] != '(' || t.back() != ')') return false;
  for (size_t j = i + 1; j + 1 < t.size(); ++j) {
    char c = t[j];
    if (!(word(c) || c == ',' || c == '+' || c == '-' || c == '.')) return false;
  }
  return true;
}

void TTableCreator::Build() {
  if (!tableInfo_) throw EError("No table description to build");
  TTableInfo& info = *tableInfo_;
  // Outputs are reset on every call, but the NotNulls marks written below stay in the description.
  CreateSql.clear();
  IndexSqls.clear();
  UniqueFieldNames.clear();

  // Key columns are NOT NULL; the designer's own NOT NULL choices stay.
  for (const auto& f : info.FieldNames)
    if (TTableInfo::IsTrue(info.PrimaryKeys, f)) info.NotNulls.Put(f, "-1");
  // A UNIQUE index on exactly one column, with no comma in its list, also forces that column NOT
  // NULL.
  for (size_t i = 0; i < info.Indexes.Count(); ++i) {
    std::string cols = info.Indexes.ValueFromIndex(i);
    if (info.IndexKinds.Value(info.Indexes.Name(i)) == "UNIQUE" && cols.find(',') == std::string::npos)
      info.NotNulls.Put(Trim(cols), "-1");
  }

  // This one limit cuts field names, the key constraint name and the index names.
  const int limit = GetMaxFieldNameLength();
  CreateSql = "create table " + GetQuotedTableName() + " (" + kCrLf;
  std::string keys;
  bool keyDeclared = false;
  std::vector<std::string> originals;  // FieldNames[i], parallel to UniqueFieldNames
  for (const auto& original : info.FieldNames) {
    if (original.find('=') != std::string::npos)
      throw EError("Field Name can not contain char \"=\": " + original);
    std::string name = CutTo(original, limit);
    // The attributes are the description's for this name; a name the description
    // repeats is a new field, found under the name it is written as.
    bool repeated = Contains(originals, original);
    originals.push_back(original);
    std::string lookup = original;
    // Example with limit 255: a second name equal to a written one after the cut keeps 253
    // characters + "_2", which is 255. A short duplicate like "id" becomes "id_2".
    if (Contains(UniqueFieldNames, name)) {
      if (Utf8Length(name) == static_cast<size_t>(limit)) name = Utf8Left(name, static_cast<size_t>(limit - 2));
      int k = 2;
      while (Contains(UniqueFieldNames, name + "_" + std::to_string(k))) ++k;
      name += "_" + std::to_string(k);
      // Only a name the description lists twice reads its attributes under the new name. A
      // distinct name that merely collided after the cut keeps its own attributes.
      if (repeated) lookup = name;
    }
    UniqueFieldNames.push_back(name);

    // Cleared and refilled for each field before GetColumnType and the clause hooks run; after
    // Build it holds the last field.
    fieldInfo_.Clear();
    fieldInfo_.Name = name;
    fieldInfo_.DataType = Trim(info.FieldTypes.Value(lookup));
    // A blank type falls back to DefaultDataType, which Initialize may have taken from the
    // settings.
    if (fieldInfo_.DataType.empty()) fieldInfo_.DataType = DefaultDataType;
    fieldInfo_.NotNull = TTableInfo::IsTrue(info.NotNulls, lookup);
    fieldInfo_.PrimaryKey = TTableInfo::IsTrue(info.PrimaryKeys, lookup);
    fieldInfo_.AutoIncrement = TTableInfo::IsTrue(info.AutoIncrements, lookup);
    fieldInfo_.DefaultValue = info.DefaultValues.Value(lookup);
    std::string type = GetColumnType(fieldInfo_.DataType);
    // The hook's result is checked, not the description's text, so a subclass mapping cannot emit
    // a type that ends the column definition.
    if (!IsValidTypeText(type)) throw EError("Field " + name + ": \"" + type + "\" is not a data type");

    std::string line = dbHelper_->QuoteName(name) + " " + type;
    if (!Trim(fieldInfo_.DefaultValue).empty()) line += GetDefaultClause();
    if (fieldInfo_.NotNull) line += " not null ";
    if (fieldInfo_.AutoIncrement) line += GetAutoIncrementClause();
    // Only a key the statement itself declares (an auto-increment clause, a type
    // text) replaces the constraint; a name or default that reads "primary key"
    // does not.
    std::string declared = type + (fieldInfo_.AutoIncrement ? GetAutoIncrementClause() : "");
    // Matched without regard to case; once any column declares the key, no CONSTRAINT line is
    // added for the others.
    keyDeclared = keyDeclared || AsciiUpper(declared).find("PRIMARY KEY") != std::string::npos;
    CreateSql += line + "," + kCrLf;
    if (fieldInfo_.PrimaryKey) keys += dbHelper_->QuoteName(name) + ",";
  }

  // keys ends with a comma, removed here. With no keys, or a key already declared, the last
  // column's trailing comma is trimmed instead.
  if (!keys.empty() && !keyDeclared) {
    keys.pop_back();
    // Spaces are removed and dashes become "_": table "my-table 2" gives "pk_my_table2".
    std::string keyName = "pk_" + ReplaceAll(ReplaceAll(info.TableName, " ", ""), "-", "_");
    keyName = CutTo(keyName, limit);
    CreateSql += "CONSTRAINT " + dbHelper_->QuoteName(keyName) + " PRIMARY KEY(" + keys + ")";
  } else {
    CreateSql = DropTrailingChar(Trim(CreateSql), ',');
  }
  // The suffix follows ")" directly, with no space added.
  CreateSql += std::string(kCrLf) + ")" + GetTableSuffix();

  std::vector<std::string> usedIndexNames;
  for (size_t i = 0; i < info.Indexes.Count(); ++i) {
    std::string indexName = info.Indexes.Name(i);
    std::vector<std::string> cols = SplitText(info.Indexes.ValueFromIndex(i), ',');
    bool onKey = false;
    for (auto& c : cols) {
      c = Trim(c);
      onKey = onKey || TTableInfo::IsTrue(info.PrimaryKeys, c);
    }
    // An index with any primary-key column among its columns is skipped entirely.
    if (onKey) continue;
    std::string kind = info.IndexKinds.Value(indexName);
    std::string name = indexName;
    const std::string& table = info.TableName;
    // The suffix test ignores case. KeepIndexNames defaults to true, so "_" + table is appended
    // only for kinds that override it.
    bool endsWithTable = name.size() >= table.size() && SameText(name.substr(name.size() - table.size()), table);
    if (!KeepIndexNames() && !endsWithTable) name += "_" + table;
    name = ReplaceAll(CutTo(ReplaceAll(name, " ", ""), limit), ".", "_");
    // A repeated name loses its last three characters and takes "_0", "_1", … until one is free:
    // "ix_orders" becomes "ix_ord_0". Names of three characters or fewer are kept even when
    // repeated.
    if (Utf8Length(name) > 3 && Contains(usedIndexNames, name)) {
      std::string stem = Utf8Left(name, Utf8Length(name) - 3);
      for (int n = 0; Contains(usedIndexNames, name); ++n) name = stem + "_" + std::to_string(n);
    }
    usedIndexNames.push_back(name);
    std::string quotedCols;
    for (size_t k = 0; k < cols.size(); ++k) {
      // Index columns name fields as the description does; write them as the
      // fields were written (cut to the limit).
      std::string col = CutTo(cols[k], limit);
      // Each column maps to the first written field whose original name matches it; a column not
      // in the field list is written cut but otherwise as given.
      for (size_t f = 0; f < originals.size(); ++f)
        if (SameText(originals[f], cols[k])) {
          col = UniqueFieldNames[f];
          break;
        }
      quotedCols += (k ? "," : "") + dbHelper_->QuoteName(col);
    }
    // Only a kind of exactly "UNIQUE" (case-sensitive) gives a unique index; any other value gives
    // a plain one.
    IndexSqls.push_back("create " + std::string(kind == "UNIQUE" ? "unique " : "") + "index " +
                        dbHelper_->QuoteName(name) + " on " + GetQuotedTableName() + " (" + quotedCols + ")");
  }
}

std::string TTableCreator::GetSql() const {
  // Does not call Build, so it shows the statements of the last build.
  std::string sql = CreateSql + kCrLf;
  for (const auto& s : IndexSqls) sql += s + kCrLf;
  return sql;
}

bool TTableCreator::Execute() {
  // Build runs before the executor check, so CreateSql and IndexSqls are filled even when no
  // executor is set.
  Build();
  if (!executor_) throw EError("The table creator has no SQL executor");
  BeforeExecute();
  bool created = executor_->Execute(CreateSql);
  // Index statements run only after CREATE TABLE answers true, and their answers are ignored. A
  // raising statement leaves before AfterExecute.
  if (created)
    for (const auto& s : IndexSqls) executor_->Execute(s);
  AfterExecute();
  return created;
}

}  // namespace tabulon

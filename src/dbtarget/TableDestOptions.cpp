/*
 * Stores and restores a database table target for a conversion session, turns its field mapping
 * into and out of one "DestFields" text, reads the target table's structure and picks the writer a
 * run uses. The schema and table options each save and load their own keys in the same ini
 * section, and TTableDestOptions calls both before handling the mapping and the create-table keys.
 * RefreshStruct fills tableStruct_ from the current destination factory. SetupWriter may first
 * create the table, then hands that structure to the SQL-file writer or the database writer and
 * publishes it as DataWriter. The filled_ flag records whether the structure was read, so
 * SetupWriter and AddAllFields read it again only when it was not.
 */
#include "dbtarget/TableDestOptions.h"

#include "core/AppGlobals.h"
#include "core/DBTypeUtil.h"
#include "dbtarget/DBConvertObjectFactory.h"
#include "dbtarget/DBLogon.h"
#include "dbtarget/DBObjectFactory.h"
#include "dbtarget/DBDictionary.h"
#include "dbtarget/SqlWriter.h"
#include "dbtarget/TableCreator.h"
#include "dbtarget/UniConnection.h"
#include "dbtarget/UniDBWriter.h"
#include "log/Log.h"
#include "platform/Errors.h"
#include "platform/FileUtil.h"
#include "platform/MyIniFile.h"
#include "platform/Utf8.h"

namespace tabulon {

namespace {
// Prefix of the errors LoadFromFile and SetFieldsText raise for a mapping that is too long or has
// an item of fewer than three parts.
const char* const kParseFieldsError = "TTableDestOptions.LoadFromFile, Parse Fields Error.";
}  // namespace

namespace {

// The position is the integer stored as "LoadType": LoadTypeIndex, LoadTypeName and UsesUpdateKey
// (2 and 3) all rely on this order.
const char* const kLoadTypes[] = {"Append", "Replace", "Update", "Upsert"};

// Empty pieces are kept, so "a||b" gives "a", "" and "b", and an empty text gives one empty piece;
// SetFieldsText needs them to report empty items.
std::vector<std::string> SplitKeepEmpty(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t p = text.find(separator, start);
    if (p == std::string::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, p - start));
    start = p + 1;
  }
}

// The escapes of mapping parts: "%" + two hex digits for "#", "|", "%", a blank or
// a control character. Answers the character and true, or false.
bool Unescaped(const std::string& text, size_t i, char& c) {
  // A decodable escape needs '%' plus two more characters, so a '%' among the last two characters
  // stays literal.
  if (text[i] != '%' || i + 3 > text.size()) return false;
  auto hex = [](char h) {
    return h >= '0' && h <= '9' ? h - '0' : h >= 'a' && h <= 'f' ? h - 'a' + 10 : h >= 'A' && h <= 'F' ? h - 'A' + 10 : -1;
  };
  int hi = hex(text[i + 1]), lo = hex(text[i + 2]);
  if (hi < 0 || lo < 0) return false;
  c = static_cast<char>(hi * 16 + lo);
  // Only characters the encoder escapes count as escapes: "%41" decodes to 'A', which is none of
  // them, so it is read back as the three characters "%41".
  return static_cast<unsigned char>(c) <= 32 || c == '#' || c == '|' || c == '%';
}

std::string DecodePart(const std::string& text) {
  // Text without '%' holds no escape and is returned unchanged.
  if (text.find('%') == std::string::npos) return text;
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c;
    if (Unescaped(text, i, c)) {
      out += c;
      // Skips the two hex digits; the loop's ++i then moves past the second one.
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string Escape(char c) {
  static const char digits[] = "0123456789ABCDEF";
  unsigned char u = static_cast<unsigned char>(c);
  // High nibble then low nibble, upper case: '|' (0x7C) becomes "%7C", a tab (0x09) "%09".
  return std::string{'%', digits[u >> 4], digits[u & 15]};
}

// Parts that would be read back differently are escaped; all others are written
// as they are, so older files and older readers keep their meaning.
std::string EncodePart(const std::string& text) {
  // First pass: a part is rewritten only if it holds a control character, '#', '|' or text that
  // would decode as an escape, such as a literal "%23".
  bool needed = false;
  for (size_t i = 0; !needed && i < text.size(); ++i) {
    char c;
    unsigned char u = static_cast<unsigned char>(text[i]);
    needed = u < 32 || text[i] == '#' || text[i] == '|' || Unescaped(text, i, c);
  }
  if (!needed) return text;
  std::string out;
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    // Once rewriting, every '%' is escaped too, so "50%|x" becomes "50%25%7Cx" and decodes back
    // exactly; blanks (32) stay as they are here.
    if (u < 32 || c == '#' || c == '|' || c == '%')
      out += Escape(c);
    else
      out += c;
  }
  return out;
}

}  // namespace

// ---------------------------------------------------------------- schema

void TDestSchemaOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  // Writes only "DestSchema"; the "Schema" fallback is read but never written.
  TMyIniFile(fileName).WriteString(section, "DestSchema", DestSchema);
}

void TDestSchemaOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  DestSchema = ini.ReadString(section, "DestSchema", "");
  if (DestSchema.empty()) DestSchema = ini.ReadString(section, "Schema", "");
}

bool TDestSchemaOptions::SameAs(const TDataConvertModel& other) const {
  // A model of another class is never the same.
  auto* o = dynamic_cast<const TDestSchemaOptions*>(&other);
  return o && o->DestSchema == DestSchema;
}

// ---------------------------------------------------------------- table

int TDestTableOptions::LoadTypeIndex(const std::string& loadType) {
  // Names are trimmed and compared without case, so " upsert" gives 3; "Struct Only" or an empty
  // name gives -1.
  for (int i = 0; i < 4; ++i)
    if (SameText(Trim(loadType), kLoadTypes[i])) return i;
  return -1;
}

// Any index outside 0 to 3 gives an empty name.
std::string TDestTableOptions::LoadTypeName(int index) { return index >= 0 && index < 4 ? kLoadTypes[index] : ""; }

bool TDestTableOptions::UsesUpdateKey() const {
  int i = LoadTypeIndex(LoadType);
  return i == 2 || i == 3;
}

void TDestTableOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  ini.WriteString(section, "DestTable", DestTable);
  // A blank load type is changed to "Replace" in the object itself as well as in the file.
  if (Trim(LoadType).empty()) LoadType = "Replace";
  int index = LoadTypeIndex(LoadType);
  // A name outside the four, such as "Struct Only", writes no "LoadType" key.
  if (index >= 0) ini.WriteInteger(section, "LoadType", index);
  if (UsesUpdateKey()) ini.WriteString(section, "UpdateKey", UpdateKey);
  ini.WriteString(section, "SaveToSqlFile", SaveToSqlFile);
  ini.WriteString(section, "SqlToSqlEncoding", SqlToSqlEncoding);
}

void TDestTableOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  DestTable = ini.ReadString(section, "DestTable", "");
  if (DestTable.empty()) DestTable = ini.ReadString(section, "Table", "");
  // A missing key reads as 0, so the load type becomes "Append".
  int64_t index = ini.ReadInteger(section, "LoadType", 0);
  // An unknown number must not turn into a mode that deletes or overwrites rows.
  LoadType = LoadTypeName(index >= 0 && index < 4 ? static_cast<int>(index) : 0);
  // Read whatever the load type; UsesUpdateKey decides whether it matters.
  UpdateKey = ini.ReadString(section, "UpdateKey", "");
  SaveToSqlFile = ini.ReadString(section, "SaveToSqlFile", "");
  SqlToSqlEncoding = ini.ReadString(section, "SqlToSqlEncoding", "");
}

bool TDestTableOptions::SameAs(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TDestTableOptions*>(&other);
  if (!o) return false;
  // Load types compare without case; table, SQL file and encoding compare exactly.
  if (o->DestTable != DestTable || !SameText(o->LoadType, LoadType) || o->SaveToSqlFile != SaveToSqlFile ||
      o->SqlToSqlEncoding != SqlToSqlEncoding)
    return false;
  // The key is stored only where it is used.
  return !UsesUpdateKey() || o->UpdateKey == UpdateKey;
}

// ---------------------------------------------------------------- TTableDestOptions

TTableDestOptions::TTableDestOptions() : matcher_(&tableStruct_) {
  DateFormatMatcher = &matcher_;
  // The structure is bound to the destination factory before any writer is made.
  BindFactory();
  CreateWriters();
}

TTableDestOptions::~TTableDestOptions() { FreeWriters(); }

void TTableDestOptions::BindFactory() {
  TDBObjectFactory* factory = DestDBObjectFactory();
  if (tableStruct_.Factory() != factory) tableStruct_.SetFactory(factory);
}

void TTableDestOptions::CreateWriters() {
  try {
    EnsureDBWriter();
  } catch (const std::exception& e) {
    // Without a target database yet; SetupWriter tries again and reports.
    TLog::Global().Debug(std::string("TTableDestOptions.CreateWriters: ") + e.what());
  }
  // The SQL-file writer is always made; SetupWriter chooses it only when a SQL file is named.
  sqlWriter_ = std::make_unique<TSqlWriter>();
}

// Keeps dbWriter_ matching the current destination factory's database kind and connection, making
// a new writer when needed.
void TTableDestOptions::EnsureDBWriter() {
  TDBObjectFactory* factory = DestDBObjectFactory();
  TUniConnection* connection = factory ? &factory->Connection() : nullptr;
  // The target may change kind after the options were made (a server's table
  // tried in a private SQLite database): a writer speaks only its own kind.
  const std::string kind = factory ? NormalizeDBType(factory->GetDBType()) : std::string("Sqlite");
  // A writer made for another kind is dropped so a new one is created below.
  if (dbWriter_ && writerKind_ != kind) dbWriter_.reset();
  if (!dbWriter_) {
    writerKind_ = kind;
    TDBConvertObjectFactory* convert = DestConvertObjectFactory();
    // A conversion factory with a connection supplies the writer; otherwise one is made by
    // database kind under the "Writer" role.
    if (convert && convert->Connection()) {
      dbWriter_ = convert->CreateWriter();
    } else {
      dbWriter_ = CreateRoleObject<TDBWriter>(factory ? factory->GetDBType() : std::string("Sqlite"), "Writer");
    }
  }
  // A writer kept from before is pointed at the factory's current connection when it holds a
  // different one.
  if (auto* uni = dynamic_cast<TUniDBWriter*>(dbWriter_.get()))
    if (connection && uni->Connection() != connection) uni->SetConnection(connection);
}

void TTableDestOptions::FreeWriters() {
  // The base class's writers are freed first, then both writers owned here.
  TDestOptions::FreeWriters();
  dbWriter_.reset();
  sqlWriter_.reset();
}

void TTableDestOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  SchemaOptions.SaveToFile(fileName, section);
  TableOptions.SaveToFile(fileName, section);
  TMyIniFile ini(fileName);
  // The mapping is saved as one value, built by FieldsText.
  ini.WriteString(section, "DestFields", FieldsText());
  // Only sessions that create their table carry the keys, so others stay as they were.
  if (CreateTable) {
    // "-1" is the boolean text the later ReadBool turns back into true.
    ini.WriteString(section, "DestCreateTable", "-1");
    ini.WriteString(section, "DestPrimaryKey", PrimaryKey);
  }
}

void TTableDestOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  SchemaOptions.LoadFromFile(fileName, section);
  TableOptions.LoadFromFile(fileName, section);
  TMyIniFile ini(fileName);
  // key follows the key the mapping was read from, so the length check and its message name that
  // key.
  std::string key = "DestFields";
  std::string fields = ini.ReadString(section, key, "");
  // A blank "DestFields" falls back on "Fields".
  if (Trim(fields).empty()) fields = ini.ReadString(section, key = "Fields", "");
  // A mapping cut at the read limit would silently leave its last fields out.
  if (size_t length = ini.ValueLength(section, key); length > TMyIniFile::kMaxValueLength) {
    // The mapping is emptied so no partial mapping stays behind the error.
    ClearFields();
    throw EError(std::string(kParseFieldsError) + " \"" + key + "\" holds " + std::to_string(length) +
                 " characters, more than the " + std::to_string(TMyIniFile::kMaxValueLength) +
                 " a session value may hold; its last fields would be lost.");
  }
  SetFieldsText(fields);
  // Missing create-table keys mean no table is created and no primary key is set.
  CreateTable = ini.ReadBool(section, "DestCreateTable", false);
  PrimaryKey = Trim(ini.ReadString(section, "DestPrimaryKey", ""));
}

// Builds items "name#type#date format#null text" joined by "|", e.g. a field id of type integer
// with no date format and an empty null text gives "id#integer##".
std::string TTableDestOptions::FieldsText() const {
  std::string text;
  for (size_t i = 0; i < GetFieldCount(); ++i) {
    const std::string& name = DestFieldNames[i];
    if (i) text += "|";
    // The type read from the database wins; the declared type is used only when the table's
    // structure has none for that field.
    std::string type = tableStruct_.FieldDBTypes.Value(name);
    if (type.empty()) type = DeclaredTypes.Value(name);
    text += EncodePart(name) + "#" + EncodePart(type) + "#" +
            EncodePart(GetDateFormat(i)) + "#" + EncodePart(GetNullIf(i));
  }
  // The whole text is trimmed when read: blanks at its ends are escaped.
  size_t first = 0, last = text.size();
  while (first < last && text[first] == ' ') ++first;
  while (last > first && text[last - 1] == ' ') --last;
  if (first == 0 && last == text.size()) return text;
  std::string out;
  for (size_t i = 0; i < first; ++i) out += Escape(' ');
  out.append(text, first, last - first);
  for (size_t i = last; i < text.size(); ++i) out += Escape(' ');
  return out;
}

// Replaces the whole mapping; on any error it is left empty.
void TTableDestOptions::SetFieldsText(const std::string& value) {
  ClearFields();
  DeclaredTypes.Clear();
  std::string text = Trim(value);
  if (text.empty()) return;
  // '#' is the separator whenever present; otherwise ',' and then '*' are tried, so "id,int,,"
  // splits on commas.
  char separator = '#';
  if (text.find('#') == std::string::npos) {
    if (text.find(',') != std::string::npos)
      separator = ',';
    else if (text.find('*') != std::string::npos)
      separator = '*';
  }
  std::vector<std::string> items = SplitKeepEmpty(text, '|');
  for (size_t n = 0; n < items.size(); ++n) {
    const std::string& item = items[n];
    std::vector<std::string> parts = SplitKeepEmpty(item, separator);
    // An item of one or two parts fails the whole load, naming its 1-based position, e.g. item 2
    // of 3.
    if (parts.size() < 3) {
      ClearFields();
      std::string which = "\"DestFields\" item " + std::to_string(n + 1) + " of " + std::to_string(items.size());
      if (Trim(item).empty())
        throw EError(std::string(kParseFieldsError) + " " + which + " is empty (\"|\" twice in a row, or at an end).");
      // Long items are shown as their first 60 UTF-8 characters followed by "...".
      std::string shown = Utf8Length(item) > 60 ? Utf8Left(item, 60) + "..." : item;
      std::string detail = " " + which + ", \"" + shown + "\", has " + std::to_string(parts.size()) +
                           (parts.size() == 1 ? " part" : " parts") + "; a field needs name" + separator + "type" +
                           separator + "date format" + separator + "null text (three parts at least).";
      if (items.size() > 1) detail += " A \"|\" inside a field name is written %7C.";
      throw EError(std::string(kParseFieldsError) + detail);
    }
    TDestItemInfo info;
    info.FieldName = DecodePart(parts[0]);
    // SQLite compares column names without regard to ASCII case: a second
    // mapping onto the same column would silently drop the first one's data.
    for (const auto& earlier : DestFieldNames)
      if (!info.FieldName.empty() && SameText(earlier, info.FieldName)) {
        std::string both = earlier + " and " + info.FieldName;
        ClearFields();
        throw EError("TTableDestOptions.LoadFromFile, DestFields: " + both +
                     " name the same column; map each column once.");
      }
    // The type text only matters for a table the run creates.
    if (std::string type = Trim(DecodePart(parts[1])); !type.empty()) DeclaredTypes.Put(info.FieldName, type);
    // Three parts are name, type and null text with no date format; four or more add the date
    // format, and parts after the fourth are ignored.
    if (parts.size() == 3) {
      info.NullIf = DecodePart(parts[2]);
    } else {
      info.DateFormat = DecodePart(parts[2]);
      info.NullIf = DecodePart(parts[3]);
    }
    // Fields are added in the order of the text, which is the mapping order RefreshStruct later
    // applies.
    AddLoadedField(info);
  }
}

bool TTableDestOptions::SameAs(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TTableDestOptions*>(&other);
  return o && TDestOptions::SameAs(other) && SchemaOptions.SameAs(o->SchemaOptions) &&
         TableOptions.SameAs(o->TableOptions) && o->CreateTable == CreateTable &&
         (!CreateTable || (o->PrimaryKey == PrimaryKey && o->DeclaredTypes.Join("|") == DeclaredTypes.Join("|")));
}

void TTableDestOptions::RefreshStruct(bool strict) {
  // The table options get the schema here, so the structure is always read with the current
  // schema.
  TableOptions.Schema = SchemaOptions.DestSchema;
  BindFactory();
  tableStruct_.Clear();
  // The previous structure is discarded before reading, so a failure leaves it empty and filled_
  // false.
  filled_ = false;
  // With no table named nothing is read, and filled_ stays false.
  if (Trim(TableOptions.DestTable).empty()) return;
  tableStruct_.SchemaName = TableOptions.Schema;
  tableStruct_.TableName = TableOptions.DestTable;
  tableStruct_.LoadType = TableOptions.LoadType;
  tableStruct_.UpdateKey = TableOptions.UpdateKey;
  try {
    tableStruct_.FillStruct();
  } catch (const std::exception& e) {
    // FillStruct cleared the fields; keep the settings for the writers.
    if (strict) throw;
    TLog::Global().Info(std::string("TTableDestOptions.Refresh: ") + e.what());
    return;
  }
  filled_ = true;
  // Without a mapping the structure is left as FillStruct read it.
  if (!DestFieldNames.empty()) {
    tableStruct_.SetFieldNames(DestFieldNames);
    tableStruct_.DateFormats = DateFormats;
    tableStruct_.NullTexts = NullIfs;
  }
}

// Loading and editing must not fail on an unreadable table, so failures are only logged here.
void TTableDestOptions::Refresh() { RefreshStruct(false); }

bool TTableDestOptions::TableExists() const {
  TDBObjectFactory* factory = DestDBObjectFactory();
  // Without a factory or an open connection the table is reported missing.
  if (!factory || !factory->Connection().Connected()) return false;
  const std::string table = Trim(TableOptions.DestTable);
  // Trimmed names compared without case against the tables of the trimmed schema.
  for (const std::string& t : factory->Dictionary().GetTables(Trim(SchemaOptions.DestSchema)))
    if (SameText(t, table)) return true;
  return false;
}

std::string TTableDestOptions::CreateTableSql() const {
  TDBObjectFactory* factory = DestDBObjectFactory();
  std::unique_ptr<TTableCreator> creator =
      TDBObjectFactory::CreateTableCreator(factory ? factory->GetDBType() : std::string("Sqlite"));
  TTableInfo info(Trim(SchemaOptions.DestSchema), Trim(TableOptions.DestTable));
  // "id, name" gives the keys "id" and "name" after trimming; a blank PrimaryKey gives none.
  std::vector<std::string> keys = Trim(PrimaryKey).empty() ? std::vector<std::string>() : SplitKeepEmpty(PrimaryKey, ',');
  for (auto& k : keys) k = Trim(k);
  for (const std::string& name : DestFieldNames) {
    std::string type = DeclaredTypes.Value(name);
    // A field without a declared type gets the creator's default type.
    if (Trim(type).empty()) type = creator->DefaultDataType;
    bool key = false;
    for (const auto& k : keys) key = key || SameText(k, name);
    info.AddField(name, type, false, key);
  }
  for (const auto& k : keys) {
    bool found = false;
    for (const std::string& name : DestFieldNames) found = found || SameText(k, name);
    // Every named key must be a mapped field; empty pieces such as the one in "id,,name" are
    // skipped.
    if (!found && !k.empty()) throw EError("The primary key field \"" + k + "\" is not a field of the new table");
  }
  // info is local and stays alive until Build has produced CreateSql.
  creator->SetTableInfo(&info);
  creator->Build();
  return creator->CreateSql;
}

bool TTableDestOptions::CreateTableIfMissing() {
  // Nothing is created when creation is off, rows go to a SQL file, or no table is named.
  if (!CreateTable || !Trim(TableOptions.SaveToSqlFile).empty() || Trim(TableOptions.DestTable).empty()) return false;
  if (TableExists()) return false;
  TDBObjectFactory* factory = DestDBObjectFactory();
  if (!factory) throw EError("There is no target database to create a table in");
  std::string sql = CreateTableSql();
  // The statement runs on the destination connection; its errors reach the caller.
  factory->Connection().ExecSQL(sql);
  TLog::Global().Info("created table " + Trim(TableOptions.DestTable) + ": " + sql);
  return true;
}

void TTableDestOptions::SetupWriter() {
  // A structure read earlier is reused; otherwise the table may be created first so that the
  // strict read below finds it.
  if (!filled_ && !Trim(TableOptions.DestTable).empty()) {
    CreateTableIfMissing();
    // Strict, so a table that still cannot be read stops setup with the database's message.
    RefreshStruct(true);
  }
  if (!Trim(TableOptions.SaveToSqlFile).empty()) {
    // The SQL-file writer gets the trimmed file name and the encoding as stored.
    sqlWriter_->SetFileName(Trim(TableOptions.SaveToSqlFile));
    sqlWriter_->SetEncodingName(TableOptions.SqlToSqlEncoding);
    sqlWriter_->SetTableStruct(&tableStruct_);
    DataWriter = sqlWriter_.get();
  } else {
    // Makes or updates the database writer for the current factory before use.
    EnsureDBWriter();
    dbWriter_->SetTableStruct(&tableStruct_);
    DataWriter = dbWriter_.get();
  }
}

// Compared trimmed and without case.
bool TTableDestOptions::NeedWrite() const { return !SameText(Trim(TableOptions.LoadType), "Struct Only"); }

std::string TTableDestOptions::DestDescription() const {
  std::string table = Trim(TableOptions.DestTable);
  if (table.empty()) return std::string();
  std::string schema = Trim(SchemaOptions.DestSchema);
  TDBObjectFactory* factory = DestDBObjectFactory();
  std::string connection = factory ? factory->Logon().GetConnectionName() : std::string();
  // Example: connection "main", schema "dbo", table "T" give "DB: main, Table: dbo.T"; an empty
  // schema gives just "T".
  return "DB: " + connection + ", Table: " + (schema.empty() ? "" : schema + ".") + table;
}

// Names what a path is to this target, or returns empty when it is none of its files.
std::string TTableDestOptions::FileRole(const std::string& path) const {
  std::string sqlFile = Trim(TableOptions.SaveToSqlFile);
  if (!sqlFile.empty() && SameFile(path, sqlFile)) return "the SQL file \"" + sqlFile + "\"";
  TDBObjectFactory* factory = DestDBObjectFactory();
  if (!factory) return std::string();
  std::string database = factory->Connection().Database;
  // An in-memory or unnamed database has no file to match.
  if (database.empty() || database == ":memory:") return std::string();
  if (SameFile(path, database)) return "the database \"" + database + "\"";
  // SQLite's companions of the database file are the database too.
  for (const char* suffix : {"-journal", "-wal", "-shm"})
    if (SameFile(path, database + suffix)) return "the database file \"" + database + suffix + "\"";
  return std::string();
}

std::string TTableDestOptions::DestShortName() const { return Trim(TableOptions.DestTable); }

void TTableDestOptions::AddAllFields() {
  // Reads the structure first if needed; it stays empty when the table cannot be read.
  if (!filled_) RefreshStruct(false);
  // The names are copied before ClearFields, as the mapping is rebuilt from them.
  std::vector<std::string> names = tableStruct_.TableFieldNames;
  ClearFields();
  for (const auto& name : names) AddField({name, "auto detect", "", false});
  // The new mapping is applied only when a structure was read.
  if (filled_) {
    tableStruct_.SetFieldNames(DestFieldNames);
    tableStruct_.DateFormats = DateFormats;
    tableStruct_.NullTexts = NullIfs;
  }
}

std::string TTableDestOptions::Describe() const {
  std::string text = TDataConvertModel::Describe();
  // Adds the mapped fields' types, then the database types of the table's fields, one per line.
  text += "\r\nDest Selected Field TFieldType:\r\n" + tableStruct_.FieldTypeList().Join("\r\n");
  text += "\r\nDest All Field DB Type:\r\n" + tableStruct_.FieldDBTypes.Join("\r\n");
  return text;
}

void RegisterTableDestClasses() { TRttiUtil::RegisterType<TTableDestOptions>("UTableDestOptions"); }

}  // namespace tabulon

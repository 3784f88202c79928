/*
 * Runs one SQL statement on a connection in one of two modes. On SQLite, Prepare compiles the text
 * once through the connection's engine table. Each ExecSQL or Open rebinds the parameters by name
 * and steps rows lazily, reading values straight from the statement. When the connection has a
 * server session, the text is sent whole and parameters are refused. The full result is then
 * copied into served_, where Next only moves an index and each value is an optional string.
 * active_ and eof_ gate every row read through CheckRow.
 */
#include "dbtarget/UniQuery.h"

#include <cstdlib>

#include <climits>

#include "dbtarget/sqlite/SqlEngine.h"
#include "dbtarget/SqlTextScan.h"
#include "platform/Utf8.h"

namespace tabulon {

namespace {

// The field type of a value of one of SQLite's storage classes (sqlcode::kInteger…).
TFieldType FieldTypeOfStorage(int storageClass) {
  // A NULL value, or any other class, gives ftUnknown, which Open turns into ftString.
  switch (storageClass) {
    case sqlcode::kInteger: return ftLargeint;
    case sqlcode::kFloat: return ftFloat;
    case sqlcode::kBlob: return ftBlob;
    case sqlcode::kText: return ftString;
    default: return ftUnknown;
  }
}

// Bytes of 0x80 and up count, so UTF-8 letters may appear in parameter names.
bool IsParamChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         c >= 0x80;
}

}  // namespace

// A prefix starts a name only when a name character other than '$' follows at once, so "$$" or ":
// " are skipped. Duplicates are compared without regard to case, and the first spelling wins: ":Id
// … :ID" gives one "Id".
std::vector<std::string> ParseParamNames(std::string_view sql) {
  std::vector<std::string> names;
  size_t i = 0, n = sql.size();
  while (i < n) {
    char c = sql[i];
    // SkipSqlNonCode answers i unchanged when the character is code; otherwise it answers the
    // position past the quoted or commented stretch.
    if (size_t next = SkipSqlNonCode(sql, i); next != i) {
      i = next;
    } else if ((c == ':' || c == '@' || c == '$') && i + 1 < n && IsParamChar(static_cast<unsigned char>(sql[i + 1])) &&
               sql[i + 1] != '$') {
      size_t start = ++i;
      while (i < n && IsParamChar(static_cast<unsigned char>(sql[i]))) ++i;
      std::string name(sql.substr(start, i - start));
      bool seen = false;
      for (const auto& s : names) seen = seen || SameText(s, name);
      if (!seen) names.push_back(name);
    } else {
      ++i;
    }
  }
  return names;
}

TUniQuery::TUniQuery(TUniConnection* connection) { SetConnection(connection); }

TUniQuery::~TUniQuery() {
  ReleaseStatement();
  if (connection_) connection_->DetachQuery(this);
}

// Setting the same connection keeps the compiled statement. A different one finalizes it, since it
// was compiled on the old connection's handle.
void TUniQuery::SetConnection(TUniConnection* connection) {
  if (connection == connection_) return;
  ReleaseStatement();
  if (connection_) connection_->DetachQuery(this);
  connection_ = connection;
  if (connection_) connection_->AttachQuery(this);
}

void TUniQuery::SetSQL(std::string_view sql) {
  ReleaseStatement();
  sql_ = std::string(sql);
  // An old entry whose name matches is copied whole, so its value and its spelling of the name
  // survive. For example, ":a" then ":A" keeps both the value and the name "a".
  std::vector<TParam> old = std::move(params_);
  params_.clear();
  for (auto& name : ParseParamNames(sql_)) {
    TParam p(name);
    for (auto& o : old)
      if (SameText(o.Name(), name)) p = o;
    params_.push_back(std::move(p));
  }
}

TParam* TUniQuery::FindParam(std::string_view name) {
  for (auto& p : params_)
    if (SameText(p.Name(), name)) return &p;
  return nullptr;
}

TParam& TUniQuery::ParamByName(std::string_view name) {
  if (TParam* p = FindParam(name)) return *p;
  throw EDatabaseError("Parameter '" + std::string(name) + "' not found", sqlcode::kMisuse);
}

void TUniQuery::ReleaseStatement() {
  if (stmt_ && api_) api_->finalize(stmt_);
  stmt_ = nullptr;
  api_ = nullptr;
  active_ = false;
  eof_ = true;
}

void TUniQuery::Prepare() {
  if (stmt_) return;
  if (!connection_) throw EDatabaseError("The query has no connection", sqlcode::kMisuse);
  connection_->CheckConnected();
  // A served connection never gets a local statement, so Prepared stays false there.
  if (Served()) return;  // the server compiles it when it runs
  if (sql_.find('\0') != std::string::npos)
    throw EDatabaseError("The statement text contains a NUL character", sqlcode::kError);
  // The length has to fit the engine's int argument.
  if (sql_.size() > static_cast<size_t>(INT_MAX)) throw EDatabaseError("The statement text is too long", sqlcode::kError);
  const TabSqlEngineApi& api = connection_->Engine();
  const char* tail = nullptr;
  TabSqlStmt* stmt = nullptr;
  // A failing prepare may still hand back a statement, which is finalized before the error is
  // raised.
  if (api.prepare(connection_->Handle(), sql_.c_str(), static_cast<int>(sql_.size()), &stmt, &tail) != sqlcode::kOk) {
    if (stmt) api.finalize(stmt);
    connection_->RaiseLastError();
  }
  // Text that is empty or only comments compiles to no statement.
  if (!stmt) throw EDatabaseError("The query text holds no statement", sqlcode::kMisuse);
  if (tail && *tail) {
    // Only blanks and comments may follow.
    TabSqlStmt* next = nullptr;
    // The rest of the text is compiled on its own. Only blanks or comments give success with no
    // statement; a second statement or an error there refuses the whole text.
    int rc = api.prepare(connection_->Handle(), tail, static_cast<int>(sql_.c_str() + sql_.size() - tail), &next,
                         nullptr);
    if (next) api.finalize(next);
    if (rc != sqlcode::kOk || next) {
      api.finalize(stmt);
      throw EDatabaseError("The query text holds more than one statement", sqlcode::kMisuse);
    }
  }
  // stmt_ and api_ are set together, and ReleaseStatement finalizes only when both are set.
  stmt_ = stmt;
  api_ = &api;
}

void TUniQuery::Unprepare() { ReleaseStatement(); }

void TUniQuery::BindParams() {
  const TabSqlEngineApi& api = *api_;
  // Reset and cleared bindings make every parameter NULL first; skipped parameters stay that way.
  api.reset(stmt_);
  api.clear_bindings(stmt_);
  int count = api.bind_parameter_count(stmt_);
  for (int i = 1; i <= count; ++i) {
    const char* raw = api.bind_parameter_name(stmt_, i);
    // raw + 1 drops the prefix character. Positional "?" parameters have no name and stay NULL.
    TParam* p = raw && raw[0] ? FindParam(raw + 1) : nullptr;
    if (!p || p->IsNull()) continue;  // cleared bindings are NULL
    int rc = sqlcode::kOk;
    const std::string& t = p->TextValue();
    switch (p->ValueKind()) {
      case TParam::Kind::Integer: rc = api.bind_int64(stmt_, i, p->IntegerValue()); break;
      case TParam::Kind::Float: rc = api.bind_double(stmt_, i, p->FloatValue()); break;
      case TParam::Kind::Text:
      case TParam::Kind::Blob:
        if (t.size() > static_cast<size_t>(INT_MAX))
          throw EDatabaseError("The value of parameter '" + p->Name() + "' is too long", sqlcode::kError);
        rc = p->ValueKind() == TParam::Kind::Text ? api.bind_text(stmt_, i, t.data(), static_cast<int>(t.size()))
                                                  : api.bind_blob(stmt_, i, t.data(), static_cast<int>(t.size()));
        break;
      case TParam::Kind::Null: break;
    }
    if (rc != sqlcode::kOk) connection_->RaiseLastError();
  }
}

int64_t TUniQuery::ExecSQL() {
  Close();
  if (Served()) {
    if (!params_.empty())
      throw EDatabaseError("Parameters are not supported on a " + connection_->ProviderName + " connection",
                           sqlcode::kMisuse);
    rowsAffected_ = connection_->ServerSession()->ExecSQL(sql_);
    return rowsAffected_;
  }
  Prepare();
  BindParams();
  TabSqlDb* db = connection_->Handle();
  // changes() keeps the count of the last INSERT, UPDATE or DELETE, so a statement that changed
  // nothing is checked through total_changes. For example, an UPDATE of 5 rows followed by a
  // CREATE TABLE reports 0, not 5.
  int before = api_->total_changes(db);
  for (;;) {
    int rc = api_->step(stmt_);
    // Result rows are stepped over and discarded.
    if (rc == sqlcode::kRow) continue;
    if (rc == sqlcode::kDone) break;
    // The statement is reset before the error is raised, leaving it ready for another run.
    api_->reset(stmt_);
    connection_->RaiseLastError();
  }
  rowsAffected_ = api_->total_changes(db) == before ? 0 : api_->changes(db);
  api_->reset(stmt_);
  return rowsAffected_;
}

void TUniQuery::ReadFields() {
  fields_.clear();
  int count = api_->column_count(stmt_);
  for (int i = 0; i < count; ++i) {
    TField f;
    const char* name = api_->column_name(stmt_, i);
    const char* decl = api_->column_decltype(stmt_, i);
    f.Name = name ? name : "";
    f.DeclaredType = decl ? decl : "";
    const char* table = api_->column_table_name(stmt_, i);
    const char* origin = api_->column_origin_name(stmt_, i);
    f.TableName = table ? table : "";
    f.OriginName = origin ? origin : "";
    f.DataType = FieldTypeOfDeclaredType(f.DeclaredType);
    fields_.push_back(std::move(f));
  }
}

void TUniQuery::OpenServed() {
  if (!params_.empty())
    throw EDatabaseError("Parameters are not supported on a " + connection_->ProviderName + " connection",
                         sqlcode::kMisuse);
  auto result = std::make_unique<TUniServerResult>();
  connection_->ServerSession()->Query(sql_, *result);
  fields_.clear();
  for (size_t i = 0; i < result->Names.size(); ++i) {
    TField f;
    f.Name = result->Names[i];
    // A missing or unknown server type becomes ftString.
    f.DataType = i < result->Types.size() && result->Types[i] != ftUnknown ? result->Types[i] : ftString;
    fields_.push_back(std::move(f));
  }
  // served_ is set only after Query returns, so a failing query leaves the earlier Close state.
  served_ = std::move(result);
  servedRow_ = 0;
  active_ = true;
  eof_ = served_->Rows.empty();
  rowsAffected_ = 0;
}

const std::optional<std::string>& TUniQuery::ServedValue(int column) const {
  CheckRow(column);
  const auto& row = served_->Rows[servedRow_];
  static const std::optional<std::string> none;
  // A row shorter than the field list answers an empty optional, read as NULL.
  return static_cast<size_t>(column) < row.size() ? row[static_cast<size_t>(column)] : none;
}

void TUniQuery::Open() {
  Close();
  if (Served()) {
    connection_->CheckConnected();
    OpenServed();
    return;
  }
  Prepare();
  BindParams();
  ReadFields();
  active_ = true;
  eof_ = false;
  rowsAffected_ = 0;
  // eof_ is set false first so that Next actually steps to the first row.
  Next();
  // Columns without a declared type (expressions) take the type of their first value.
  for (int i = 0; i < FieldCount(); ++i) {
    TField& f = fields_[static_cast<size_t>(i)];
    if (f.DataType != ftUnknown) continue;
    // With no row the type cannot be seen and falls to ftString.
    TFieldType t = eof_ ? ftUnknown : FieldTypeOfStorage(api_->column_type(stmt_, i));
    f.DataType = t == ftUnknown ? ftString : t;
  }
}

void TUniQuery::Next() {
  if (!active_ || eof_) return;
  if (served_) {
    // For example, with 3 rows and servedRow_ at 2, the step to 3 sets eof_.
    eof_ = ++servedRow_ >= served_->Rows.size();
    return;
  }
  int rc = api_->step(stmt_);
  if (rc == sqlcode::kRow) return;
  // eof_ is set before any error is raised, so a failed walk reads as ended.
  eof_ = true;
  if (rc != sqlcode::kDone) {
    api_->reset(stmt_);
    connection_->RaiseLastError();
  }
}

int TUniQuery::StorageType(int column) const {
  // Server values are only text or NULL.
  if (served_) return ServedValue(column) ? sqlcode::kText : sqlcode::kNull;
  CheckRow(column);
  return api_->column_type(stmt_, column);
}

void TUniQuery::Close() {
  served_.reset();
  // Close keeps the statement compiled and only resets it for the next run.
  if (stmt_ && api_) api_->reset(stmt_);
  active_ = false;
  eof_ = true;
}

std::vector<std::string> TUniQuery::FieldNames() const {
  std::vector<std::string> names;
  for (const auto& f : fields_) names.push_back(f.Name);
  return names;
}

int TUniQuery::FindField(std::string_view name) const {
  // When names repeat, the first match wins.
  for (size_t i = 0; i < fields_.size(); ++i)
    if (SameText(fields_[i].Name, name)) return static_cast<int>(i);
  return -1;
}

int TUniQuery::FieldIndex(std::string_view name) const {
  int i = FindField(name);
  if (i < 0) throw EDatabaseError("Field '" + std::string(name) + "' not found", sqlcode::kMisuse);
  return i;
}

void TUniQuery::CheckRow(int column) const {
  if (!active_ || eof_) throw EDatabaseError("The query has no current row", sqlcode::kMisuse);
  if (column < 0 || column >= FieldCount())
    throw EDatabaseError("Field index " + std::to_string(column) + " out of range", sqlcode::kMisuse);
}

bool TUniQuery::IsNull(int column) const {
  if (served_) return !ServedValue(column);
  CheckRow(column);
  return api_->column_type(stmt_, column) == sqlcode::kNull;
}

std::string TUniQuery::AsString(int column) const {
  if (served_) return ServedValue(column).value_or(std::string());
  CheckRow(column);
  const unsigned char* t = api_->column_text(stmt_, column);
  // A NULL value gives no text pointer.
  if (!t) return std::string();
  // The byte count is read after column_text, so embedded NUL bytes are kept.
  return std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(api_->column_bytes(stmt_, column)));
}

int64_t TUniQuery::AsInteger(int column) const {
  if (served_) {
    const auto& v = ServedValue(column);
    // strtoll reads the leading digits: "12abc" gives 12, and text with no number gives 0.
    return v ? std::strtoll(v->c_str(), nullptr, 10) : 0;
  }
  CheckRow(column);
  return api_->column_int64(stmt_, column);
}

double TUniQuery::AsFloat(int column) const {
  if (served_) {
    const auto& v = ServedValue(column);
    return v ? std::strtod(v->c_str(), nullptr) : 0.0;
  }
  CheckRow(column);
  return api_->column_double(stmt_, column);
}

}  // namespace tabulon

// TUniQuery: one statement on a connection with named parameters (":name",
// "@name" or "$name" in the text), bound by type, compiled once and run many times,
// and a one-directional walk over its result rows.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/FieldType.h"
#include "dbtarget/DataWriter.h"
#include "dbtarget/UniConnection.h"

namespace tabulon {

// One parameter: its name (without the prefix), its declared field type (a hint
// for callers; the value kind decides the binding) and its value.
class TParam {
 public:
  using Kind = TValueKind;

  explicit TParam(std::string name) : name_(std::move(name)) {}
  const std::string& Name() const { return name_; }
  TFieldType DataType = ftUnknown;

  void Clear() { kind_ = Kind::Null; text_.clear(); }
  void SetNull() { Clear(); }
  void AsInteger(int64_t v) { kind_ = Kind::Integer; int_ = v; }
  void AsFloat(double v) { kind_ = Kind::Float; float_ = v; }
  void AsString(std::string v) { kind_ = Kind::Text; text_ = std::move(v); }
  void AsBlob(std::string bytes) { kind_ = Kind::Blob; text_ = std::move(bytes); }
  // True: 1; false: 0 (SQLite keeps booleans as integers).
  void AsBoolean(bool v) { AsInteger(v ? 1 : 0); }

  Kind ValueKind() const { return kind_; }
  bool IsNull() const { return kind_ == Kind::Null; }
  int64_t IntegerValue() const { return int_; }
  double FloatValue() const { return float_; }
  const std::string& TextValue() const { return text_; }

 private:
  std::string name_;
  Kind kind_ = Kind::Null;
  int64_t int_ = 0;
  double float_ = 0;
  std::string text_;
};

// One column of the current row.
struct TField {
  std::string Name;
  TFieldType DataType = ftUnknown;
  std::string DeclaredType;  // as written in the table's definition; empty for expressions
  std::string TableName;     // the table the column is read from; empty for expressions
  std::string OriginName;    // that table's column name (the result may rename it)
};

class TUniQuery : public TObject {
 public:
  explicit TUniQuery(TUniConnection* connection = nullptr);
  ~TUniQuery() override;
  TUniQuery(const TUniQuery&) = delete;
  TUniQuery& operator=(const TUniQuery&) = delete;

  // The connection (not owned).
  void SetConnection(TUniConnection* connection);
  TUniConnection* Connection() const { return connection_; }

  // Sets the statement text: closes and unprepares, and rebuilds the parameter list
  // from the names in the text (values of parameters that keep their name stay).
  void SetSQL(std::string_view sql);
  const std::string& SQL() const { return sql_; }

  std::vector<TParam>& Params() { return params_; }
  // The parameter of that name (without prefix, without regard to case); nullptr
  // when the text has none; ParamByName raises "Parameter 'name' not found".
  TParam* FindParam(std::string_view name);
  TParam& ParamByName(std::string_view name);

  // Compiles the statement; it stays compiled until the text changes, Unprepare or
  // the connection closes. A text of more than one statement is refused (a query
  // would silently run only the first): "The query text holds more than one
  // statement".
  void Prepare();
  void Unprepare();
  bool Prepared() const { return stmt_ != nullptr; }
  // The compiled statement (nullptr when not prepared), for code of this layer
  // that binds and steps it itself (the bulk writer); it stays the query's.
  TabSqlStmt* Statement() const { return stmt_; }

  // Binds the parameters and runs the statement to its end; answers RowsAffected.
  int64_t ExecSQL();
  int64_t RowsAffected() const { return rowsAffected_; }

  // Binds the parameters and fetches the first row. Fields() describe the columns
  // even when there is no row.
  void Open();
  void Next();
  bool Eof() const { return eof_; }
  bool Active() const { return active_; }
  void Close();

  const std::vector<TField>& Fields() const { return fields_; }
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  // The rows of a server's result, all in hand once it is open; -1 for SQLite,
  // whose rows are read as the walk goes.
  int64_t ServedRowCount() const { return served_ ? static_cast<int64_t>(served_->Rows.size()) : -1; }
  std::vector<std::string> FieldNames() const;
  // Index of the column of that name (without regard to case), or -1.
  int FindField(std::string_view name) const;
  // The column index; raises "Field 'name' not found".
  int FieldIndex(std::string_view name) const;

  // Values of the current row (raise when there is none).
  bool IsNull(int column) const;
  std::string AsString(int column) const;  // NULL gives ""
  int64_t AsInteger(int column) const;
  double AsFloat(int column) const;
  // The storage class of the current row's value (sqlcode::kInteger … kNull).
  int StorageType(int column) const;
  std::string AsString(std::string_view name) const { return AsString(FieldIndex(name)); }

  // Finalizes the compiled statement (the connection calls this when it closes).
  void ReleaseStatement();

 private:
  void BindParams();
  void CheckRow(int column) const;
  void ReadFields();
  // A server kind's connection: the statement runs there, its rows kept here.
  bool Served() const { return connection_ && connection_->ServerSession(); }
  void OpenServed();
  const std::optional<std::string>& ServedValue(int column) const;

  TUniConnection* connection_ = nullptr;
  std::string sql_;
  std::vector<TParam> params_;
  TabSqlStmt* stmt_ = nullptr;
  const TabSqlEngineApi* api_ = nullptr;
  std::vector<TField> fields_;
  bool active_ = false;
  bool eof_ = true;
  int64_t rowsAffected_ = 0;
  std::unique_ptr<TUniServerResult> served_;
  size_t servedRow_ = 0;
};

// The parameter names of an SQL text, in order of first appearance, without their
// prefix; names inside quotes, brackets and comments are not parameters.
std::vector<std::string> ParseParamNames(std::string_view sql);

}  // namespace tabulon

// TTableCreator: turns a table description (TTableInfo) into one CREATE TABLE and
// zero or more CREATE INDEX statements of a database kind and runs them; also
// proposes and checks the names the create-table dialog shows. One subclass per
// kind (SqliteTableCreator.h), created by role name "TableCreator".
//
// Design note: every name that reaches SQL goes through the helper's QuoteName
// (table, fields, key constraint, indexes) and every column type must look like a
// type name, so no name or type — typed by a user or read from another database —
// can add SQL of its own; a DEFAULT value is a literal with its quotes doubled.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/RttiUtil.h"
#include "dbtarget/DBHelper.h"
#include "dbtarget/SqlExecutor.h"
#include "dbtarget/TableInfo.h"

namespace tabulon {

class TTableCreator : public TObject {
 public:
  ~TTableCreator() override;

  std::string CreateSql;
  std::vector<std::string> IndexSqls;
  std::vector<std::string> RemovedQuoteChars;
  std::vector<std::string> RemovedSymbolChars;
  std::vector<std::string> SeparatorChars;
  std::vector<std::string> WideSeparatorChars;
  std::vector<std::string> UniqueFieldNames;
  std::string DefaultDataType;
  std::vector<std::string> DataTypeNames;
  std::vector<std::string> FieldTypeModes;
  std::vector<std::string> NoKeyDataTypes;

  virtual void BeforeExecute() {}
  virtual void AfterExecute() {}
  virtual void CreateDBHelper() = 0;
  virtual std::string GetQuotedTableName() const;
  virtual std::string GetColumnType(const std::string& dataType) const { return dataType; }
  virtual std::string GetDefaultClause() const = 0;
  virtual std::string GetAutoIncrementClause() const = 0;
  virtual std::string GetTableSuffix() const { return std::string(); }
  virtual bool KeepIndexNames() const { return true; }
  virtual void InitDataTypes() = 0;
  virtual void InitNoKeyDataTypes() = 0;
  // The executor that runs the statements (not owned).
  virtual void SetExecutor(TSqlExecutor* executor) { executor_ = executor; }
  virtual int GetMaxTableNameLength() const { return 255; }
  // Also the limit of index and key names.
  virtual int GetMaxFieldNameLength() const { return 255; }
  virtual std::string FixName(const std::string& name) const { return name; }
  virtual bool SupportsAutoIncrement() const { return false; }
  virtual bool SupportsDefaultValue() const { return true; }
  virtual bool SupportsNotNull() const { return true; }
  virtual bool SupportsIndexes() const { return true; }

  // The description to build from (not owned). Build adds NOT NULL to its key columns.
  void SetTableInfo(TTableInfo* info) { tableInfo_ = info; }
  TTableInfo* TableInfo() const { return tableInfo_; }
  TDBHelper& DBHelper() const { return *dbHelper_; }
  const TFieldInfo& FieldInfo() const { return fieldInfo_; }
  TSqlExecutor* Executor() const { return executor_; }

  // Proposed names: trimmed; quotes, brackets and the symbols ( ) ' # $ removed;
  // (fields) the dotted-path rule; separators and full-width parentheses made "_";
  // cut to the limit; FixName.
  std::string NormalizeTableName(const std::string& name) const;
  std::string NormalizeFieldName(const std::string& name) const;
  // "" when valid, else the message ("Table Name length can not > 255." or "Table
  // Name can not contain char \" ... \"." listing the offending entries). Never raise.
  std::string CheckTableName(const std::string& name) const;
  std::string CheckFieldName(const std::string& name) const;
  std::string CheckIndexName(const std::string& name) const;

  // A name not yet in `used` (compared without regard to case): the name itself,
  // or its first (limit - 4) characters + "_" + a three-digit counter, repeatedly
  // (the counter continues an existing "_n" rest).
  std::string MakeUniqueName(const std::string& name, const std::vector<std::string>& used) const;
  // Names proposed without types: an empty one becomes "Field_" + its position
  // (from 0); a repeated one gets "_2", "_3", … (the first free).
  static std::vector<std::string> ProposeFieldNames(const std::vector<std::string>& names);

  // Builds CreateSql and IndexSqls from the description. Fails (EError) without a
  // description, for a field name holding "=" (the description's lists cannot key
  // it), for a name holding NUL, and for a type text that is not a type name.
  void Build();
  // CreateSql + CR LF + the index statements, one per line.
  std::string GetSql() const;
  // Builds and runs CREATE TABLE, then each CREATE INDEX; a statement the database
  // rejects raises its message (statements already run stay). Answers whether the
  // table was created.
  bool Execute();

  // True when a type text is a type name: words, optionally one "(...)" of numbers,
  // signs, commas and words (MAX) — nothing that could end the column definition.
  static bool IsValidTypeText(const std::string& type);

 protected:
  TTableCreator();
  // The construction steps that need the kind's overrides; every concrete creator
  // calls it at the end of its constructor.
  void Initialize();
  std::unique_ptr<TDBHelper> dbHelper_;
  TFieldInfo fieldInfo_;

 private:
  std::string NormalizeName(const std::string& name, bool field, int limit) const;
  std::string CheckName(const std::string& name, const char* what, int limit) const;

  TTableInfo* tableInfo_ = nullptr;
  TSqlExecutor* executor_ = nullptr;
};

}  // namespace tabulon

// The target options of a database table, sharing this file:
//  TDestSchemaOptions — the target schema ("DestSchema");
//  TDestTableOptions — table, load type, update key and the optional SQL file;
//  TTableDestOptions — both of them, the field mapping ("DestFields"), the target
//    table's structure read from the database, and the two writers (the kind's
//    database writer and the SQL-file writer), one of which a run uses.
// TTableDestOptions always works on the current target database object factory
// (DestDBObjectFactory).
#pragma once

#include <memory>
#include <string>

#include "dbtarget/DBTableStruct.h"
#include "dbtarget/DestOptions.h"
#include "values/DateFormatMatcher.h"

namespace tabulon {

class TDBWriter;
class TSqlWriter;

class TDestSchemaOptions : public TDataConvertModel {
 public:
  // The target schema; empty for SQLite (the dictionary's default schema).
  std::string DestSchema;

  // "DestSchema"; on load an empty or missing value falls back on "Schema".
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
};

class TDestTableOptions : public TDataConvertModel {
 public:
  std::string Schema;  // a copy of the schema options' DestSchema
  std::string DestTable;
  std::string LoadType = "Append";  // "Append", "Replace", "Update" or "Upsert"
  std::string UpdateKey;
  std::string SaveToSqlFile;  // empty: rows go to the database
  std::string SqlToSqlEncoding;

  // "DestTable" (falls back on "Table" when empty), "LoadType" (0 Append,
  // 1 Replace, 2 Update, 3 Upsert; saved only for these four names, an empty one
  // as Replace), "UpdateKey" (saved for Update and Upsert only, always read),
  // "SaveToSqlFile", "SqlToSqlEncoding".
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;

  // 0 to 3 for the four load type names (any case), -1 for others.
  static int LoadTypeIndex(const std::string& loadType);
  static std::string LoadTypeName(int index);
  // Update and Upsert need the key.
  bool UsesUpdateKey() const;
};

class TTableDestOptions : public TDestOptions {
 public:
  TTableDestOptions();
  ~TTableDestOptions() override;

  TDestSchemaOptions SchemaOptions;
  TDestTableOptions TableOptions;
  TDBTableStruct& TableStruct() { return tableStruct_; }

  // A table that does not exist yet is created by the run ("DestCreateTable"):
  // one field per mapped field with its type text from "DestFields" (the
  // DeclaredTypes), and a primary key on the fields of "DestPrimaryKey" (joined
  // by ","), when given. Without it, a missing table fails the run as before.
  bool CreateTable = false;
  std::string PrimaryKey;
  TNameValueList DeclaredTypes;  // field -> type text for a table still to create

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  // Raises "TTableDestOptions.LoadFromFile, Parse Fields Error." for a mapping
  // item of fewer than three parts.
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool SameAs(const TDataConvertModel& other) const override;
  // Reads the target table's structure, keeping the mapped fields in mapping
  // order with their date formats and NULL texts. When the structure cannot be
  // read (no open database, no such table) it stays empty and the reason is kept
  // for SetupWriter, so a session still loads.
  void Refresh() override;
  std::string Describe() const override;

  void CreateWriters() override;
  void FreeWriters() override;
  // The SQL-file writer when SaveToSqlFile is set, else the database writer.
  // Raises the database's message when the target table's structure cannot be
  // read.
  void SetupWriter() override;
  bool NeedWrite() const override;
  // "DB: " + connection name + ", Table: " + [schema + "."] + table; empty when
  // no table is chosen.
  std::string DestDescription() const override;
  std::string DestShortName() const override;
  std::string FileRole(const std::string& path) const override;
  // Maps every field of the target table, date fields with "auto detect".
  void AddAllFields() override;

  // Whether the target table exists in the target database.
  bool TableExists() const;
  // The statements that create the table from the mapping (CREATE TABLE, then
  // nothing else), built by the kind's table creator; raises what it raises.
  std::string CreateTableSql() const;
  // With CreateTable set and no SQL file: creates the table when it does not
  // exist. Answers whether it did.
  bool CreateTableIfMissing();

  TDBWriter* DBWriter() const { return dbWriter_.get(); }
  TSqlWriter* SqlWriter() const { return sqlWriter_.get(); }

  // The "DestFields" text of the mapping and its parser. A part that holds "#",
  // "|" or a control character (or an escape-like "%" + hex) is written with
  // those and "%" as "%" + two hex digits (%23, %7C, %25, %0D…), as are blanks at
  // the ends of the whole text; other parts are written as they are.
  std::string FieldsText() const;
  void SetFieldsText(const std::string& text);

 private:
  // Reads the structure; with `strict` false a failure is kept instead of raised.
  void RefreshStruct(bool strict);
  void BindFactory();
  void EnsureDBWriter();

  TDBTableStruct tableStruct_;
  TTableDateFormatMatcher matcher_;
  std::unique_ptr<TDBWriter> dbWriter_;
  std::string writerKind_;  // the database kind dbWriter_ was made for
  std::unique_ptr<TSqlWriter> sqlWriter_;
  bool filled_ = false;
};

// Makes TTableDestOptions known to the class registry ("UTableDestOptions"), a
// start-up action.
void RegisterTableDestClasses();

}  // namespace tabulon

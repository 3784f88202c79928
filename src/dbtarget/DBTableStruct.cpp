/*
 * Fills the table structure from two sources: type texts from the factory's dictionary, then
 * column names and types from an empty query result on the factory's connection.
 */
#include "dbtarget/DBTableStruct.h"

#include "dbtarget/DBDictionary.h"
#include "dbtarget/DBObjectFactory.h"
#include "dbtarget/UniQuery.h"
#include "log/Log.h"
#include "platform/Errors.h"

namespace tabulon {

void TDBTableStruct::SetFactory(TDBObjectFactory* factory) {
  factory_ = factory;
  // Unbinding with nullptr leaves DBType as it was.
  if (factory_) SetDBType(factory_->GetDBType());
}

void TDBTableStruct::FillStruct() {
  if (!factory_) throw EError("TDBTableStruct.FillStruct, no database object factory.");
  TLogger& log = TLog::Global();
  log.Info("TDBTableStruct.FillStruct, DBType: " + DBType);
  TDBDictionary& dictionary = factory_->Dictionary();
  FieldDBTypes = dictionary.GetDBFieldTypes(SchemaName, TableName);
  log.Info("TDBTableStruct.FillStruct, GetFieldDBTypes: " + SchemaName + "." + TableName);
  // "where 1=0" returns no rows but still returns every column with its type.
  std::string sql = dictionary.GetSelectSql(SchemaName, TableName) + " where 1=0";
  FetchFieldNamesAndTypes(sql);
  log.Info("TDBTableStruct.FillStruct, FetchFieldNamesAndTypes: " + sql);
}

void TDBTableStruct::FetchFieldNamesAndTypes(const std::string& sql) {
  // The lists are cleared before the factory check, so even a missing factory leaves no fields.
  TableFieldNames.clear();
  FieldNames.clear();
  FieldTypes.clear();
  if (!factory_) throw EError("TDBTableStruct.FetchFieldNamesAndTypes, no database object factory.");
  TUniQuery query(&factory_->Connection());
  query.SetSQL(sql);
  query.Open();
  for (const TField& f : query.Fields()) {
    TableFieldNames.push_back(f.Name);
    FieldNames.push_back(f.Name);
    // With duplicate column names both lists keep each one, while the map keeps the type of the
    // last.
    FieldTypes[f.Name] = f.DataType;
  }
  query.Close();
}

}  // namespace tabulon

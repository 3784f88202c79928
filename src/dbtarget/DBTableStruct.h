// TDBTableStruct: the structure of an existing database table — its fields in
// table order, the type the data-access layer reports for each, and the
// database's own type texts — read through the database object factory of its
// kind.
#pragma once

#include <string>

#include "values/TableStruct.h"

namespace tabulon {

class TDBObjectFactory;

class TDBTableStruct : public TTableStruct {
 public:
  // The factory (not owned) whose dictionary and connection are read; also
  // switches the date parser to the factory's database kind. nullptr unbinds.
  void SetFactory(TDBObjectFactory* factory);
  TDBObjectFactory* Factory() const { return factory_; }

  // Reads SchemaName.TableName from the database: FieldDBTypes from the
  // dictionary, then TableFieldNames, FieldNames and FieldTypes from an empty
  // result of the table. A table that does not exist (or no open connection)
  // raises the database's message. Raises "TDBTableStruct.FillStruct, no database
  // object factory." when none is set.
  void FillStruct();

  // Opens Sql on the factory's connection and takes its result columns as the
  // field names (both lists) and their types; the previous fields are cleared
  // first, so a failure leaves none.
  void FetchFieldNamesAndTypes(const std::string& sql);

 private:
  TDBObjectFactory* factory_ = nullptr;
};

}  // namespace tabulon

/*
 * Registers the SQLite writer class by name, then the date format parsers.
 */
#include "dbtarget/SqliteWriter.h"

#include "values/SqliteDateFormatParser.h"

namespace tabulon {

void RegisterSqliteConvertClasses() {
  TRttiUtil::RegisterType<TSqliteWriter>("USqliteWriter");
  RegisterDateFormatParsers();
}

}  // namespace tabulon

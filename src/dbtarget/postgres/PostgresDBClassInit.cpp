#include "dbtarget/postgres/PostgresDBClassInit.h"

#include "core/RttiUtil.h"
#include "dbtarget/postgres/PostgreSQLUniProvider.h"
#include "dbtarget/postgres/PostgresDBDictionary.h"
#include "dbtarget/postgres/PostgresDBHelper.h"
#include "dbtarget/postgres/PostgresDBLogonOption.h"
#include "dbtarget/postgres/PostgresTableCreator.h"
#include "dbtarget/postgres/PostgresWriter.h"
#include "values/SqliteDateFormatParser.h"

namespace tabulon {

// Dates go to the server as "year-month-day hour:minute:second.fraction", which
// its date, time and timestamp input reads: the same text SQLite stores.
class TPostgresDateFormatParser : public TSqliteDateFormatParser {};

void RegisterPostgresDBClasses() {
  TRttiUtil::RegisterType<TPostgreSQLUniProvider>("PostgreSQLUniProvider");
  TRttiUtil::RegisterType<TPostgresDBLogonOption>("UPostgresDBLogonOption");
  TRttiUtil::RegisterType<TPostgresDBHelper>("UPostgresDBHelper");
  TRttiUtil::RegisterType<TPostgresDBDictionary>("UPostgresDBDictionary");
  TRttiUtil::RegisterType<TPostgresTableCreator>("UPostgresTableCreator");
  TRttiUtil::RegisterType<TPostgresWriter>("UPostgresWriter");
  TRttiUtil::RegisterType<TPostgresDateFormatParser>("UPostgresDateFormatParser");
}

}  // namespace tabulon

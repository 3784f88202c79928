/*
 * Registers five SQLite classes under their textual names in the runtime type registry: the
 * provider, logon option, table creator, helper and dictionary. Code that creates objects by name
 * can then find them.
 */
#include "dbtarget/sqlite/SqliteDBClassInit.h"

#include "core/RttiUtil.h"
#include "dbtarget/sqlite/SqliteDBDictionary.h"
#include "dbtarget/sqlite/SqliteDBHelper.h"
#include "dbtarget/sqlite/SqliteDBLogonOption.h"
#include "dbtarget/sqlite/SqliteTableCreator.h"
#include "dbtarget/UniConnection.h"

namespace tabulon {

void RegisterSqliteDBClasses() {
  TRttiUtil::RegisterType<TSQLiteUniProvider>("SQLiteUniProvider");
  TRttiUtil::RegisterType<TSqliteDBLogonOption>("USqliteDBLogonOption");
  TRttiUtil::RegisterType<TSqliteTableCreator>("USqliteTableCreator");
  TRttiUtil::RegisterType<TSqliteDBHelper>("USqliteDBHelper");
  TRttiUtil::RegisterType<TSqliteDBDictionary>("USqliteDBDictionary");
}

}  // namespace tabulon

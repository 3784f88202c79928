/*
 * Registers the SQLite target's provider, logon option, table creator, helper and dictionary
 * classes under their names in the RTTI registry, so role objects for this kind can be created by
 * class name.
 */
#include "dbtarget/SqliteDBClassInit.h"

#include "core/RttiUtil.h"
#include "dbtarget/SqliteDBDictionary.h"
#include "dbtarget/SqliteDBHelper.h"
#include "dbtarget/SqliteDBLogonOption.h"
#include "dbtarget/SqliteTableCreator.h"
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

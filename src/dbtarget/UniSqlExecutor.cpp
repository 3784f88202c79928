#include "dbtarget/UniSqlExecutor.h"

#include "dbtarget/UniConnection.h"
#include "dbtarget/UniScript.h"
#include "log/Log.h"
#include "platform/Utf8.h"

namespace tabulon {

bool TUniSqlExecutor::Execute(const std::string& sql) {
  TLog::Global().Debug(sql);
  TUniScript script(connection_);
  script.SetSQL(sql);
  script.Execute();
  // DBF files are reopened after a script so the engine sees the new structure.
  if (connection_ && SameText(connection_->ProviderName, "DBF")) {
    connection_->Disconnect();
    connection_->Connect();
  }
  return true;
}

}  // namespace tabulon

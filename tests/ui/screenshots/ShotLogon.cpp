/*
 * Shows the SQLite logon form for the logon-dialog shot. It first saves two database paths under
 * the work folder, so the recent list has entries, and then binds the form to the option and to a
 * fresh SQLite connection in single-logon mode.
 */
#include <QLineEdit>

#include "dbtarget/DBLogon.h"
#include "dbtarget/sqlite/SqliteDBLogonOption.h"
#include "dbtarget/UniConnection.h"
#include "screenshots/Screenshots.h"
#include "ui/PathEdit.h"
#include "ui/SqliteLogonForm.h"

namespace {

using namespace tabulon;

// The logon dialog with two databases in its recent list, the last one chosen.
class TShotLogonForm : public TSqliteLogonForm {
 public:
  explicit TShotLogonForm(const std::string& work) : connection_(TDBLogon::CreateConnection("Sqlite")) {
    for (const char* name : {"/shop.db", "/archive/orders-2023.db"}) {
      option_.Database = work + name;
      // Each path is saved and then marked as the last connection, so once the loop ends the
      // archive database is the one chosen.
      option_.SaveToRegistry(option_.Database);
      option_.SetLastConnection("", option_.Database);
    }
    SetDBLogonOption(&option_);
    SetConnection(connection_.get());
    SetFormUseMode(fumSingleLogon);
  }

 private:
  TSqliteDBLogonOption option_;
  std::unique_ptr<TUniConnection> connection_;
};

}  // namespace

TABULON_SCREENSHOT("logon-dialog", [](tabulon::shots::TShotContext& ctx) -> std::unique_ptr<QWidget> {
  return std::make_unique<TShotLogonForm>(ctx.Work.Path());
});

// A logon dialog that shows nothing: registered in place of the desktop's, it
// connects to the file File() names, for tests and screenshots that need a logged-on
// target without a window to answer.
#pragma once

#include <string>

#include "dbtarget/DBLogon.h"
#include "dbtarget/UniConnection.h"

namespace tabulon::test {

class TQuietLogonForm : public TDBLogonForm {
 public:
  void SetConnection(TUniConnection* connection) override { connection_ = connection; }
  void SetDBLogonOption(TDBLogonOption* option) override { Option = option; }
  void SetFormUseMode(TFormUseMode) override {}
  void ShowModal() override {
    connection_->Database = File();
    connection_->Connect();
  }
  static std::string& File() {
    static std::string file;
    return file;
  }
  TDBLogonOption* Option = nullptr;

 private:
  TUniConnection* connection_ = nullptr;
};

}  // namespace tabulon::test

// TDBLogon: owns the data-access connection of one database kind and its logon
// option, and logs on from an ini section, from command-line arguments or (when
// the desktop registered its dialog) interactively. Failures carry fixed words:
// "Can not via ini login database " / "Can not via cmd login database " + the
// database + ". " + the reason.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/RttiUtil.h"
#include "dbtarget/DBLogonOption.h"
#include "dbtarget/UniConnection.h"
#include "platform/NameValueList.h"

namespace tabulon {

enum TFormUseMode { fumConfig, fumSingleLogon, fumMultiLogon, fumSwitchLogon };

// The logon dialog as the core sees it; the desktop registers its kind's class
// ("USqliteLogonForm.TSqliteLogonForm"). Not present in a build without the UI.
class TDBLogonForm : public TComponent {
 public:
  using TComponent::TComponent;
  virtual void SetConnection(TUniConnection* connection) = 0;
  virtual void SetDBLogonOption(TDBLogonOption* option) = 0;
  virtual void SetFormUseMode(TFormUseMode mode) = 0;
  // Shows the dialog modally; it connects the connection itself.
  virtual void ShowModal() = 0;
};

class TDBLogon : public TObject {
 public:
  // Builds the provider object, the connection (closed), the kind's logon dialog
  // when one is registered, and the kind's logon option; prepares the connection.
  // An unknown kind fails with "Can not find class type: " + class name.
  explicit TDBLogon(const std::string& kind);
  ~TDBLogon() override;

  // A new connection of the kind: login prompt off, provider name set.
  static std::unique_ptr<TUniConnection> CreateConnection(const std::string& kind);

  bool LogonByIni(const std::string& fileName, const std::string& section);
  bool LogonByParams(const TNameValueList& params);
  // Shows the registered dialog; fails with "No logon dialog in this build" when
  // there is none.
  bool LogonByDialog();
  void Logoff();
  bool IsConnected() const { return connection_->Connected(); }
  // True when the connection works; an unconnected one is opened, and a failure to
  // open is reported through the message handler and answers false.
  bool EnsureConnected();
  std::string GetConnectionName() const { return option_->GetConnectionName(*connection_); }
  // Servers that switch databases only; nothing for SQLite.
  void ChangeDatabase(const std::string&) {}

  const std::string& Kind() const { return kind_; }
  TUniConnection& Connection() const { return *connection_; }
  TDBLogonOption& LogonOption() const { return *option_; }
  TDBLogonForm* LogonForm() const { return form_.get(); }
  // Frees the dialog: the desktop calls it before its window system goes, since a
  // widget outliving the window system crashes on destruction. The next
  // LogonByDialog makes a new one.
  void ReleaseLogonForm() { form_.reset(); }
  TUniProvider& Provider() const { return *provider_; }

  // Where EnsureConnected reports a failed open (the desktop shows a message box);
  // by default an error line of the global log.
  using MessageHandler = std::function<void(const std::string& message)>;
  static void SetMessageHandler(MessageHandler handler);

 private:
  bool Logon(const char* how, const std::function<void()>& load);

  std::string kind_;
  std::string loadingName_;
  std::unique_ptr<TUniProvider> provider_;
  std::unique_ptr<TUniConnection> connection_;
  std::unique_ptr<TDBLogonForm> form_;
  std::unique_ptr<TDBLogonOption> option_;
};

}  // namespace tabulon

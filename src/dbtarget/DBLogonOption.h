// TDBLogonOption: the connection settings of one database kind — the Unicode
// switch, the SSH tunnel settings of server kinds, and how the settings move
// to and from a connection. TSSHConnectionOption holds the tunnel settings; SQLite
// never uses a tunnel, so they are only kept and saved.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dbtarget/LogonOption.h"

namespace tabulon {

class TUniConnection;

class TSSHConnectionOption {
 public:
  std::string SSHHost;
  int SSHPort = 22;
  std::string SSHUserName;
  bool SSHSavePassword = false;
  bool SSHPasswordEncrypted = false;
  std::string SSHPassword;

  void LoadFromRegistry(const std::string& key);
  void SaveToRegistry(const std::string& key) const;
  void LoadFromIni(const std::string& fileName, const std::string& section);
  void SaveToIni(const std::string& fileName, const std::string& section) const;
};

// A connection's display name: user + "@", server + ":", port + ":" (each when
// set), then the database; one trailing ":" removed. For SQLite: the file path.
std::string ConnectionDisplayName(const TUniConnection& connection);

class TDBLogonOption : public TLogonOption {
 public:
  TDBLogonOption();
  ~TDBLogonOption() override;

  std::string UseUnicode = "True";  // "True" or "False" ("true"/"false" from the command line)
  bool UseSSH = false;
  TSSHConnectionOption& SSHOption() { return *sshOption_; }

  std::string GetRegistryRoot() const override;
  void LoadFromRegistry(const std::string& itemName) override;
  void SaveToRegistry(const std::string& itemName) override;
  void LoadFromIni(const std::string& fileName, const std::string& section) override;
  void SaveToIni(const std::string& fileName, const std::string& section) override;
  std::string GetTypeName() const override { return GetDBType(); }
  // "DBType: " + kind + ", UseSSH: " + "-1"/"0" + ", UseUnicode: " + UseUnicode.
  std::string Describe() const override;

  virtual void LoadFromConnection(const TUniConnection& connection) = 0;
  virtual void ApplyToConnection(TUniConnection& connection) = 0;
  virtual std::string GetDBType() const = 0;
  // The tunnel is not built (server kinds only); these move the connection part.
  virtual void LoadFromLogon(const TUniConnection& connection);
  virtual void ApplyToLogon(TUniConnection& connection);
  virtual void PrepareConnection(TUniConnection&) {}
  virtual void AfterConnect(TUniConnection&) {}
  // ConnectionDisplayName of the connection.
  virtual std::string GetConnectionName(const TUniConnection& connection) const;

  // The saved connections of this kind, in the order they were saved ("LastTime"
  // is not a connection).
  std::vector<std::string> GetSavedConnectionNames() const;
  // The last connection used in a role ("Source", "Dest" or ""): the store value
  // "Last" + role + "Server" of the list's root.
  std::string GetLastConnection(const std::string& role) const;
  void SetLastConnection(const std::string& role, const std::string& connectionName) const;

 private:
  std::unique_ptr<TSSHConnectionOption> sshOption_;
};

}  // namespace tabulon

// TDBObjectFactory: the objects of one database kind — the logon object (which
// owns the connection), the dictionary and the SQL executor — and the class
// operations that create a kind's roles by name. Constructing it opens no
// connection; logging on happens later.
#pragma once

#include <memory>
#include <string>

namespace tabulon {

class TDBLogon;
class TDBDictionary;
class TDBHelper;
class TDBLogonForm;
class TDBLogonOption;
class TSqlExecutor;
class TTableCreator;
class TUniConnection;

class TDBObjectFactory {
 public:
  // Builds the logon object of the kind, the dictionary on its connection and the
  // SQL executor. A kind without registered classes fails with "Can not find class
  // type: " + class name.
  explicit TDBObjectFactory(std::string kind);
  virtual ~TDBObjectFactory();
  TDBObjectFactory(const TDBObjectFactory&) = delete;
  TDBObjectFactory& operator=(const TDBObjectFactory&) = delete;

  virtual std::string GetDBType() const { return kind_; }
  virtual TDBDictionary& Dictionary() const { return *dictionary_; }
  virtual TDBLogon& Logon() const { return *logon_; }
  virtual TSqlExecutor& SqlExecutor() const { return *executor_; }
  TUniConnection& Connection() const;

  // A new connection of the kind: login prompt off, provider name set.
  static std::unique_ptr<TUniConnection> CreateConnection(const std::string& kind);
  // The dictionary of the connection's provider, bound to the connection.
  static std::unique_ptr<TDBDictionary> CreateDictionary(TUniConnection* connection);
  static std::unique_ptr<TDBHelper> CreateDBHelper(const std::string& kind);
  static std::unique_ptr<TDBLogonForm> CreateLogonForm(const std::string& kind);
  static std::unique_ptr<TDBLogonOption> CreateLogonOption(const std::string& kind);
  static std::unique_ptr<TTableCreator> CreateTableCreator(const std::string& kind);

 private:
  std::string kind_;
  std::unique_ptr<TDBLogon> logon_;
  std::unique_ptr<TDBDictionary> dictionary_;
  std::unique_ptr<TSqlExecutor> executor_;
};

}  // namespace tabulon

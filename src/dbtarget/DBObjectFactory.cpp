/*
 * Builds one kind's logon object first, then a dictionary and an SQL executor that are both bound
 * to the connection the logon owns. Static helpers create a kind's other role objects by role name
 * without a factory instance.
 */
#include "dbtarget/DBObjectFactory.h"

#include "core/DBTypeUtil.h"
#include "dbtarget/DBDictionary.h"
#include "dbtarget/DBHelper.h"
#include "dbtarget/DBLogon.h"
#include "dbtarget/TableCreator.h"
#include "dbtarget/UniSqlExecutor.h"

namespace tabulon {

// The logon must exist first, since the dictionary and the executor are given pointers to its
// connection.
TDBObjectFactory::TDBObjectFactory(std::string kind) : kind_(std::move(kind)) {
  logon_ = std::make_unique<TDBLogon>(kind_);
  dictionary_ = CreateDictionary(&logon_->Connection());
  executor_ = std::make_unique<TUniSqlExecutor>(&logon_->Connection());
}

// Reverse order: the executor and dictionary hold the connection pointer, so they go before the
// logon that owns it.
TDBObjectFactory::~TDBObjectFactory() {
  executor_.reset();
  dictionary_.reset();
  logon_.reset();
}

TUniConnection& TDBObjectFactory::Connection() const { return logon_->Connection(); }

std::unique_ptr<TUniConnection> TDBObjectFactory::CreateConnection(const std::string& kind) {
  return TDBLogon::CreateConnection(kind);
}

std::unique_ptr<TDBDictionary> TDBObjectFactory::CreateDictionary(TUniConnection* connection) {
  // The dictionary's kind comes from the connection's provider name, normalized, not from a kind
  // string.
  auto dictionary = CreateRoleObject<TDBDictionary>(NormalizeDBType(connection->ProviderName), "DBDictionary");
  dictionary->SetConnection(connection);
  return dictionary;
}

std::unique_ptr<TDBHelper> TDBObjectFactory::CreateDBHelper(const std::string& kind) {
  return CreateRoleObject<TDBHelper>(kind, "DBHelper");
}

std::unique_ptr<TDBLogonForm> TDBObjectFactory::CreateLogonForm(const std::string& kind) {
  return CreateRoleComponent<TDBLogonForm>(kind, "LogonForm");
}

std::unique_ptr<TDBLogonOption> TDBObjectFactory::CreateLogonOption(const std::string& kind) {
  return CreateRoleObject<TDBLogonOption>(kind, "DBLogonOption");
}

std::unique_ptr<TTableCreator> TDBObjectFactory::CreateTableCreator(const std::string& kind) {
  return CreateRoleObject<TTableCreator>(kind, "TableCreator");
}

}  // namespace tabulon

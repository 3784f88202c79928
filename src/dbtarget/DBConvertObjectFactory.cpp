/*
 * Builds the role objects of a connection's database kind, which is the normalised provider name;
 * a writer of the TUniDBWriter family gets the same connection before it is returned.
 */
#include "dbtarget/DBConvertObjectFactory.h"

#include "core/DBTypeUtil.h"
#include "dbtarget/UniConnection.h"
#include "dbtarget/UniDBWriter.h"
#include "platform/Errors.h"
#include "values/DateFormatParser.h"

namespace tabulon {

std::string TDBConvertObjectFactory::GetDBType() const {
  return connection_ ? NormalizeDBType(connection_->ProviderName) : std::string();
}

std::unique_ptr<TDBWriter> TDBConvertObjectFactory::CreateWriter() const {
  if (!connection_) throw EError("TDBConvertObjectFactory.CreateWriter, no connection.");
  auto writer = CreateRoleObject<TDBWriter>(GetDBType(), "Writer");
  // Only writers deriving from TUniDBWriter take a connection; any other writer is returned as it
  // was made.
  if (auto* uni = dynamic_cast<TUniDBWriter*>(writer.get())) uni->SetConnection(connection_);
  return writer;
}

std::unique_ptr<TDateFormatParser> TDBConvertObjectFactory::CreateDateFormatParser(const std::string& kind) {
  return CreateRoleObject<TDateFormatParser>(kind, "DateFormatParser");
}

}  // namespace tabulon

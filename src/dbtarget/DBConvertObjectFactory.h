// TDBConvertObjectFactory: the writers, readers and date parsers of a connection's
// database kind, created through their role names.
#pragma once

#include <memory>
#include <string>

namespace tabulon {

class TUniConnection;
class TDBWriter;
class TDateFormatParser;

class TDBConvertObjectFactory {
 public:
  TDBConvertObjectFactory() = default;
  virtual ~TDBConvertObjectFactory() = default;
  TDBConvertObjectFactory(const TDBConvertObjectFactory&) = delete;
  TDBConvertObjectFactory& operator=(const TDBConvertObjectFactory&) = delete;

  // The connection (not owned; may be none).
  void SetConnection(TUniConnection* connection) { connection_ = connection; }
  TUniConnection* Connection() const { return connection_; }
  // NormalizeDBType of the connection's provider name; empty without a connection.
  std::string GetDBType() const;

  // The class registered for role "Writer" of the kind (TSqliteWriter), given the
  // connection. A class of another kind fails with "Cast Error: TObject to
  // TDBWriter, Real type: " + its name; no connection fails with
  // "TDBConvertObjectFactory.CreateWriter, no connection."
  std::unique_ptr<TDBWriter> CreateWriter() const;
  // The class registered for role "DateFormatParser" of the kind.
  static std::unique_ptr<TDateFormatParser> CreateDateFormatParser(const std::string& kind);

  // The rows a database reader fetches per request: a configured value that is
  // <= 0 or > 65535 gives 50.
  static int EffectiveReadBuffer(int configured) { return (configured <= 0 || configured > 65535) ? 50 : configured; }

 private:
  TUniConnection* connection_ = nullptr;
};

}  // namespace tabulon

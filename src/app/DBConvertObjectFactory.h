// TDBConvertObjectFactory: the writers, readers and date parsers of a connection's
// database kind, created through their role names.
#pragma once

namespace tabulon {

class TDBConvertObjectFactory {
 public:
  TDBConvertObjectFactory() = default;
  virtual ~TDBConvertObjectFactory() = default;
  TDBConvertObjectFactory(const TDBConvertObjectFactory&) = delete;
  TDBConvertObjectFactory& operator=(const TDBConvertObjectFactory&) = delete;

  // The rows a database reader fetches per request: a configured value that is
  // <= 0 or > 65535 gives 50.
  static int EffectiveReadBuffer(int configured) { return (configured <= 0 || configured > 65535) ? 50 : configured; }
};

}  // namespace tabulon

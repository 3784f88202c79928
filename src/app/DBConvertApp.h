// TDBConvertApp: a conversion application with database sources and/or targets;
// owns one TDBObjectFactory per database kind and the two conversion factories.
#pragma once

#include <memory>
#include <string>

#include "app/ConvertApp.h"
#include "dbtarget/DBConvertObjectFactory.h"
#include "dbtarget/DBObjectFactory.h"

namespace tabulon {

class TDBConvertApp : public TConvertApp {
 public:
  ~TDBConvertApp() override;
  // The application object as a TDBConvertApp; raises "TDBConvertApp not create.".
  static TDBConvertApp& Instance();

  bool ExecuteCommandLine() override;
  std::string GetSystemInfo() const override;

  const std::string& SourceDBType() const { return sourceDBType_; }
  const std::string& DestDBType() const { return destDBType_; }
  TDBObjectFactory* SourceDBObjectFactory() const { return sourceDB_.get(); }
  TDBObjectFactory* DestDBObjectFactory() const { return IsSameDB() ? sourceDB_.get() : destDB_.get(); }
  TDBConvertObjectFactory* SourceConvertObjectFactory() const { return sourceConvert_.get(); }
  TDBConvertObjectFactory* DestConvertObjectFactory() const { return destConvert_.get(); }
  // The logon option of the source / target database factory; null without one.
  TDBLogonOption* GetSourceLogonOption() const override;
  TDBLogonOption* GetDestLogonOption() const override;

  // "DB Type: " + kind + CR LF + "Version: " + server version, then the open
  // database's own lines (engines, file, size, encryption) when connected; else empty.
  std::string GetSourceDBInfo() const;
  std::string GetDestDBInfo() const;
  // Makes the target factory one of that kind (the command line or the logon
  // dialog chose it); the conversion factory, the batch files' logon option and
  // the process-wide accessor follow. The old factory is freed.
  TDBObjectFactory* UseDestDBType(const std::string& kind);

  // The product's source and target kind tokens.
  static constexpr const char* kSourceDBToken = "Txt";
  static constexpr const char* kDestDBToken = "Sqlite";

 protected:
  TDBConvertApp() = default;
  void CreateObjects() override;
  void FreeObjects() override;
  virtual void SetSourceDBType();
  virtual void SetDestDBType();
  virtual bool IsSameDB() const { return false; }
  std::string sourceDBType_;
  std::string destDBType_;

 private:
  std::unique_ptr<TDBObjectFactory> sourceDB_;
  std::unique_ptr<TDBObjectFactory> destDB_;
  std::unique_ptr<TDBConvertObjectFactory> sourceConvert_;
  std::unique_ptr<TDBConvertObjectFactory> destConvert_;
};

}  // namespace tabulon

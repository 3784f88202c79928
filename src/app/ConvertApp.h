// TConvertApp: an application that converts sessions; owns the session object
// factory, the batch file creator and the session manager.
#pragma once

#include <memory>

#include "app/App.h"
#include "session/ConvertSessionObjectFactory.h"

namespace tabulon {

class TDBLogonOption;
class TLogonBatchFileCreator;
class TSessionManager;

class TConvertApp : public TApp {
 public:
  ~TConvertApp() override;
  // The application object as a TConvertApp; raises "TConvertApp not create.".
  static TConvertApp& Instance();

  // Runs, then frees the application object itself.
  int Run() override;

  virtual bool DBDatesAsText() const { return false; }
  TConvertSessionObjectFactory* GetSessionObjectFactory() const { return sessionObjectFactory_.get(); }
  TLogonBatchFileCreator& GetBatchFileCreator() const { return *batchFileCreator_; }
  TSessionManager& GetSessionManager() const { return *sessionManager_; }

  // The logon options of the source and target databases (not owned; null when
  // there is no such database).
  virtual TDBLogonOption* GetSourceLogonOption() const = 0;
  virtual TDBLogonOption* GetDestLogonOption() const = 0;

 protected:
  TConvertApp();
  // Builds the factories and publishes them (steps after the instance is published).
  void Initialize() override;
  virtual std::unique_ptr<TConvertSessionObjectFactory> CreateSessionObjectFactory() = 0;
  virtual void CreateObjects() = 0;
  virtual void FreeObjects() = 0;
  // The batch file creator names the logon options of the databases in force;
  // called again when a database factory is replaced.
  void RefreshBatchLogonOptions();

 private:
  std::unique_ptr<TConvertSessionObjectFactory> sessionObjectFactory_;
  std::unique_ptr<TLogonBatchFileCreator> batchFileCreator_;
  std::unique_ptr<TSessionManager> sessionManager_;
};

}  // namespace tabulon

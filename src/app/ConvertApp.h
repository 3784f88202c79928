// TConvertApp: an application that converts sessions; owns the session object
// factory (and, as they arrive, the session manager and batch file creator).
#pragma once

#include <memory>

#include "app/App.h"
#include "app/ConvertSessionObjectFactory.h"

namespace tabulon {

class TConvertApp : public TApp {
 public:
  ~TConvertApp() override;
  // The application object as a TConvertApp; raises "TConvertApp not create.".
  static TConvertApp& Instance();

  // Runs, then frees the application object itself.
  int Run() override;

  virtual bool DBDatesAsText() const { return false; }
  TConvertSessionObjectFactory* GetSessionObjectFactory() const { return sessionObjectFactory_.get(); }

 protected:
  TConvertApp() = default;
  // Builds the factories and publishes them (steps after the instance is published).
  void Initialize() override;
  virtual std::unique_ptr<TConvertSessionObjectFactory> CreateSessionObjectFactory() = 0;
  virtual void CreateObjects() = 0;
  virtual void FreeObjects() = 0;

 private:
  std::unique_ptr<TConvertSessionObjectFactory> sessionObjectFactory_;
};

}  // namespace tabulon

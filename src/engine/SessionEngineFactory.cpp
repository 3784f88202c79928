// The engine's half of TConvertSessionObjectFactory: the executor and the log
// outputer are engine classes, which the session layer that declares the
// factory must not know.
#include "engine/ConvertSessionExecutor.h"
#include "engine/Outputer.h"
#include "session/ConvertSessionObjectFactory.h"

namespace tabulon {

std::unique_ptr<TConvertSessionExecutor> TConvertSessionObjectFactory::NewExecutor(const std::string&) {
  return std::make_unique<TConvertSessionExecutor>();
}

std::unique_ptr<TLogConvertOutputer> TConvertSessionObjectFactory::NewOutputer(const std::string&,
                                                                               const std::string& logFile) {
  auto outputer = std::make_unique<TLogConvertOutputer>();
  outputer->FileName = logFile;
  return outputer;
}

}  // namespace tabulon

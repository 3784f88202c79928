/*
 * Answers the application object when it is a TTabulon; otherwise asks CreateInstance for one.
 */
#include "app/Tabulon.h"

namespace tabulon {

TTabulon& TTabulon::Instance() {
  if (Exists()) {
    if (auto* app = dynamic_cast<TTabulon*>(&TApp::Instance())) return *app;
  }
  return CreateInstance<TTabulon>();
}

}  // namespace tabulon

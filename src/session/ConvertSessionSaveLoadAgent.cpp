/*
 * Moves a session between its file, the wizard's controls and the session manager. Loading reads
 * the file before the controls are filled, while saving and closing first move the controls into
 * the records. The manager is the one given at construction, or else the application's, looked up
 * at each call.
 */
#include "session/ConvertSessionSaveLoadAgent.h"

#include "core/AppGlobals.h"
#include "log/Log.h"
#include "platform/Errors.h"
#include "session/SessionManager.h"
#include "session/TaskSession.h"

namespace tabulon {

TConvertSessionSaveLoadAgent::TConvertSessionSaveLoadAgent(TTaskSession& session, TSessionFormMapper& formMapper)
    : session_(session), formMapper_(formMapper), manager_(nullptr) {}

TConvertSessionSaveLoadAgent::TConvertSessionSaveLoadAgent(TTaskSession& session, TSessionFormMapper& formMapper,
                                                           TSessionManager& manager)
    : session_(session), formMapper_(formMapper), manager_(&manager) {}

namespace {

// Looked up at every save, so an agent built without a manager uses whatever application manager
// exists at that moment.
TSessionManager& AppManager() {
  if (!AppSessionManager()) throw EError("TConvertApp not create.");
  return *AppSessionManager();
}

}  // namespace

void TConvertSessionSaveLoadAgent::LoadSession(const std::string& fileName) {
  session_.LoadFromFile(fileName);
  formMapper_.LoadSessionOptions();
}

bool TConvertSessionSaveLoadAgent::SaveSession() {
  if (!formMapper_.IsInputValid()) return false;
  formMapper_.SaveSessionOptions();
  TSessionManager& manager = manager_ ? *manager_ : AppManager();
  return manager.Save(session_);
}

bool TConvertSessionSaveLoadAgent::AskSaveOnClose() {
  try {
    // The records must hold the current edits before AskSave compares the session with its file.
    formMapper_.SaveSessionOptions();
    TSessionManager& manager = manager_ ? *manager_ : AppManager();
    if (!manager.AskSave(session_)) return true;
    if (!formMapper_.IsInputValid()) return false;
    manager.Save(session_);
    return true;
  } catch (const EAbort&) {
    return true;
  } catch (const std::exception& e) {
    // A broken step must not keep the wizard open for good; the error stays on
    // record (the desktop reports the global log's errors).
    TLog::Global().Error(std::string("Can not save session on close: ") + e.what());
    return true;
  }
}

}  // namespace tabulon

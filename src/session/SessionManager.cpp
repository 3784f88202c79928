/*
 * Each call builds a fresh TSessionSaver from the manager's current creator and callbacks, so
 * dialogs installed later take effect.
 */
#include "session/SessionManager.h"

namespace tabulon {

TSessionSaver TSessionManager::SaverFor(TTaskSession& session) const {
  return TSessionSaver(session, batchFileCreator_, confirm_, saveDialog_);
}

bool TSessionManager::AskSave(TTaskSession& session) { return SaverFor(session).AskSave(); }

bool TSessionManager::Save(TTaskSession& session) { return SaverFor(session).Save(); }

}  // namespace tabulon

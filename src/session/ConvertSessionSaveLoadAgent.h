// TConvertSessionSaveLoadAgent: one per wizard; moves a session between its file
// and the wizard's controls, and saves it through the session manager.
// TSessionFormMapper is the wizard's list of top-level controllers as the agent
// sees it; the desktop's form mapper implements it.
#pragma once

#include <string>

namespace tabulon {

class TTaskSession;
class TSessionManager;

class TSessionFormMapper {
 public:
  virtual ~TSessionFormMapper() = default;
  // Records into controls, on every controller.
  virtual void LoadSessionOptions() = 0;
  // Controls into records, on every controller.
  virtual void SaveSessionOptions() = 0;
  // Every controller in order; the first false ends the walk.
  virtual bool IsInputValid() = 0;
};

class TConvertSessionSaveLoadAgent {
 public:
  // Nothing is owned. Without a manager the application's session manager is used
  // (which raises "TConvertApp not create." when there is no application).
  TConvertSessionSaveLoadAgent(TTaskSession& session, TSessionFormMapper& formMapper);
  TConvertSessionSaveLoadAgent(TTaskSession& session, TSessionFormMapper& formMapper, TSessionManager& manager);

  // The session reads the file, then the controls show it. Errors reach the caller.
  void LoadSession(const std::string& fileName);
  // False (nothing saved) when the input is not valid; otherwise the controls go
  // into the records and the session manager saves the session (its answer).
  bool SaveSession();
  // May the wizard close? The controls go into the records; a session the user
  // does not want saved may close; one to be saved closes (after the save
  // dialog) only when the input is valid. Any error allows closing, and is
  // written as an error line to the global log.
  bool AskSaveOnClose();

 private:
  TTaskSession& session_;
  TSessionFormMapper& formMapper_;
  TSessionManager* manager_;
};

}  // namespace tabulon

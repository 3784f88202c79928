// TSessionSaver: asks whether a changed session shall be saved, and saves it
// through the save dialog, optionally followed by the batch file dialog.
//
// The dialogs belong to the desktop. The saver reaches them through two callbacks
// (a Yes/No confirmation and the save dialog), so it runs the same with the real
// windows, with test doubles, or with none. The save dialog's name checks are
// plain functions here, so the window only calls them.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tabulon {

class TTaskSession;

// The batch file dialog as the saver needs it; the batch layer above provides it
// (TBatchFileCreator), so sessions never depend on batch files.
class TBatchFileMaker {
 public:
  virtual ~TBatchFileMaker() = default;
  // Opens the batch file dialog preset for the saved session file.
  virtual void ShowDialogFor(const std::string& sessionFile) = 0;
};

// What the save dialog answers when closed with "OK" or "Save && Make Batch File".
struct TSessionSaveChoice {
  std::string FileName;  // checked by CheckSessionFileName
  bool MakeBatchFile = false;
};

// The Yes/No box: answers true for Yes.
using TSessionConfirmFunc = std::function<bool(const std::string& text)>;
// The save dialog for a session: the choice, or nothing for Cancel.
using TSessionSaveDialogFunc = std::function<std::optional<TSessionSaveChoice>(TTaskSession& session)>;

// Texts of the save dialog.
inline constexpr const char* kSessionSaveCaption = "Save Session";
inline constexpr const char* kSessionFileLabel = "Session File";
inline constexpr const char* kSaveAndMakeBatchCaption = "Save && Make Batch File";

// "Save Session (" + the session's DisplayName with every CR LF as two blanks + ")".
std::string SessionSaveDescription(const TTaskSession& session);

struct TSessionFileCheck {
  bool Ok = false;
  std::string FileName;  // the file to save to when Ok
  std::string Message;   // the message to show when not Ok
};

// The save dialog's check of the name typed or chosen, in order:
// 1. empty after trimming (or naming a folder): "Please choose/enter Sessoin file.";
// 2. a bare name (no folder part): blanks become "_" and the file goes into the
//    documents folder's "Tabulon" folder (created when missing); "~/" is the home
//    folder, another relative path is taken from the current folder, and "\"
//    separates folders like "/";
// 3. no extension: "." + defaultExt is appended;
// 4. a file that does not exist yet is created with one empty line; a failure
//    gives "Can not create Session file \"" + path + "\": " + reason +
//    ", please select another file.".
TSessionFileCheck CheckSessionFileName(std::string_view text, std::string_view defaultExt);

class TSessionSaver {
 public:
  // Nothing is owned; all must outlive the saver. The batch file creator may be
  // null (no batch file is offered then).
  TSessionSaver(TTaskSession& session, TBatchFileMaker* batchFileCreator, TSessionConfirmFunc confirm,
                TSessionSaveDialogFunc saveDialog);

  // True when the session is not blank, has changed, and the user answers Yes to
  // "Save changed session now?" + CR LF + DisplayName. A session whose file can
  // no longer be read counts as changed. Without a confirmation box nobody can
  // answer, and the answer is false.
  bool AskSave();
  // Runs the save dialog; on a choice the session is saved to the chosen file,
  // and when "Save && Make Batch File" was chosen and the file exists, the batch
  // file dialog opens for it. Answers whether the session's file exists.
  // Fails with "No session save dialog in this build" when none is installed;
  // errors of saving reach the caller.
  bool Save();

 private:
  TTaskSession& session_;
  TBatchFileMaker* batchFileCreator_;
  TSessionConfirmFunc confirm_;
  TSessionSaveDialogFunc saveDialog_;
};

}  // namespace tabulon

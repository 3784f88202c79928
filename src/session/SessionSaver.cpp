/*
 * Asks about and saves sessions through the installed dialog callbacks, and checks the names the
 * save dialog offers. CheckSessionFileName turns typed text into a full path and creates the file
 * when it is missing, so the session later saves into an existing file. Save then writes the
 * session, adds the target server's logon for targets other than SQLite, and may open the batch
 * file dialog.
 */
#include "session/SessionSaver.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "core/AppGlobals.h"
#include "core/DBTypeUtil.h"
#include "dbtarget/DBLogon.h"
#include "dbtarget/DBObjectFactory.h"
#include "log/Log.h"
#include "platform/Errors.h"
#include "platform/FileUtil.h"
#include "platform/Folders.h"
#include "platform/Utf8.h"
#include "session/TaskSession.h"

namespace tabulon {

namespace {

const char* const kChooseMessage = "Please choose/enter Sessoin file.";

std::string CreateFailure(const std::string& path, const std::string& reason) {
  return "Can not create Session file \"" + path + "\": " + reason + ", please select another file.";
}

// Creates the file with one empty line; answers the reason of a failure, or "".
std::string CreateEmptyFile(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  // Another writer creating the file between the check and the open still counts as success when a
  // file is there now.
  if (fd < 0) return errno == EEXIST && FileExists(path) ? std::string() : ErrnoText(errno);
  std::string reason;
  if (::write(fd, "\n", 1) != 1) reason = ErrnoText(errno);
  if (::close(fd) != 0 && reason.empty()) reason = ErrnoText(errno);
  // A file whose line could not be written or closed is removed again, so no half-made file is
  // left behind.
  if (!reason.empty()) ::unlink(path.c_str());
  return reason;
}

}  // namespace

std::string SessionSaveDescription(const TTaskSession& session) {
  std::string name = session.DisplayName();
  std::string out;
  for (size_t i = 0; i < name.size(); ++i) {
    // Only a CR LF pair becomes two blanks; a lone CR or LF is copied, so "a\r\nb" gives "a  b".
    if (name[i] == '\r' && i + 1 < name.size() && name[i + 1] == '\n') {
      out += "  ";
      ++i;
    } else {
      out += name[i];
    }
  }
  return "Save Session (" + out + ")";
}

TSessionFileCheck CheckSessionFileName(std::string_view text, std::string_view defaultExt) {
  TSessionFileCheck check;
  std::string name = Trim(text);
  // Backslashes become slashes first, so "dir\s" has a folder part and "dir\" has an empty file
  // name.
  for (char& c : name)
    if (c == '\\') c = '/';
  if (name.empty() || ExtractFileName(name).empty()) {
    check.Message = kChooseMessage;
    return check;
  }
  std::string path;
  if (ExtractFilePath(name).empty()) {
    // Blanks are replaced only for a bare name: "my file" becomes the documents folder + "my_file"
    // + "." + defaultExt.
    for (char& c : name)
      if (c == ' ') c = '_';
    std::string folder;
    try {
      folder = DocumentsFolder();
    } catch (const std::exception& e) {
      // The message still names the intended file, with the extension added as it would be for a
      // path that worked.
      std::string target = UserDocumentsBaseFolder() + "Tabulon/" + name;
      if (ExtractFileExt(name).empty()) target += "." + std::string(defaultExt);
      check.Message = CreateFailure(target, e.what());
      return check;
    }
    path = folder + name;
  } else if (name.rfind("~/", 0) == 0) {
    path = ExpandFileName(HomeFolder() + name.substr(2));
  } else {
    path = ExpandFileName(name);
  }
  if (ExtractFileExt(path).empty()) path += "." + std::string(defaultExt);
  if (!FileExists(path)) {
    // A folder with that name gives the error text of EISDIR instead of a creation attempt.
    std::string reason = DirectoryExists(path) ? ErrnoText(EISDIR) : CreateEmptyFile(path);
    if (!reason.empty()) {
      check.Message = CreateFailure(path, reason);
      return check;
    }
  }
  check.Ok = true;
  check.FileName = path;
  return check;
}

TSessionSaver::TSessionSaver(TTaskSession& session, TBatchFileMaker* batchFileCreator, TSessionConfirmFunc confirm,
                             TSessionSaveDialogFunc saveDialog)
    : session_(session),
      batchFileCreator_(batchFileCreator),
      confirm_(std::move(confirm)),
      saveDialog_(std::move(saveDialog)) {}

bool TSessionSaver::AskSave() {
  if (session_.IsBlank()) return false;
  bool changed = true;
  try {
    changed = session_.IsChanged();
  } catch (const std::exception& e) {
    // The saved file cannot be compared (gone unreadable, garbled): the session's
    // edits exist only in memory, so asking is the safe answer.
    TLog::Global().Debug("Session " + session_.FileName + " can not be compared with its file: " + e.what());
  }
  // An unchanged session answers false without showing anything.
  if (!changed || !confirm_) return false;
  return confirm_("Save changed session now?\r\n" + session_.DisplayName());
}

bool TSessionSaver::Save() {
  if (!saveDialog_) throw EError("No session save dialog in this build");
  std::optional<TSessionSaveChoice> choice = saveDialog_(session_);
  // After Cancel nothing is written, yet the answer still tells whether the session's earlier file
  // exists.
  if (choice) {
    session_.SaveToFile(choice->FileName);
    // A database file travels with the run's arguments; a server does not: the
    // session names it, so the command line reaches the same server unchanged.
    TDBObjectFactory* target = DestDBObjectFactory();
    if (target && NormalizeDBType(target->GetDBType()) != "Sqlite" && FileExists(session_.FileName))
      target->Logon().LogonOption().SaveToIni(session_.FileName, "TargetDB");
    if (choice->MakeBatchFile && batchFileCreator_ && FileExists(session_.FileName))
      batchFileCreator_->ShowDialogFor(session_.FileName);
  }
  return !session_.FileName.empty() && FileExists(session_.FileName);
}

}  // namespace tabulon

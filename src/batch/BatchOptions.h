// TBatchOptions: what a batch script is made of — the session file it runs, the
// log file of the run and the script file itself — and the script text.
//
// On this platform the batch file is a POSIX shell script: "#!/bin/sh", then one
// command line that starts the program with the session and the log file, LF line
// ends, executable. Every path is written double-quoted with the characters that
// stay special inside double quotes ("\", "$", "`", '"') escaped, so no file name
// can change what the script does. Paths are made absolute, because the script is
// run from wherever a scheduler starts it.
#pragma once

#include <string>
#include <string_view>

#include "core/RttiUtil.h"

namespace tabulon {

class TBatchOptions : public TObject {
 public:
  TBatchOptions() = default;
  ~TBatchOptions() override = default;
  TBatchOptions(const TBatchOptions&) = delete;
  TBatchOptions& operator=(const TBatchOptions&) = delete;

  std::string ParamName = "session";  // "task" for task files
  std::string SessionFile;
  std::string LogFile;
  std::string BatchFile;
  std::string ErrorMessage;  // text of the last failed check

  // The checks of the three names, in order: "Please enter sessoin file name.",
  // "Please enter log file name.", "Please enter batch file name." for an empty
  // (or blank) box; then a name ending in a blank or control character or holding
  // a line break
  // ("Invalid file name \"" + name + "\"."), a session file that does not exist
  // ("Session file " + path + " not exists."), and names that would overwrite the
  // session file or the log file. The first failing check sets ErrorMessage and
  // answers false.
  virtual bool Validate();
  // Writes the batch file (and whatever the options add to the session file).
  virtual void CreateBatchFile() = 0;

  // The full path of the program the script starts: the running program unless
  // SetProgramPath named another.
  std::string ProgramPath() const;
  void SetProgramPath(std::string path) { programPath_ = std::move(path); }

  // The one command line: the quoted program path, two blanks, ParamName + "=" +
  // the quoted session path, a blank, "logfile=" + the quoted log path.
  std::string CommandLine() const;
  // "#!/bin/sh", LF, the command line, LF.
  std::string ScriptText() const;

 protected:
  // Writes ScriptText to BatchFile (replacing it) and makes it executable.
  void WriteBatchFile() const;

 private:
  std::string programPath_;
};

// A text as one word of a POSIX shell command: enclosed in double quotes, with
// "\", "$", "`" and '"' escaped by a backslash.
std::string ShellQuote(std::string_view text);

// The path of the running program (from /proc/self/exe, else the path main was
// given, made absolute).
std::string RunningProgramPath();

}  // namespace tabulon

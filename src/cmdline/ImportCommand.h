// The one-command import: `tabulon import SOURCE... TARGET [options]`.
//
// Read this first: the command writes no import of its own. It reads its
// options, detects what they leave open with the parse page's rules (encoding,
// delimiter, quote, header, column count) and multi-line records, builds the
// session object in memory exactly as a session file would load it, and runs it
// through the handler that runs session files — progress, summary, signals,
// exit status, log and rejected rows are theirs. A table that does not exist is
// created by the run from the field types proposed for the whole source (the
// create-table dialog's proposals and names); an existing table is filled by
// column names (the column map's rules) or, when asked, by position. Every check
// that can refuse the command runs before anything is written: the database file
// is created only once the session is complete.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cmdline/CmdLineProcessor.h"

namespace tabulon {

class TConvertSession;
class TTableDestOptions;
class TTxtSourceOptions;
struct TColumnProposal;

// `tabulon import --help`.
extern const char* const kImportUsage;

class TImportCmdLineProcessor : public TDBConvertCmdLineProcessor {
 public:
  // The arguments after "import".
  explicit TImportCmdLineProcessor(std::vector<std::string> args);
  ~TImportCmdLineProcessor() override;
  bool Process() override;

  // What the arguments said once read: each option's values, and the rest.
  const std::map<std::string, std::vector<std::string>>& ParsedOptions() const { return options_; }
  const std::vector<std::string>& Positional() const { return positional_; }

 protected:
  bool ReadArguments() override;
  std::string LogFileConflict() const override;
  const char* SeeHelp() const override;
  const char* HowToResume() const override { return "run the same command again with --resume to continue"; }

 private:
  // The option's last value ("" when absent); every value of a repeatable one.
  std::string Option(const std::string& name) const;
  bool Has(const std::string& name) const { return options_.count(name) > 0; }
  const std::vector<std::string>& Values(const std::string& name) const;

  // Each step answers false after reporting why the command cannot run.
  bool ResolveSources();
  bool CheckTarget();
  bool ChooseTable();
  bool Logon();
  bool BuildSession();
  bool DetectLayout(TTxtSourceOptions& source);
  bool ChooseColumns(std::vector<int>& positions, std::vector<std::string>& names);
  bool MapOntoNewTable(TTableDestOptions& dest);
  bool MapOntoTable(TTableDestOptions& dest);
  bool ApplyMode(TTableDestOptions& dest, bool newTable);
  bool SaveSession();
  void RunImport();
  void DryRun();
  // A dry run into a server tries its rows in a private in-memory SQLite database.
  bool MoveDryRunToMemory(TTableDestOptions& dest);
  // Refuses the command: the reason on standard error and in the log, exit status 2.
  bool Refuse(const std::string& reason, bool arguments = false);

  std::map<std::string, std::vector<std::string>> options_;
  std::vector<std::string> positional_;
  std::vector<std::string> files_;  // the source files, when named one by one
  std::string folder_, filter_;     // a folder source (files_ of one folder become its filter)
  std::string target_, table_;
  std::string targetShown_;  // the TARGET without a password a URI may hold
  bool server_ = false;      // a postgresql:// TARGET
  bool createdDatabase_ = false;
  std::vector<std::string> tableSql_;  // the existing table's statements, for a dry run
  std::unique_ptr<TConvertSession> session_;
  std::vector<std::string> columnNames_;  // of the first file
  std::string encodingShown_;
  std::vector<std::string> mappingLines_;  // "column → field" for the report
  std::string sessionFile_;
};

// Proposals of several files for one table: equal ones stay, whole and decimal
// numbers become decimal numbers, anything else text.
std::vector<TColumnProposal> MergeProposals(const std::vector<TColumnProposal>& a,
                                            const std::vector<TColumnProposal>& b);

}  // namespace tabulon

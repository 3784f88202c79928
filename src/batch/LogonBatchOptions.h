// TLogonBatchOptions: batch options that also carry the logon settings of the
// source and target databases. The script itself holds no database settings: they
// go into the session file's "SourceDB" and "TargetDB" sections, where the command
// line finds them, the password enciphered by the logon option.
#pragma once

#include <string>
#include <string_view>

#include "batch/BatchOptions.h"

namespace tabulon {

class TLogonOption;

class TLogonBatchOptions : public TBatchOptions {
 public:
  TLogonOption* SourceLogonOption = nullptr;  // not owned; absent in this product
  TLogonOption* DestLogonOption = nullptr;    // not owned

  // The source logon option's Validate, then the target's (a failure takes the
  // option's ErrorMessage), then the checks of TBatchOptions.
  bool Validate() override;
  // Validates (raising ErrorMessage when a check fails, so nothing is written);
  // writes the logon sections into the session file ("SourceDB", "TargetDB"), then
  // the batch file. Write failures raise the platform's error.
  void CreateBatchFile() override;

  // The option's GetTypeName; empty when the option is absent.
  std::string SourceDBTypeName() const;
  std::string DestDBTypeName() const;
  // The option's GetCmdLineParams with the password hidden; empty when absent.
  std::string SourceParamsMasked() const;
  std::string DestParamsMasked() const;
  // The panel captions of the dialog: type name + " (Source DB)" / " (Target DB)",
  // empty when there is no such database.
  std::string SourceCaption() const;
  std::string DestCaption() const;
};

// Hides quoted password values: every 'password="…"' becomes 'password="******"'
// (a value without a closing quote is hidden to the end). Other text is unchanged.
std::string MaskPassword(std::string_view params);

// The parameter text of a logon option with its password hidden, even where the
// password's own text would confuse the quote scan.
std::string MaskedCmdLineParams(const TLogonOption& option);

}  // namespace tabulon

/*
 * Adds the source and target logon options to batch options. Validation checks them before the
 * file-name checks, and creating the batch file writes their settings into the session file before
 * writing the script. The display helpers give type names, panel captions and parameter text with
 * passwords masked, and give empty text when an option pointer is null. Masking replaces the
 * option's exact password first and then scans for any remaining quoted value.
 */
#include "batch/LogonBatchOptions.h"

#include "dbtarget/LogonOption.h"
#include "platform/Errors.h"

namespace tabulon {

namespace {

const std::string kMask = "password=\"******\"";

// The search goes on after the replacement, so a replacement that contains the searched text is
// not matched again; the mask replacing a password of "******" would otherwise loop forever.
void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
  if (what.empty()) return;
  size_t pos = 0;
  while ((pos = text.find(what, pos)) != std::string::npos) {
    text.replace(pos, what.size(), with);
    pos += with.size();
  }
}

}  // namespace

// Worked case: 'host="h" password="abc" x' becomes 'host="h" password="******" x'; 'password=""'
// is kept as it is; an unclosed 'password="abc' becomes the mask and the rest of the text is
// dropped.
std::string MaskPassword(std::string_view params) {
  const std::string_view key = "password=\"";
  std::string out;
  size_t pos = 0;
  while (true) {
    size_t at = params.find(key, pos);
    if (at == std::string_view::npos) break;
    out.append(params.substr(pos, at - pos));
    size_t close = params.find('"', at + key.size());
    // No password is shown as none: stars would claim one.
    out += close == at + key.size() ? std::string(key) + '"' : kMask;
    pos = close == std::string_view::npos ? params.size() : close + 1;
  }
  out.append(params.substr(pos));
  return out;
}

std::string MaskedCmdLineParams(const TLogonOption& option) {
  std::string text = option.GetCmdLineParams();
  // The exact value first: a password holding a double quote would end the
  // generic scan early and leave its tail visible.
  if (!option.Password.empty()) ReplaceAll(text, "password=\"" + option.Password + "\"", kMask);
  return MaskPassword(text);
}

bool TLogonBatchOptions::Validate() {
  ErrorMessage.clear();
  // A null option is skipped, and the first failing option stops the checks before the file names
  // are looked at.
  for (TLogonOption* option : {SourceLogonOption, DestLogonOption}) {
    if (option && !option->Validate()) {
      ErrorMessage = option->ErrorMessage;
      return false;
    }
  }
  return TBatchOptions::Validate();
}

void TLogonBatchOptions::CreateBatchFile() {
  if (!Validate()) throw EError(ErrorMessage);
  // The sections are written before the script, so the script never exists for a session file that
  // lacks its logon settings.
  if (SourceLogonOption) SourceLogonOption->SaveToIni(SessionFile, "SourceDB");
  if (DestLogonOption) DestLogonOption->SaveToIni(SessionFile, "TargetDB");
  WriteBatchFile();
}

std::string TLogonBatchOptions::SourceDBTypeName() const {
  return SourceLogonOption ? SourceLogonOption->GetTypeName() : std::string();
}

std::string TLogonBatchOptions::DestDBTypeName() const {
  return DestLogonOption ? DestLogonOption->GetTypeName() : std::string();
}

std::string TLogonBatchOptions::SourceParamsMasked() const {
  return SourceLogonOption ? MaskedCmdLineParams(*SourceLogonOption) : std::string();
}

std::string TLogonBatchOptions::DestParamsMasked() const {
  return DestLogonOption ? MaskedCmdLineParams(*DestLogonOption) : std::string();
}

std::string TLogonBatchOptions::SourceCaption() const {
  std::string name = SourceDBTypeName();
  return name.empty() ? name : name + " (Source DB)";
}

std::string TLogonBatchOptions::DestCaption() const {
  std::string name = DestDBTypeName();
  return name.empty() ? name : name + " (Target DB)";
}

}  // namespace tabulon

/*
 * Creates the batch-file dialog by its registered class name, checks that its options are logon
 * batch options, and hands them this creator's two logon options and its parameter name before
 * returning the dialog.
 */
#include "batch/LogonBatchFileCreator.h"

#include "platform/Errors.h"

namespace tabulon {

std::unique_ptr<TBatchFileCreateDlg> TLogonBatchFileCreator::CreateDialog() {
  if (!TRttiUtil::IsRegistered(kLogonBatchFileCreateDlgClass)) throw EError("No batch file dialog in this build");
  auto dlg =
      TRttiUtil::CastTo<TBatchFileCreateDlg>(TRttiUtil::CreateComponentByName(kLogonBatchFileCreateDlgClass, nullptr));
  auto* options = dynamic_cast<TLogonBatchOptions*>(&dlg->Options());
  if (!options)
    throw EError(TRttiUtil::CastErrorText("TBatchOptions", "TLogonBatchOptions", dlg->Options().ClassName()));
  options->SourceLogonOption = SourceLogonOption;
  options->DestLogonOption = DestLogonOption;
  dlg->SetParamName(ParamName);
  return dlg;
}

}  // namespace tabulon

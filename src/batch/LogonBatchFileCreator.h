// TLogonBatchFileCreator: the batch file creator of this product. Its dialog is
// the window the desktop registers as "ULogonBatchFileCreateDlg.TLogonBatchFileCreateDlg"
// (a TBatchFileCreateDlg whose options are TLogonBatchOptions); a build without
// the desktop has none.
#pragma once

#include <memory>

#include "batch/BatchFileCreator.h"
#include "batch/LogonBatchOptions.h"

namespace tabulon {

inline constexpr const char* kLogonBatchFileCreateDlgClass = "ULogonBatchFileCreateDlg.TLogonBatchFileCreateDlg";

class TLogonBatchFileCreator : public TBatchFileCreator {
 public:
  // Creates the registered window, hands its options the two logon options and
  // calls SetParamName(ParamName). Fails with "No batch file dialog in this build"
  // when no window is registered, and with the cast error text when the registered
  // class is not a TBatchFileCreateDlg with TLogonBatchOptions.
  std::unique_ptr<TBatchFileCreateDlg> CreateDialog() override;
};

}  // namespace tabulon

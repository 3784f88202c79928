// SIGINT and SIGTERM as requests to stop: the first is only recorded, a second of
// the same kind ends the process at once.
#include "platform/StopSignals.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

namespace tabulon {
namespace {

TEST(StopSignals, FirstSignalIsRecordedSecondEndsTheProcess) {
  for (int sig : {SIGINT, SIGTERM}) {
    EXPECT_EXIT(
        {
          InstallStopSignals();
          if (StopSignal() != 0) _exit(3);
          ::raise(sig);
          if (StopSignal() != sig) _exit(4);  // the process lives on, the signal noted
          ::raise(sig);
          _exit(0);
        },
        ::testing::KilledBySignal(sig), "")
        << sig;
  }
}

TEST(StopSignals, RemovedHandlersLeaveTheDefaultAction) {
  EXPECT_EXIT(
      {
        InstallStopSignals();
        RemoveStopSignals();
        ::raise(SIGTERM);
        _exit(0);
      },
      ::testing::KilledBySignal(SIGTERM), "");
}

}  // namespace
}  // namespace tabulon

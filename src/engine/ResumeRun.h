// Resuming an import where it stopped: what a run knows about it (whether it
// writes checkpoints, under which session name, and the checkpoint it goes on
// from), and the identity of a source file, by which a resumed run makes sure it
// reads on in the file the checkpoint was written for.
#pragma once

#include <cstdint>
#include <string>

#include "dbtarget/ResumeStore.h"

namespace tabulon {

class TConvertSession;

// A file as a checkpoint remembers it. The hash covers its first and last 64 KiB:
// a file rewritten or appended to is told apart without reading it whole.
struct TFileIdentity {
  int64_t Size = 0;
  int64_t Time = 0;  // modification time, nanoseconds since the epoch
  std::string Hash;
};

// Reads the identity of a file; raises EFOpenError when it cannot be read.
TFileIdentity ReadFileIdentity(const std::string& fileName);
// What differs between the file a checkpoint was written for and the file now,
// in words ("its size changed from 120 to 96 bytes"); empty when it is the same.
std::string IdentityChange(const TResumeCheckpoint& checkpoint, const TFileIdentity& now);

// The name a session's checkpoint is kept under: the session file's full path,
// or, for a session without a file, its conversion type and description.
std::string ResumeSessionKey(const TConvertSession& session);

// "18,402,113": the numbers of a summary.
std::string GroupedNumber(int64_t n);

struct TResumeRun {
  // Checkpoints are written at every commit (unless the run commits once).
  bool Resumable = true;
  // The run goes on from Checkpoint rather than from the start.
  bool Resume = false;
  std::string Session;
  TResumeCheckpoint Checkpoint;
};

}  // namespace tabulon

// TResumeStore: the checkpoints of interrupted imports, kept in the table
// "tabulon_resume" of the target database itself, one row per session. A
// checkpoint is written inside the transaction that commits the rows it speaks
// of, so the two can never disagree: whatever moment a run is killed at, the
// table holds the rows of its last commit and the checkpoint says where they end.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace tabulon {

class TUniConnection;
class TUniQuery;

// Where an import stopped: the session, the item (file) it was in and that file's
// identity when it was read, where the last committed record ends in it, and the
// counts up to there.
struct TResumeCheckpoint {
  std::string Session;  // the session file's full path, or a description of a session without one
  int64_t ItemIndex = 0;
  std::string Item;     // the source file
  int64_t ItemSize = 0;
  int64_t ItemTime = 0;  // its modification time, nanoseconds since the epoch
  std::string ItemHash;  // of its first and last 64 KiB
  int64_t Records = 0;   // records read up to the end of the last committed one (header included)
  int64_t Lines = 0;     // the file's lines up to there
  int64_t Offset = 0;    // the byte just after it
  int64_t Stored = 0;
  int64_t Rejected = 0;
  int64_t NotSaved = 0;
  int64_t Skipped = 0;
  int64_t NoKey = 0;
  std::string BadFile;      // the rejected-rows file, and its size at the commit
  int64_t BadFileSize = 0;
  // What the reader noticed up to there, for the item's report.
  int64_t PaddedRows = 0;
  int64_t ExtraValueRows = 0;
  int64_t JoinedRecords = 0;
  int64_t FirstJoinedLine = 0;
};

class TResumeStore {
 public:
  static constexpr const char* kTable = "tabulon_resume";

  explicit TResumeStore(TUniConnection& connection);
  ~TResumeStore();
  TResumeStore(const TResumeStore&) = delete;
  TResumeStore& operator=(const TResumeStore&) = delete;

  // Writes the session's checkpoint (creating the table on first use) in the open
  // transaction. Fails with the database's message.
  void Save(const TResumeCheckpoint& checkpoint);
  // The session's checkpoint; false when there is none (or no table).
  bool Load(const std::string& session, TResumeCheckpoint& checkpoint);
  // Removes the session's checkpoint, if any; the table goes with the last one.
  void Remove(const std::string& session);

 private:
  bool TableExists();
  void CreateTable();
  void AddMissingColumns();

  TUniConnection& connection_;
  std::unique_ptr<TUniQuery> exists_;  // prepared once: a parse per commit is what it saves
  std::unique_ptr<TUniQuery> update_;
  std::unique_ptr<TUniQuery> insert_;
  bool columnsChecked_ = false;
};

}  // namespace tabulon

#include "engine/GridDataConverter.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

#include "dbtarget/DataWriter.h"
#include "dbtarget/DestOptions.h"
#include "dbtarget/ResumeStore.h"
#include "engine/MessagePump.h"
#include "log/Log.h"
#include "platform/Errors.h"
#include "platform/Utf8.h"
#include "session/ConvertItem.h"
#include "session/ConvertMiscOptions.h"
#include "textsource/Decompress.h"
#include "textsource/DataReader.h"
#include "textsource/FileReader.h"
#include "textsource/FilterDataReader.h"
#include "textsource/SourceOptions.h"

namespace tabulon {

void TIterativeConverter::Execute() {
  step_ = "";
  faulted_ = false;
  stoppedAtLimit_ = false;
  faultText_.clear();
  try {
    Init();
    StartConvert();
    RunLoop();
    EndConvert();
  } catch (...) {
    Cleanup();
    throw;
  }
  Cleanup();
}

void TIterativeConverter::RunLoop() {
  dataIndex_ = 0;
  step_ = "HasNext";
  while (HasNext() && !ShouldStop()) {
    step_ = "ConvertOneRecord";
    ConvertOneRecord();
    if (!AfterRow()) break;
    step_ = "Next";
    Next();
    ++dataIndex_;
    if (faulted_) break;
    step_ = "HasNext";
  }
}

bool TIterativeConverter::AfterRow() {
  step_ = "DoAfterConvertOneRecord";
  status_.ConvertedRows = ConvertedCount();
  if ((dataIndex_ & 4095) == 4095) RefreshTotalRows();
  status_.FireProgress();
  PumpMessages();
  return !faulted_;
}

int64_t TIterativeConverter::ConvertedCount() {
  int64_t converted = CurrentIndex() - status_.ErrorRows;
  return converted < 0 ? 0 : converted;
}

void TIterativeConverter::StartConvert() {
  Stopped = false;
  loggedErrors_ = 0;
  CalcTotalRows();
  status_.Start();
}

void TIterativeConverter::EndConvert() {
  RefreshTotalRows();
  status_.ConvertedRows = ConvertedCount();
  if (!Stopped && !faulted_) status_.FixTotal();
  status_.Finish();
}

// The row count of the reader is an estimate for progress: the loop ends with the
// source (or a row window's own end), never at the estimate.
bool TIterativeConverter::ShouldStop() {
  if (Stopped) return true;
  if (ErrorsToAllow > 0 && status_.ErrorRows > ErrorsToAllow) {
    stoppedAtLimit_ = true;
    status_.Message = "Maxinum error count (" + std::to_string(ErrorsToAllow) + ") exceeded. ";
    TLog::Global().Info(status_.Message);
    status_.FireNotify();
    return true;
  }
  return false;
}

void TIterativeConverter::HandleError(const std::string& error) {
  status_.ErrorMessage = "On record index " + std::to_string(CurrentIndex()) + ", " + error;
  status_.LastErrorIsRow = false;
  if (faulted_ && faultText_.empty()) faultText_ = error;
  status_.FireError();
  TLog::Global().Error(error);
}

void TIterativeConverter::RowError(const std::string& description, const std::string& error) {
  ++status_.ErrorRows;
  status_.ErrorMessage = description + "\r\n" + error;
  status_.LastErrorIsRow = true;
  status_.FireError();
  if (loggedErrors_ < 5) {
    ++loggedErrors_;
    TLog::Global().Error(error);
  }
}

// ---- TGridDataConverter ---------------------------------------------------

namespace {
void InitStep(const char* name) { TLog::Global().Debug(std::string("TGridDataConverter.Init ") + name); }

// A batch closes at this many rows or bytes of text, whichever comes first; with
// the batches in the queue that bounds what reading ahead holds.
constexpr size_t kBatchRows = 512;
constexpr size_t kBatchBytes = 1 << 20;
constexpr size_t kBatches = 4;
}  // namespace

// One record as the reading thread left it.
struct TGridDataConverter::TAheadRow {
  enum TKind : unsigned char { rkRow, rkEnd, rkFault, rkCrash };
  TKind Kind = rkRow;
  int64_t Index = 0;     // the reader's CurrentIndex at the record
  const char* PositionWord = nullptr;  // and its PositionParts
  int64_t PositionNumber = 0;
  std::string Position;  // or its PositionText, when it has no parts
  TReadNotes Read;       // and its ReadNotes
  TResumePlace Place;    // and where the record ends (when the run keeps track)
  bool PlaceKnown = false;
  TLogCapture Before;    // lines logged while the reader moved to the record
  TLogCapture Logs;      // lines logged while its values were read and converted
  std::vector<std::string> Texts;
  std::vector<TConvertedValue> Values;
  std::string Notes;
  int FailedAt = -1;  // the column that could not be read or converted
  bool ReadFailed = false;
  // Converted, nothing failed, logged or noted, no date kept as written: the row
  // may be written in a group with its neighbours.
  bool Plain = false;
  std::string Error;
  size_t BadCount = 0;  // values the rejected-rows copy has
  std::string BadError;
  std::exception_ptr Crash;
};

// The reading thread and the bounded queue between it and the loop.
class TGridDataConverter::TReadAhead {
 public:
  explicit TReadAhead(TGridDataConverter& owner) : owner_(owner) {
    for (auto& b : batches_) free_.push_back(&b);
    convert_ = owner_.writer_->ConvertsAhead();
    rowIndex_ = owner_.writer_->NextRowIndex();
    thread_ = std::thread([this] { Produce(); });
  }
  ~TReadAhead() {
    {
      std::lock_guard<std::mutex> guard(lock_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
    TLogCapture::Install(nullptr);
    // Which side bounds the run: the one the other waited for. A measuring aid
    // (bench/README.md), on standard error when asked for.
    const char* asked = std::getenv("TABULON_STAGE_TIMES");
    if (asked && asked[0] == '1')
      std::fprintf(stderr,
                   "read-ahead: reading thread %.3f s CPU, waited %.3f s for free batches; writing loop waited "
                   "%.3f s for rows\n",
                   readerCpu_, producerWaited_, consumerWaited_);
  }
  // The next row in order; waits for the reading thread when it has none ready.
  TAheadRow& NextRow() {
    if (!current_ || next_ >= current_->Count) {
      std::unique_lock<std::mutex> guard(lock_);
      if (current_) free_.push_back(current_);
      current_ = nullptr;
      // A wake-up costs a system call: only for a side that waits.
      if (producerWaits_) changed_.notify_all();
      if (full_.empty()) {
        consumerWaits_ = true;
        const auto from = std::chrono::steady_clock::now();
        changed_.wait(guard, [&] { return !full_.empty(); });
        consumerWaited_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
        consumerWaits_ = false;
      }
      current_ = full_.front();
      full_.pop_front();
      next_ = 0;
      owner_.aheadRecordCount_ = current_->RecordCount;
    }
    return current_->Rows[next_++];
  }
  // Rows of the batch after the one NextRow gave last, ready without waiting.
  size_t Ready() const { return current_ ? current_->Count - next_ : 0; }
  // The k-th of those (0: the next).
  TAheadRow& Ahead(size_t k) { return current_->Rows[next_ + k]; }

 private:
  // Lines of its own: the reading thread counts rows into one batch while the
  // loop reads the count of another (see kCacheLine).
  struct alignas(kCacheLine) TBatch {
    std::vector<TAheadRow> Rows;
    size_t Count = 0;
    int64_t RecordCount = -1;
  };

  TBatch* TakeFree() {
    std::unique_lock<std::mutex> guard(lock_);
    if (!stop_ && free_.empty()) {
      producerWaits_ = true;
      const auto from = std::chrono::steady_clock::now();
      changed_.wait(guard, [&] { return stop_ || !free_.empty(); });
      producerWaited_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
      producerWaits_ = false;
    }
    if (stop_) return nullptr;
    TBatch* b = free_.front();
    free_.pop_front();
    return b;
  }
  void PutFull(TBatch* b) {
    bool wake;
    {
      std::lock_guard<std::mutex> guard(lock_);
      full_.push_back(b);
      wake = consumerWaits_;
    }
    if (wake) changed_.notify_all();
  }

  void Produce() {
    struct TCpu {
      double& out;
      ~TCpu() {
        timespec t{};
        if (::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) == 0) out = static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
      }
    } cpu{readerCpu_};
    TDataReader* reader = owner_.reader_;
    bool first = true;
    for (;;) {
      TBatch* b = TakeFree();
      if (!b) return;
      b->Count = 0;
      size_t bytes = 0;
      bool last = false;
      try {
        while (b->Count < kBatchRows && bytes < kBatchBytes) {
          if (b->Rows.size() <= b->Count) b->Rows.emplace_back();
          TAheadRow& row = b->Rows[b->Count++];
          row.Kind = TAheadRow::rkRow;
          row.Plain = false;
          row.Before.Lines.clear();
          row.Logs.Lines.clear();
          TLogCapture::Install(&row.Before);
          if (!first) {
            try {
              reader->Next();
            } catch (const std::exception& e) {
              row.Kind = TAheadRow::rkFault;
              row.Error = e.what();
            }
          }
          first = false;
          if (row.Kind == TAheadRow::rkRow && !reader->HasNext()) row.Kind = TAheadRow::rkEnd;
          row.Index = reader->CurrentIndex();
          row.PositionWord = nullptr;
          if (!reader->PositionParts(row.PositionWord, row.PositionNumber)) {
            row.PositionWord = nullptr;
            row.Position = reader->PositionText();
          }
          row.Read = reader->ReadNotes();
          if (owner_.tracking_) row.PlaceKnown = reader->ResumePlace(row.Place);
          if (row.Kind != TAheadRow::rkRow) {
            last = true;
            break;
          }
          TLogCapture::Install(&row.Logs);
          owner_.ReadAheadRow(row, rowIndex_, convert_);
          for (const std::string& t : row.Texts) bytes += t.size();
        }
        TLogCapture::Install(nullptr);
        if (!owner_.noRowCount_) b->RecordCount = reader->RecordCount();
      } catch (...) {
        // What the loop would have raised reading the row itself: it raises it there.
        TLogCapture::Install(nullptr);
        if (b->Rows.size() <= b->Count) b->Rows.emplace_back();
        TAheadRow& row = b->Rows[b->Count++];
        row.Kind = TAheadRow::rkCrash;
        row.Before.Lines.clear();
        row.Crash = std::current_exception();
        last = true;
      }
      PutFull(b);
      if (last) return;
    }
  }

  // Set before the reading thread starts.
  TGridDataConverter& owner_;
  bool convert_ = false;
  // Changed by the reading thread at every row.
  alignas(kCacheLine) int64_t rowIndex_ = 0;
  TBatch batches_[kBatches];
  alignas(kCacheLine) std::mutex lock_;
  std::condition_variable changed_;
  std::deque<TBatch*> free_, full_;
  bool stop_ = false;
  bool producerWaits_ = false, consumerWaits_ = false;  // guarded by lock_
  double producerWaited_ = 0, consumerWaited_ = 0;      // seconds, guarded by lock_
  double readerCpu_ = 0;                                // set as the reading thread ends
  // Changed by the loop at every row.
  alignas(kCacheLine) TBatch* current_ = nullptr;
  size_t next_ = 0;
  std::thread thread_;
};

TGridDataConverter::TOverlap TGridDataConverter::Overlap = TGridDataConverter::TOverlap::Auto;

TGridDataConverter::TGridDataConverter() = default;
TGridDataConverter::~TGridDataConverter() = default;

bool TGridDataConverter::OverlapInForce() {
  if (Overlap != TOverlap::Auto) return Overlap == TOverlap::On;
  if (const char* e = std::getenv("TABULON_OVERLAP")) {
    if (e[0] == '0') return false;
    if (e[0] == '1') return true;
  }
  // On one processor the two threads would only take turns.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set) >= 2;
  return std::thread::hardware_concurrency() >= 2;
}

void TGridDataConverter::Init() {
  notes_ = TItemNotes();
  ahead_ = false;
  aheadRow_ = nullptr;
  // Items of a folder run one after another through this converter: when one
  // fails to prepare, the cleanup must not reach the reader the item before it
  // had, which preparing has freed.
  reader_ = nullptr;
  writer_ = nullptr;
  badFile_ = nullptr;
  InitStep("ConvertItem.Prepare");
  item_->Prepare();
  InitStep("DataReader");
  reader_ = item_->DataReader;
  InitStep("DataWriter");
  writer_ = item_->DataWriter;
  InitStep("BadFileCreator");
  badFile_ = &item_->BadFileCreator();
  ErrorsToAllow = item_->MiscOptions ? item_->MiscOptions->ErrorsToAllow : 0;
  status_.SourceDesc = reader_->SourceDesc();
  status_.DestDesc = writer_->DestDesc();
  InitStep("DataReader.Open");
  reader_->Open();
  InitStep("ConvertItem.DoAfterDataReaderOpen");
  badFile_->Init(reader_);
  size_t writeCount = writer_->FieldNames().size();
  if (static_cast<int64_t>(writeCount) < reader_->ColumnCount()) {
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "ReadColumnCount: %d > WriteColumnCount: %d, SourceOptions.SelectedColumnCount: %d, "
                  "SourceOptions.OriginColumnCount: %d. ",
                  reader_->ColumnCount(), static_cast<int>(writeCount),
                  static_cast<int>(item_->SourceOptions->SelectedColumnCount()),
                  static_cast<int>(item_->SourceOptions->OriginColumnCount()));
    throw EError(buf);
  }
  PrepareResume();
  InitStep("BadFileCreator.StartCreate");
  badFile_->StartCreate();
  columnCount_ = reader_->ColumnCount();
}

void TGridDataConverter::StartConvert() {
  written_ = 0;
  lostWritten_ = 0;
  firstUnsaved_.clear();
  TIterativeConverter::StartConvert();
  const TResumeCheckpoint* from = continues_ && resumeRun_ ? &resumeRun_->Checkpoint : nullptr;
  if (from) {
    // The counts go on from the stopped run's, so that the item's report speaks
    // of the whole import.
    written_ = from->Stored;
    status_.ErrorRows = from->Rejected;
    status_.NotSavedRows = from->NotSaved;
    status_.SkippedRows = from->Skipped;
    status_.NoKeyRows = from->NoKey;
    status_.ConvertedRows = written_;
  }
  // What the reader noticed before the checkpoint (its own notes start after it).
  carriedRead_ = TReadNotes();
  if (from) {
    carriedRead_.PaddedRows = from->PaddedRows;
    carriedRead_.ExtraValueRows = from->ExtraValueRows;
    carriedRead_.JoinedRecords = from->JoinedRecords;
    carriedRead_.FirstJoinedLine = from->FirstJoinedLine;
  }
  TLogger& log = TLog::Global();
  try {
    TDestOptions* dest = item_->DestOptions;
    if (!(dest->SharedTarget && dest->SharedTargetOpen)) {
      log.Debug("TGridDataConverter.StartConvert DataWriter.BeforeWork");
      writer_->SetCommitHook(tracking_ ? std::function<void()>([this] { WriteCheckpoint(); }) : nullptr);
      // The rows the stopped run committed stay, also in replace mode.
      writer_->SetContinuing(from != nullptr);
      writer_->BeforeWork();
      writer_->SetContinuing(false);
      dest->SharedTargetOpen = dest->SharedTarget;
    }
    writer_->ForgetDatesKeptAsWritten();
    if (from && from->Offset >= 0) {
      TResumePlace place;
      place.Records = from->Records;
      place.Lines = from->Lines;
      place.Offset = from->Offset;
      if (!reader_->ResumeAt(place))
        throw EError("The source " + from->Item + " cannot be read on from where the stopped run ended.");
      donePlace_ = place;
      donePlaceKnown_ = true;
      doneRead_ = TReadNotes();
      const bool stream = streamItem_;
      TLog::Global().Info("Resuming " + from->Item + " after line " + std::to_string(from->Records) +
                          (stream ? std::string(" (a compressed or piped source cannot be entered at a byte: its first ") +
                                        std::to_string(from->Records) + " records are read again and passed over)"
                                  : " (byte " + std::to_string(from->Offset) + ")") +
                          ": " + std::to_string(from->Stored) + " rows stored, " + std::to_string(from->Rejected) +
                          " rejected before");
    }
    log.Debug("TGridDataConverter.StartConvert DataReader.GotoIndex");
    // Also when the estimate says 0: it may be low, and a row window skips here.
    if (!reader_->NoRecordCount()) reader_->GotoIndex(1);
    log.Debug("TGridDataConverter.StartConvert Done");
  } catch (const std::exception& e) {
    HandleError(e.what());
    throw EError(e.what());
  }
}

void TGridDataConverter::EndConvert() {
  TDestOptions* dest = item_->DestOptions;
  // Read ahead, the reader has gone on beyond the row the loop ended at.
  notes_.Read = WithCarried(ahead_ ? aheadRead_ : reader_->ReadNotes());
  notes_.KeptDates = writer_->DatesKeptAsWritten();
  if (stoppedAtLimit_) {
    // The record the loop stopped at was read but not imported: it is the first
    // line not read into the table.
    const char* word = aheadWord_;
    int64_t number = aheadNumber_;
    if (!ahead_ && !reader_->PositionParts(word, number)) word = nullptr;
    notes_.ErrorLimit = ErrorsToAllow;
    notes_.RejectedAtLimit = status_.ErrorRows;
    notes_.FirstUnreadLine = word ? number : 0;
    try {
      notes_.LastLine = reader_->LastLineNumber();
    } catch (const std::exception&) {
    }
  }
  try {
    // A stopped run has no later item to finish a shared table: its rows are
    // committed here, or the closing connection would undo them.
    if (!(dest->SharedTarget && !dest->LastItem) || Stopped) {
      TLog::Global().Debug("TGridDataConverter.EndConvert DataWriter.AfterWork");
      dest->SharedTargetOpen = false;
      // An import that ends as it should leaves nothing to resume.
      finishing_ = !Stopped && !faulted_;
      writer_->AfterWork();
      finishing_ = false;
    }
    TLog::Global().Debug("TGridDataConverter.EndConvert Done");
  } catch (const ETargetFault& fault) {
    // The counts still go out: they must say what the table holds.
    TargetFault(fault, false);
  } catch (const std::exception& e) {
    HandleError(e.what());
    return;
  }
  if (badFile_->HasRows()) {
    notes_.BadFile = badFile_->FileName;
    HandleError("Please see the Bad File: " + badFile_->FileName + ".");
  }
  TIterativeConverter::EndConvert();
}

void TGridDataConverter::RunLoop() {
  ahead_ = false;
  aheadRow_ = nullptr;
  aheadWord_ = nullptr;
  if (!OverlapInForce()) {
    TIterativeConverter::RunLoop();
    return;
  }
  ahead_ = true;
  noRowCount_ = reader_->NoRecordCount();
  aheadRecordCount_ = status_.TotalRows;
  names_.assign(static_cast<size_t>(columnCount_), std::string());
  for (int i = 0; i < columnCount_; ++i) {
    try {
      names_[static_cast<size_t>(i)] = reader_->ColumnName(i);
    } catch (const std::exception&) {
    }
  }
  // The row pointer must not outlive the batches, however the loop ends.
  struct TForget {
    TAheadRow*& row;
    ~TForget() { row = nullptr; }
  } forget{aheadRow_};
  TReadAhead ahead(*this);
  dataIndex_ = 0;
  step_ = "HasNext";
  auto takePlace = [this](TAheadRow& row) {
    aheadIndex_ = row.Index;
    aheadWord_ = row.PositionWord;
    aheadNumber_ = row.PositionNumber;
    if (!aheadWord_) aheadPosition_.swap(row.Position);
    aheadRead_ = row.Read;
    aheadRow_ = &row;
    rowPlace_ = row.Place;
    rowPlaceKnown_ = row.PlaceKnown;
  };
  std::vector<TConvertedRow> group;
  size_t oneByOne = 0;  // rows of a refused group still to write one by one
  for (;;) {
    TAheadRow& row = ahead.NextRow();
    if (!row.Before.Empty()) row.Before.Replay();
    takePlace(row);
    if (row.Kind == TAheadRow::rkCrash) std::rethrow_exception(row.Crash);
    if (row.Kind == TAheadRow::rkFault) {
      faulted_ = true;
      HandleError(ReadFaultText(Position(), row.Error));
      break;
    }
    if (row.Kind == TAheadRow::rkEnd || ShouldStop()) break;
    step_ = "ConvertOneRecord";
    // A run of plain rows goes to the target in one statement; rows it refuses
    // come again one by one below, which reports each where it fails.
    size_t count = row.Plain && oneByOne == 0 ? static_cast<size_t>(writer_->GroupRows()) : 0;
    if (oneByOne > 0) --oneByOne;
    // A target that gains from any group takes what the batch has ready.
    if (count > 1 && writer_->TakesShortGroups()) count = std::min(count, ahead.Ready() + 1);
    if (count > 1 && ahead.Ready() >= count - 1) {
      group.clear();
      group.push_back({row.Values.data(), row.Texts.data()});
      for (size_t k = 0; k + 1 < count; ++k) {
        TAheadRow& next = ahead.Ahead(k);
        if (next.Kind != TAheadRow::rkRow || !next.Plain) break;
        group.push_back({next.Values.data(), next.Texts.data()});
      }
      // Rows up to one that cannot go in a group still make one, for such a target.
      if (group.size() >= 2 && writer_->TakesShortGroups()) count = group.size();
      if (group.size() == count) {
        const bool firstUnsaved = writer_->UnsavedRows() == 0;
        bool written = false;
        // A commit after the group's last row says the import stands after it.
        TAheadRow& last = ahead.Ahead(count - 2);
        writingPlace_ = last.Place;
        if (tracking_) writingRead_ = last.Read;
        inFlight_ = static_cast<int64_t>(count);
        try {
          written = writer_->WriteGroup(group.data(), static_cast<int>(count), columnCount_);
        } catch (const ETargetFault& fault) {
          inFlight_ = 0;
          // The commit after the group failed: every row of it was written, and
          // is counted among the rows the failure undid.
          if (fault.CurrentRow == ETargetFault::crWritten)
            for (size_t k = 1; k < count; ++k) {
              ++written_;
              ++dataIndex_;
              takePlace(ahead.NextRow());
            }
          TargetFault(fault, true);
          break;
        } catch (const std::exception& e) {
          TLog::Global().Debug(std::string("TGridDataConverter.ConvertOneRecord DataWriter.WriteGroup ") + e.what());
        }
        inFlight_ = 0;
        // The rows the target kept: all of them, or those before the one it refused.
        const size_t kept = written ? count : static_cast<size_t>(std::max(0, writer_->RowsKeptOfGroup()));
        if (kept > 0 && kept <= count) {
          if (firstUnsaved) firstUnsaved_ = Position();
          for (size_t k = 0;; ++k) {
            ++written_;
            AfterRow();
            ++dataIndex_;
            if (k + 1 == kept) break;
            takePlace(ahead.NextRow());
          }
          MarkDone();
          step_ = "HasNext";
          // The refused row goes alone, which reports it; the rows after it may
          // form a group again.
          if (kept < count) oneByOne = 1;
          continue;
        }
        // Not offered again row after row; a target that takes any group tries
        // the rows after the first again as a group.
        oneByOne = writer_->TakesShortGroups() ? 1 : count - 1;
      }
    }
    ConvertAheadRow(row);
    MarkDone();
    if (!AfterRow()) break;
    step_ = "Next";
    ++dataIndex_;
    step_ = "HasNext";
  }
}

// On the reading thread: what the loop reads of one record, in the loop's order.
void TGridDataConverter::ReadAheadRow(TAheadRow& row, int64_t& rowIndex, bool convert) {
  const size_t n = static_cast<size_t>(columnCount_);
  row.Texts.resize(n);
  if (convert && row.Values.size() < n) row.Values.resize(n);
  row.Notes.clear();
  row.FailedAt = -1;
  row.ReadFailed = false;
  row.Plain = false;
  for (size_t i = 0; i < n; ++i) {
    const int col = static_cast<int>(i);
    try {
      row.Texts[i].assign(reader_->FilteredValue(col));
    } catch (const std::exception& e) {
      TLog::Global().Debug("TGridDataConverter.ConvertOneRecord DataReader.FilteredValue(" + std::to_string(i) + ")");
      row.FailedAt = col;
      row.ReadFailed = true;
      row.Error = e.what();
      CopyForBadFile(row);
      return;
    }
    if (!convert) continue;
    try {
      writer_->ConvertValue(rowIndex, col, row.Texts[i], row.Values[i], row.Notes);
    } catch (const std::exception& e) {
      TLog::Global().Debug("TGridDataConverter.ConvertOneRecord DataWriter.SetValue(" + std::to_string(i) + ")");
      row.FailedAt = col;
      row.Error = e.what();
      CopyForBadFile(row);
      return;
    }
  }
  ++rowIndex;  // this row reaches Write
  if (!convert || !row.Notes.empty() || !row.Before.Empty() || !row.Logs.Empty()) return;
  for (size_t i = 0; i < n; ++i)
    if (row.Values[i].KeptDate) return;
  row.Plain = true;
}

// The rejected-rows file takes the reader's own values of the row (ColumnValue).
void TGridDataConverter::CopyForBadFile(TAheadRow& row) {
  const size_t n = static_cast<size_t>(columnCount_);
  row.BadCount = n;
  row.BadError.clear();
  for (size_t i = 0; i < n; ++i) {
    try {
      row.Texts[i].assign(reader_->ColumnValue(static_cast<int>(i)));
    } catch (const std::exception& e) {
      row.BadCount = i;
      row.BadError = e.what();
      return;
    }
  }
}

void TGridDataConverter::ConvertAheadRow(TAheadRow& row) {
  writer_->BeginRecord();
  if (!row.Logs.Empty()) row.Logs.Replay();
  if (row.FailedAt >= 0) {
    if (row.ReadFailed) {
      WriteRejectedRow();
      ReadError(row.Error);
    } else {
      SetValueError(row.FailedAt, row.Texts[static_cast<size_t>(row.FailedAt)], row.Error);
    }
    return;
  }
  const bool converted = !row.Values.empty() && writer_->ConvertsAhead();
  if (converted) {
    int failedAt = -1;
    try {
      writer_->SetConvertedValues(row.Values.data(), row.Texts.data(), columnCount_, failedAt);
    } catch (const std::exception& e) {
      const int at = failedAt >= 0 && failedAt < columnCount_ ? failedAt : 0;
      TLog::Global().Debug("TGridDataConverter.ConvertOneRecord DataWriter.SetValue(" + std::to_string(at) + ")");
      row.BadCount = row.Texts.size();
      SetValueError(at, row.Texts[static_cast<size_t>(at)], e.what());
      return;
    }
    writer_->SetRowNotes(row.Notes);
    row.BadCount = row.Texts.size();
    WriteRecord();
    return;
  }
  for (int i = 0; i < columnCount_; ++i) {
    const std::string& text = row.Texts[static_cast<size_t>(i)];
    try {
      writer_->SetValue(i, text);
    } catch (const std::exception& e) {
      TLog::Global().Debug("TGridDataConverter.ConvertOneRecord DataWriter.SetValue(" + std::to_string(i) + ")");
      row.BadCount = row.Texts.size();
      SetValueError(i, text, e.what());
      return;
    }
  }
  row.BadCount = row.Texts.size();
  WriteRecord();
}

std::string TGridDataConverter::Position() const {
  if (!ahead_) return reader_->PositionText();
  return aheadWord_ ? aheadWord_ + std::to_string(aheadNumber_) : aheadPosition_;
}

const std::string& TGridDataConverter::ValueOf(int column) {
  if (ahead_ && aheadRow_ && column >= 0 && static_cast<size_t>(column) < aheadRow_->Texts.size())
    return aheadRow_->Texts[static_cast<size_t>(column)];
  return reader_->ColumnValue(column);
}

void TGridDataConverter::WriteRejectedRow() {
  if (ahead_ && aheadRow_)
    badFile_->WriteValues(aheadRow_->Texts, aheadRow_->BadCount, aheadRow_->BadError);
  else
    badFile_->WriteCurrentRow();
}

std::string TGridDataConverter::ReadFaultText(const std::string& where, const std::string& error) {
  return "Read Data Error, after" + where + "\r\n" + error + "\r\nThe import stopped after" + where +
         ": the rows up to it are imported, the rest of the source is not read.";
}

void TGridDataConverter::Cleanup() {
  if (badFile_) badFile_->EndCreate();
  if (reader_) reader_->Close();
}

bool TGridDataConverter::HasNext() { return reader_->HasNext(); }

// A source that fails to read on cannot say where the next record starts:
// going on would repeat the current record or never end.
void TGridDataConverter::Next() {
  try {
    reader_->Next();
  } catch (const std::exception& e) {
    faulted_ = true;
    HandleError(ReadFaultText(reader_->PositionText(), e.what()));
  }
}

bool TGridDataConverter::HasNoRowCount() { return reader_->NoRecordCount(); }

void TGridDataConverter::CalcTotalRows() {
  status_.TotalRows = reader_->RecordCount();
  TLog::Global().Debug("CalcTotalRows: " + std::to_string(status_.TotalRows));
}

void TGridDataConverter::RefreshTotalRows() {
  if (aheadRow_) {  // the reader belongs to the reading thread
    if (!noRowCount_ && aheadRecordCount_ >= 0) status_.TotalRows = aheadRecordCount_;
    return;
  }
  if (reader_ && !HasNoRowCount()) status_.TotalRows = reader_->RecordCount();
}

int64_t TGridDataConverter::CurrentIndex() {
  if (ahead_) return aheadIndex_;
  return reader_ ? reader_->CurrentIndex() : 0;
}

void TGridDataConverter::ReadError(const std::string& error) {
  writer_->ForgetRecordDates();
  RowError("Read Data Error, at: " + Position(), error);
}

void TGridDataConverter::ConvertOneRecord() {
  if (tracking_) {
    rowPlaceKnown_ = reader_->ResumePlace(rowPlace_);
    rowRead_ = reader_->ReadNotes();
  }
  ConvertRecord();
  MarkDone();
}

void TGridDataConverter::MarkDone() {
  donePlace_ = rowPlace_;
  donePlaceKnown_ = rowPlaceKnown_;
  if (tracking_) doneRead_ = ahead_ ? aheadRead_ : rowRead_;  // only checkpoints read it
}

void TGridDataConverter::ConvertRecord() {
  TLogger& log = TLog::Global();
  writer_->BeginRecord();
  for (int i = 0; i < columnCount_; ++i) {
    const std::string* value;
    try {
      value = &reader_->FilteredValue(i);
    } catch (const std::exception& e) {
      log.Debug("TGridDataConverter.ConvertOneRecord DataReader.FilteredValue(" + std::to_string(i) + ")");
      badFile_->WriteCurrentRow();
      ReadError(e.what());
      return;
    }
    try {
      writer_->SetValue(i, *value);
    } catch (const std::exception& e) {
      log.Debug("TGridDataConverter.ConvertOneRecord DataWriter.SetValue(" + std::to_string(i) + ")");
      SetValueError(i, *value, e.what());
      return;
    }
  }
  WriteRecord();
}

void TGridDataConverter::WriteRecord() {
  TLogger& log = TLog::Global();
  writingPlace_ = rowPlace_;
  if (tracking_) writingRead_ = ahead_ ? aheadRead_ : rowRead_;
  inFlight_ = 1;
  // However Write ends, no row is on its way afterwards.
  struct TLanded {
    int64_t& n;
    ~TLanded() { n = 0; }
  } landed{inFlight_};
  try {
    writer_->Write();
    ++written_;
    if (writer_->UnsavedRows() == 1) firstUnsaved_ = Position();
  } catch (const ETargetFault& fault) {
    TargetFault(fault, true);
  } catch (const ERowNotStored& skipped) {
    NotStored(skipped);
  } catch (const std::exception& e) {
    if (status_.ErrorRows < 20)
      log.Debug("TGridDataConverter.ConvertOneRecord DataWriter.Write " + Position() + ": " + e.what());
    else if (status_.ErrorRows == 20)
      log.Debug("TGridDataConverter.ConvertOneRecord DataWriter.Write Error Count>20");
    WriteError(e.what());
  }
}

// A skipped row is the table's rule, not a fault; a row an update found no key
// for is rejected like any row the database refused, with its line listed.
void TGridDataConverter::NotStored(const ERowNotStored& skipped) {
  writer_->ForgetRecordDates();
  if (skipped.Reason == ERowNotStored::nsIgnored) {
    ++status_.SkippedRows;
    return;
  }
  std::string where = Position();
  if (++status_.NoKeyRows <= 10) {
    std::string line = Trim(where);
    if (line.rfind("Line ", 0) == 0) line.erase(0, 5);
    status_.NoKeyLines += (status_.NoKeyRows > 1 ? ", " : "") + line;
  } else if (status_.NoKeyRows == 11) {
    status_.NoKeyLines += ", \u2026";
  }
  WriteRejectedRow();
  RowError("Write Data Error, at: " + where, skipped.what() + std::string(", at") + where);
}

void TGridDataConverter::TargetFault(const ETargetFault& fault, bool inLoop) {
  faulted_ = true;
  std::string where = Position();
  std::string text = fault.what();
  switch (fault.CurrentRow) {
    case ETargetFault::crWritten:  // finishing (not inLoop) has no current row
      if (!inLoop) break;
      ++written_;
      if (fault.RowsNotSaved == 1 || firstUnsaved_.empty()) firstUnsaved_ = where;
      break;
    case ETargetFault::crRejected:
      WriteError(fault.what());
      break;
    case ETargetFault::crNotSaved:
      ++status_.NotSavedRows;
      text += "\r\nThe row at" + where + " is not saved.";
      break;
  }
  // A commit that failed took the checkpoint written into its transaction along.
  if (fault.CurrentRow == ETargetFault::crWritten && fault.RowsNotSaved > 0)
    checkpointRecords_ = committedCheckpointRecords_;
  if (fault.RowsNotSaved > 0) {
    lostWritten_ += fault.RowsNotSaved;
    status_.NotSavedRows += fault.RowsNotSaved;
    // In a folder run into one table the lost rows may also be of earlier files.
    std::string span = firstUnsaved_.empty() ? " since the last commit"
                                             : " from" + firstUnsaved_ + (inLoop ? " up to" + where : " on");
    if (fault.OutcomeUnknown)
      // Counted as not saved, as nothing says they are; the summary must not
      // claim the database undid what it may have kept.
      text += "\r\nWhether the database kept the " + std::to_string(fault.RowsNotSaved) + " rows written" + span +
              " is not known: the connection was lost during their commit." +
              (tracking_ ? " A resumed run goes on from what it kept." : "");
    else
      text += "\r\n" + std::to_string(fault.RowsNotSaved) + " rows written" + span +
              " are not saved: the database undid their transaction.";
  }
  firstUnsaved_.clear();
  if (inLoop) text += "\r\nThe import stopped at" + where + ": the rest of the source is not read.";
  status_.ConvertedRows = ConvertedCount();
  HandleError(text);
}

void TGridDataConverter::SetValueError(int column, const std::string& value, const std::string& error) {
  std::string name;
  if (ahead_) {
    if (column >= 0 && static_cast<size_t>(column) < names_.size()) name = names_[static_cast<size_t>(column)];
  } else {
    try {
      name = reader_->ColumnName(column);
    } catch (const std::exception&) {
    }
  }
  std::string description = "Set Value Error, at " + Position() + ", Col: " + std::to_string(column) + " [" + name +
                            "]" + ", Value: " + value;
  WriteRejectedRow();
  writer_->ForgetRecordDates();
  RowError(description, error);
}

void TGridDataConverter::WriteError(const std::string& error) {
  std::string description = "Write Data Error, at: " + Position() + "\r\n";
  for (int i = 0; i < columnCount_; ++i) {
    std::string v;
    try {
      v = Trim(ValueOf(i));
    } catch (const std::exception&) {
    }
    description += "Col: " + std::to_string(i) + "  Value: " + v + "  Length: " + std::to_string(Utf8Length(v)) + "\r\n";
  }
  if (writer_->WritesInBatches())
    badFile_->WriteText(writer_->FailedRowsText());
  else
    WriteRejectedRow();
  writer_->ForgetRecordDates();
  RowError(description, error);
}

// ---- Resuming ----------------------------------------------------------------

namespace {
// The file under the reader's wrappers, or null.
const TFileReader* FileReaderOf(const TDataReader* reader) {
  while (reader) {
    if (auto* file = dynamic_cast<const TFileReader*>(reader)) return file;
    auto* filter = dynamic_cast<const TFilterDataReader*>(reader);
    reader = filter ? filter->Inner() : nullptr;
  }
  return nullptr;
}
}  // namespace

TReadNotes TGridDataConverter::WithCarried(const TReadNotes& now) const {
  TReadNotes all = now;
  all.PaddedRows += carriedRead_.PaddedRows;
  all.ExtraValueRows += carriedRead_.ExtraValueRows;
  all.JoinedRecords += carriedRead_.JoinedRecords;
  if (carriedRead_.JoinedRecords > 0) all.FirstJoinedLine = carriedRead_.FirstJoinedLine;
  return all;
}

void TGridDataConverter::SetResumeRun(TResumeRun* run) {
  resumeRun_ = run;
  store_.reset();
  tracking_ = false;
  continues_ = false;
  finishing_ = false;
  resumeRefused_ = false;
  checkpointRecords_ = 0;
  donePlaceKnown_ = false;
}

void TGridDataConverter::PrepareResume() {
  checkpointRecords_ = 0;
  donePlaceKnown_ = false;
  rowPlaceKnown_ = false;
  inFlight_ = 0;
  resumeRefused_ = false;
  tracking_ = false;
  streamItem_ = false;
  const TFileReader* file = FileReaderOf(reader_);
  if (!resumeRun_ || !resumeRun_->Resumable || !file) {
    if (continues_) throw EError("This source cannot be resumed.");
    return;
  }
  // Standard input has no identity to check: the records passed over must end
  // where the checkpoint says they do (the reader checks that).
  const bool piped = IsStandardInput(file->FileName());
  streamItem_ = piped || FileCompression(file->FileName()) != TCompression::None;
  TFileIdentity id = piped ? TFileIdentity() : ReadFileIdentity(file->FileName());
  itemMark_ = TResumeCheckpoint();
  itemMark_.Session = resumeRun_->Session;
  itemMark_.ItemIndex = itemIndex_;
  itemMark_.Item = file->FileName();
  itemMark_.ItemSize = id.Size;
  itemMark_.ItemTime = id.Time;
  itemMark_.ItemHash = id.Hash;
  tracking_ = true;
  if (!continues_) return;
  const TResumeCheckpoint& from = resumeRun_->Checkpoint;
  std::string change = piped ? std::string() : IdentityChange(from, id);
  if (!change.empty()) {
    resumeRefused_ = true;
    throw EError("The file " + file->FileName() + " is not the one the stopped run read: " + change +
                 ". It is not resumed (run the session without resume=1 to import it from the start).");
  }
  badFile_->ContinueAt(from.BadFile, from.BadFileSize);
}

// On the writing thread, inside the transaction that is about to commit: the
// rows written so far and the rejected rows before them are what it keeps.
void TGridDataConverter::WriteCheckpoint() {
  if (!resumeRun_ || !writer_ || (!tracking_ && !finishing_)) return;
  TUniConnection* connection = writer_->HookConnection();
  if (!connection) return;
  if (!store_) store_ = std::make_shared<TResumeStore>(*connection);
  committedCheckpointRecords_ = checkpointRecords_;
  if (finishing_) {
    // Once the checkpoint is gone no run can append the rows rejected since the
    // last commit: they must be in the file before the commit that removes it.
    if (badFile_) badFile_->FlushedSize();
    store_->Remove(resumeRun_->Session);
    checkpointRecords_ = 0;
    return;
  }
  TResumeCheckpoint c = itemMark_;
  const bool writing = inFlight_ > 0;
  const TResumePlace& place = writing ? writingPlace_ : donePlace_;
  TReadNotes notes = carriedRead_;
  if (writing || donePlaceKnown_) {
    c.Records = place.Records;
    c.Lines = place.Lines;
    c.Offset = place.Offset;
    notes = WithCarried(writing ? writingRead_ : doneRead_);
  } else {
    c.Offset = -1;  // no row of the item done yet: it starts from its beginning
  }
  c.PaddedRows = notes.PaddedRows;
  c.ExtraValueRows = notes.ExtraValueRows;
  c.JoinedRecords = notes.JoinedRecords;
  c.FirstJoinedLine = notes.FirstJoinedLine;
  c.Stored = (written_ > lostWritten_ ? written_ - lostWritten_ : 0) + inFlight_;
  c.Rejected = status_.ErrorRows;
  c.NotSaved = status_.NotSavedRows;
  c.Skipped = status_.SkippedRows;
  c.NoKey = status_.NoKeyRows;
  if (badFile_) {
    c.BadFile = badFile_->FileName;
    c.BadFileSize = badFile_->FlushedSize();
  }
  store_->Save(c);
  checkpointRecords_ = c.Offset >= 0 ? c.Records : 0;
}

}  // namespace tabulon

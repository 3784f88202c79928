/*
 * Runs a conversion session item by item and reports the outcome. Execute clears the error log,
 * refuses the run when the log file is one of the run's own files, prepares the batch display and
 * the source set, then calls Convert. Convert starts at the item PrepareResume picks; for each
 * item, ConfigOne points the session at it, the converter writes its rows, AfterConvertOne runs,
 * and the item ends as a TItemResult passed to ItemDone. The failed_ and succeeded_ name lists,
 * totalConverted_ and hardFailed_ are shared by these steps. FinishOpenTarget closes a target the
 * items share; a lost transaction there moves every succeeded item to failed.
 */
#include "engine/ConvertSessionExecutor.h"

#include <algorithm>

#include "core/AppGlobals.h"
#include "core/ErrorReport.h"
#include "dbtarget/DBObjectFactory.h"
#include "dbtarget/DBWriteExecutor.h"
#include "dbtarget/DataWriter.h"
#include "dbtarget/ResumeStore.h"
#include "dbtarget/UniConnection.h"
#include "dbtarget/DestOptions.h"
#include "dbtarget/TableDestOptions.h"
#include "log/Log.h"
#include "log/LogUtil.h"
#include "platform/Errors.h"
#include "platform/FileUtil.h"
#include "platform/Utf8.h"
#include "session/ConvertItem.h"
#include "session/ConvertSession.h"
#include "session/ConvertSessionObjectFactory.h"
#include "textsource/Decompress.h"

namespace tabulon {

namespace {

// Warnings the readers and writers give while items run (a line read in the ANSI
// code page, say) belong in the run's log, not only in the diagnostic one.
class TWarningRelay : public TLogAppender {
 public:
  // The relay registers itself only when it has an outputer, and the destructor removes it under
  // the same test. Append therefore never runs with a null outputer_.
  explicit TWarningRelay(TOutputer* outputer) : outputer_(outputer) {
    Level = llWarn;
    if (outputer_) TLog::Global().AddAppender(this);
  }
  ~TWarningRelay() override {
    if (outputer_) TLog::Global().RemoveAppender(this);
  }
  TWarningRelay(const TWarningRelay&) = delete;
  TWarningRelay& operator=(const TWarningRelay&) = delete;
  void Append(const std::string& text) override {
    // Only lines that begin exactly with "[warn]" and a tab reach the outputer. A shorter text
    // simply fails the comparison.
    if (text.compare(0, 7, "[warn]\t") == 0) outputer_->Output(text);
  }

 private:
  TOutputer* outputer_;
};

}  // namespace

TConvertSessionExecutor::TConvertSessionExecutor() = default;
TConvertSessionExecutor::~TConvertSessionExecutor() = default;

void TConvertSessionExecutor::SetSession(TTaskSession* session) {
  TSessionExecutor::SetSession(session);
  // The cast gives null for a session that is not a conversion. The converter then gets no item,
  // and Execute later throws "no conversion session".
  convertSession_ = dynamic_cast<TConvertSession*>(session);
  converter_.SetConvertItem(convertSession_ ? &convertSession_->ConvertItem() : nullptr);
}

void TConvertSessionExecutor::Output(const std::string& text) {
  // Text reaches the outputer when there is one, and the debug log in every case.
  if (outputer_) outputer_->Output(text);
  TLog::Global().Debug(text);
}

void TConvertSessionExecutor::WriteRecentCopy() {
  std::string path;
  try {
    // A failure to create the file is logged, and SaveOptions is not attempted. Neither failure
    // leaves this method as an exception.
    path = AppDataFolder("Tabulon") + "recent." + convertSession_->DefaultExt;
    WriteFileBytes(path, "\r\n");
  } catch (const std::exception& e) {
    TLog::Global().Debug("Cannot create template session file \"" + path + "\": " + e.what());
    return;
  }
  try {
    convertSession_->SaveOptions(path);
    // The saved session file's content is copied into the debug log.
    TLog::Global().Debug(ReadFileBytes(path));
  } catch (const std::exception& e) {
    TLog::Global().Debug(std::string("Cannot dump session file: ") + e.what());
  }
}

bool TConvertSessionExecutor::Execute() {
  // The report at the end speaks of this run only, not of what went wrong before it.
  ClearErrorLog();
  if (AppIsGUI() && convertSession_) WriteRecentCopy();
  bool ok = false;
  // refused_ and runError_ start fresh on each run.
  refused_ = false;
  runError_.clear();
  if (convertSession_ && outputer_) {
    // Before any line is written: a log that is one of the run's own files would
    // be imported, or would damage what it lands in.
    try {
      convertSession_->CheckLogFile(outputer_->FileName);
    } catch (const std::exception& e) {
      std::string logFile = outputer_->FileName;
      // The file name is blanked only for this one Output call, then restored, so the message goes
      // out without the refused log file set.
      outputer_->FileName.clear();
      try {
        outputer_->Output(e.what());
      } catch (const std::exception&) {
      }
      outputer_->FileName = logFile;
      TLog::Global().Error(std::string("In TConvertSessionExecutor.Execute, ") + e.what());
      refused_ = true;
      runError_ = e.what();
      // The run stops here with refused_ set. Nothing is converted, and Execute returns false.
      ReportErrorsIfAny("Convert Has Exception.");
      return false;
    }
  }
  try {
    if (!convertSession_) throw EError("TConvertSessionExecutor: no conversion session");
    itemCount_ = convertSession_->ItemCount();
    if (batch_) {
      batch_->Reset();
      // The batch gets the item total before any item runs.
      batch_->SetItemTotal(static_cast<int64_t>(itemCount_));
    }
    convertOutputer_ = dynamic_cast<TConvertOutputer*>(outputer_);
    if (convertOutputer_) {
      // The outputer reads the converter's live status through this pointer.
      convertOutputer_->Status = &converter_.Status();
      convertOutputer_->Attach();
    }
    try {
      // A failure while preparing the sources marks the run as refused. The rethrow lets the outer
      // catch record runError_.
      convertSession_->SourceSetOptions().BeforeConvert();
    } catch (const std::exception&) {
      refused_ = true;
      throw;
    }
    // Item failures are handled inside Convert. What reaches the catch below is, for example, a
    // refused resume thrown by PrepareResume.
    Convert();
    ok = true;
  } catch (const std::exception& e) {
    runError_ = e.what();
    if (outputer_) {
      try {
        outputer_->Output(e.what());
      } catch (const std::exception&) {
        // The log itself failed; the global log below still has the error.
      }
    }
    TLog::Global().Error(std::string("In TConvertSessionExecutor.Execute, ") + e.what());
  }
  // Errors are reported after both a successful and a failed run.
  ReportErrorsIfAny("Convert Has Exception.");
  return ok;
}

void TConvertSessionExecutor::ItemFailed(const std::string& error, const std::string& where) {
  // hardFailed_ counts items that failed outright, plus a failed close in FinishOpenTarget.
  ++hardFailed_;
  if (outputer_) {
    outputer_->Output("Convert Failed");
    outputer_->Output("ConvertSessionExecutor.Convert " + where + " Exception");
    outputer_->Output(error);
    // The file-in-use hint appears when the trimmed error equals "I/O error 32" or contains either
    // busy text.
    if (Trim(error) == "I/O error 32" || error.find("Text file busy") != std::string::npos ||
        error.find("Resource temporarily unavailable") != std::string::npos)
      outputer_->Output("Please close data file if it is opened in other application.");
  }
  // Because the status is "Failed", ReportItem records no row count for this item.
  ReportItem("Failed");
  TLog::Global().Error("In " + where + ", " + error);
}

void TConvertSessionExecutor::ReportItem(const std::string& result) {
  if (!batch_) return;
  // The names come from the session's current item, so this must follow that item's ConfigOne.
  batch_->BeginItem(convertSession_->ItemSourceName());
  batch_->SetItemStatus(result);
  if (result != "Failed") batch_->SetItemRows(converter_.Status().ConvertedRows);
  batch_->SetItemTarget(convertSession_->ItemDestName());
}

void TConvertSessionExecutor::ItemDone(TItemResult result) {
  results_.push_back(std::move(result));
  // The callback sees the copy stored in results_, after it has been appended.
  if (OnItemDone) OnItemDone(results_.back());
}

void TConvertSessionExecutor::Convert() {
  TConvertSession& session = *convertSession_;
  // The item word returned for the source type is used in the summary lines at the end.
  std::string itemWord = TConvertSessionObjectFactory::ItemWord(session.ConvertTypeOptions().SourceType);
  // All counters and lists are reset on each Convert, so results never mix two runs.
  totalConverted_ = 0;
  hardFailed_ = 0;
  afterConvertFailed_ = false;
  failed_.clear();
  succeeded_.clear();
  results_.clear();
  Output("Start Convert");
  for (const auto& note : session.SourceSetOptions().ScanNotes()) Output(note);
  // The relay lives through the loop and the summary. It is removed when Convert returns.
  TWarningRelay warnings(outputer_);
  // Gives 0 unless resuming. It throws when a resume is refused.
  const size_t first = PrepareResume();
  size_t attempted = 0;
  // Stopped is checked only between items. An item stopped mid-way still finishes its own
  // bookkeeping first.
  for (size_t index = first; index < itemCount_ && !Stopped; ++index) {
    ++attempted;
    std::string itemName;
    try {
      session.ConfigOne(index);
      itemName = session.SourceSetOptions().SourceOptions().SourceName();
    } catch (const std::exception& e) {
      ItemFailed(e.what(), "ConvertSession.ConfigOne(" + std::to_string(index) + ")");
      // A folder item is already pointed at its file when reading it fails: name that file.
      try {
        itemName = session.SourceSetOptions().SourceOptions().SourceName();
      } catch (const std::exception&) {
      }
      // For example, index 3 gives "Item on index: 3".
      if (itemName.empty()) itemName = "Item on index: " + std::to_string(index);
      failed_.push_back(itemName);
      TItemResult r;
      r.Source = itemName;
      try {
        r.Target = session.ItemDestName();
      } catch (const std::exception&) {
      }
      r.State = TItemResult::irFailed;
      r.Error = e.what();
      ItemDone(std::move(r));
      continue;
    }
    // Counts are zeroed per item, so a failed item cannot carry the previous item's rows.
    converter_.Status().ConvertedRows = 0;
    converter_.Status().ErrorRows = 0;
    // A resume position applies only to the first item of a resumed run. Later items start from
    // their beginning.
    converter_.SetResumeItem(static_cast<int64_t>(index), ResumeRun.Resume && index == first);
    // Items that need no data skip the converter but still run AfterConvertOne and count as done.
    if (session.ItemNeedsData()) {
      try {
        converter_.Execute();
      } catch (const std::exception& e) {
        char buf[64];
        // The buffer holds the fixed text plus a 64-bit number. For example, it gives " ,
        // DataIndex: 1200. ".
        std::snprintf(buf, sizeof buf, " , DataIndex: %lld. ", static_cast<long long>(converter_.DataIndex()));
        // The converter's step name, when set, is logged in place of the exception text.
        std::string reason = converter_.StepName().empty() ? std::string(e.what()) : converter_.StepName();
        TLog::Global().Debug("MaybeExceptReason: " + reason + buf);
        ItemFailed(e.what(), "GridDataConverter.Execute");
        failed_.push_back(itemName);
        TItemResult r;
        r.Source = itemName;
        r.Target = session.ItemDestName();
        r.State = TItemResult::irFailed;
        r.Error = e.what();
        r.Converted = converter_.Status().ConvertedRows;
        r.Rejected = converter_.Status().ErrorRows;
        ItemDone(std::move(r));
        // The table holds the stopped run's rows: nothing after them may go in
        // before they are continued.
        if (converter_.ResumeRefused()) break;
        continue;
      }
    }
    try {
      // A failure here is only logged. The item still counts by its converter outcome.
      session.AfterConvertOne(index);
    } catch (const std::exception& e) {
      TLog::Global().Debug("ConvertSession.AfterConvertOne(" + std::to_string(index) + "): " + e.what());
    }
    // Items without data add nothing to the total.
    totalConverted_ += session.ItemNeedsData() ? converter_.Status().ConvertedRows : 0;
    if (converter_.LostOfEarlierItems() > 0) {
      // Their rows went with the lost transaction: they must not count as
      // imported (nor be moved away as done).
      totalConverted_ -= std::min(totalConverted_, converter_.LostOfEarlierItems());
      // Every item that succeeded so far moves to the failed list, since its rows may be gone. For
      // example, a total of 500 with 800 lost rows clamps to 0 above instead of wrapping.
      failed_.insert(failed_.end(), succeeded_.begin(), succeeded_.end());
      succeeded_.clear();
    }
    // An item is partial when it was stopped, the converter faulted, or any row was rejected.
    bool partly = converter_.Stopped || converter_.Faulted() || converter_.Status().ErrorRows > 0;
    (partly ? failed_ : succeeded_).push_back(itemName);
    ReportItem(partly ? "Partly" : "Success");
    TItemResult r;
    r.Source = itemName;
    r.Target = session.ItemDestName();
    r.State = partly ? TItemResult::irPartly : TItemResult::irDone;
    if (session.ItemNeedsData()) {
      const TConvertStatus& st = converter_.Status();
      r.Error = converter_.FaultText();
      r.Stopped = converter_.Stopped;
      r.Converted = st.ConvertedRows;
      r.Rejected = st.ErrorRows;
      r.NotSaved = st.NotSavedRows;
      r.Skipped = st.SkippedRows;
      r.NoKey = st.NoKeyRows;
      r.NoKeyLines = st.NoKeyLines;
      if (auto* table = dynamic_cast<TTableDestOptions*>(&session.DestSetOptions().DestOptions()))
        r.Update = table->TableOptions.LoadType == "Update";
      r.Elapsed = st.EndTick - st.StartTick;
      r.Notes = converter_.Notes();
      // A resume line is recorded only for an item that stopped or faulted.
      if (converter_.Stopped || converter_.Faulted()) r.ResumeLine = converter_.CheckpointRecords();
    }
    ItemDone(std::move(r));
  }
  FinishOpenTarget();
  // Stopped is cleared so the next Execute starts unstopped.
  Stopped = false;
  Output("Total Convert Records: " + std::to_string(totalConverted_));
  Output("End Convert");
  // The summary appears only for sessions of more than one item. Succeeded is attempted minus
  // failed, so 5 attempted with 2 failed gives 3.
  if (itemCount_ > 1) {
    Output("Total " + std::to_string(itemCount_) + " " + itemWord);
    Output("Converted " + std::to_string(attempted) + " " + itemWord);
    Output("Succeeded " + std::to_string(attempted - failed_.size()) + " " + itemWord);
    Output("Failed (partly) " + std::to_string(failed_.size()) + " " + itemWord);
    if (!failed_.empty()) {
      Output("Failed (partly) " + itemWord + ":");
      for (const auto& name : failed_) Output(name);
    }
  }
  if (batch_) batch_->ShowTotal(totalConverted_);
  try {
    // Only succeeded item names go to AfterConvert. A failure there sets afterConvertFailed_ and
    // runError_ but is not rethrown, so Execute still returns true.
    session.SourceSetOptions().AfterConvert(succeeded_);
  } catch (const std::exception& e) {
    afterConvertFailed_ = true;
    runError_ = e.what();
    Output(e.what());
    TLog::Global().Error(std::string("In AfterConvert, ") + e.what());
  }
}

// A table the items share is finished by the last item; when that item failed
// before its end, or the run stopped between items, the rows of the items before
// it still wait in the open transaction, and closing would undo them.
void TConvertSessionExecutor::FinishOpenTarget() {
  TDestOptions& dest = convertSession_->DestSetOptions().DestOptions();
  // This acts only on a shared target that is still open.
  if (!dest.SharedTarget || !dest.SharedTargetOpen) return;
  // The flag is cleared before AfterWork, so it stays false even when AfterWork throws.
  dest.SharedTargetOpen = false;
  if (!dest.DataWriter) return;
  std::string error;
  int64_t lost = 0;
  bool unknown = false;
  try {
    // The converter is marked as finishing only when the run was not stopped and no resume was
    // refused.
    converter_.SetFinishing(!Stopped && !converter_.ResumeRefused());
    dest.DataWriter->AfterWork();
    converter_.SetFinishing(false);
    // The normal path returns here. Everything below handles a failed close.
    return;
  } catch (const ETargetFault& fault) {
    error = fault.what();
    // An ETargetFault carries the unsaved row count and whether the outcome is unknown. Any other
    // exception leaves lost at 0 and unknown false.
    lost = fault.RowsNotSaved;
    unknown = fault.OutcomeUnknown;
  } catch (const std::exception& e) {
    error = e.what();
  }
  converter_.SetFinishing(false);
  if (lost > 0) {
    error += unknown ? "\r\nWhether the database kept the " + std::to_string(lost) +
                           " rows written since the last commit is not known: the connection was lost during "
                           "their commit."
                     : "\r\n" + std::to_string(lost) +
                           " rows written since the last commit are not saved: the database undid their "
                           "transaction.";
    // The total is clamped at zero, as in Convert.
    totalConverted_ -= std::min(totalConverted_, lost);
  }
  // Which items' rows were lost is not known: none counts as done (nor is moved away).
  failed_.insert(failed_.end(), succeeded_.begin(), succeeded_.end());
  succeeded_.clear();
  ++hardFailed_;
  runError_ = error;
  Output(error);
  TLog::Global().Error("In TConvertSessionExecutor.FinishOpenTarget, " + error);
}

void TConvertSessionExecutor::Stop() {
  // Both flags are set: the executor's is checked between items, and the converter's belongs to
  // the converter itself.
  Stopped = true;
  converter_.Stopped = true;
  if (outputer_) outputer_->Output("Stopped");
}

// The checkpoint a resumed run goes on from, and the item it is in; a run
// without one starts with the first item. A session whose import finished (or
// never committed a row) has none: it is refused, as nothing could run.
size_t TConvertSessionExecutor::PrepareResume() {
  TConvertSession& session = *convertSession_;
  // When no session key was given, one is derived from the session.
  if (ResumeRun.Session.empty()) ResumeRun.Session = ResumeSessionKey(session);
  // A run in one transaction keeps nothing when it is killed: nothing to resume.
  const bool commits = EffectiveCommitCount(1) != 0;
  // The converter gets the resume record when resuming, or when the run is resumable and commits
  // along the way. Otherwise it gets null.
  converter_.SetResumeRun(ResumeRun.Resume || (ResumeRun.Resumable && commits) ? &ResumeRun : nullptr);
  if (!ResumeRun.Resume) return 0;
  ResumeRun.Resumable = true;
  TDBObjectFactory* target = DestDBObjectFactory();
  bool found = false;
  // The checkpoint is read only from a target whose connection is open.
  if (target && target->Connection().Connected()) {
    TResumeStore store(target->Connection());
    found = store.Load(ResumeRun.Session, ResumeRun.Checkpoint);
  }
  if (!found) {
    refused_ = true;
    throw EError("nothing to resume: the database holds no stopped import of " + ResumeRun.Session +
                 " (it finished, or stopped before its first commit)");
  }
  const TResumeCheckpoint& c = ResumeRun.Checkpoint;
  // itemIs calls ConfigOne, which moves the session's current item. A ConfigOne failure simply
  // counts as no match.
  auto itemIs = [&](size_t index) {
    try {
      session.ConfigOne(index);
      return SameFile(session.SourceSetOptions().SourceOptions().SourceName(), c.Item);
    } catch (const std::exception&) {
      return false;
    }
  };
  size_t index = static_cast<size_t>(c.ItemIndex);
  // The stored index is tried first, with a negative value caught before the cast matters.
  // Otherwise the items are searched by file name. For example, a file stored at index 2 but now
  // first is found at 0.
  if (c.ItemIndex < 0 || index >= itemCount_ || !itemIs(index)) {
    index = itemCount_;
    for (size_t i = 0; i < itemCount_; ++i)
      if (itemIs(i)) {
        index = i;
        break;
      }
  }
  if (index >= itemCount_) {
    refused_ = true;
    throw EError("cannot resume: the file " + c.Item + " the stopped run was reading is not among the session's files");
  }
  // Standard input and compressed files count as streams: reaching the checkpoint means reading
  // the earlier records again.
  const bool stream = IsStandardInput(c.Item) || FileCompression(c.Item) != TCompression::None;
  Output("Resuming the stopped import at " + (IsStandardInput(c.Item) ? std::string("standard input") : c.Item) +
         (c.Offset >= 0 ? ", after line " + GroupedNumber(c.Records) : std::string()) +
         (c.Offset >= 0 && stream ? " (compressed or piped text cannot be entered at a byte: the records before are "
                                    "read again and passed over)"
                                  : std::string()) +
         (index > 0 ? " (" + std::to_string(index) + " files before it were imported by the stopped run)" : std::string()));
  // Convert starts its loop at this index.
  return index;
}

}  // namespace tabulon

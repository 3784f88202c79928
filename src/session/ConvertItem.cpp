/*
 * Prepare builds an item's reader and writer in a fixed order. The source is prepared and hands
 * over its reader, and the target is prepared unless a shared target is already open. A row window
 * may then wrap the reader, and the writer is given the source's structure and sample. The item
 * owns the window and DataReader points into it afterwards, so the window lives exactly as long as
 * that pointer is valid. Each step is written to the debug log first, so a failure there shows the
 * step it stopped in.
 */
#include "session/ConvertItem.h"

#include "dbtarget/DataWriter.h"
#include "dbtarget/DestOptions.h"
#include "log/Log.h"
#include "platform/Errors.h"
#include "session/ConvertMiscOptions.h"
#include "session/ConvertRowsSelectOptions.h"
#include "session/ConvertTypeOptions.h"
#include "textsource/PartRowDataReader.h"
#include "textsource/SourceOptions.h"
#include "values/TableStruct.h"

namespace tabulon {

TConvertItem::TConvertItem() = default;
TConvertItem::~TConvertItem() = default;

namespace {
void Step(const std::string& text) { TLog::Global().Debug(text); }
std::string WriterClassName(TDataWriter* w) { return w ? ClassNameOf(typeid(*w)) : std::string("(none)"); }
}  // namespace

void TConvertItem::Prepare() {
  Step("SourceOptions.PrepareConvert");
  TLog::GetLogger("cmdline").Debug("SourceOptions.PrepareConvert");
  SourceOptions->PrepareConvert();
  Step("SourceOptions.DataReader");
  // Drops the window of an earlier Prepare; DataReader is overwritten on the next line, so it is
  // not left pointing at the freed window.
  rowWindow_.reset();
  DataReader = SourceOptions->DataReader();

  // When a shared target is already open, DataWriter keeps the writer set for an earlier item; if
  // none was ever set, the check below raises.
  if (!(DestOptions->SharedTarget && DestOptions->SharedTargetOpen)) {
    Step("DestOptions.PrepareConvert");
    DestOptions->PrepareConvert();
    Step("DestOptions.DataWriter");
    DataWriter = DestOptions->DataWriter;
  }
  if (!DataWriter) throw EError("DataWriter is not init.");

  Step("ConfigDataReaderWithConvertRowsSelectOptions");
  if (RowsSelectOptions->IsPart()) {
    int64_t n = DataReader->RecordCount();
    int64_t skip = RowsSelectOptions->SkipRows;
    // A count of 0 or less is taken as unknown and skips the check. Example: 10 rows with SkipRows
    // 10 gives 10 < 11 and raises; SkipRows 9 passes and the window is given start 10.
    if (n > 0 && n < skip + 1)
      throw EError("Error: Skip rows (" + std::to_string(skip) + ") >= Total rows (" + std::to_string(n) + ")");
    rowWindow_ = std::make_unique<TPartRowDataReader>(DataReader, skip + 1, RowsSelectOptions->LoadRows);
    DataReader = rowWindow_.get();
  }
  if (DataWriter->WantsSourceTableStruct()) {
    Step("FDataWriter.InitBySourceTableStruct");
    DataWriter->InitBySourceTableStruct(SourceOptions->TableStruct());
  }
  // The sample is read only for sessions of several items or a "Table" target, and only when the
  // writer asks for it.
  if ((IsMultiItem || ConvertType->DestType == "Table") && DataWriter->WantsSourceSample()) {
    Step("FDataWriter.ReadSourceSample");
    DataWriter->ReadSourceSample(SourceOptions->SampleRows);
  }
  TLogger& log = TLog::Global();
  // Describe and DebugText are built only when debug output is enabled.
  if (log.Enabled(llDebug)) {
    log.Debug(SourceOptions->Describe());
    log.Debug(DestOptions->Describe());
    log.Debug(DataReader->DebugText());
    log.Debug("DataWriter class " + WriterClassName(DataWriter) + "\r\n Desc: " + DataWriter->DestDesc());
  }
}

}  // namespace tabulon

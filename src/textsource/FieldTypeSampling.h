// Field type proposals from enough of a source: the reading side of
// values/FieldTypeProposal.h. The whole file is read while it is smaller than
// the "SampleWholeFileBelow" setting, otherwise its first "SampleRecords" records.
// Proposals are kept per sample key (the file as it is on disk and how it is
// read), so the text page can make them in the background and the table designer
// takes them without reading the file again.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "textsource/DataReader.h"
#include "values/FieldTypeProposal.h"

namespace tabulon {

class TTxtReader;

// How many records of `fileName` the proposals read: 0 for the whole file.
int64_t SampleRecordLimit(const std::string& fileName);

// Opens `reader` (configured, closed), feeds up to `recordLimit` records (0: all)
// to a sampler and closes it again. Answers nothing when `stop` becomes true on
// the way. Raises what the reader raises.
std::optional<std::vector<TColumnProposal>> SampleFieldTypes(TDataReader& reader, int64_t recordLimit,
                                                             const std::atomic<bool>* stop = nullptr);

// The sample key of a configured text reader: its file's name, size and last
// write time, its settings and the ANSI code page; empty when the file cannot be
// examined.
std::string TxtReaderSampleKey(const TTxtReader& reader);

// Proposals made for a sample key (thread-safe; the last few keys are kept).
void KeepFieldTypeProposals(const std::string& key, const std::vector<TColumnProposal>& proposals);
std::optional<std::vector<TColumnProposal>> KeptFieldTypeProposals(const std::string& key);

}  // namespace tabulon

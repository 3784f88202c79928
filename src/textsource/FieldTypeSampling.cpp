/*
 * Decides how much of a source to sample, then runs a data reader over that many records, feeding
 * each column value and the record's place to a field type sampler. The proposals it yields can be
 * kept under a key made from the file's size, last write time and the reader's settings.
 * KeptFieldTypeProposals answers them again only for an equal, non-empty key. The kept list is
 * shared by all threads under one mutex and holds at most eight keys, the most recently kept last.
 */
#include "textsource/FieldTypeSampling.h"

#include <deque>
#include <mutex>
#include <utility>

#include "platform/AnsiCodePage.h"
#include "platform/FileUtil.h"
#include "settings/DBImportSettings.h"
#include "textsource/Decompress.h"
#include "textsource/TxtReader.h"

namespace tabulon {

int64_t SampleRecordLimit(const std::string& fileName) {
  // A compressed file's size says little of its text, and standard input has
  // none: the sample stays within the first records.
  if (IsStandardInput(fileName) || FileCompression(fileName) != TCompression::None) return TDBImportSettings::SampleRecords;
  try {
    // A readable plain file smaller than the setting is read whole, which the answer 0 means to
    // SampleFieldTypes.
    if (static_cast<int64_t>(FileSize(fileName)) < TDBImportSettings::SampleWholeFileBelow) return 0;
  } catch (const std::exception&) {
    // An unreadable size: the record limit keeps the read short.
  }
  return TDBImportSettings::SampleRecords;
}

std::optional<std::vector<TColumnProposal>> SampleFieldTypes(TDataReader& reader, int64_t recordLimit,
                                                             const std::atomic<bool>* stop) {
  TFieldTypeSampler sampler;
  reader.Open();
  int columns = 0;
  try {
    columns = reader.ColumnCount();
    int64_t n = 0;
    const char* word = nullptr;
    while (reader.HasNext() && (recordLimit <= 0 || n < recordLimit)) {
      // (n & 1023) is 0 for n = 0, 1024, 2048 and so on, so a stop is seen before the first record
      // and then at most 1024 records late; the reader is closed before answering nothing.
      if ((n & 1023) == 0 && stop && stop->load(std::memory_order_relaxed)) {
        reader.Close();
        return std::nullopt;
      }
      int64_t place = 0;
      // The place is taken from PositionParts when the reader has one, else the record index; the
      // word it also yields is not passed on.
      if (!reader.PositionParts(word, place)) place = reader.CurrentIndex();
      for (int i = 0; i < columns; ++i) sampler.AddValue(static_cast<size_t>(i), reader.ColumnValue(i), place);
      ++n;
      // Only a decompression fault from Next ends the loop quietly, keeping the records already
      // fed; any other fault reaches the outer catch.
      try {
        reader.Next();
      } catch (const EDecompressError&) {
        break;  // damaged or cut-off data: the rows before it make the sample, the run reports it
      }
    }
  } catch (...) {
    reader.Close();
    throw;
  }
  reader.Close();
  return sampler.Proposals(static_cast<size_t>(columns));
}

std::string TxtReaderSampleKey(const TTxtReader& r) {
  // An empty key is ignored by both KeepFieldTypeProposals and KeptFieldTypeProposals, so such a
  // reader's proposals are never kept.
  if (r.FileName().empty()) return std::string();
  std::string key;
  try {
    key = r.FileName() + '\n' + std::to_string(FileSize(r.FileName())) + '\n' +
          std::to_string(FileLastWriteTime(r.FileName()));
  } catch (const std::exception&) {
    return std::string();
  }
  // Fields are separated by newlines, and the flags are one letter each: a header and multi-line
  // reading without a file name column give "hm--".
  key += '\n' + r.EncodingName() + '\n' + std::to_string(r.StartRow()) + '\n' +
         std::to_string(static_cast<uint32_t>(r.Delimiter())) + '\n' +
         std::to_string(static_cast<uint32_t>(r.QuotedBy())) + '\n' + (r.HasHeader() ? "h" : "-") +
         (r.MultiLine() ? "m" : "-") + (r.AddFileNameColumn ? "f" : "-") + (r.FileNameWithoutExt ? "x" : "-") +
         '\n' + std::to_string(r.ConfiguredColumnCount()) + '\n' + AnsiCodePage().Name();
  return key;
}

namespace {
std::mutex keptLock;
std::deque<std::pair<std::string, std::vector<TColumnProposal>>> kept;
}  // namespace

// An entry with the same key is removed first, so each key appears once and a renewed key moves to
// the back; the oldest are then dropped from the front beyond eight.
void KeepFieldTypeProposals(const std::string& key, const std::vector<TColumnProposal>& proposals) {
  if (key.empty()) return;
  std::lock_guard<std::mutex> lock(keptLock);
  for (auto it = kept.begin(); it != kept.end(); ++it)
    if (it->first == key) {
      kept.erase(it);
      break;
    }
  kept.emplace_back(key, proposals);
  while (kept.size() > 8) kept.pop_front();
}

std::optional<std::vector<TColumnProposal>> KeptFieldTypeProposals(const std::string& key) {
  if (key.empty()) return std::nullopt;
  std::lock_guard<std::mutex> lock(keptLock);
  for (const auto& k : kept)
    if (k.first == key) return k.second;
  return std::nullopt;
}

}  // namespace tabulon

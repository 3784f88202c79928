/*
 * Holds a session's source record and turns the user's column choice into the reader the
 * conversion uses. PrepareConvert sets the order of steps. It drops a selection it made up for the
 * previous file and lets the subclass prepare. Refresh then reads column names and at most ten
 * sample rows through the lazily made reader, and the selection is checked and completed. Finally
 * the names go to the table structure and the reader is configured. Columns and
 * SelectedColumnNames are parallel lists, saved to and loaded from one INI section.
 */
#include "textsource/SourceOptions.h"

#include "textsource/Decompress.h"

#include <algorithm>

#include "platform/MyIniFile.h"
#include "platform/Utf8.h"
#include "values/TableStruct.h"

namespace tabulon {

namespace {

std::string JoinNames(const std::vector<std::string>& names, const char* sep) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) out += sep;
    out += names[i];
  }
  return out;
}

// Splits at each bar and keeps empty pieces: "3||5" gives "3", "", "5", and "a|" gives "a" and "".
// Empty text gives no pieces at all, not one empty piece.
std::vector<std::string> SplitBar(const std::string& text) {
  std::vector<std::string> parts;
  if (text.empty()) return parts;
  size_t start = 0;
  while (true) {
    size_t p = text.find('|', start);
    parts.push_back(text.substr(start, p == std::string::npos ? std::string::npos : p - start));
    if (p == std::string::npos) break;
    start = p + 1;
  }
  return parts;
}

}  // namespace

TSourceOptions::TSourceOptions() = default;
TSourceOptions::~TSourceOptions() = default;

TDataReader* TSourceOptions::Reader() {
  if (!reader_) reader_ = CreateReader();
  return reader_.get();
}

TTableStruct& TSourceOptions::TableStruct() {
  if (!tableStruct_) CreateTableStruct();
  return *tableStruct_;
}

void TSourceOptions::CreateTableStruct() { tableStruct_ = std::make_unique<TTableStruct>(); }

void TSourceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  std::string cols;
  for (size_t i = 0; i < Columns.size(); ++i) {
    if (i) cols += "|";
    // Positions are written 1-based, so Columns {0, 2} becomes "1|3"; LoadFromFile subtracts the
    // one again.
    cols += std::to_string(Columns[i] + 1);
  }
  ini.WriteString(section, "Columns", cols);
  ini.WriteString(section, "SelectedColumnNames", JoinNames(SelectedColumnNames, "|"));
  ini.WriteBool(section, "MapColumns", MapColumns);
}

void TSourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  Columns.clear();
  for (const auto& part : SplitBar(ini.ReadString(section, "Columns", ""))) {
    int64_t n;
    // A piece that is not a number cannot name a column; it is left out.
    if (TryParseIniInteger(part, n)) Columns.push_back(static_cast<int>(n - 1));
  }
  SelectedColumnNames = SplitBar(ini.ReadString(section, "SelectedColumnNames", ""));
  MapColumns = ini.ReadBool(section, "MapColumns", false);
}

// Only the selection fields are compared, and a model of another type is never the same.
bool TSourceOptions::SameAs(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TSourceOptions*>(&other);
  return o && Columns == o->Columns && SelectedColumnNames == o->SelectedColumnNames && MapColumns == o->MapColumns;
}

std::string TSourceOptions::Describe() const { return TDataConvertModel::Describe() + "\r\nSource:" + SourceName(); }

void TSourceOptions::Refresh() {
  // The table structure is emptied before the reader is prepared, so it keeps nothing from an
  // earlier source even when preparing throws.
  TableStruct().Clear();
  try {
    PrepareReader();
  } catch (...) {
    // A failed preparation drops the sample and its key, so the next Refresh reads the source
    // again.
    SourceColumnNames.clear();
    SampleRows.clear();
    sampleKey_.clear();
    throw;
  }
  // Loading a session, preparing its item and the run each ask for the sample:
  // the source is read for it once.
  std::string key = SampleKey();
  // An empty key never counts as a match, so a source without a key is read on every call.
  if (!key.empty() && key == sampleKey_) return;
  sampleKey_.clear();
  SourceColumnNames.clear();
  SampleRows.clear();
  TDataReader* r = Reader();
  r->OpenFirst(10);
  try {
    int64_t records = r->RecordCount();
    int columns = r->ColumnCount();
    for (int i = 0; i < columns; ++i) SourceColumnNames.push_back(r->ColumnName(i));
    // Without a count (standard input) the rows are taken while there are any.
    const bool counted = records >= 0;
    // With 4 counted records rows is 4, and with 25 it is 10.
    int64_t rows = counted ? std::min<int64_t>(records, 10) : 10;
    for (int64_t n = 0; n < rows && (counted || r->HasNext()); ++n) {
      std::vector<std::string> row;
      row.reserve(static_cast<size_t>(columns));
      for (int i = 0; i < columns; ++i) row.push_back(r->ColumnValue(i));
      SampleRows.push_back(std::move(row));
      // The reader is not moved past the last sample row, so for 3 rows Next is called twice.
      if (n + 1 < rows) {
        try {
          r->Next();
        } catch (const EDecompressError&) {
          // Damaged or cut-off data after these rows: the run imports the rows
          // before it and then reports it.
          break;
        }
      }
    }
  } catch (...) {
    // The reader is closed on every path after OpenFirst, including when reading names or rows
    // throws.
    r->Close();
    throw;
  }
  r->Close();
  // The key is stored only after a complete read, because it was cleared before reading.
  sampleKey_ = key;
}

TDataReader* TSourceOptions::DataReader() {
  TDataReader* r = Reader();
  if (IsPlainSelection()) return r;
  std::vector<int> positions;
  // Positions that agree with the names are exact even where the source repeats
  // a column name; otherwise the names find their columns.
  bool agree = Columns.size() == SelectedColumnNames.size();
  for (size_t i = 0; agree && i < Columns.size(); ++i)
    agree = Columns[i] >= 0 && static_cast<size_t>(Columns[i]) < SourceColumnNames.size() &&
            SourceColumnNames[static_cast<size_t>(Columns[i])] == SelectedColumnNames[i];
  if (agree)
    positions = Columns;
  else
    for (const auto& name : SelectedColumnNames) positions.push_back(IndexOfColumn(name));
  // Each call frees the wrapper from the previous call, so a pointer from an earlier call must not
  // be kept.
  return columnAdapter_.Wrap(r, positions);
}

void TSourceOptions::ApplySelectedNames() { TableStruct().SetFieldNames(SelectedColumnNames); }

std::vector<std::string> TSourceOptions::SelectedSourceNames() const {
  std::vector<std::string> names;
  for (int p : Columns)
    if (p >= 0 && static_cast<size_t>(p) < SourceColumnNames.size()) names.push_back(SourceColumnNames[static_cast<size_t>(p)]);
  return names;
}

void TSourceOptions::CheckSelection() {
  // One out-of-range position drops all positions, valid ones included, while the names stay.
  for (int p : Columns)
    if (p < 0 || static_cast<size_t>(p) >= SourceColumnNames.size()) {
      Columns.clear();
      return;
    }
}

int TSourceOptions::IndexOfColumn(const std::string& name) const {
  auto it = std::find(SourceColumnNames.begin(), SourceColumnNames.end(), name);
  // The first match wins when names repeat. -1 means the name is absent, and the column wrapper
  // answers it with the empty text.
  return it == SourceColumnNames.end() ? -1 : static_cast<int>(it - SourceColumnNames.begin());
}

void TSourceOptions::DetectFieldTypes() {
  // Selecting all first makes the types cover every source column, whatever was selected before.
  SelectAll();
  TableStruct().SetFieldNames(SelectedSourceNames());
  if (auto proposals = FieldTypeProposals())
    TableStruct().ApplyFieldTypeProposals(*proposals);
  else
    TableStruct().ReadSourceSampleForFieldTypes(SampleRows);
}

void TSourceOptions::PrepareConvert() {
  // A selection made up from the previous file is not this file's: each file of a
  // folder is checked as the first is.
  if (!derivedNames_.empty() && Columns == derivedColumns_ && SelectedColumnNames == derivedNames_) {
    if (derivedAll_) Columns.clear();
    SelectedColumnNames.clear();
  }
  derivedColumns_.clear();
  derivedNames_.clear();
  BeforePrepare();
  Refresh();
  CheckSelection();
  bool derived = true;
  derivedAll_ = Columns.empty();
  if (derivedAll_)
    SelectAll();
  else if (SelectedColumnNames.empty())
    SelectedColumnNames = SelectedSourceNames();  // positions alone select too
  else
    derived = false;
  // The selection counts as by position when positions came without names or the source has no
  // names; a select-all never does.
  byPosition_ = !derivedAll_ && (derived || !HasColumnNames());
  if (derived) {
    derivedColumns_ = Columns;
    derivedNames_ = SelectedColumnNames;
  }
  ApplySelectedNames();
  ConfigReader();
}

bool TSourceOptions::IsPlainSelection() const {
  if (HasColumnNames() && !SelectedColumnNames.empty())
    return Trim(JoinNames(SelectedColumnNames, "\r\n")) == Trim(JoinNames(SourceColumnNames, "\r\n"));
  // Without column names or chosen names, only the counts are compared.
  return SelectedColumnCount() == OriginColumnCount();
}

void TSourceOptions::SelectAll() {
  Columns.clear();
  for (size_t i = 0; i < SourceColumnNames.size(); ++i) Columns.push_back(static_cast<int>(i));
  SelectedColumnNames = SourceColumnNames;
}

void TSourceOptions::ClearSelection() {
  Columns.clear();
  SelectedColumnNames.clear();
}

void TSourceOptions::AddSelected(int position, const std::string& name) {
  Columns.push_back(position);
  SelectedColumnNames.push_back(name);
}

bool TSourceOptions::IsColumnSelected(int position) const { return SelectedPosition(position) >= 0; }

int TSourceOptions::SelectedPosition(int position) const {
  auto it = std::find(Columns.begin(), Columns.end(), position);
  return it == Columns.end() ? -1 : static_cast<int>(it - Columns.begin());
}

void TSourceOptions::ResetSelectionUnlessMapped() {
  // A selection is kept only while MapColumns is set.
  if (!MapColumns) ClearSelection();
}

TNameValueList TSourceOptions::FieldTypes() const {
  // Unlike TableStruct, this never creates the structure; before one exists the list is empty.
  return tableStruct_ ? tableStruct_->FieldTypeList() : TNameValueList();
}

}  // namespace tabulon

// TFilterDataReader: forwards every operation to an inner reader (not owned);
// the base of the column and row wrappers.
#pragma once

#include "textsource/DataReader.h"

namespace tabulon {

// Each call is passed straight to inner_, except NoRecordCount; a subclass overrides only what it
// changes.
class TFilterDataReader : public TDataReader {
 public:
  // inner_ must not be null and must outlive the wrapper: each forwarding call dereferences it
  // without a check.
  explicit TFilterDataReader(TDataReader* inner) : inner_(inner) {}
  TDataReader* Inner() const { return inner_; }

  int64_t CurrentIndex() const override { return inner_->CurrentIndex(); }
  std::string PositionText() const override { return inner_->PositionText(); }
  bool PositionParts(const char*& word, int64_t& number) const override {
    return inner_->PositionParts(word, number);
  }
  bool HasHeader() const override { return inner_->HasHeader(); }
  std::string DebugText() const override;
  void Open() override { inner_->Open(); }
  void Close() override { inner_->Close(); }
  int64_t GotoIndex(int64_t index) override { return inner_->GotoIndex(index); }
  bool HasNext() const override { return inner_->HasNext(); }
  void Next() override { inner_->Next(); }
  const std::string& ColumnName(int index) override { return inner_->ColumnName(index); }
  const std::string& ColumnValue(int index) override { return inner_->ColumnValue(index); }
  const std::string& FilteredValue(int index) override { return inner_->FilteredValue(index); }
  int64_t RecordCount() override { return inner_->RecordCount(); }
  int ColumnCount() override { return inner_->ColumnCount(); }
  // Answers false whatever the inner reader's own NoRecordCount would answer, while RecordCount
  // still asks inner_.
  bool NoRecordCount() const override { return false; }
  std::string SourceDesc() const override { return inner_->SourceDesc(); }
  std::string BadFileName() const override { return inner_->BadFileName(); }
  TReadNotes ReadNotes() const override { return inner_->ReadNotes(); }
  int64_t LastLineNumber() override { return inner_->LastLineNumber(); }
  // A resume place is taken and restored by the inner reader alone.
  bool ResumePlace(TResumePlace& place) const override { return inner_->ResumePlace(place); }
  bool ResumeAt(const TResumePlace& place) override { return inner_->ResumeAt(place); }

 protected:
  // Protected so subclasses reach the inner reader directly, as Inner() does from outside.
  TDataReader* inner_;
};

}  // namespace tabulon

// The text writers: TFileWriter (a data writer into a file: encoding, file name
// with date placeholders, field names and types), TFlatFileWriter (the open
// output file) and TTxtWriter (delimited text, one line per record). They travel
// together and share this file.
#pragma once

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "core/FieldType.h"
#include "dbtarget/DataWriter.h"

namespace tabulon {

class TFileWriter : public TDataWriter {
 public:
  std::string EncodingName;
  // Keeps the name; "#yyyy#", "#mm#", "#dd#", "#hh#", "#mi#", "#ss#" (any case) are
  // replaced by the current date and time in the resolved name.
  void SetFileName(const std::string& name);
  const std::string& FileName() const { return fileName_; }
  const std::string& ResolvedFileName() const { return resolved_; }
  void SetEncodingName(const std::string& name) { EncodingName = name; }
  void SetFieldNames(const std::vector<std::string>& names) { fieldNames_ = names; }
  void SetOriginNames(const std::vector<std::string>& names) { originNames_ = names; }
  const std::vector<std::string>& FieldNames() const override { return fieldNames_; }
  std::string DestDesc() const override { return "To File: " + resolved_; }
  // Field names (when none are set yet), origin names and field types of the table.
  void InitBySourceTableStruct(TTableStruct& table) override;
  // The text encoded as EncodingName says, and that encoding's byte order mark.
  std::string Encode(const std::string& text) const;
  std::string ByteOrderMark() const;

  static std::string ResolveFileName(const std::string& name);

 protected:
  std::string fileName_;
  std::string resolved_;
  std::vector<std::string> fieldNames_;
  std::vector<std::string> originNames_;
  std::map<std::string, TFieldType> originTypes_;
  std::string tableName_;
};

class TFlatFileWriter : public TFileWriter {
 public:
  ~TFlatFileWriter() override;
  // Creates missing folders, moves an existing file to name + ".bak", creates the
  // file and writes the byte order mark.
  void BeforeWork() override;
  void AfterWork() override;
  bool IsOpen() const { return file_ != nullptr; }
  // Opens the existing file to go on writing after its first `size` bytes (what
  // follows them is cut off): no byte order mark, no header. Fails as BeforeWork.
  void OpenToAppend(int64_t size);
  // Hands what is written so far to the system; answers the file's size.
  int64_t Flush();

 protected:
  void WriteText(const std::string& text);
  FILE* file_ = nullptr;
};

class TTxtWriter : public TFlatFileWriter {
 public:
  std::string Delimiter = ",";
  std::string Quote = "\"";
  bool WriteHeader = false;
  bool TrailingDelimiter = false;
  bool QuoteAll = true;
  bool ReplaceLineBreaks = true;

  void BeforeWork() override;
  void BeginRecord() override { line_.clear(); }
  void SetValue(int fieldIndex, const std::string& text) override;
  void Write() override;

 private:
  std::string Escape(const std::string& text) const;
  std::string line_;
};

}  // namespace tabulon

/*
 * Saves the text parse settings to a session section, compares them, describes them and copies
 * them onto a text reader. Loading accepts both the current keys and older fall-back keys, while
 * saving writes only the current keys and never the file name, which loading takes from SourceFile
 * or DataFile.
 */
#include "textsource/TxtParseOptions.h"

#include "platform/MyIniFile.h"
#include "textsource/TxtParseUtil.h"
#include "textsource/TxtReader.h"

namespace tabulon {

void TTxtParseOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  ini.WriteString(section, "SourceEncodingName", EncodingName);
  ini.WriteInteger(section, "TxtStartRow", StartRow);
  ini.WriteString(section, "SourceDelimiter", DelimiterToText(Delimiter));
  ini.WriteString(section, "SourceQuotedBy", QuoteToText(QuotedBy));
  ini.WriteString(section, "SourceHeader", Header ? "-1" : "0");
  ini.WriteString(section, "SourceMultiLine", MultiLine ? "-1" : "0");
  ini.WriteInteger(section, "SourceColumnCount", ColumnCount);
}

void TTxtParseOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(fileName);
  FileName = ini.ReadString(section, "SourceFile", "");
  if (FileName.empty()) FileName = ini.ReadString(section, "DataFile", "");
  EncodingName = ini.ReadString(section, "SourceEncodingName", "Auto Detect");
  // The older key is read whenever the newer one is missing or holds "Auto Detect", so a saved
  // "Auto Detect" also falls back.
  if (EncodingName == "Auto Detect") EncodingName = ini.ReadString(section, "EncodingName", "Auto Detect");
  StartRow = ini.ReadInteger(section, "TxtStartRow", 1);
  std::string delimiter = ini.ReadString(section, "SourceDelimiter", "");
  // If both keys are empty, DelimiterFromText turns the empty text into code 0.
  if (delimiter.empty()) delimiter = ini.ReadString(section, "Delimiter", "");
  Delimiter = DelimiterFromText(delimiter);
  std::string quote = ini.ReadString(section, "SourceQuotedBy", "");
  if (quote.empty()) quote = ini.ReadString(section, "QuotedBy", "");
  QuotedBy = QuoteFromText(quote);
  Header = ini.ReadBool(section, "SourceHeader", false);
  // A false or missing "SourceHeader" lets a true "Header" win, so the newer key can never turn
  // off a true older one; MultiLine follows the same rule.
  if (!Header) Header = ini.ReadBool(section, "Header", false);
  MultiLine = ini.ReadBool(section, "SourceMultiLine", false);
  if (!MultiLine) MultiLine = ini.ReadBool(section, "MultiLine", false);
  ColumnCount = static_cast<int>(ini.ReadInteger(section, "SourceColumnCount", 0));
  // A count of 0, meaning the data decides, lets the older "ColumnCount" key supply a value.
  if (ColumnCount == 0) ColumnCount = static_cast<int>(ini.ReadInteger(section, "ColumnCount", 0));
}

bool TTxtParseOptions::SameAs(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TTxtParseOptions*>(&other);
  // FileName is left out, so the same settings applied to another file compare equal.
  return o && EncodingName == o->EncodingName && StartRow == o->StartRow && Delimiter == o->Delimiter &&
         QuotedBy == o->QuotedBy && Header == o->Header && MultiLine == o->MultiLine && ColumnCount == o->ColumnCount;
}

std::string TTxtParseOptions::Describe() const {
  return TDataConvertModel::Describe() + "\r\nEncoding: " + EncodingName + ", StartRow: " + std::to_string(StartRow) +
         ", Delimiter: " + DelimiterToText(Delimiter) + ", QuotedBy: " + QuoteToText(QuotedBy) +
         ", Header: " + (Header ? "-1" : "0") + ", MultiLine: " + (MultiLine ? "-1" : "0") +
         ", ColumnCount: " + std::to_string(ColumnCount);
}

void TTxtParseOptions::ConfigReader(TTxtReader& reader) const {
  reader.SetFileName(FileName);
  reader.SetEncodingName(EncodingName);
  reader.SetStartRow(StartRow);
  reader.SetMultiLine(MultiLine);
  reader.SetDelimiter(Delimiter);
  reader.SetQuotedBy(QuotedBy);
  reader.SetHasHeader(Header);
  reader.SetColumnCount(ColumnCount);
}

}  // namespace tabulon

/*
 * Builds and compares the target field mapping: Add appends each field name in arrival order and
 * files its date format, NULL text and mark under that name, where the index getters and IsMarked
 * look them up. PrepareConvert runs Refresh before SetupWriter.
 */
#include "dbtarget/DestOptions.h"

#include <algorithm>

#include "values/DateFormatMatcher.h"

namespace tabulon {

TDestOptions::TDestOptions() = default;
TDestOptions::~TDestOptions() = default;

bool TDestOptions::SameAs(const TDataConvertModel& other) const {
  auto* o = dynamic_cast<const TDestOptions*>(&other);
  // Both lists are joined with "\r\n", so they compare in order; MarkedFields is left out of the
  // comparison.
  return o && DestFieldNames == o->DestFieldNames && DateFormats.Join("\r\n") == o->DateFormats.Join("\r\n") &&
         NullIfs.Join("\r\n") == o->NullIfs.Join("\r\n");
}

void TDestOptions::ClearFields() {
  DestFieldNames.clear();
  DateFormats.Clear();
  NullIfs.Clear();
  MarkedFields.clear();
}

void TDestOptions::Add(const TDestItemInfo& item, bool keepAnyDateFormat) {
  DestFieldNames.push_back(item.FieldName);
  // Without a matcher, AddField keeps no date format.
  bool isDate = keepAnyDateFormat || (DateFormatMatcher && DateFormatMatcher->IsDateField(item.FieldName));
  if (isDate && !item.DateFormat.empty()) DateFormats.Put(item.FieldName, item.DateFormat);
  if (!item.NullIf.empty()) NullIfs.Put(item.FieldName, item.NullIf);
  if (item.Marked) MarkedFields.push_back(item.FieldName);
}

void TDestOptions::AddField(const TDestItemInfo& item) { Add(item, false); }

void TDestOptions::AddLoadedField(const TDestItemInfo& item) { Add(item, true); }

bool TDestOptions::IsMarked(size_t i) const {
  // at() throws std::out_of_range for an index past the last field.
  return std::find(MarkedFields.begin(), MarkedFields.end(), DestFieldNames.at(i)) != MarkedFields.end();
}

void TDestOptions::PrepareConvert() {
  Refresh();
  SetupWriter();
}

}  // namespace tabulon

// Date format proposals for the field-mapping page: whether a target field is a
// date field, and which format a source column's sample suggests for it.
#pragma once

#include <string>
#include <vector>

#include "values/DateFormatParser.h"

namespace tabulon {

class TTableStruct;

class TDateFormatMatcher {
 public:
  // The parser comes from the structure (not owned); none gives no proposals.
  explicit TDateFormatMatcher(TTableStruct* source = nullptr) : source_(source) {}
  virtual ~TDateFormatMatcher() = default;

  virtual TDateFormatParser* Parser() const;
  virtual std::string MatchColumn(int column, const TSampleRows& rows);
  virtual bool IsEnabled() const { return false; }
  virtual bool IsDateField(const std::string& name) const {
    (void)name;
    return false;
  }

  // Empty unless enabled, the field is a date field and there is a parser.
  std::string FindFormat(const std::string& name, int column, const TSampleRows& rows);
  std::vector<std::string> FormatList() const;

 protected:
  TTableStruct* source_;
};

// Table targets: a field is a date field when the table gives it a date kind.
class TTableDateFormatMatcher : public TDateFormatMatcher {
 public:
  using TDateFormatMatcher::TDateFormatMatcher;
  bool IsEnabled() const override { return true; }
  bool IsDateField(const std::string& name) const override;
};

// File targets: every field may hold dates; serials and "yyyymm" propose nothing.
class TFileDateFormatMatcher : public TDateFormatMatcher {
 public:
  using TDateFormatMatcher::TDateFormatMatcher;
  bool IsEnabled() const override { return true; }
  bool IsDateField(const std::string&) const override { return true; }
  std::string MatchColumn(int column, const TSampleRows& rows) override;
};

}  // namespace tabulon

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "parsing/date_format_parser.h"

namespace ferrox {

/// What a matcher needs from a destination structure (a table structure or a file structure):
/// the structure's date format parser and whether a field of it holds dates.
class TDateFormatStructure {
 public:
  virtual ~TDateFormatStructure() = default;
  /// The structure's parser; null when it has none.
  virtual TDateFormatParser* DateFormatParser() = 0;
  /// True when the destination field's type is a date, time, date-time, time-stamp or
  /// time-stamp-with-offset type.
  virtual bool IsDateField(std::string_view fieldName) const = 0;
};

/// Proposes a date format for a destination field from the source sample, and lists the
/// formats a field may be given. The base proposes nothing.
class TDateFormatMatcher {
 public:
  virtual ~TDateFormatMatcher() = default;

  virtual TDateFormatParser* Parser();
  virtual std::string MatchFromSample(size_t column, const TSampleRows& rows);
  virtual bool IsEnabled() const;
  virtual bool IsDateField(std::string_view fieldName) const;

  /// MatchFromSample for an enabled matcher, a date field and a parser at hand; else empty.
  std::string SuggestFormat(std::string_view fieldName, size_t column, const TSampleRows& rows);
  /// The parser's offered formats, or none without a parser.
  std::vector<std::string> OfferedFormats();
};

/// The matcher of table destinations: date fields by the table's column types, formats in the
/// table's database notation.
class TTableDateFormatMatcher : public TDateFormatMatcher {
 public:
  explicit TTableDateFormatMatcher(TDateFormatStructure& table) : table_(table) {}

  TDateFormatParser* Parser() override;
  std::string MatchFromSample(size_t column, const TSampleRows& rows) override;
  bool IsEnabled() const override;
  bool IsDateField(std::string_view fieldName) const override;

 private:
  TDateFormatStructure& table_;
};

/// The matcher of file destinations: every field may hold dates; a column whose values read as
/// spreadsheet numbers or as "yyyymm" gets no format, so it is written as it stands.
class TFileDateFormatMatcher : public TDateFormatMatcher {
 public:
  explicit TFileDateFormatMatcher(TDateFormatStructure& file) : file_(file) {}

  TDateFormatParser* Parser() override;
  std::string MatchFromSample(size_t column, const TSampleRows& rows) override;
  bool IsEnabled() const override;
  bool IsDateField(std::string_view fieldName) const override;

 private:
  TDateFormatStructure& file_;
};

}  // namespace ferrox

#pragma once

#include "parsing/date_format_parser.h"

namespace ferrox {

/// The date format parser of MySQL destinations: formats in the notation of MySQL's
/// str_to_date, and the text fix-ups that leave only what str_to_date can read (English month
/// abbreviations and designators, no week day, no time zone, the designator behind the time).
class TMysqlDateFormatParser : public TDateFormatParser {
 public:
  explicit TMysqlDateFormatParser(const TLocaleInfo& locale = CurrentLocale());

  void FillSpecialFormats(std::vector<std::string>& formats) const override;
  void FixSpecialFormat(std::string& value, const std::string& format) const override;
  void NormalizeText(std::string& value, const std::string& format) override;
  std::string ToDatabaseFormat(std::string_view format) const override;
  using TDateFormatParser::ToFunctionFormat;
  std::string ToFunctionFormat(std::string_view format, TFieldType fieldType) const override;
};

}  // namespace ferrox

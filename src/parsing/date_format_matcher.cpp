/*
 * Decides which date format, if any, to propose for a destination field, and which formats to
 * offer. The base answers nothing. The table matcher asks its structure which fields are dates and
 * detects formats in database notation. The file matcher treats every field as a date and drops
 * results that cannot become a format.
 */
#include "parsing/date_format_matcher.h"

#include "parsing/date_format_detector.h"
#include "parsing/text_util.h"

namespace ferrox {

TDateFormatParser* TDateFormatMatcher::Parser() { return nullptr; }

std::string TDateFormatMatcher::MatchFromSample(size_t, const TSampleRows&) { return {}; }

bool TDateFormatMatcher::IsEnabled() const { return false; }

bool TDateFormatMatcher::IsDateField(std::string_view) const { return false; }

std::string TDateFormatMatcher::SuggestFormat(std::string_view fieldName, size_t column,
                                              const TSampleRows& rows) {
  // Parser() is only asked once the matcher is enabled and the field is a date field; the
  // MatchFromSample overrides rely on the null check made here.
  if (!IsEnabled() || !IsDateField(fieldName) || !Parser()) return {};
  return MatchFromSample(column, rows);
}

std::vector<std::string> TDateFormatMatcher::OfferedFormats() {
  TDateFormatParser* parser = Parser();
  if (!parser) return {};
  return parser->OfferedFormats();
}

TDateFormatParser* TTableDateFormatMatcher::Parser() { return table_.DateFormatParser(); }

std::string TTableDateFormatMatcher::MatchFromSample(size_t column, const TSampleRows& rows) {
  return Parser()->DetectFromSample(rows, column);
}

bool TTableDateFormatMatcher::IsEnabled() const { return true; }

bool TTableDateFormatMatcher::IsDateField(std::string_view fieldName) const {
  return table_.IsDateField(fieldName);
}

TDateFormatParser* TFileDateFormatMatcher::Parser() { return file_.DateFormatParser(); }

std::string TFileDateFormatMatcher::MatchFromSample(size_t column, const TSampleRows& rows) {
  using namespace parsing_text;
  TDateFormatParser* parser = Parser();
  std::string format = parser->DetectFromSampleForFile(rows, column);
  // Upper-casing catches both the detector's "Cannot Detect" and the parser's "CANNOT DETECT".
  if (UpperAscii(format) == UpperAscii(TDateFormatDetector::kCannotDetect) ||
      Contains(UpperAscii(format), "EXCEL") || format == "yyyymm") {
    return {};
  }
  return parser->ToDatabaseFormat(format);
}

bool TFileDateFormatMatcher::IsEnabled() const { return true; }

bool TFileDateFormatMatcher::IsDateField(std::string_view) const { return true; }

}  // namespace ferrox

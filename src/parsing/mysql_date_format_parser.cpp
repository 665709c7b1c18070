#include "parsing/mysql_date_format_parser.h"

#include "base/text.h"
#include "parsing/date_format_detector.h"
#include "parsing/regex.h"
#include "parsing/text_util.h"

namespace ferrox {
namespace {

using namespace parsing_text;

// A zone offset at the end of a value ("+08:00", "-0500", " 8"). It must begin with a sign or
// follow a blank: otherwise the last digits of the seconds or of a fraction would be taken for
// a zone and cut off ("07.123456" would lose "456").
const TRegex& ZoneOffset() {
  static const TRegex regex(R"((?:[+|-]|(?<=\s))(2[0-4]|1[0-9]|0?[0-9]):?([0-5]?[0-9])?$)");
  return regex;
}

// Removes the zone of a value: an offset at its end, then a trailing "GMT" or "UTC" word.
void RemoveZone(std::string& value) {
  if (auto match = ZoneOffset().Match(value)) value.erase(match->Start, match->End - match->Start);
  for (std::string_view word : {"GMT", "UTC"}) {
    if (EndsWith(value, word)) {
      value.erase(value.find(word));
      break;
    }
  }
}

void DropLastCharacter(std::string& value) {
  if (!value.empty()) value.pop_back();
}

}  // namespace

TMysqlDateFormatParser::TMysqlDateFormatParser(const TLocaleInfo& locale)
    : TDateFormatParser(locale) {}

void TMysqlDateFormatParser::FillSpecialFormats(std::vector<std::string>& formats) const {
  for (size_t i = 0; i < TDateFormatDetector::Count(); ++i) {
    std::string_view format = TDateFormatDetector::Entry(i).Format;
    if (Contains(UpperAscii(format), "TZR")) formats.emplace_back(format);
  }
  for (const char* format : {"yyyy-mm-dd hh24:mi:ss.fffffff", "yyyy/mm/dd AM hh:mi:ss",
                             "yyyy-mm-dd AM hh:mi:ss", "dy, dd mon yyyy"}) {
    formats.emplace_back(format);
  }
}

void TMysqlDateFormatParser::FixSpecialFormat(std::string& value, const std::string& format) const {
  if (format == "yyyy-mm-dd hh24:mi:ss.fffffff") {
    // str_to_date reads at most six fraction digits.
    DropLastCharacter(value);
  } else if (format == "yyyy-mm-dd hh24:mi:ss.fffffff TZR") {
    RemoveZone(value);
    value = std::string(TrimView(value));
    DropLastCharacter(value);
  } else if (format == "yyyy/mm/dd AM hh:mi:ss" || format == "yyyy-mm-dd AM hh:mi:ss") {
    // str_to_date wants the designator behind the time.
    size_t first = value.find(' ');
    size_t second = first == std::string::npos ? first : value.find(' ', first + 1);
    if (second != std::string::npos) {
      std::string designator = value.substr(first + 1, second - first - 1);
      value.erase(first, second - first);
      value += " " + designator;
    }
  } else if (format == "dy mon dd hh24:mi:ss TZR yyyy") {
    // "Thu Mar 04 05:06:07 +0800 2021": move the year in front of the zone.
    if (value.size() >= 10) {
      std::string year = value.substr(value.size() - 4);
      std::string zone = value.substr(value.size() - 10, 5);
      value = value.substr(0, value.size() - 10) + year + " " + zone;
    }
  }
}

void TMysqlDateFormatParser::NormalizeText(std::string& value, const std::string& format) {
  // 1. Local month names become English abbreviations.
  if (Contains(UpperAscii(format), "MON")) {
    bool known = MonthNameCache().count(format) != 0;
    if (known || Translator().HasLocalMonth(value)) {
      if (!known) MonthNameCache().insert(format);
      Translator().TranslateMonths(value);
    }
  }
  // 2. Local designators become AM and PM.
  if (Contains(format, "AM")) {
    bool known = DesignatorCache().count(format) != 0;
    if (known || Translator().HasLocalDesignator(value)) {
      if (!known) DesignatorCache().insert(format);
      Translator().TranslateDesignators(value);
    }
  }
  bool isoDate = Contains(format, "ISODate");
  // 3. ISODate("...") keeps only the quoted text.
  if (isoDate) {
    size_t open = value.find("ISODate(\"");
    if (open != std::string::npos) {
      size_t start = open + 9;
      size_t close = value.find("\")", start);
      if (close != std::string::npos) value = value.substr(start, close - start);
    }
  }
  // 4. The time zone goes; str_to_date has no notation for it.
  if (isoDate || Contains(format, "TZR")) RemoveZone(value);
  // 5. The week day goes.
  if (Contains(format, "dy")) {
    char separator = Contains(format, "dy,") ? ',' : ' ';
    size_t at = value.find(separator);
    if (at != std::string::npos)
      value = std::string(TrimView(std::string_view(value).substr(at + 1)));
  }
}

std::string TMysqlDateFormatParser::ToDatabaseFormat(std::string_view format) const {
  static const std::pair<std::string_view, std::string_view> kTokens[] = {
      {"yyyy", "%Y"}, {"yy", "%y"}, {"mm", "%m"}, {"mon", "%M"}, {"dy", "%w"}, {"dd", "%d"},
      {"hh24", "%H"}, {"hh", "%h"}, {"mi", "%i"}, {"ss", "%s"},  {"AM", "%p"},
  };
  std::string result(format);
  for (const auto& [token, notation] : kTokens) {
    if (result.find(token) != std::string::npos) result = ReplaceAll(result, token, notation);
  }
  // A run of "f" (one per fraction digit) is one %f.
  std::string collapsed;
  collapsed.reserve(result.size());
  for (size_t i = 0; i < result.size(); ++i) {
    if (result[i] == 'f') {
      collapsed += "%f";
      while (i + 1 < result.size() && result[i + 1] == 'f') ++i;
    } else {
      collapsed += result[i];
    }
  }
  return ReplaceAll(collapsed, "%%f", "%f");
}

std::string TMysqlDateFormatParser::ToFunctionFormat(std::string_view format, TFieldType) const {
  std::string_view source = format;
  if (Contains(UpperAscii(format), "ISODATE")) source = "yyyy-mm-ddThh24:mi:ss.fffTZR";
  std::string result = ToDatabaseFormat(source);
  result = ReplaceAll(result, "Excel DateTime", "%Y-%m-%d %H:%i:%s");
  result = ReplaceAll(result, "Excel Date", "%Y-%m-%d");
  result = ReplaceAll(result, "Excel Time", "%H:%i:%s");
  result = ReplaceAll(result, "%p %h:%i:%s", "%h:%i:%s %p");
  // Week days and zones are removed from the values, so the function format drops them too.
  for (std::string_view drop : {" TZR", "TZR", "GMT,", "%w,", "%w "}) {
    result = ReplaceAll(result, drop, "");
  }
  return std::string(TrimView(result));
}

}  // namespace ferrox

/*
 * Rewrites date text written in one locale into English words. The constructor copies the locale's
 * AM/PM designators and twelve short month names. The Has* methods test whether text contains
 * them, and the Translate* methods replace first occurrences in place. MonthNumber chains month
 * translation, ASCII lowering and a second pass from English abbreviations to digits, then reads
 * the leading number.
 */
#include "parsing/date_locale_translator.h"

#include <charconv>

#include "base/text.h"
#include "parsing/text_util.h"

namespace ferrox {

TDateLocaleTranslator::TDateLocaleTranslator(const TLocaleInfo& locale)
    : am_(locale.AmDesignator), pm_(locale.PmDesignator), shortMonths_(locale.ShortMonthNames) {}

const std::array<std::string_view, 12>& TDateLocaleTranslator::EnglishMonths() {
  static const std::array<std::string_view, 12> months = {"jan", "feb", "mar", "apr", "may", "jun",
                                                          "jul", "aug", "sep", "oct", "nov", "dec"};
  return months;
}

bool TDateLocaleTranslator::HasLocalMonth(std::string_view text) const {
  for (const auto& name : shortMonths_) {
    if (parsing_text::Contains(text, name)) return true;
  }
  return false;
}

void TDateLocaleTranslator::TranslateMonths(std::string& text) const {
  for (size_t month = 0; month < 12; ++month) {
    parsing_text::ReplaceFirst(text, shortMonths_[month], EnglishMonths()[month]);
  }
}

bool TDateLocaleTranslator::HasLocalDesignator(std::string_view text) const {
  return parsing_text::Contains(text, am_) || parsing_text::Contains(text, pm_);
}

void TDateLocaleTranslator::TranslateDesignators(std::string& text) const {
  parsing_text::ReplaceFirst(text, am_, "AM");
  parsing_text::ReplaceFirst(text, pm_, "PM");
}

int TDateLocaleTranslator::MonthNumber(std::string_view word) const {
  // Local names are matched case-sensitively as stored, so translation runs before lowering.
  // Lowering then lets "MAR" or "Mar" match the English "mar".
  std::string text(word);
  TranslateMonths(text);
  text = parsing_text::LowerAscii(text);
  static const char* const kNumbers[12] = {"1", "2", "3", "4",  "5",  "6",
                                           "7", "8", "9", "10", "11", "12"};
  // Each first English abbreviation becomes its number: "March" is lowered to "march" and becomes
  // "3ch", of which from_chars reads 3.
  for (size_t month = 0; month < 12; ++month) {
    parsing_text::ReplaceFirst(text, EnglishMonths()[month], kNumbers[month]);
  }
  std::string_view trimmed = TrimView(text);
  int number = 0;
  auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), number);
  // Text with no leading digits after trimming, such as "foo", gives month 1.
  if (error != std::errc() || end == trimmed.data()) return 1;
  return number;
}

}  // namespace ferrox

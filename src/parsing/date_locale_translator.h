#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/locale_info.h"

namespace ferrox {

/// Turns the user's local month abbreviations and AM/PM designators into the English words the
/// database server's date reader understands. Built from one locale's facts; a designator the
/// locale leaves empty (as many 24-hour locales do) is never looked for.
class TDateLocaleTranslator {
 public:
  explicit TDateLocaleTranslator(const TLocaleInfo& locale = CurrentLocale());

  const std::string& AmDesignator() const { return am_; }
  const std::string& PmDesignator() const { return pm_; }
  const std::array<std::string, 12>& ShortMonthNames() const { return shortMonths_; }
  /// "jan", "feb", ... "dec".
  static const std::array<std::string_view, 12>& EnglishMonths();

  /// True when the text contains one of the locale's short month names.
  bool HasLocalMonth(std::string_view text) const;
  /// Replaces the first occurrence of each local short month name, month by month, by the
  /// English abbreviation of that month (case-sensitive).
  void TranslateMonths(std::string& text) const;
  /// True when the text contains the locale's AM or PM designator.
  bool HasLocalDesignator(std::string_view text) const;
  /// Replaces the first local AM designator by "AM", then the first local PM designator by "PM".
  void TranslateDesignators(std::string& text) const;

  /// The month number a month word stands for: local names become English abbreviations, and
  /// the leading number of the result counts ("march" reads as 3); 1 when there is none.
  int MonthNumber(std::string_view word) const;

 private:
  std::string am_;
  std::string pm_;
  std::array<std::string, 12> shortMonths_;
};

}  // namespace ferrox

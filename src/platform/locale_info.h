#pragma once

#include <array>
#include <string>

namespace ferrox {

/// Facts of the user's locale that the program formats and parses with: month names,
/// AM/PM designators, the decimal separator and the language. Read through nl_langinfo_l on the
/// environment's locale (LC_ALL, LC_*, LANG), without changing the process's C locale.
struct TLocaleInfo {
  std::array<std::string, 12> ShortMonthNames;
  std::array<std::string, 12> LongMonthNames;
  std::string AmDesignator;
  std::string PmDesignator;
  std::string DecimalSeparator;
  std::string ThousandSeparator;
  std::string LanguageName;  ///< e.g. "de_DE" or "C"
  std::string CharacterSet;  ///< e.g. "UTF-8"
};

/// Reads the environment's locale facts again (at start, and in tests after changing LC_ALL).
void InitProcessLocale();

/// The facts of the current process locale, read on first use and after InitProcessLocale.
const TLocaleInfo& CurrentLocale();

/// Reads the facts of the current C locale now (used by tests that switch locales).
TLocaleInfo ReadLocaleInfo();

}  // namespace ferrox

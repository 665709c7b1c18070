#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/locale_info.h"

namespace ferrox::testing {

/// The locale facts of a named locale, read as the program reads the user's locale: LC_ALL is
/// set for the read and restored afterwards.
inline TLocaleInfo LocaleNamed(const std::string& name) {
  const char* old = std::getenv("LC_ALL");
  std::string saved = old ? old : "";
  setenv("LC_ALL", name.c_str(), 1);
  TLocaleInfo info = ReadLocaleInfo();
  if (old) {
    setenv("LC_ALL", saved.c_str(), 1);
  } else {
    unsetenv("LC_ALL");
  }
  return info;
}

/// The German locale, which has its own month names ("Mär", "Mai", "Okt", "Dez"), a decimal
/// comma and no AM/PM designators. The install script generates it; a test that needs it fails
/// rather than skips when it is missing.
inline TLocaleInfo GermanLocale() {
  TLocaleInfo info = LocaleNamed("de_DE.UTF-8");
  EXPECT_EQ(info.ShortMonthNames[2], "Mär") << "de_DE.UTF-8 is not installed (locale -a)";
  return info;
}

/// The plain C locale with UTF-8: English month abbreviations, AM/PM, decimal point.
inline TLocaleInfo EnglishLocale() {
  TLocaleInfo info = LocaleNamed("C.UTF-8");
  EXPECT_EQ(info.ShortMonthNames[2], "Mar");
  return info;
}

/// A made-up locale with designators that are not English, as many locales have.
inline TLocaleInfo LocaleWithOwnDesignators() {
  TLocaleInfo info = EnglishLocale();
  info.AmDesignator = "vorm.";
  info.PmDesignator = "nachm.";
  return info;
}

}  // namespace ferrox::testing

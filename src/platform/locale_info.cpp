/*
 * Reads month names, AM/PM designators, separators, character set and language from the
 * environment's locale through a locale object of its own. It keeps one result in a function-local
 * cache. CurrentLocale fills the cache on first use and InitProcessLocale overwrites it, so later
 * environment changes show only after InitProcessLocale.
 */
#include "platform/locale_info.h"

#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <optional>

namespace ferrox {
namespace {

std::optional<TLocaleInfo>& CachedLocale() {
  static std::optional<TLocaleInfo> cached;
  return cached;
}

std::string LangInfo(nl_item item, locale_t locale) {
  const char* text = nl_langinfo_l(item, locale);
  // The text is copied at once because it belongs to locale, which ReadLocaleInfo frees at its
  // end.
  return text ? std::string(text) : std::string();
}

// The environment's locale name, the way setlocale(LC_ALL, "") would pick it.
std::string EnvironmentLocaleName() {
  // The first variable that is set and non-empty wins, in the order LC_ALL, LC_TIME, LANG.
  for (const char* variable : {"LC_ALL", "LC_TIME", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return value;
  }
  return "C";
}

std::string LanguageOf(std::string name) {
  auto dot = name.find('.');
  // Drops the first "." and everything after it: "de_DE.UTF-8" gives "de_DE".
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

}  // namespace

TLocaleInfo ReadLocaleInfo() {
  static const nl_item kShortMonths[12] = {ABMON_1, ABMON_2, ABMON_3, ABMON_4,  ABMON_5,  ABMON_6,
                                           ABMON_7, ABMON_8, ABMON_9, ABMON_10, ABMON_11, ABMON_12};
  static const nl_item kLongMonths[12] = {MON_1, MON_2, MON_3, MON_4,  MON_5,  MON_6,
                                          MON_7, MON_8, MON_9, MON_10, MON_11, MON_12};
  // A locale object of its own leaves the process's C locale alone, so number formatting in
  // SQL texts keeps its "." whatever the user's locale says.
  locale_t locale = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
  // newlocale gives (locale_t)0 when the environment names a locale it cannot load. The "C" locale
  // is then read instead, and the language is reported as "C".
  bool fromEnvironment = locale != static_cast<locale_t>(0);
  if (!fromEnvironment) locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  TLocaleInfo info;
  for (int month = 0; month < 12; ++month) {
    info.ShortMonthNames[month] = LangInfo(kShortMonths[month], locale);
    info.LongMonthNames[month] = LangInfo(kLongMonths[month], locale);
  }
  info.AmDesignator = LangInfo(AM_STR, locale);
  info.PmDesignator = LangInfo(PM_STR, locale);
  info.DecimalSeparator = LangInfo(RADIXCHAR, locale);
  if (info.DecimalSeparator.empty()) info.DecimalSeparator = ".";
  info.ThousandSeparator = LangInfo(THOUSEP, locale);
  info.CharacterSet = LangInfo(CODESET, locale);
  info.LanguageName = fromEnvironment ? LanguageOf(EnvironmentLocaleName()) : "C";
  freelocale(locale);
  return info;
}

void InitProcessLocale() {
  CachedLocale() = ReadLocaleInfo();
}

const TLocaleInfo& CurrentLocale() {
  auto& cached = CachedLocale();
  if (!cached) cached = ReadLocaleInfo();
  return *cached;
}

}  // namespace ferrox

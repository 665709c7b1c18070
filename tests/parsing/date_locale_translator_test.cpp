/*
 * Tests the locale translator, which reads month names and AM/PM designators from a locale and
 * maps local words to month numbers and English names. It also tests how the MySQL parser uses the
 * translator: local month names and designators are rewritten to English before text reaches the
 * server or is read as a date. One parser caches which formats carry local names, and detecting a
 * format clears that cache.
 */
#include "parsing/date_locale_translator.h"

#include <gtest/gtest.h>

#include "locale_fixture.h"
#include "parsing/date_format_detector.h"
#include "parsing/mysql_date_format_parser.h"

namespace ferrox {
namespace {

using testing::EnglishLocale;
using testing::GermanLocale;
using testing::LocaleWithOwnDesignators;

// The month-name array is zero-based, so index 4 is May and index 9 is October. The German locale
// has no AM designator.
TEST(DateLocaleTranslator, ReadsTheLocaleFacts) {
  TDateLocaleTranslator english(EnglishLocale());
  EXPECT_EQ(english.AmDesignator(), "AM");
  EXPECT_EQ(english.PmDesignator(), "PM");
  EXPECT_EQ(english.ShortMonthNames()[4], "May");
  TDateLocaleTranslator german(GermanLocale());
  EXPECT_EQ(german.ShortMonthNames()[9], "Okt");
  EXPECT_EQ(german.AmDesignator(), "");
}

// An empty designator would match anywhere, so HasLocalDesignator reports false and translation
// leaves the text as it was.
TEST(DateLocaleTranslator, AnEmptyDesignatorIsNeverFound) {
  TDateLocaleTranslator german(GermanLocale());
  EXPECT_FALSE(german.HasLocalDesignator("05:06:07"));
  std::string text = "05:06:07";
  german.TranslateDesignators(text);
  EXPECT_EQ(text, "05:06:07");
}

struct MonthCase {
  const char* Word;
  int Month;
};

// Matching ignores case and takes full names and "sept". An unknown word, or an empty one, gives 1
// rather than an error.
TEST(DateLocaleTranslator, MonthWordsOfBothLocalesGiveTheirNumber) {
  TDateLocaleTranslator english(EnglishLocale());
  TDateLocaleTranslator german(GermanLocale());
  for (auto [word, month] :
       {MonthCase{"Mar", 3}, MonthCase{"mar", 3}, MonthCase{"MAR", 3}, MonthCase{"March", 3},
        MonthCase{"Dec", 12}, MonthCase{"sept", 9}, MonthCase{"x", 1}, MonthCase{"", 1}}) {
    EXPECT_EQ(english.MonthNumber(word), month) << word;
  }
  for (auto [word, month] :
       {MonthCase{"Mär", 3}, MonthCase{"März", 3}, MonthCase{"Mai", 5}, MonthCase{"Okt", 10},
        MonthCase{"Oktober", 10}, MonthCase{"Dez", 12}, MonthCase{"Jan", 1}}) {
    EXPECT_EQ(german.MonthNumber(word), month) << word;
  }
}

struct LocaleNormalizeCase {
  const char* Text;
  const char* Format;
  const char* Expected;
};

// Readable test names: the text and its format.
void PrintTo(const LocaleNormalizeCase& c, std::ostream* out) {
  *out << '"' << c.Text << "\" as \"" << c.Format << '"';
}

class GermanNormalize : public ::testing::TestWithParam<LocaleNormalizeCase> {};

// German month names reach the server as lower-case English names, both with the "mon" format and
// with the "%M" database notation.
TEST_P(GermanNormalize, SendsEnglishMonthNames) {
  TMysqlDateFormatParser parser(GermanLocale());
  EXPECT_EQ(parser.NormalizeDateText(GetParam().Text, GetParam().Format), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GermanNormalize,
    ::testing::Values(LocaleNormalizeCase{"04 Mär 2021", "dd mon yyyy", "04 mar 2021"},
                      LocaleNormalizeCase{"04 Mai 2021", "%d %M %Y", "04 may 2021"},
                      LocaleNormalizeCase{"24-Dez-21", "dd-mon-yy", "24-dec-21"},
                      LocaleNormalizeCase{"04 Mär 2021", "detect per record", "04 mar 2021"},
                      // No local designators: English ones pass unchanged.
                      LocaleNormalizeCase{"2021/03/04 PM 01:02:03", "yyyy/mm/dd AM hh:mi:ss",
                                          "2021/03/04 01:02:03 PM"},
                      // Numbers are unaffected by the decimal comma.
                      LocaleNormalizeCase{"44197.5", "Excel DateTime", "2021-01-01 12:00:00"},
                      LocaleNormalizeCase{"2021-03-04 05:06:07.1234567",
                                          "yyyy-mm-dd hh24:mi:ss.fffffff",
                                          "2021-03-04 05:06:07.123456"}));

// The English translator knows no German names, so "Mär" passes unchanged while "Mar" is still
// lower-cased.
TEST(DateFormatParserLocale, EnglishLocaleLeavesGermanMonthNames) {
  TMysqlDateFormatParser parser(EnglishLocale());
  EXPECT_EQ(parser.NormalizeDateText("04 Mär 2021", "dd mon yyyy"), "04 Mär 2021");
  EXPECT_EQ(parser.NormalizeDateText("04 Mar 2021", "dd mon yyyy"), "04 mar 2021");
}

// Local designators become AM/PM and move after the time, as the English ones do.
TEST(DateFormatParserLocale, LocalDesignatorsBecomeAmAndPm) {
  TMysqlDateFormatParser parser(LocaleWithOwnDesignators());
  EXPECT_EQ(parser.NormalizeDateText("2021/03/04 nachm. 01:02:03", "yyyy/mm/dd AM hh:mi:ss"),
            "2021/03/04 01:02:03 PM");
  EXPECT_EQ(parser.NormalizeDateText("05:06:07 vorm.", "hh24:mi:ss AM"), "05:06:07 AM");
}

// The first call finds local names and caches that for the format, so "Mai" is then translated
// without a check. DetectFormat clears the cache, and "Okt" must still translate after it.
TEST(DateFormatParserLocale, DetectionClearsTheLocalNameCaches) {
  TMysqlDateFormatParser parser(GermanLocale());
  EXPECT_EQ(parser.NormalizeDateText("04 Mär 2021", "dd mon yyyy"), "04 mar 2021");
  // Once a format is known to carry local names, its values are translated without a check.
  EXPECT_EQ(parser.NormalizeDateText("04 Mai 2021", "dd mon yyyy"), "04 may 2021");
  EXPECT_EQ(parser.DetectFormat("04 Mär 2021"), "dd mon yyyy");
  EXPECT_EQ(parser.NormalizeDateText("04 Okt 2021", "dd mon yyyy"), "04 oct 2021");
}

TEST(DateFormatParserLocale, ReadsLocalMonthNames) {
  TMysqlDateFormatParser parser(GermanLocale());
  EXPECT_EQ(parser.ReadDateValue("04 Mär 2021", "dd mon yyyy").ToText(), "2021-03-04 00:00:00");
  EXPECT_EQ(parser.ReadDateValue("24-Dez-21", "dd-mon-yy").ToText(), "2021-12-24 00:00:00");
}

// Runs under whatever locale the test command sets (the suite is registered twice, once with
// LC_ALL=de_DE.UTF-8): the user's own month names always reach the server in English.
TEST(DateFormatParserLocale, CurrentLocaleMonthNamesReachTheServerInEnglish) {
  // The default constructor takes the process locale. Each of its twelve month names must be
  // detected, sent as the English name at the same index, and read as index plus one.
  TMysqlDateFormatParser parser;
  const TLocaleInfo& locale = CurrentLocale();
  const auto& english = TDateLocaleTranslator::EnglishMonths();
  for (size_t month = 0; month < 12; ++month) {
    std::string text = "04 " + locale.ShortMonthNames[month] + " 2021";
    EXPECT_EQ(parser.DetectFormat(text), "dd mon yyyy") << text;
    EXPECT_EQ(parser.NormalizeDateText(text, "dd mon yyyy"),
              "04 " + std::string(english[month]) + " 2021");
    EXPECT_EQ(parser.ReadDateValue(text, "dd mon yyyy").Month, static_cast<int>(month) + 1);
  }
}

}  // namespace
}  // namespace ferrox

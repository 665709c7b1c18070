/*
 * Tests how the number-format parser classifies numeric text and rewrites it as a plain number. A
 * text is classed as decimal comma, thousands commas, hexadecimal, boolean, dollar or a wrapped
 * integer. The result depends on the target and on the decimal separator of the parser's locale.
 * SQL targets get a point-decimal literal or an Error. DB targets get text in the system's own
 * decimal form.
 */
#include "parsing/number_format_parser.h"

#include <gtest/gtest.h>

#include "locale_fixture.h"
#include "platform/error.h"

namespace ferrox {
namespace {

using testing::EnglishLocale;
using testing::GermanLocale;

// Only the decimal separator is set; every other locale fact keeps its default.
TLocaleInfo WithSeparator(const char* separator) {
  TLocaleInfo info;
  info.DecimalSeparator = separator;
  return info;
}

struct DetectCase {
  const char* Text;
  TNumberFormat OnDot;    // system decimal separator "."
  TNumberFormat OnComma;  // system decimal separator ","
};

// Readable test names: the text itself.
void PrintTo(const DetectCase& c, std::ostream* out) { *out << '"' << c.Text << '"'; }

class NumberFormatDetection : public ::testing::TestWithParam<DetectCase> {};

// Each text is classified twice, once under a point-decimal locale and once under a comma-decimal
// locale.
TEST_P(NumberFormatDetection, DependsOnTheSystemSeparatorOnlyWhereItMust) {
  EXPECT_EQ(TNumberFormatParser(EnglishLocale()).DetectNumberFormat(GetParam().Text),
            GetParam().OnDot)
      << GetParam().Text;
  EXPECT_EQ(TNumberFormatParser(GermanLocale()).DetectNumberFormat(GetParam().Text),
            GetParam().OnComma)
      << GetParam().Text;
}

using enum TNumberFormat;

// "1,234" is ambiguous. Three digits after one comma read as thousands on a point system but as a
// decimal on a comma system. "0,123" and "1,5" are decimals on both. A trailing minus implies the
// comma form. Upper-case letters mean hex, but "1f" does not. An E between digits is an exponent;
// "1E" and "E5" are hex.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberFormatDetection,
    ::testing::Values(
        DetectCase{"1,5", nfNethedland, nfNethedland}, DetectCase{"1,234", nfNormal, nfNethedland},
        DetectCase{"0,123", nfNethedland, nfNethedland},
        DetectCase{"1,234,567", nfNormal, nfNormal},
        DetectCase{"1.234,5", nfNethedland, nfNethedland},
        DetectCase{"123-", nfNethedland, nfNethedland}, DetectCase{"Yes", nfBoolean, nfBoolean},
        DetectCase{" false ", nfBoolean, nfBoolean}, DetectCase{"是", nfBoolean, nfBoolean},
        DetectCase{"1F", nfHex, nfHex}, DetectCase{"1f", nfNormal, nfNormal},
        DetectCase{"ABC", nfHex, nfHex}, DetectCase{"123", nfNormal, nfNormal},
        DetectCase{"US$12", nfDollar, nfDollar}, DetectCase{"$12.50", nfDollar, nfDollar},
        DetectCase{"NumberInt(7)", nfNumberInt, nfNumberInt},
        DetectCase{"NumberLong(42)", nfNumberLong, nfNumberLong},
        DetectCase{"3.75", nfNormal, nfNormal},
        // Exponent notation is a number, not hexadecimal digits.
        DetectCase{"1E5", nfNormal, nfNormal}, DetectCase{"12E10", nfNormal, nfNormal},
        DetectCase{"1e5", nfNormal, nfNormal}, DetectCase{"1E", nfHex, nfHex},
        DetectCase{"E5", nfHex, nfHex},
        // Thousands commas before a decimal point.
        DetectCase{"1,234.5", nfNormal, nfNormal}));

struct ConvertCase {
  const char* Text;
  TNumberFormat Format;
  const char* Separator;
  const char* Target;
  const char* Expected;
};

void PrintTo(const ConvertCase& c, std::ostream* out) {
  *out << '"' << c.Text << "\" format " << static_cast<int>(c.Format) << " separator \""
       << c.Separator << "\" for " << c.Target;
}

class NumberConversion : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(NumberConversion, RewritesToAPlainNumber) {
  TNumberFormatParser parser(WithSeparator(GetParam().Separator));
  EXPECT_EQ(parser.ConvertNumber(GetParam().Text, GetParam().Format, GetParam().Target),
            GetParam().Expected)
      << GetParam().Text << " " << NumberFormatName(GetParam().Format) << " " << GetParam().Target
      << " on '" << GetParam().Separator << "'";
}

// SQL output drops thousands commas, turns a decimal comma into a point, and moves a trailing
// minus to the front. Hex becomes decimal; 16 F digits give 18446744073709551615. Wrappers and
// quotes are stripped, booleans become 1 or 0, and exponents are kept. An empty text stays empty,
// and nfUndefined passes through.
INSTANTIATE_TEST_SUITE_P(
    Sql, NumberConversion,
    ::testing::Values(ConvertCase{"1.234,5", nfNethedland, ".", "SQL", "1234.5"},
                      ConvertCase{"12,50-", nfNethedland, ".", "SQL", "-12.50"},
                      ConvertCase{"12,50-", nfNethedland, ",", "SQL", "-12.50"},
                      ConvertCase{"1,234,567", nfNormal, ".", "SQL", "1234567"},
                      ConvertCase{"1F", nfHex, ".", "SQL", "31"},
                      ConvertCase{"FFFFFFFFFFFFFFFF", nfHex, ".", "SQL", "18446744073709551615"},
                      ConvertCase{"NumberInt(7)", nfNumberInt, ".", "SQL", "7"},
                      ConvertCase{"NumberLong(42)", nfNumberLong, ".", "SQL", "42"},
                      ConvertCase{"'42'", nfNormal, ".", "SQL", "42"},
                      ConvertCase{"\"42\"", nfNormal, ".", "SQL", "42"},
                      ConvertCase{"yes", nfBoolean, ".", "SQL", "1"},
                      ConvertCase{"n", nfBoolean, ".", "SQL", "0"},
                      ConvertCase{"是", nfBoolean, ".", "SQL", "1"},
                      ConvertCase{"US$12", nfDollar, ".", "SQL", "12"},
                      ConvertCase{"1E5", nfNormal, ".", "SQL", "1E5"},
                      ConvertCase{"-1.5e-3", nfNormal, ".", "SQL", "-1.5e-3"},
                      ConvertCase{"", nfNormal, ".", "SQL", ""},
                      ConvertCase{"3.75", nfUndefined, ",", "SQL", "3.75"}));

// DB output follows the system separator: "3.75" becomes "3,75" on a comma system. The dollar form
// keeps its thousands commas. Blanks around " '7' " are trimmed, but the quotes stay.
INSTANTIATE_TEST_SUITE_P(
    Db, NumberConversion,
    ::testing::Values(ConvertCase{"3.75", nfNormal, ",", "DB", "3,75"},
                      ConvertCase{"3.75", nfNormal, ".", "DB", "3.75"},
                      ConvertCase{"1,234", nfNormal, ".", "DB", "1234"},
                      // A column first seen as 1,5 reads a later 2.000 in that form.
                      ConvertCase{"2.000", nfNethedland, ".", "DB", "2000"},
                      ConvertCase{"1.234,5", nfNethedland, ".", "DB", "1234.5"},
                      ConvertCase{"1,5", nfNethedland, ",", "DB", "1,5"},
                      // On a decimal-comma system the sign still moves to the front.
                      ConvertCase{"12,50-", nfNethedland, ",", "DB", "-12,50"},
                      ConvertCase{"1.234,5", nfNethedland, ",", "DB", "1234,5"},
                      ConvertCase{"1F", nfHex, ",", "DB", "31"},
                      ConvertCase{"$1,234", nfDollar, ".", "DB", "1,234"},
                      ConvertCase{"true", nfBoolean, ",", "DB", "1"},
                      ConvertCase{" '7' ", nfNormal, ".", "DB", "'7'"}));

// The default constructor takes its separator from the process locale.
TEST(NumberFormatParser, ReadsTheDecimalSeparatorOfTheLocale) {
  EXPECT_EQ(TNumberFormatParser(GermanLocale()).DecimalSeparator(), ",");
  EXPECT_EQ(TNumberFormatParser(EnglishLocale()).DecimalSeparator(), ".");
  EXPECT_EQ(TNumberFormatParser().DecimalSeparator(), CurrentLocale().DecimalSeparator);
}

// SQL conversion throws when the result is not a numeric literal, and a point in hex text fails.
// Seventeen hex digits exceed 64 bits and throw even for DB.
TEST(NumberFormatParser, SqlLiteralThatIsNoNumberFails) {
  TNumberFormatParser parser(WithSeparator("."));
  // The dollar form keeps thousands separators, which no literal can hold.
  EXPECT_THROW(parser.ConvertNumber("$1,234", nfDollar, "SQL"), Error);
  EXPECT_THROW(parser.ConvertNumber("1); drop table t; --", nfNormal, "SQL"), Error);
  EXPECT_THROW(parser.ConvertNumber("12.5", nfHex, "SQL"), Error);
  EXPECT_THROW(parser.ConvertNumber("1FFFFFFFFFFFFFFFF", nfHex, "DB"), Error);
}

// Each name is the enumerator's own spelling.
TEST(NumberFormatParser, FormNamesAreTheLogNames) {
  EXPECT_STREQ(NumberFormatName(nfUndefined), "nfUndefined");
  EXPECT_STREQ(NumberFormatName(nfNethedland), "nfNethedland");
  EXPECT_STREQ(NumberFormatName(nfNumberLong), "nfNumberLong");
  EXPECT_STREQ(NumberFormatName(nfNormal), "nfNormal");
}

}  // namespace
}  // namespace ferrox

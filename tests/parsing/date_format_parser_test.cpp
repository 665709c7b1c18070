/*
 * Tests how the MySQL date-format parser maps internal date formats such as "yyyy-mm-dd" to
 * database notation, to function notation, and back. It also checks how the parser rewrites date
 * text for the server, reads it into date values, and detects a format from one value or from a
 * sample column. The generic base parser passes formats and text through unchanged. Every test
 * builds its own parser over the English locale, so cached state never carries from one test to
 * the next.
 */
#include "parsing/date_format_parser.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "locale_fixture.h"
#include "parsing/mysql_date_format_parser.h"
#include "platform/error.h"

namespace ferrox {
namespace {

using testing::EnglishLocale;

// One input format and the exact notation the parser must return for it.
struct TextCase {
  const char* Input;
  const char* Expected;
};

// Readable test names: what goes in.
void PrintTo(const TextCase& c, std::ostream* out) { *out << '"' << c.Input << '"'; }

class MysqlDatabaseFormat : public ::testing::TestWithParam<TextCase> {};

TEST_P(MysqlDatabaseFormat, ReplacesTokens) {
  TMysqlDateFormatParser parser(EnglishLocale());
  EXPECT_EQ(parser.ToDatabaseFormat(GetParam().Input), GetParam().Expected);
}

// Tokens map one to one, and any run of f digits becomes a single %f. Text already in database
// notation, and named formats such as "Excel DateTime" or "ISODate", come back unchanged.
INSTANTIATE_TEST_SUITE_P(
    Formats, MysqlDatabaseFormat,
    ::testing::Values(
        TextCase{"yyyy-mm-dd hh24:mi:ss.fff", "%Y-%m-%d %H:%i:%s.%f"},
        TextCase{"dd mon yyyy", "%d %M %Y"}, TextCase{"yyyy-mm-dd hh24:mi:ss", "%Y-%m-%d %H:%i:%s"},
        TextCase{"yyyymmddhh24miss", "%Y%m%d%H%i%s"}, TextCase{"dy, dd mon yyyy", "%w, %d %M %Y"},
        TextCase{"mm/dd/yy hh:mi:ss AM", "%m/%d/%y %h:%i:%s %p"},
        TextCase{"yyyy-mm-dd hh24:mi:ss.fffffffff", "%Y-%m-%d %H:%i:%s.%f"},
        TextCase{"yyyy-mm-ddThh24:mi:ss.fffZ", "%Y-%m-%dT%H:%i:%s.%fZ"},
        TextCase{"%Y-%m-%d %H:%i:%s.%f", "%Y-%m-%d %H:%i:%s.%f"},
        TextCase{"Excel DateTime", "Excel DateTime"}, TextCase{"ISODate", "ISODate"}));

class MysqlFunctionFormat : public ::testing::TestWithParam<TextCase> {};

// Function notation drops the weekday ("dy") and zone ("TZR") tokens with their separators. It
// gives named formats a concrete notation, for example "Excel Date" becomes "%Y-%m-%d". An AM
// marker ahead of the time moves after it, as "%p".
TEST_P(MysqlFunctionFormat, HoldsNoWeekDayOrZone) {
  TMysqlDateFormatParser parser(EnglishLocale());
  EXPECT_EQ(parser.ToFunctionFormat(GetParam().Input), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, MysqlFunctionFormat,
    ::testing::Values(TextCase{"dy, dd mon yyyy hh24:mi:ss TZR", "%d %M %Y %H:%i:%s"},
                      TextCase{"ISODate", "%Y-%m-%dT%H:%i:%s.%f"},
                      TextCase{"Excel DateTime", "%Y-%m-%d %H:%i:%s"},
                      TextCase{"Excel Date", "%Y-%m-%d"}, TextCase{"Excel Time", "%H:%i:%s"},
                      TextCase{"yyyy/mm/dd AM hh:mi:ss", "%Y/%m/%d %h:%i:%s %p"},
                      TextCase{"dy mon dd hh24:mi:ss TZR yyyy", "%M %d %H:%i:%s %Y"},
                      TextCase{"yyyy-mm-dd hh24:mi:ss.ffffffTZR", "%Y-%m-%d %H:%i:%s.%f"},
                      TextCase{"dd/mon/yyyy:hh24:mi:ss TZR", "%d/%M/%Y:%H:%i:%s"}));

// The base parser does no mapping: formats and text come back as given, and its default is in
// internal notation.
TEST(DateFormatParser, GenericParserPassesFormatsThrough) {
  TDateFormatParser parser(EnglishLocale());
  EXPECT_EQ(parser.ToDatabaseFormat("dd mon yyyy"), "dd mon yyyy");
  EXPECT_EQ(parser.ToFunctionFormat("dy, dd mon yyyy"), "dy, dd mon yyyy");
  EXPECT_EQ(parser.DefaultFormat(), "yyyy-mm-dd hh24:mi:ss");
  EXPECT_EQ(parser.NormalizeDateText("Thu, 04 Mar 2021", "dy, dd mon yyyy"), "Thu, 04 Mar 2021");
}

// The list starts with "Auto Detect" and ends with "Excel DateTime". Formats that share a database
// notation appear once, at the place of the first of them in the table.
TEST(DateFormatParser, OffersAutoDetectThenEachNotationOnceInTableOrder) {
  TMysqlDateFormatParser parser(EnglishLocale());
  const auto& offered = parser.OfferedFormats();
  ASSERT_GE(offered.size(), 2u);
  EXPECT_EQ(offered[0], "Auto Detect");
  EXPECT_EQ(offered[1], "%d/%M/%Y:%H:%i:%s TZR");
  EXPECT_EQ(offered[2], "%M %d %Y %h:%i%p");
  EXPECT_EQ(offered.back(), "Excel DateTime");
  EXPECT_EQ(std::count(offered.begin(), offered.end(), "%Y-%m-%d %H:%i:%s.%f"), 1);
  auto fraction = std::find(offered.begin(), offered.end(), "%Y-%m-%d %H:%i:%s.%f");
  auto plain = std::find(offered.begin(), offered.end(), "%Y-%m-%d %H:%i:%s");
  EXPECT_LT(plain, fraction);  // "yyyy-mm-dd hh24:mi:ss" comes before the ".f" formats
  TDateFormatParser generic(EnglishLocale());
  // The generic parser collapses nothing, so its list holds 89 entries.
  EXPECT_EQ(generic.OfferedFormats().size(), 89u);
}

// Several internal formats map to "%Y-%m-%d %H:%i:%s.%f". The reverse lookup returns the last of
// them, the nine-digit fraction, and returns null for a notation not in the table.
TEST(DateFormatParser, SharedNotationStandsForTheLastFormatOfTheTable) {
  TMysqlDateFormatParser parser(EnglishLocale());
  const std::string* format = parser.FormatOfDatabaseNotation("%Y-%m-%d %H:%i:%s.%f");
  ASSERT_NE(format, nullptr);
  EXPECT_EQ(*format, "yyyy-mm-dd hh24:mi:ss.fffffffff");
  EXPECT_EQ(parser.FormatOfDatabaseNotation("no such notation"), nullptr);
}

// Detection answers in database notation. Text that cannot be detected falls back to
// DefaultFormat.
TEST(DateFormatParser, DefaultFormatIsInDatabaseNotation) {
  TMysqlDateFormatParser parser(EnglishLocale());
  EXPECT_EQ(parser.DefaultFormat(), "%Y-%m-%d %H:%i:%s");
  EXPECT_EQ(parser.DetectDisplayFormat("04 Mar 2021"), "%d %M %Y");
  EXPECT_EQ(parser.DetectDisplayFormat("not a date"), "%Y-%m-%d %H:%i:%s");
}

// The text to rewrite, its format, and the text the server should receive.
struct NormalizeCase {
  const char* Text;
  const char* Format;
  const char* Expected;
};

void PrintTo(const NormalizeCase& c, std::ostream* out) {
  *out << '"' << c.Text << "\" as \"" << c.Format << '"';
}

class MysqlNormalize : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(MysqlNormalize, LeavesWhatStrToDateReads) {
  TMysqlDateFormatParser parser(EnglishLocale());
  EXPECT_EQ(parser.NormalizeDateText(GetParam().Text, GetParam().Format), GetParam().Expected)
      << GetParam().Text << " / " << GetParam().Format;
}

// The rewrites drop weekdays and zones, lower-case month names, and move AM/PM after the time. A
// fraction is cut to six digits: .1234567 becomes .123456. An ISODate wrapper is stripped; "Z"
// stays but "+0800" is removed. In the "04/Mar/2021" case the space before a dropped zone remains.
// Serial 44197 becomes 2021-01-01, 44197.5 adds 12:00:00, 0.25 gives 06:00:00, and non-numbers
// pass unchanged. "Detect Per Record" is matched in either case and detects each value's own
// format.
INSTANTIATE_TEST_SUITE_P(
    Cases, MysqlNormalize,
    ::testing::Values(
        NormalizeCase{"", "yyyy-mm-dd", ""},
        NormalizeCase{"2021-03-04 05:06:07", "yyyy-mm-dd hh24:mi:ss", "2021-03-04 05:06:07"},
        NormalizeCase{"2021-03-04 05:06:07", "%Y-%m-%d %H:%i:%s", "2021-03-04 05:06:07"},
        NormalizeCase{"Tue, 04 Mar 2021 05:06:07 +0800", "dy, dd mon yyyy hh24:mi:ss TZR",
                      "04 mar 2021 05:06:07"},
        NormalizeCase{"2021/03/04 PM 01:02:03", "yyyy/mm/dd AM hh:mi:ss", "2021/03/04 01:02:03 PM"},
        NormalizeCase{"2021-03-04 AM 01:02:03", "yyyy-mm-dd AM hh:mi:ss", "2021-03-04 01:02:03 AM"},
        NormalizeCase{"2021-03-04 05:06:07.1234567", "yyyy-mm-dd hh24:mi:ss.fffffff",
                      "2021-03-04 05:06:07.123456"},
        NormalizeCase{"2021-03-04 05:06:07.1234567 +08:00", "yyyy-mm-dd hh24:mi:ss.fffffff TZR",
                      "2021-03-04 05:06:07.123456"},
        NormalizeCase{"Thu Mar 04 05:06:07 +0800 2021", "dy mon dd hh24:mi:ss TZR yyyy",
                      "mar 04 05:06:07 2021"},
        NormalizeCase{"Thu Mar 04 2021 05:06:07 GMT+0800", "dy mon dd yyyy hh24:mi:ss GMTTZR",
                      "mar 04 2021 05:06:07"},
        NormalizeCase{"Thu, 04 Mar 2021", "dy, dd mon yyyy", "04 mar 2021"},
        NormalizeCase{"ISODate(\"2021-03-04T05:06:07.123Z\")", "ISODate",
                      "2021-03-04T05:06:07.123Z"},
        NormalizeCase{"ISODate(\"2021-03-04T05:06:07.123+0800\")", "ISODate",
                      "2021-03-04T05:06:07.123"},
        // A value without a zone keeps its seconds and fraction digits.
        NormalizeCase{"ISODate(\"2021-03-04T05:06:07\")", "ISODate", "2021-03-04T05:06:07"},
        NormalizeCase{"2021-03-04 05:06:07.123456+08:00", "yyyy-mm-dd hh24:mi:ss.ffffffTZR",
                      "2021-03-04 05:06:07.123456"},
        NormalizeCase{"2021-03-04 05:06:07-0500", "yyyy-mm-dd hh24:mi:ssTZR",
                      "2021-03-04 05:06:07"},
        NormalizeCase{"2021-03-04 05:06:07 UTC", "yyyy-mm-dd hh24:mi:ss UTC",
                      "2021-03-04 05:06:07 UTC"},
        NormalizeCase{"04/Mar/2021:05:06:07 +0800", "dd/mon/yyyy:hh24:mi:ss TZR",
                      "04/mar/2021:05:06:07 "},
        // Spreadsheet serial numbers.
        NormalizeCase{"44197", "Excel Date", "2021-01-01"},
        NormalizeCase{"44197.5", "Excel DateTime", "2021-01-01 12:00:00"},
        NormalizeCase{"0.25", "Excel Time", "06:00:00"},
        NormalizeCase{"1", "Excel Date", "1899-12-31"},
        NormalizeCase{"not a number", "Excel Date", "not a number"},
        // Detected per value.
        NormalizeCase{"Tue, 04 Mar 2021 05:06:07 +0800", "Detect Per Record",
                      "04 mar 2021 05:06:07"},
        NormalizeCase{"44197", "detect per record", "2021-01-01"},
        NormalizeCase{"2021/03/04 PM 01:02:03", "detect per record", "2021/03/04 01:02:03 PM"}));

// A serial number outside the date range throws Error instead of passing through as text. A
// negative number behaves the same way.
TEST(DateFormatParser, SerialNumberOutsideTheDateRangeIsAnInvalidDate) {
  TMysqlDateFormatParser parser(EnglishLocale());
  EXPECT_THROW(parser.NormalizeDateText("3000000", "Excel Date"), Error);
  EXPECT_THROW(parser.NormalizeDateText("-700000", "Excel DateTime"), Error);
}

struct ReadCase {
  const char* Text;
  const char* Format;
  const char* Expected;
};

void PrintTo(const ReadCase& c, std::ostream* out) {
  *out << '"' << c.Text << "\" as \"" << c.Format << '"';
}

class ReadDateValue : public ::testing::TestWithParam<ReadCase> {};

// ToText prints "yyyy-mm-dd hh:mm:ss". It adds six fraction digits only when the value has a
// fraction, so .123 prints as .123000.
TEST_P(ReadDateValue, ReadsTheParts) {
  TMysqlDateFormatParser parser(EnglishLocale());
  EXPECT_EQ(parser.ReadDateValue(GetParam().Text, GetParam().Format).ToText(), GetParam().Expected)
      << GetParam().Text << " / " << GetParam().Format;
}

// Unreadable text, or an unknown format, gives 1900-01-01 00:00:00 rather than an error, and a
// time alone keeps that date. "mon" accepts full month names. 12 PM stays 12, while 12 AM becomes
// 00. Nine fraction digits are cut to six.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadDateValue,
    ::testing::Values(
        ReadCase{"21.03.04", "yy.mm.dd", "2021-03-04 00:00:00"},
        ReadCase{"not a date", "yy.mm.dd", "1900-01-01 00:00:00"},
        ReadCase{"2021-03-04", "unknown format", "1900-01-01 00:00:00"},
        ReadCase{"2021-03-04 05:06:07", "%Y-%m-%d %H:%i:%s", "2021-03-04 05:06:07"},
        ReadCase{"04 Mar 2021", "dd mon yyyy", "2021-03-04 00:00:00"},
        ReadCase{"04 March 2021", "dd mon yyyy", "2021-03-04 00:00:00"},
        ReadCase{"Dec 25, 2021", "mon dd, yyyy", "2021-12-25 00:00:00"},
        ReadCase{"05:06:07 PM", "hh24:mi:ss AM", "1900-01-01 17:06:07"},
        ReadCase{"03/04/21 12:30:00 PM", "mm/dd/yy hh:mi:ss AM", "2021-03-04 12:30:00"},
        ReadCase{"03/04/21 12:30:00 AM", "mm/dd/yy hh:mi:ss AM", "2021-03-04 00:30:00"},
        // The zone offset's hour and minutes are not the time's.
        ReadCase{"2021-03-04 05:06:07+08:30", "yyyy-mm-dd hh24:mi:ssTZR", "2021-03-04 05:06:07"},
        // Fraction digits are a fraction of a second.
        ReadCase{"2021-03-04 05:06:07.123", "yyyy-mm-dd hh24:mi:ss.fff",
                 "2021-03-04 05:06:07.123000"},
        ReadCase{"2021-03-04 05:06:07.123456", "yyyy-mm-dd hh24:mi:ss.ffffff",
                 "2021-03-04 05:06:07.123456"},
        ReadCase{"2021-03-04 05:06:07.123456789", "yyyy-mm-dd hh24:mi:ss.fffffffff",
                 "2021-03-04 05:06:07.123456"},
        ReadCase{"2021-03-04 05:06:07.123456", "%Y-%m-%d %H:%i:%s.%f",
                 "2021-03-04 05:06:07.123456"},
        ReadCase{"44197.5", "Excel DateTime", "2021-01-01 12:00:00"},
        ReadCase{"ISODate(\"2021-03-04T05:06:07.250Z\")", "ISODate", "2021-03-04 05:06:07.250000"},
        ReadCase{"2021-03-04", "detect per record", "2021-03-04 00:00:00"}));

// Text that parses but names an impossible day, or hour 24, throws Error rather than yielding the
// 1900 fallback.
TEST(DateFormatParser, ReadingAnImpossibleDateFails) {
  TMysqlDateFormatParser parser(EnglishLocale());
  EXPECT_THROW(parser.ReadDateValue("2021-02-30", "yyyy-mm-dd"), Error);
  EXPECT_THROW(parser.ReadDateValue("2021-03-04 24:00:00", "yyyy-mm-dd hh24:mi:ss"), Error);
}

// Detection walks back from the last row, skipping empty, "N/A", "n/a" and "null" values. It
// detects from the last usable value, so the earlier slash date has no effect.
TEST(DateFormatParser, SampleDetectionTakesTheLastUsableValue) {
  TMysqlDateFormatParser parser(EnglishLocale());
  TSampleRows rows = {{"x", "03/04/2021"}, {"y", "2021-03-04"}, {"z", ""}, {"w", "N/A"}};
  EXPECT_EQ(parser.DetectFromSample(rows, 1), "%Y-%m-%d");
  rows.push_back({"v", "n/a"});
  EXPECT_EQ(parser.DetectFromSample(rows, 1), "%Y-%m-%d");
  // A NULL in the sample arrives as the text "null" and is passed over too.
  rows.push_back({"u", "null"});
  EXPECT_EQ(parser.DetectFromSample(rows, 1), "%Y-%m-%d");
}

// If the last usable value cannot be detected, the answer is the default, even though earlier rows
// are dates. An empty sample gives the default too, and so does index 1 on a one-field row.
TEST(DateFormatParser, SampleWhoseLastValueCannotBeDetectedGivesTheDefault) {
  TMysqlDateFormatParser parser(EnglishLocale());
  TSampleRows rows = {{"2021-03-04"}, {"03/04/2021"}, {"rubbish"}};
  EXPECT_EQ(parser.DetectFromSample(rows, 0), "%Y-%m-%d %H:%i:%s");
  EXPECT_EQ(parser.DetectFromSample({}, 0), "%Y-%m-%d %H:%i:%s");
  EXPECT_EQ(parser.DetectFromSample({{"2021-03-04"}}, 1), "%Y-%m-%d %H:%i:%s");
}

// File detection answers in internal notation. It gives a cannot-detect answer when the last
// usable value is rubbish, when no usable value exists, or when the column index lies past the
// row.
TEST(DateFormatParser, FileSampleDetectionAnswersInTheInternalNotation) {
  TMysqlDateFormatParser parser(EnglishLocale());
  EXPECT_EQ(parser.DetectFromSampleForFile({{"04 Mar 2021"}, {""}}, 0), "dd mon yyyy");
  EXPECT_EQ(parser.DetectFromSampleForFile({{"04 Mar 2021"}, {"rubbish"}}, 0), "Cannot Detect");
  EXPECT_EQ(parser.DetectFromSampleForFile({{""}}, 0), "CANNOT DETECT");
  EXPECT_EQ(parser.DetectFromSampleForFile({{"a"}}, 3), "CANNOT DETECT");
}

}  // namespace
}  // namespace ferrox

/*
 * Tests the date format detector, which maps a text to the format name of the first entry in its
 * fixed 88-entry table whose expression matches, or to kCannotDetect. One parameterized suite
 * gives each entry a sample that it must claim ahead of every earlier entry. Another checks
 * ambiguous day and month order, one-digit parts, trimming, case, quoting and non-dates. A last
 * test compares DetectFormat with a plain loop over each entry's Regex on the upper-cased text.
 */
#include "parsing/date_format_detector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parsing/regex.h"

namespace ferrox {
namespace {

struct EntryCase {
  // Index must equal the case's position, since the table test looks the format up by it.
  size_t Index;  // 0-based position in the detection table
  const char* Format;
  const char* Text;
};

// Readable test names: the entry's format.
void PrintTo(const EntryCase& c, std::ostream* out) { *out << c.Format; }

// One text per table entry that this entry, and no earlier one, recognises.
const EntryCase kEntryCases[] = {
    {0, "dd/mon/yyyy:hh24:mi:ss TZR", "04/Mar/2021:05:06:07 +0800"},
    {1, "mon dd yyyy hh:miAM", "Mar 4 2021 5:06PM"},
    {2, "mm/dd/yyyy", "03/04/2021"},
    {3, "yyyy.mm.dd", "2021.03.04"},
    {4, "dd/mm/yyyy", "31/04/2021"},
    {5, "dd.mm.yyyy", "04.03.2021"},
    {6, "dd-mm-yyyy", "04-03-2021"},
    {7, "dd mon yyyy", "04 Mar 2021"},
    {8, "mon dd, yyyy", "Mar 04, 2021"},
    {9, "hh24:mi:ss", "05:06:07"},
    {10, "mon dd yyyy hh:mi:ss:fffAM", "Mar 4 2021 5:06:07:123PM"},
    {11, "mm-dd-yyyy", "03-25-2021"},
    {12, "yyyy/mm/dd", "2021/03/04"},
    {13, "yyyymmdd", "20210304"},
    {14, "yyyymmddhh24miss", "20210304050607"},
    {15, "dd mon yyyy hh24:mi:ss:fff", "04 Mar 2021 05:06:07:123"},
    {16, "hh24:mi:ss:fff", "05:06:07:123"},
    {17, "hh24:mi:ss AM", "05:06:07 PM"},
    {18, "yyyy-mm-dd hh24:mi:ss", "2021-03-04 05:06:07"},
    {19, "yyyy-mm-dd hh24:mi", "2021-03-04 05:06"},
    {20, "yyyymmdd hh24:mi:ss", "20210304 05:06:07"},
    {21, "yyyy-mm-dd hh24:mi:ss.f", "2021-03-04 05:06:07.1"},
    {22, "yyyy-mm-dd hh24:mi:ss.ff", "2021-03-04 05:06:07.12"},
    {23, "yyyy-mm-dd hh24:mi:ss.fff", "2021-03-04 05:06:07.123"},
    {24, "yyyy-mm-ddThh24:mi:ss.fff", "2021-03-04T05:06:07.123"},
    {25, "yyyy.mm.dd hh24:mi:ss.fff", "2021.03.04 05:06:07.123"},
    {26, "yyyy mm dd hh24:mi:ss", "2021 03 04 05:06:07"},
    {27, "mm/dd/yy", "03/04/21"},
    {28, "yy.mm.dd", "21.03.04"},
    {29, "dd/mm/yy", "25/03/21"},
    {30, "dd.mm.yy", "25.03.45"},
    {31, "dd-mm-yy", "25-03-21"},
    {32, "dd mon yy", "04 Mar 21"},
    {33, "mon dd, yy", "Mar 04, 21"},
    {34, "mm-dd-yy", "03-25-21"},
    {35, "yy/mm/dd", "45/03/04"},
    {36, "yymmdd", "210304"},
    {37, "yyyymm", "202103"},
    {38, "yyyy-mm", "2021-03"},
    {39, "mm/dd/yy hh:mi:ss AM", "03/04/21 05:06:07 PM"},
    {40, "yyyy-mm-dd", "2021-03-04"},
    {41, "dd/mm/yyyy hh24:mi:ss", "04/03/2021 05:06:07"},
    {42, "mm.dd.yyyy hh24.mi.ss", "03.04.2021 05.06.07"},
    {43, "yyyy/mm/dd hh24:mi", "2021/03/04 05:06"},
    {44, "dd/mm/yyyy hh24:mi", "04/03/2021 05:06"},
    {45, "dd-mon-yy", "04-Mar-21"},
    {46, "yyyy/mm/dd AM hh:mi:ss", "2021/03/04 PM 01:02:03"},
    {47, "yyyy-mm-dd AM hh:mi:ss", "2021-03-04 PM 01:02:03"},
    {48, "yyyy-mm-dd-hh24.mi.ss.ffffff", "2021-03-04-05.06.07.123456"},
    {49, "yyyy-mm-dd hh24:mi:ss.ffffff", "2021-03-04 05:06:07.123456"},
    {50, "yyyy-mm-dd hh24:mi:ss.fffffff", "2021-03-04 05:06:07.1234567"},
    {51, "yyyy-mm-dd hh24:mi:ss.fffffffff", "2021-03-04 05:06:07.123456789"},
    {52, "yyyy-mm-dd hh24:mi:ss.fffffff TZR", "2021-03-04 05:06:07.1234567 +08:00"},
    {53, "yyyy-mm-dd hh24:mi:ss.ffffffTZR", "2021-03-04 05:06:07.123456+08:00"},
    {54, "dy, dd mon yyyy", "Thu, 04 Mar 2021"},
    {55, "dy, dd mon yyyy hh24:mi:ss TZR", "Thu, 04 Mar 2021 05:06:07 +0800"},
    {56, "dy mon dd yyyy hh24:mi:ss GMTTZR", "Thu Mar 04 2021 05:06:07 GMT+0800"},
    {57, "dy mon dd hh24:mi:ss TZR yyyy", "Thu Mar 04 05:06:07 +0800 2021"},
    {58, "ISODate", "ISODate(\"2021-03-04T05:06:07.123Z\")"},
    {59, "yyyy-mm-dd hh24:mi:ssTZR", "2021-03-04 05:06:07+08:00"},
    {60, "yyyy-mm-dd hh24:mi:ssZ", "2021-03-04 05:06:07Z"},
    {61, "yyyy-mm-ddThh24:mi:ssZ", "2021-03-04T05:06:07Z"},
    {62, "yyyy-mm-ddThh24:mi:ss.fffZ", "2021-03-04T05:06:07.123Z"},
    {63, "yyyy-mm-ddThh24:mi:ss.ffffffZ", "2021-03-04T05:06:07.123456Z"},
    {64, "yyyy-mm-ddThh24:mi:ss.ffffff", "2021-03-04T05:06:07.123456"},
    {65, "yyyy-mm-ddThh24:mi:ss", "2021-03-04T05:06:07"},
    {66, "yyyy-mm-ddThh24:mi:ssTZR", "2021-03-04T05:06:07+08:00"},
    {67, "yyyy-mm-ddThh24:mi:ss.fffTZR", "2021-03-04T05:06:07.123+08:00"},
    {68, "dd.mm.yyyy.", "04.03.2021."},
    {69, "dd.mm.yyyy. hh24:mi:ss", "04.03.2021. 05:06:07"},
    {70, "dd.mm.yyyy hh24:mi:ss", "04.03.2021 05:06:07"},
    {71, "yyyy/mm/dd hh24:mi:ss", "2021/03/04 05:06:07"},
    {72, "mm/dd/yy hh24:mi:ss", "03/04/21 05:06:07"},
    {73, "dd-mm-yy hh24:mi", "21-03-04 05:06"},
    {74, "mm/dd/yyyy hh:mi:ss AM", "03/04/2021 05:06:07 PM"},
    {75, "dd/mm/yyyy hh:mi:ss AM", "25/03/2021 05:06:07 PM"},
    {76, "mm/dd/yy hh:mi AM", "03/04/21 05:06 PM"},
    {77, "dd/mm/yyyy hh24.mi", "04/03/2021 05.06"},
    {78, "yyyy_mm_dd_hh24:mi:ss", "2021_03_04_05:06:07"},
    {79, "yyyy_mm_dd hh24:mi:ss", "2021_03_04 05:06:07"},
    {80, "yyyy_mm_dd hh24_mi_ss", "2021_03_04 05_06_07"},
    {81, "yyyy:mm:dd", "2021:03:04"},
    {82, "yyyy:mm:dd hh24:mi:ss", "2021:03:04 05:06:07"},
    {83, "yyyy:mm:dd hh24:mi:ssTZR", "2021:03:04 05:06:07+08:00"},
    {84, "yyyy-mm-dd hh24:mi:ss UTC", "2021-03-04 05:06:07 UTC"},
    {85, "Excel Time", "0.25"},
    {86, "Excel Date", "44197"},
    {87, "Excel DateTime", "44197.25"},
};

// The case table lists indexes 0 to 87 in order, so each entry's format is checked at its own
// position.
TEST(DateFormatDetector, TableHoldsEightyEightEntriesInDetectionOrder) {
  ASSERT_EQ(TDateFormatDetector::Count(), 88u);
  ASSERT_EQ(std::size(kEntryCases), 88u);
  for (const auto& entry : kEntryCases) {
    EXPECT_STREQ(TDateFormatDetector::Entry(entry.Index).Format, entry.Format) << entry.Index;
  }
}

class DateFormatDetectorEntry : public ::testing::TestWithParam<EntryCase> {};

// A sample that an earlier entry also matched would report that entry's format. "31/04/2021"
// reaches dd/mm/yyyy at index 4 because 31 cannot be the month of mm/dd/yyyy at index 2.
TEST_P(DateFormatDetectorEntry, DetectsItsFormatBeforeAnyLaterEntry) {
  TDateFormatDetector detector;
  EXPECT_EQ(detector.DetectFormat(GetParam().Text), GetParam().Format) << GetParam().Text;
}

INSTANTIATE_TEST_SUITE_P(AllEntries, DateFormatDetectorEntry, ::testing::ValuesIn(kEntryCases),
                         [](const auto& info) {
                           // Index is zero-based, so the names run Entry1 to Entry88.
                           return "Entry" + std::to_string(info.param.Index + 1);
                         });

struct DetectCase {
  const char* Text;
  const char* Format;
};

// Readable test names: the text itself.
void PrintTo(const DetectCase& c, std::ostream* out) { *out << '"' << c.Text << '"'; }

class DateFormatDetectorCase : public ::testing::TestWithParam<DetectCase> {};

// Each case checks DetectFormat on its text. "2021-13-04" and "2021-03-04 25:00:00" show that
// out-of-range month and hour values are not dates.
TEST_P(DateFormatDetectorCase, Detects) {
  TDateFormatDetector detector;
  EXPECT_EQ(detector.DetectFormat(GetParam().Text), GetParam().Format) << GetParam().Text;
}

INSTANTIATE_TEST_SUITE_P(
    OrderAndShapes, DateFormatDetectorCase,
    ::testing::Values(
        // Ambiguous texts are read month first; a first part above 12 is a day.
        DetectCase{"01/02/2021", "mm/dd/yyyy"}, DetectCase{"13/02/2021", "dd/mm/yyyy"},
        DetectCase{"01/02/21", "mm/dd/yy"}, DetectCase{"13/02/21", "dd/mm/yy"},
        DetectCase{"03/04/2021", "mm/dd/yyyy"}, DetectCase{"31/04/2021", "dd/mm/yyyy"},
        // Month and day may have one digit.
        DetectCase{"2021-03-04", "yyyy-mm-dd"}, DetectCase{"2021-3-4", "yyyy-mm-dd"},
        DetectCase{"20210304", "yyyymmdd"}, DetectCase{"202103", "yyyymm"},
        DetectCase{"44197", "Excel Date"}, DetectCase{"44197.25", "Excel DateTime"},
        DetectCase{"0.5", "Excel Time"},
        // Trimmed, upper-cased and unquoted before matching.
        DetectCase{"\"2021-03-04\"", "yyyy-mm-dd"}, DetectCase{"'2021-03-04'", "yyyy-mm-dd"},
        DetectCase{"\"'2021-03-04'\"", "yyyy-mm-dd"}, DetectCase{"  2021-03-04 \t", "yyyy-mm-dd"},
        DetectCase{"2021-03-04t05:06:07z", "yyyy-mm-ddThh24:mi:ssZ"},
        DetectCase{"isodate(\"2021-03-04T05:06:07Z\")", "ISODate"},
        // Not dates.
        DetectCase{"", "Cannot Detect"}, DetectCase{"hello", "Cannot Detect"},
        DetectCase{"2021-13-04", "Cannot Detect"}, DetectCase{"123456.5", "Cannot Detect"},
        DetectCase{"2021-03-04 25:00:00", "Cannot Detect"}));

// These run to about 100000 characters. They include a month name and year around a long middle,
// digits around one dot, and blanks only; each must give kCannotDetect.
TEST(DateFormatDetector, LongTextsAreNotDates) {
  TDateFormatDetector detector;
  for (const std::string& text :
       {std::string(100000, 'a'), "Mar " + std::string(100000, 'x') + " 2021",
        std::string(50000, '1') + "." + std::string(50000, '2'), std::string(100000, ' ')}) {
    EXPECT_EQ(detector.DetectFormat(text), TDateFormatDetector::kCannotDetect);
  }
}

// The answer of trying each entry's own expression in table order, as the table is defined.
std::string_view FirstMatchingEntry(const std::string& text) {
  for (size_t i = 0; i < TDateFormatDetector::Count(); ++i) {
    if (TDateFormatDetector::Regex(i).IsMatch(text)) return TDateFormatDetector::Entry(i).Format;
  }
  return TDateFormatDetector::kCannotDetect;
}

TEST(DateFormatDetector, AgreesWithTryingEachEntryInOrder) {
  TDateFormatDetector detector;
  std::vector<std::string> texts;
  for (const auto& entry : kEntryCases) texts.emplace_back(entry.Text);
  // Extra texts with short, one-digit or overlong parts join the entry samples.
  for (const char* text : {"01/02/2021", "13/02/2021", "1/2/21", "2021-3-4 5:6:7", "12.11.10",
                           "10:11", "MAR 4 2021 5:06", "2021-03-04T05:06:07.1234567Z", "-5", "0.",
                           "2021-03-04 05:06:07.12345678", "04 MAR 2021 05:06"}) {
    texts.emplace_back(text);
  }
  for (const auto& text : texts) {
    std::string upper;
    // Only ASCII a-z is upper-cased; every other character is kept as is.
    for (char c : text) upper += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    std::string_view expected = FirstMatchingEntry(upper);
    // Texts no entry matches are skipped, so only matched texts are compared.
    if (expected == TDateFormatDetector::kCannotDetect) continue;
    EXPECT_EQ(detector.DetectFormat(text), expected) << text;
  }
}

}  // namespace
}  // namespace ferrox

/*
 * Checks the three date-format matchers against a fake destination structure and a fixed two-row
 * sample. The base matcher is disabled and suggests nothing. The table matcher asks the
 * structure's parser for a format only for names the structure reports as date fields. The file
 * matcher suggests for any name but gives no format for spreadsheet serial numbers or year-month
 * numbers.
 */
#include "parsing/date_format_matcher.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "locale_fixture.h"
#include "parsing/mysql_date_format_parser.h"

namespace ferrox {
namespace {

// A destination structure with a fixed set of date fields.
class FakeStructure : public TDateFormatStructure {
 public:
  explicit FakeStructure(TDateFormatParser* parser) : parser_(parser) {}
  TDateFormatParser* DateFormatParser() override { return parser_; }
  bool IsDateField(std::string_view name) const override {
    return dateFields_.count(std::string(name)) != 0;
  }

 private:
  TDateFormatParser* parser_;
  // Only "created" counts as a date field, so any other name gives the table matcher's empty
  // suggestion.
  std::set<std::string> dateFields_ = {"created"};
};

// Column 0 holds ids, 1 ISO dates, 2 spreadsheet serial numbers and 3 year-month numbers; each
// suggestion reads the column given by index.
const TSampleRows kRows = {{"1", "2021-03-04", "44197", "202103"},
                           {"2", "2021-03-05", "44198", "202104"}};

TEST(DateFormatMatcher, BaseSuggestsAndOffersNothing) {
  TDateFormatMatcher matcher;
  EXPECT_FALSE(matcher.IsEnabled());
  EXPECT_EQ(matcher.SuggestFormat("created", 1, kRows), "");
  EXPECT_TRUE(matcher.OfferedFormats().empty());
}

TEST(TableDateFormatMatcher, SuggestsTheSampleFormatForDateFieldsOnly) {
  TMysqlDateFormatParser parser(testing::EnglishLocale());
  FakeStructure table(&parser);
  TTableDateFormatMatcher matcher(table);
  EXPECT_EQ(matcher.SuggestFormat("created", 1, kRows), "%Y-%m-%d");
  // Column 2 holds 44197 and 44198, which the table matcher reports in the spreadsheet date
  // notation.
  EXPECT_EQ(matcher.SuggestFormat("created", 2, kRows), "Excel Date");
  EXPECT_EQ(matcher.SuggestFormat("name", 1, kRows), "");
  EXPECT_EQ(matcher.OfferedFormats(), parser.OfferedFormats());
}

TEST(TableDateFormatMatcher, WithoutAParserSuggestsAndOffersNothing) {
  // A null parser leaves the table matcher with nothing to detect or offer, even for a date field.
  FakeStructure table(nullptr);
  TTableDateFormatMatcher matcher(table);
  EXPECT_EQ(matcher.SuggestFormat("created", 1, kRows), "");
  EXPECT_TRUE(matcher.OfferedFormats().empty());
}

TEST(FileDateFormatMatcher, LeavesSpreadsheetNumbersAndYearMonthsWithoutFormat) {
  TMysqlDateFormatParser parser(testing::EnglishLocale());
  FakeStructure file(&parser);
  TFileDateFormatMatcher matcher(file);
  EXPECT_EQ(matcher.SuggestFormat("any", 1, kRows), "%Y-%m-%d");
  // Where the table matcher named the spreadsheet notation, the file matcher gives an empty
  // suggestion.
  EXPECT_EQ(matcher.SuggestFormat("any", 2, kRows), "");
  EXPECT_EQ(matcher.SuggestFormat("any", 3, kRows), "");
  EXPECT_EQ(matcher.SuggestFormat("any", 0, {{"hello"}}), "");
  EXPECT_EQ(matcher.SuggestFormat("any", 0, {{""}}), "");
}

}  // namespace
}  // namespace ferrox

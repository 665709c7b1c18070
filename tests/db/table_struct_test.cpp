/*
 * Tests TTableStruct's detection from sample rows. It covers the static per-column tests,
 * field-type reading, date-format and numeric-field detection for file output, and replacement of
 * auto-detect formats. It also checks errors on short samples, Clear, and swapping the date parser
 * on a DB type change.
 */
#include "db/table_struct.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parsing/date_format_parser.h"
#include "platform/error.h"

namespace ferrox {
namespace {

using ::testing::ElementsAre;

/// One column of values as a sample of one-value rows.
TSampleRowList Column(const std::vector<std::string>& values) {
  TSampleRowList rows;
  for (const auto& value : values) rows.push_back({value});
  return rows;
}

// The expected results of the four column tests for one sample column.
struct ColumnCase {
  std::vector<std::string> values;
  bool numeric, integer, isFloat, longText;
};

// Empty, "N/A" and "n/a" are skipped, so a column holding only those is false everywhere. Integer
// columns also count as float. "12." is float but not numeric, and 3000000000 is numeric but not
// integer. Long text means over 255 characters, not bytes.
TEST(TableStruct, ColumnTestsOnSamples) {
  const std::string long256(256, 'x');
  std::string umlauts255;
  for (int i = 0; i < 255; ++i) umlauts255 += "ü";  // 510 bytes, 255 characters
  const ColumnCase cases[] = {
      {{"12", "N/A", ""}, true, true, true, false},
      {{"12", "1.5"}, true, false, true, false},
      {{"N/A", "n/a", ""}, false, false, false, false},
      {{"-3", "+4"}, true, true, true, false},
      {{"1e5", "2.5E-3"}, true, false, true, false},
      {{".5"}, true, false, true, false},
      {{"12."}, false, false, true, false},
      {{"3000000000"}, true, false, true, false},  // beyond 32 bits, within 64
      {{"12", "abc"}, false, false, false, false},
      {{"1,5"}, false, false, false, false},
      {{"0x1A"}, false, false, false, false},
      {{long256}, false, false, false, true},
      {{std::string(255, 'x')}, false, false, false, false},
      {{umlauts255}, false, false, false, false},
      {{"", long256}, false, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.values.front().substr(0, 12));
    const TSampleRowList rows = Column(c.values);
    EXPECT_EQ(TTableStruct::IsNumericColumn(rows, 0), c.numeric);
    EXPECT_EQ(TTableStruct::IsIntegerColumn(rows, 0), c.integer);
    EXPECT_EQ(TTableStruct::IsFloatColumn(rows, 0), c.isFloat);
    EXPECT_EQ(TTableStruct::IsLongTextColumn(rows, 0), c.longText);
  }
}

// A column absent from any row, here the first row of shortFirst, makes every test false, as does
// an empty sample.
TEST(TableStruct, ColumnTestsAreFalseWithoutTheColumn) {
  const TSampleRowList empty;
  const TSampleRowList shortFirst = {{"1"}, {"1", "2"}};
  for (const auto* rows : {&empty, &shortFirst}) {
    EXPECT_FALSE(TTableStruct::IsNumericColumn(*rows, 1));
    EXPECT_FALSE(TTableStruct::IsIntegerColumn(*rows, 1));
    EXPECT_FALSE(TTableStruct::IsFloatColumn(*rows, 1));
    EXPECT_FALSE(TTableStruct::IsLongTextColumn(*rows, 1));
  }
}

// From the sample, 300 characters make memo ftMemo and fractional seconds make stamp ftTimeStamp.
// The six-digit month is read as ftInteger, not a date, and na, all missing, falls back to
// ftString.
TEST(TableStruct, ReadsFieldTypesFromSample) {
  TTableStruct structure;
  structure.SetFieldNames({"memo", "stamp", "moment", "count", "amount", "month", "word", "na"});
  const TSampleRowList rows = {
      {std::string(300, 'a'), "2024-01-15 10:20:30.123", "2024-01-15 10:20:30", "12", "1.5",
       "202401", "abc", "N/A"},
      {"b", "2024-02-15 11:20:30.456", "2024-02-16 10:20:30", "", "2", "202402", "12", "n/a"},
  };
  structure.ReadSourceSampleForFieldTypes(rows);
  EXPECT_EQ(structure.GetFieldTypeNames().Text(),
            "memo=ftMemo\r\nstamp=ftTimeStamp\r\nmoment=ftDateTime\r\ncount=ftInteger\r\n"
            "amount=ftFloat\r\nmonth=ftInteger\r\nword=ftString\r\nna=ftString\r\n");
  EXPECT_TRUE(structure.IsDateTimeField("moment"));
  EXPECT_TRUE(structure.IsDateTimeField("STAMP"));  // column names ignore case
  EXPECT_FALSE(structure.IsDateTimeField("count"));
  EXPECT_FALSE(structure.IsDateTimeField("unknown"));
}

// Reading replaces earlier results, so the stale entries vanish. The found date format uses MySQL
// notation, and "1e3" still counts as numeric.
TEST(TableStruct, ReadsDateFormatsAndNumbersForFileOutput) {
  TTableStruct structure;
  structure.SetDBType("Mysql");
  structure.SetFieldNames({"moment", "count", "month", "word"});
  structure.DateFormats.Set("stale", "yyyy");
  structure.NumericFields = {"stale"};
  const TSampleRowList rows = {{"2024-01-15 10:20:30", "12", "202401", "abc"},
                               {"2024-02-16 10:20:30", "1e3", "202402", "x"}};
  structure.ReadSourceSampleForToFile(rows);
  EXPECT_EQ(structure.DateFormats.Text(), "moment=%Y-%m-%d %H:%i:%s\r\n");
  // A six-digit "yyyymm" column is not taken as a date and stays numeric.
  EXPECT_THAT(structure.NumericFields, ElementsAre("count", "month"));
}

// Only auto-detect entries for sampled fields are replaced, matched in any letter case. Fixed
// formats stay, and "absent", which is not a field, keeps its text.
TEST(TableStruct, ReplacesAutoDetectFormatsFromSample) {
  TTableStruct structure;
  structure.SetDBType("Mysql");
  structure.SetFieldNames({"a", "moment", "day"});
  structure.DateFormats.Set("moment", "Auto Detect");
  structure.DateFormats.Set("day", "%d.%m.%Y");
  structure.DateFormats.Set("absent", "auto detect");
  EXPECT_TRUE(structure.HasAutoDetectDateFormats());

  structure.ReadSourceSample({{"1", "2024-01-15 10:20:30", "x"}});
  EXPECT_EQ(structure.DateFormats.Get("moment"), "%Y-%m-%d %H:%i:%s");
  EXPECT_EQ(structure.DateFormats.Get("day"), "%d.%m.%Y");
  EXPECT_EQ(structure.DateFormats.Get("absent"), "auto detect");  // not taking part
}

// Each read throws when a field's index reaches the sample's column count. Here c sits at index 2
// against 2 columns, and the message names the operation, the field, the index and the count.
TEST(TableStruct, SampleWithTooFewColumnsFails) {
  struct Case {
    void (TTableStruct::*read)(const TSampleRowList&);
    const char* operation;
  };
  const Case cases[] = {
      {&TTableStruct::ReadSourceSample, "ReadSourceSample"},
      {&TTableStruct::ReadSourceSampleForToFile, "ReadSourceSampleForToFile"},
      {&TTableStruct::ReadSourceSampleForFieldTypes, "ReadSourceSampleForFieldTypes"}};
  for (const auto& c : cases) {
    TTableStruct structure;
    structure.SetFieldNames({"a", "b", "c"});
    structure.DateFormats.Set("c", "auto detect");
    try {
      (structure.*c.read)({{"1", "2"}});
      ADD_FAILURE() << c.operation << " did not fail";
    } catch (const Error& error) {
      EXPECT_EQ(std::string(error.what()), std::string("TTableStruct.") + c.operation +
                                               ", FieldName: c FieldIndex: 2 >  Source Column "
                                               "Count: 2 - 1");
    }
  }
}

// With no rows a field keeps ftString, and no formats or numeric fields appear.
TEST(TableStruct, EmptySampleDetectsNothing) {
  TTableStruct structure;
  structure.SetFieldNames({"a"});
  structure.ReadSourceSampleForFieldTypes({});
  EXPECT_EQ(structure.FieldTypeOf("a"), TFieldType::ftString);
  structure.ReadSourceSampleForToFile({});
  EXPECT_TRUE(structure.DateFormats.Empty());
  EXPECT_TRUE(structure.NumericFields.empty());
}

// Clear empties the description and resets WriteMode to "Replace" but keeps DBType.
TEST(TableStruct, ClearLeavesWriteModeReplace) {
  TTableStruct structure;
  structure.Schema = "s";
  structure.TableName = "t";
  structure.KeyField = "k";
  structure.WriteMode = "upsert";
  structure.SetFieldNames({"a"});
  structure.FieldTypes["a"] = TFieldType::ftInteger;
  structure.DateFormats.Set("a", "x");
  structure.DBType = "Mysql";
  structure.Clear();
  EXPECT_EQ(structure.WriteMode, "Replace");
  EXPECT_TRUE(structure.Schema.empty() && structure.TableName.empty() &&
              structure.KeyField.empty());
  EXPECT_TRUE(structure.FieldNames.empty() && structure.FieldTypes.empty());
  EXPECT_TRUE(structure.DateFormats.Empty());
  EXPECT_EQ(structure.DBType, "Mysql");
}

// The creator runs only when the type changes, so setting "Mysql" twice keeps the same parser
// object.
TEST(TableStruct, SetDBTypeReplacesParserOnlyOnChange) {
  std::vector<std::string> made;
  TTableStruct structure;
  structure.SetDateParserCreator([&made](const std::string& type) {
    made.push_back(type);
    return std::make_unique<TDateFormatParser>();
  });
  structure.SetDBType("Mysql");
  TDateFormatParser* first = &structure.DateParser();
  structure.SetDBType("Mysql");
  EXPECT_EQ(&structure.DateParser(), first);
  structure.SetDBType("");
  EXPECT_THAT(made, ElementsAre("Mysql", ""));
}

TEST(TableStruct, MysqlTypeGetsMysqlNotation) {
  TTableStruct structure;
  // Before any DB type is set the parser uses its own notation, and switching to Mysql changes it.
  EXPECT_EQ(structure.DateParser().DefaultFormat(), "yyyy-mm-dd hh24:mi:ss");
  structure.SetDBType("Mysql");
  EXPECT_EQ(structure.DateParser().DefaultFormat(), "%Y-%m-%d %H:%i:%s");
}

}  // namespace
}  // namespace ferrox

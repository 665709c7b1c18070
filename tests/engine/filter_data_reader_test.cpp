/*
 * Tests for readers that wrap another TDataReader and expose part of it. TPartColumnDataReader
 * picks source columns by index text, its adapter hands out such a reader for each new selection,
 * and TPartRowDataReader skips leading rows and caps how many follow. Each wraps a fake table
 * whose cells read "r<row>c<col>" with both counted from zero, so an expected value names the
 * source cell it came from.
 */
#include "engine/filter_data_reader.h"

#include <gtest/gtest.h>

#include "options/fake_session_classes.h"

namespace ferrox {
namespace {

using testing::MakeFakeTable;
using testing::TFakeDataReader;

TEST(PartColumnDataReaderTest, YieldsTheSelectedColumnsInSelectionOrder) {
  TFakeDataReader source(MakeFakeTable(4, 2));
  // Repeats are allowed: output column i is source column selection[i], so output column 2 is col3
  // again.
  TPartColumnDataReader reader(&source, {"3", "0", "3"});
  EXPECT_EQ(reader.ColumnCount(), 3);
  EXPECT_EQ(reader.ColumnName(0), "col3");
  EXPECT_EQ(reader.ColumnName(1), "col0");
  reader.Open();
  // After Open the reader stands on its first row, numbered 1.
  EXPECT_EQ(reader.CurrentIndex(), 1);
  EXPECT_EQ(reader.Value(0), "r0c3");
  EXPECT_EQ(reader.Value(1), "r0c0");
  EXPECT_EQ(reader.FilteredValue(2), "r0c3");
  reader.Next();
  EXPECT_EQ(reader.Value(1), "r1c0");
  EXPECT_EQ(reader.RowCount(), 2);
  // An output index past the selection, or a negative one, throws Error.
  EXPECT_THROW(reader.Value(3), Error);
  EXPECT_THROW(reader.ColumnName(-1), Error);
}

TEST(PartColumnDataReaderTest, ASelectionThatIsNotANumberIsRefused) {
  TFakeDataReader source(MakeFakeTable(2, 1));
  // Empty text, trailing letters and a leading space are all refused. The constructor throws and
  // quotes the offending text in the message.
  for (const char* text : {"a", "", "1x", " 1"}) {
    SCOPED_TRACE(text);
    try {
      TPartColumnDataReader reader(&source, {"0", text});
      ADD_FAILURE() << "no exception";
    } catch (const Error& error) {
      EXPECT_STREQ(error.what(),
                   ("'" + std::string(text) + "' is not a valid integer value").c_str());
    }
  }
}

TEST(PartColumnDataReaderTest, AdapterReplacesItsPreviousReader) {
  TFakeDataReader source(MakeFakeTable(3, 1));
  TPartColumnDataReaderAdapter adapter;
  TDataReader* first = adapter.GetReader(&source, {"2"});
  EXPECT_EQ(first->ColumnName(0), "col2");
  // Asking again yields a reader for the new selection in place of the first; the first pointer is
  // not used after this.
  TDataReader* second = adapter.GetReader(&source, {"1", "0"});
  EXPECT_EQ(second->ColumnCount(), 2);
  EXPECT_EQ(second->ColumnName(0), "col1");
}

TEST(PartRowDataReaderTest, RowCountIsTheRowsLeftAfterTheSkipUpToTheLimit) {
  const struct {
    long long sourceRows, limit, firstRow, expected;
  } cases[] = {
      {100, 10, 1, 10},   // min(100, 10)
      {100, 10, 96, 5},   // only 5 rows after skipping 95
      {100, 10, 101, 0},  // everything skipped
      {100, 10, 151, 0},  // skipping past the end never counts below 0
      {100, 0, 1, 0},    {0, 10, 1, 0}, {7, 100, 3, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.sourceRows) + " rows, limit " + std::to_string(c.limit) +
                 ", first " + std::to_string(c.firstRow));
    TFakeDataReader source(MakeFakeTable(1, static_cast<int>(c.sourceRows)));
    TPartRowDataReader reader(&source, c.limit, c.firstRow);
    EXPECT_EQ(reader.RowCount(), c.expected);
  }
}

TEST(PartRowDataReaderTest, IndexesCountFromTheFirstRowOfThePart) {
  TFakeDataReader source(MakeFakeTable(2, 20));
  // Part index i maps to source index i + firstRow - 1. So part row 1 is source row 6, whose cells
  // read r5 because the fake table counts rows from zero.
  TPartRowDataReader reader(&source, 5, 6);  // skip 5 rows, take 5
  reader.Open();
  reader.GotoIndex(1);
  EXPECT_EQ(source.CurrentIndex(), 6);
  EXPECT_EQ(reader.CurrentIndex(), 1);
  EXPECT_EQ(reader.Value(0), "r5c0");
  reader.GotoIndex(3);
  EXPECT_EQ(source.CurrentIndex(), 8);
  EXPECT_EQ(reader.CurrentIndex(), 3);
  reader.Next();
  EXPECT_EQ(reader.CurrentIndex(), 4);
  EXPECT_EQ(reader.Value(1), "r8c1");
}

}  // namespace
}  // namespace ferrox

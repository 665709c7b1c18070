/*
 * Checks that a row-range reader over a 20-row source whose row count is reported as unknown (-1)
 * gives the requested limit, 0 or 10, as a known row count.
 */
#include <gtest/gtest.h>

#include "engine/filter_data_reader.h"
#include "options/fake_session_classes.h"

namespace ferrox {
namespace {

using testing::MakeFakeTable;
using testing::TFakeDataReader;

TEST(PartRowDataReaderTest, AnUncountedSourceRangesOverTheLimit) {
  TFakeDataReader source(MakeFakeTable(1, 20));
  source.SetReportedRowCount(-1);
  for (long long limit : {0LL, 10LL}) {
    TPartRowDataReader range(&source, limit, 6);
    EXPECT_EQ(range.RowCount(), limit);
    EXPECT_FALSE(range.IsRowCountUnknown());
  }
}

}  // namespace
}  // namespace ferrox

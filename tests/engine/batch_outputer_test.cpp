/*
 * Tests how TProgressBatchOutputer turns per-item reports from a batch run into a progress bar and
 * three labels: status, percent and error. SetUp attaches recording controls and resets the
 * outputer. ReportItem replays the calls the executor makes for each item: item name, status, row
 * count (skipped for a failed item), then target name. The bar only moves once both names are
 * known and the status is not Failed.
 */
#include "engine/batch_outputer.h"

#include <gtest/gtest.h>

#include "engine/recording_controls.h"

namespace ferrox {
namespace {

using testing::TRecordingLabel;
using testing::TRecordingProgressBar;

class ProgressBatchOutputerTest : public ::testing::Test {
 protected:
  // SetControls comes before Reset so that the reset clears these controls.
  void SetUp() override {
    outputer.SetControls(&bar, &status, "tables", &percent, &error);
    outputer.Reset();
  }

  // What the executor reports for a finished item.
  void ReportItem(const std::string& source, const std::string& result, long long rows,
                  const std::string& dest) {
    outputer.SetItem(source);
    outputer.SetStatus(result);
    // A failed item reports no row count.
    if (result != "Failed") outputer.SetRecordCount(rows);
    outputer.SetDest(dest);
  }

  TRecordingProgressBar bar;
  TRecordingLabel status, percent, error;
  TProgressBatchOutputer outputer;
};

// Attaching controls sets the step back to 1, even after it was set to 7, and takes the unit shown
// in the texts.
TEST_F(ProgressBatchOutputerTest, ControlsCountItemsOneByOneInTheGivenUnit) {
  outputer.Monitor().SetStep(7);
  outputer.SetControls(&bar, &status, "tables", &percent, &error);
  EXPECT_EQ(outputer.Monitor().Step(), 1);
  EXPECT_EQ(outputer.Monitor().Unit(), "tables");
}

// Two of three items are not failed: 2/3 is 66.7, which shows as 67 %. The status text counts
// finished items, not rows.
TEST_F(ProgressBatchOutputerTest, FailedItemDoesNotAdvanceTheBar) {
  outputer.SetItemCount(3);
  EXPECT_EQ(bar.Max(), 3);
  ReportItem("a", "Success", 10, "A");
  EXPECT_EQ(bar.Position(), 1);
  ReportItem("b", "Failed", 0, "B");
  EXPECT_EQ(bar.Position(), 1);
  ReportItem("c", "Partly", 4, "C");
  EXPECT_EQ(bar.Position(), 2);
  EXPECT_EQ(outputer.ItemsNotFailed(), 2);
  EXPECT_EQ(percent.Text(), "67 %");
  EXPECT_EQ(status.Text(), "2 tables / 3 tables    Elapsed: 00:00:00    Remaining: 00:00:00");
}

// The bar stays still after SetRecordCount and moves on SetDest. Naming the next item sets
// RecordCount back to 0, and that item's count alone does not move the bar.
TEST_F(ProgressBatchOutputerTest, ProgressWaitsUntilBothNamesAreKnown) {
  outputer.SetItemCount(2);
  bar.positions.clear();
  outputer.SetItem("a");
  outputer.SetStatus("Success");
  outputer.SetRecordCount(10);
  EXPECT_TRUE(bar.positions.empty());
  EXPECT_EQ(outputer.RecordCount(), 10);
  outputer.SetDest("A");
  EXPECT_EQ(bar.positions, (std::vector<long long>{1}));
  outputer.SetItem("b");
  EXPECT_EQ(outputer.RecordCount(), 0);
  outputer.SetRecordCount(3);
  EXPECT_EQ(bar.positions.size(), 1u);
}

// The total is appended after four spaces, and the hint mirrors the full status text.
TEST_F(ProgressBatchOutputerTest, TotalRecordsIsAppendedToTheStatusText) {
  outputer.SetItemCount(1);
  ReportItem("a", "Success", 300, "A");
  const std::string before = status.Text();
  outputer.SetTotalRecords(300);
  EXPECT_EQ(status.Text(), before + "    Total Records: 300");
  EXPECT_EQ(status.hint, status.Text());
}

TEST_F(ProgressBatchOutputerTest, NoticeGoesToTheErrorLabel) {
  outputer.ShowNotice("2 of 3 tables failed");
  EXPECT_EQ(error.Text(), "2 of 3 tables failed");
  EXPECT_EQ(error.hint, "2 of 3 tables failed");
}

// The start time is set to 0 first, so the check after Reset shows that the clock was restarted.
TEST_F(ProgressBatchOutputerTest, ResetClearsCountersDisplayAndRestartsTheClock) {
  outputer.SetItemCount(2);
  ReportItem("a", "Success", 5, "A");
  outputer.ShowNotice("notice");
  outputer.Monitor().SetStartTime(0);
  outputer.Reset();
  EXPECT_EQ(outputer.ItemsNotFailed(), 0);
  EXPECT_EQ(outputer.ItemCount(), 0);
  EXPECT_EQ(outputer.RecordCount(), 0);
  EXPECT_GT(outputer.Monitor().StartTime(), 0);
  EXPECT_EQ(bar.Position(), 0);
  for (const TRecordingLabel* label : {&status, &percent, &error}) EXPECT_EQ(label->Text(), "");
  bar.positions.clear();
  outputer.SetStatus("Success");  // no item named since the reset
  EXPECT_TRUE(bar.positions.empty());
}

}  // namespace
}  // namespace ferrox

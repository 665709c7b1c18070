/*
 * Tests the GUI progress monitor against recording controls: each test sets a maximum, step or
 * unit, drives Progress or Finish, then reads back the bar's maximum and positions and the labels'
 * texts, hints and change counts. SetUp wires one bar and three labels, and StartedAgo moves the
 * start time back on the tick counter so the elapsed and remaining times in the status text come
 * out fixed.
 */
#include "engine/progress_monitor.h"

#include <gtest/gtest.h>

#include "engine/recording_controls.h"
#include "platform/tick_counter.h"

namespace ferrox {
namespace {

using testing::TRecordingLabel;
using testing::TRecordingProgressBar;

class GUIProgressMonitorTest : public ::testing::Test {
 protected:
  void SetUp() override { monitor.SetControls(&bar, &status, &percent, &error); }

  // The monitor's clock as if the run had started that many milliseconds ago.
  void StartedAgo(double milliseconds) {
    // Subtracting from the current tick count makes the elapsed time equal the given milliseconds
    // when Progress follows at once.
    monitor.SetStartTime(static_cast<double>(GetTickCount()) - milliseconds);
  }

  TRecordingProgressBar bar;
  TRecordingLabel status, percent, error;
  TGUIProgressMonitor monitor;
};

TEST_F(GUIProgressMonitorTest, StatusTextNamesCountTotalElapsedAndRemaining) {
  monitor.SetMax(200);
  StartedAgo(10000);
  monitor.Progress(50);
  // 10 s for 50 of 200 records is 5 records a second, so the 150 still to go give 30 s remaining;
  // 50 of 200 is 25 %.
  EXPECT_EQ(status.Text(), "50 records / 200 records    Elapsed: 00:00:10    Remaining: 00:00:30");
  EXPECT_EQ(status.hint, status.Text());
  EXPECT_EQ(percent.Text(), "25 %");
  EXPECT_EQ(bar.Max(), 200);
  EXPECT_EQ(bar.Position(), 50);
}

TEST_F(GUIProgressMonitorTest, UnitWordIsUsedOnBothSides) {
  monitor.SetUnit("tables");
  monitor.SetMax(4);
  monitor.Progress(0);
  EXPECT_EQ(status.Text(), "0 tables / 4 tables    Elapsed: 00:00:00    Remaining: 00:00:00");
}

TEST_F(GUIProgressMonitorTest, PercentIsRoundedToAWholeNumber) {
  struct Case {
    long long position, max;
    const char* text;
  };
  // 1/3 is 33.3 and rounds to 33, 2/3 is 66.7 and rounds to 67, 999/1000 rounds up to 100; the
  // last case uses counts beyond 32-bit range.
  for (const Case& c : {Case{0, 7, "0 %"}, Case{1, 3, "33 %"}, Case{2, 3, "67 %"},
                        Case{999, 1000, "100 %"}, Case{5000000000LL, 10000000000LL, "50 %"}}) {
    SCOPED_TRACE(c.text);
    monitor.SetMax(c.max);
    monitor.Progress(c.position);
    EXPECT_EQ(percent.Text(), c.text);
  }
}

TEST_F(GUIProgressMonitorTest, ProgressShowsOnlyMultiplesOfTheStep) {
  monitor.SetMax(5000);
  monitor.SetStep(50);
  for (long long row = 1; row <= 120; ++row) monitor.Progress(row);
  // With step 50, only rows 50 and 100 of 1 to 120 reach the bar and the status label; 100 of 5000
  // is 2 %.
  EXPECT_EQ(bar.positions, (std::vector<long long>{50, 100}));
  EXPECT_EQ(status.textChanges, 2);
  EXPECT_EQ(percent.Text(), "2 %");
}

TEST_F(GUIProgressMonitorTest, StepIsAtLeastOne) {
  for (long long step : {0LL, -5LL}) {
    monitor.SetStep(step);
    EXPECT_EQ(monitor.Step(), 1);
  }
}

TEST_F(GUIProgressMonitorTest, UnknownMaximumGrowsTheBarAndLeavesRemainingAtZero) {
  monitor.SetMax(-1);
  EXPECT_TRUE(monitor.IsMaxUnknown());
  EXPECT_EQ(monitor.Max(), -1);
  // With -1 the bar's maximum stays 0 until a position arrives; then it is one more than the
  // position (6 for 5), the status shows "> 5", and the percent label is never set.
  EXPECT_EQ(bar.Max(), 0);
  StartedAgo(4000);
  monitor.Progress(5);
  EXPECT_EQ(bar.Max(), 6);
  EXPECT_EQ(bar.Position(), 5);
  EXPECT_EQ(status.Text(), "5 records / > 5 records    Elapsed: 00:00:04    Remaining: 00:00:00");
  EXPECT_EQ(percent.textChanges, 0);
  monitor.Finish(7);
  EXPECT_EQ(bar.Max(), 7);
  EXPECT_EQ(bar.Position(), 7);
}

TEST_F(GUIProgressMonitorTest, ZeroMaximumShowsTheCountAsLowerBound) {
  monitor.SetMax(0);
  EXPECT_FALSE(monitor.IsMaxUnknown());
  monitor.Progress(3);
  // A maximum of 0 counts as known, yet the count is shown as a lower bound and the bar stays at
  // 0.
  EXPECT_EQ(status.Text(), "3 records / > 3 records    Elapsed: 00:00:00    Remaining: 00:00:00");
  EXPECT_EQ(bar.Position(), 0);
  EXPECT_EQ(percent.textChanges, 0);
}

TEST_F(GUIProgressMonitorTest, PositionPastTheMaximumStaysOnTheBarWithNothingRemaining) {
  monitor.SetMax(10);
  StartedAgo(5000);
  monitor.Progress(12);
  // The bar is held at its maximum, 10, while the status text still shows the real count, 12.
  EXPECT_EQ(bar.Position(), 10);
  EXPECT_EQ(status.Text(), "12 records / 10 records    Elapsed: 00:00:05    Remaining: 00:00:00");
}

TEST_F(GUIProgressMonitorTest, FinishShowsAnyPositionRegardlessOfStep) {
  monitor.SetMax(300);
  monitor.SetStep(100);
  monitor.Finish(57);
  // Finish ignores the step: 57 is no multiple of 100 but is shown, and 57 of 300 rounds to 19 %;
  // the status text is not set.
  EXPECT_EQ(bar.Position(), 57);
  EXPECT_EQ(bar.Max(), 300);
  EXPECT_EQ(percent.Text(), "19 %");
  EXPECT_EQ(status.textChanges, 0);
}

TEST_F(GUIProgressMonitorTest, TextsAlsoBecomeHints) {
  monitor.SetErrorText("Error, please see log.    ");
  EXPECT_EQ(error.Text(), "Error, please see log.    ");
  EXPECT_EQ(error.hint, "Error, please see log.    ");
  monitor.SetStatusText("Converting...");
  EXPECT_EQ(status.hint, "Converting...");
  EXPECT_EQ(monitor.StatusText(), "Converting...");
}

TEST_F(GUIProgressMonitorTest, ResetEmptiesLabelsAndBar) {
  monitor.SetMax(10);
  monitor.Progress(5);
  monitor.SetErrorText("bad");
  monitor.Reset();
  EXPECT_EQ(bar.Position(), 0);
  for (const TRecordingLabel* label : {&status, &percent, &error}) EXPECT_EQ(label->Text(), "");
  EXPECT_EQ(status.hint, "");
  EXPECT_EQ(error.hint, "");
}

// Without SetControls every call still works and the defaults hold: unit "records", step 1, empty
// status text.
TEST(GUIProgressMonitorWithoutControlsTest, WorksWithoutAnyControl) {
  TGUIProgressMonitor monitor;
  monitor.SetMax(-1);
  monitor.Progress(1);
  monitor.Finish(2);
  monitor.SetErrorText("x");
  monitor.Reset();
  EXPECT_EQ(monitor.StatusText(), "");
  EXPECT_EQ(monitor.Unit(), "records");
  EXPECT_EQ(monitor.Step(), 1);
}

}  // namespace
}  // namespace ferrox

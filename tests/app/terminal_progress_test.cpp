/*
 * Tests the progress line text and how TTerminalProgress redraws it on a stream. Line formats the
 * row count with thousands separators and a rate of rows over seconds. When the total is known and
 * nonzero, it adds a percentage, and a time left while rows remain. The object writes the line
 * after a carriage return and ends it with an erase-to-end-of-line sequence, limiting redraws by
 * the clock times it is given.
 */
#include "app/terminal_progress.h"

#include <gtest/gtest.h>

#include <sstream>

namespace ferrox {
namespace {

using namespace std::chrono_literals;

// Worked case: 1,000 rows in 10 s gives 100 rows/s, and the 999,000 rows left take 9,990 s, shown
// as 2:46:30. The percentage drops the fraction, so 0.1% shows as 0%. A negative total drops the
// total, share and time, and a finished line shows no time left.
TEST(TerminalProgress, LineSaysRowsRateShareAndTimeLeft) {
  const struct {
    long long rows;
    long long total;
    double seconds;
    const char* expected;
  } cases[] = {
      {250000, 1000000, 5, "t: 250,000 of 1,000,000 rows, 50,000 rows/s, 25%, 0:15 left"},
      {1000000, 1000000, 20, "t: 1,000,000 of 1,000,000 rows, 50,000 rows/s, 100%"},
      {1000, 1000000, 10, "t: 1,000 of 1,000,000 rows, 100 rows/s, 0%, 2:46:30 left"},
      {7000, -1, 2, "t: 7,000 rows, 3,500 rows/s"},
      {0, 0, 0, "t: 0 of 0 rows, 0 rows/s"},
      {90, 100, 0.5, "t: 90 of 100 rows, 180 rows/s, 90%, 0:00 left"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TTerminalProgress::Line("t", c.rows, c.total, c.seconds), c.expected);
  }
}

// The line is redrawn in place at most four times a second and erased before other output.
TEST(TerminalProgress, RedrawsAtMostFourTimesASecondAndClearsItsLine) {
  std::ostringstream terminal;
  TTerminalProgress progress(terminal);
  // Times are offsets from one fixed point, so the test controls the clock fully. The update at
  // 100 ms comes too soon after the start to draw anything.
  const auto start = TTerminalProgress::TClock::time_point{} + 1h;
  progress.Clear();
  EXPECT_EQ(terminal.str(), "") << "nothing shown, nothing erased";
  progress.Start("From Table: s.t", 100, start);
  progress.Update(10, start + 100ms);
  EXPECT_EQ(terminal.str(), "");
  // At 300 ms, 30 rows give 100 rows/s, and the 70 rows left take 0.7 s, shown as 0:01 in whole
  // seconds.
  progress.Update(30, start + 300ms);
  const std::string first = terminal.str();
  EXPECT_EQ(first, "\rFrom Table: s.t: 30 of 100 rows, 100 rows/s, 30%, 0:01 left\x1b[K");
  // At 400 ms, only 100 ms have passed since the last draw, so the output stays the same. At 600
  // ms, 300 ms have passed and the line is redrawn.
  progress.Update(40, start + 400ms);
  EXPECT_EQ(terminal.str(), first);
  progress.Update(60, start + 600ms);
  EXPECT_NE(terminal.str(), first);
  progress.Clear();
  EXPECT_EQ(terminal.str().substr(terminal.str().size() - 4), "\r\x1b[K");
  const std::size_t cleared = terminal.str().size();
  progress.Clear();
  EXPECT_EQ(terminal.str().size(), cleared) << "erased once";
}

}  // namespace
}  // namespace ferrox

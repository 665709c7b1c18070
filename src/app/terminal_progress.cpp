/*
 * Draws, redraws and erases one progress line on a stream by returning to the line's start with a
 * carriage return and erasing the rest with an escape sequence. Start clears any line already
 * shown and resets the item's state, Update redraws no more often than kRedrawInterval, and Clear
 * erases what is shown. Line builds the text; Grouped and Duration format its numbers.
 */
#include "app/terminal_progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ostream>

namespace ferrox {
namespace {

/// 1234567 as "1,234,567".
std::string Grouped(long long number) {
  // The digits of the magnitude are grouped; the sign is put back afterwards.
  std::string digits = std::to_string(number < 0 ? -number : number);
  // Commas go in from the right every three digits: 1234567 becomes "1234,567" at 4, then
  // "1,234,567" at 1.
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<size_t>(at), ",");
  }
  return number < 0 ? "-" + digits : digits;
}

std::string Duration(double seconds) {
  // Rounds to the nearest second: 3725.4 gives 3725, "1:02:05"; 125 gives "2:05".
  const long long whole = static_cast<long long>(seconds + 0.5);
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                  whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
  }
  return text;
}

}  // namespace

void TTerminalProgress::Start(const std::string& label, long long totalRows,
                              TClock::time_point now) {
  // Erases a line left by the previous item before the new one is set up.
  Clear();
  label_ = label;
  totalRows_ = totalRows;
  start_ = now;
  lastDraw_ = now;
  started_ = true;
}

void TTerminalProgress::Update(long long rows, TClock::time_point now) {
  // Nothing is drawn before Start. Since Start sets lastDraw_ to its time, the first drawing waits
  // one interval.
  if (!started_ || now - lastDraw_ < kRedrawInterval) return;
  lastDraw_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  // Back to the line's start, the text, then erase what a longer earlier text left.
  stream_ << '\r' << Line(label_, rows, totalRows_, seconds) << "\x1b[K" << std::flush;
  shown_ = true;
}

void TTerminalProgress::Clear() {
  if (!shown_) return;
  stream_ << "\r\x1b[K" << std::flush;
  shown_ = false;
}

std::string TTerminalProgress::Line(const std::string& label, long long rows, long long totalRows,
                                    double seconds) {
  std::string line = label + ": " + Grouped(rows);
  if (totalRows >= 0) line += " of " + Grouped(totalRows);
  line += " rows";
  // A zero elapsed time gives rate 0 rather than a division by zero.
  const double rate = seconds > 0 ? rows / seconds : 0;
  line += ", " + Grouped(static_cast<long long>(rate + 0.5)) + " rows/s";
  if (totalRows > 0) {
    // Capped at 100 when rows exceed the total; 250 of 1000 gives 25%.
    const long long percent = std::min(100LL, rows * 100 / totalRows);
    line += ", " + std::to_string(percent) + "%";
    // 500 of 2000 rows at 100 rows/s leaves 15 seconds, shown as "0:15 left".
    if (rate > 0 && rows < totalRows) {
      line += ", " + Duration(static_cast<double>(totalRows - rows) / rate) + " left";
    }
  }
  return line;
}

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace ferrox

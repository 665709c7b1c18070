#pragma once

#include <chrono>
#include <iosfwd>
#include <string>

namespace ferrox {

/// One line of progress on a terminal for the item being copied: its rows, rows per second and,
/// when the row count is known, the percent done and the time left. Redrawn in place at most
/// four times a second; cleared before any other line is written, so messages never mix with it.
class TTerminalProgress {
 public:
  using TClock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kRedrawInterval{250};

  explicit TTerminalProgress(std::ostream& stream) : stream_(stream) {}

  /// An item starts: label names it; totalRows is -1 when unknown.
  void Start(const std::string& label, long long totalRows, TClock::time_point now);
  /// The rows done so far; draws when the last drawing is old enough.
  void Update(long long rows, TClock::time_point now);
  /// Erases the line when one is shown.
  void Clear();

  /// The text of the line (without the terminal's control characters).
  static std::string Line(const std::string& label, long long rows, long long totalRows,
                          double seconds);

 private:
  std::ostream& stream_;
  std::string label_;
  long long totalRows_ = -1;
  TClock::time_point start_{};
  TClock::time_point lastDraw_{};
  bool started_ = false;
  bool shown_ = false;
};

/// Whether standard error is a terminal (a person watches the run).
bool StandardErrorIsTerminal();

}  // namespace ferrox

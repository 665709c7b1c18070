#pragma once

#include <string>

namespace ferrox {

class TMemoryLogAppender;

/// The debug log: every line of the "Global" logger, kept in memory (up to 524288 characters)
/// for the log viewer and the error report.
class TDebugHelper {
 public:
  /// The memory log itself; it lives until the program ends.
  static TMemoryLogAppender& DebugLog();
  /// Attaches the debug log to "Global" with threshold debug (again: no effect).
  static void Attach();
  /// What the debug log holds, lines joined with CR LF.
  static std::string DebugLogText();
  static void ClearDebugLog();
};

}  // namespace ferrox

#pragma once

#include <functional>
#include <memory>
#include <string>

namespace ferrox {

class TMemoryLogAppender;

/// Tells whether anything went wrong during the window run: a small memory log of the errors
/// on "Global", which exists only between Start and Stop. When errors were logged, the window's
/// error report is offered for them.
class TExceptionStat {
 public:
  /// Creates the error log (threshold error, 1024 characters) and attaches it to "Global".
  static void Start();
  /// Detaches and frees the error log.
  static void Stop();
  /// The error log while started; nullptr otherwise.
  static TMemoryLogAppender* ErrorLog();

  /// The error log holds text.
  static bool HasErrors();
  static void ClearErrors();
  /// When errors were logged, shows the report for text, then clears the errors. Without an
  /// error log (outside the window run) it does nothing.
  static void ReportIfAny(const std::string& text);
  /// Shows the error report for text through the installed hook; without one, does nothing.
  static void ShowReport(const std::string& text);
  /// The error report, installed by the window library.
  static std::function<void(const std::string&)>& ReportHook();
};

}  // namespace ferrox

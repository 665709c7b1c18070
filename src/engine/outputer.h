#pragma once

#include <string>

#include "engine/progress_monitor.h"

namespace ferrox {

class TConvertStatus;
class TLabelControl;
class TMemoControl;
class TProgressBarControl;

/// Carries what happens during a conversion to the user; every message also goes to the log
/// file when one is set.
class TOutputer {
 public:
  virtual ~TOutputer() = default;

  /// Attaches the outputer to the status of the converter whose run it shows.
  virtual void BindStatus(TConvertStatus& status) = 0;
  /// Clears what an earlier run left on display.
  virtual void Init() {}
  /// Appends "[" + time + "] " + text + CR LF to the log file when one is set; throws Error
  /// naming the file when it cannot be written.
  virtual void Output(const std::string& text);

  /// Empty: no log file.
  void SetLogFile(std::string fileName) { logFile_ = std::move(fileName); }
  const std::string& LogFile() const { return logFile_; }

 private:
  std::string logFile_;
};

/// An outputer that reacts to the hooks of a converter's status.
class TConvertOutputer : public TOutputer {
 public:
  /// Installs the five handlers into the status's hooks (replacing any there). The status
  /// must not fire its hooks once this outputer is gone.
  void BindStatus(TConvertStatus& status) override;
  TConvertStatus* Status() const { return status_; }

  virtual void OnRowError(TConvertStatus& status) = 0;
  virtual void OnStopMessage(TConvertStatus& status) = 0;
  virtual void OnConvertStart(TConvertStatus& status) = 0;
  virtual void OnConvertEnd(TConvertStatus& status) = 0;
  virtual void OnRowDone(TConvertStatus& status) = 0;

 private:
  TConvertStatus* status_ = nullptr;
};

/// The command line's outputer: row errors, stop messages and end lines go to the log file.
class TLogConvertOutputer : public TConvertOutputer {
 public:
  void OnRowError(TConvertStatus& status) override;
  void OnStopMessage(TConvertStatus& status) override;
  /// Says where a resumed item starts.
  void OnConvertStart(TConvertStatus& status) override;
  /// The verification's detail (when verified), the descriptions and the end line.
  void OnConvertEnd(TConvertStatus& status) override;
  void OnRowDone(TConvertStatus&) override {}

  /// The summary line of a run: records, elapsed time, failed and skipped rows, and what
  /// verifying found.
  static std::string EndLine(const TConvertStatus& status);
};

/// The execution page's outputer: messages go to the output memo, progress to a bar and labels.
class TProgressConvertOutputer : public TConvertOutputer {
 public:
  /// The page's controls (not owned; any may be null).
  void SetControls(TProgressBarControl* progressBar, TLabelControl* statusLabel,
                   TMemoControl* outputMemo, TLabelControl* percentLabel,
                   TLabelControl* errorLabel);

  /// Clears the memo and resets the monitor.
  void Init() override;
  /// Adds the text to the memo, then writes it to the log file.
  void Output(const std::string& text) override;

  void OnRowError(TConvertStatus& status) override;
  void OnStopMessage(TConvertStatus&) override {}
  /// Restarts the clock, sets the maximum and picks a step so a run redraws about 100 times,
  /// and at most every 100 rows.
  void OnConvertStart(TConvertStatus& status) override;
  /// Shows the final count, the summary line and, after failures or a stop, the notice.
  void OnConvertEnd(TConvertStatus& status) override;
  void OnRowDone(TConvertStatus& status) override;

  /// The summary line of a run shown in the status label and the memo.
  static std::string EndLine(const TConvertStatus& status);
  /// Rows between two redraws for a run of that many rows (-1: unknown).
  static long long StepFor(long long totalRows);

  TGUIProgressMonitor& Monitor() { return monitor_; }

 private:
  TGUIProgressMonitor monitor_;
  TMemoControl* outputMemo_ = nullptr;
};

}  // namespace ferrox

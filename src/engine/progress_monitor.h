#pragma once

#include <string>

namespace ferrox {

class TProgressBarControl;
class TLabelControl;

/// Receives the progress of a run: a maximum, positions, the final count and two texts.
class TProgressMonitor {
 public:
  virtual ~TProgressMonitor() = default;
  /// The expected count; -1 when it is unknown.
  virtual void SetMax(long long max) = 0;
  virtual void Progress(long long position) = 0;
  virtual void Finish(long long position) = 0;
  virtual void Reset() = 0;
  virtual void SetErrorText(const std::string& text) = 0;
  virtual void SetStatusText(const std::string& text) = 0;
};

/// A monitor that shows nothing, for runs without a display.
class TMockProgressMonitor : public TProgressMonitor {
 public:
  void SetMax(long long) override {}
  void Progress(long long) override {}
  void Finish(long long) override {}
  void Reset() override {}
  void SetErrorText(const std::string&) override {}
  void SetStatusText(const std::string&) override {}
};

/// Drives a progress bar and a status, a percent and an error label (none owned; any may be
/// missing). It redraws only on multiples of its step, so long runs stay cheap to display.
class TGUIProgressMonitor : public TProgressMonitor {
 public:
  TGUIProgressMonitor();

  void SetControls(TProgressBarControl* progressBar, TLabelControl* statusLabel,
                   TLabelControl* percentLabel, TLabelControl* errorLabel);

  /// -1 makes the maximum unknown: the bar then grows with the positions.
  void SetMax(long long max) override;
  /// Shows the position, percent, elapsed and remaining time when it is a multiple of the step.
  void Progress(long long position) override;
  /// Shows the final position whatever the step; an unknown maximum becomes the position.
  void Finish(long long position) override;
  /// Position 0; status, percent and error labels emptied.
  void Reset() override;
  void SetErrorText(const std::string& text) override;
  void SetStatusText(const std::string& text) override;

  /// Text of the status label (empty without one).
  std::string StatusText() const;

  long long Max() const { return max_; }
  bool IsMaxUnknown() const { return maxUnknown_; }
  long long Step() const { return step_; }
  /// Values below 1 become 1.
  void SetStep(long long step);
  const std::string& Unit() const { return unit_; }
  void SetUnit(std::string unit) { unit_ = std::move(unit); }
  /// Tick count in milliseconds the elapsed time is measured from.
  double StartTime() const { return startTime_; }
  void SetStartTime(double ticks) { startTime_ = ticks; }
  /// Start time := now.
  void Restart();

 private:
  void ShowPosition(long long position);
  void ShowPercent(long long position);

  TProgressBarControl* progressBar_ = nullptr;
  TLabelControl* statusLabel_ = nullptr;
  TLabelControl* percentLabel_ = nullptr;
  TLabelControl* errorLabel_ = nullptr;
  double startTime_ = 0;
  long long max_ = 0;
  bool maxUnknown_ = false;
  long long step_ = 1;
  std::string unit_ = "records";
};

}  // namespace ferrox

/*
 * Turns the run positions a converter reports into a progress bar, a percent label, a status line
 * with elapsed and remaining time, and an error label, each of which may be absent. SetMax decides
 * whether the bar has a fixed maximum or grows with the positions; Progress redraws only on
 * multiples of the step, while Finish always redraws. Restart sets the tick count that elapsed
 * time is measured from, so it belongs at the start of a run.
 */
#include "engine/progress_monitor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "db/db_utils.h"
#include "engine/progress_controls.h"
#include "platform/tick_counter.h"

namespace ferrox {
namespace {

// The hint repeats the text, so a line too long for the label can still be read in full.
void SetLabel(TLabelControl* label, const std::string& text) {
  if (!label) return;
  label->SetText(text);
  label->SetHint(text);
}

}  // namespace

TGUIProgressMonitor::TGUIProgressMonitor() { Restart(); }

void TGUIProgressMonitor::SetControls(TProgressBarControl* progressBar, TLabelControl* statusLabel,
                                      TLabelControl* percentLabel, TLabelControl* errorLabel) {
  progressBar_ = progressBar;
  statusLabel_ = statusLabel;
  percentLabel_ = percentLabel;
  errorLabel_ = errorLabel;
}

void TGUIProgressMonitor::SetStep(long long step) { step_ = std::max(step, 1LL); }

void TGUIProgressMonitor::Restart() { startTime_ = static_cast<double>(GetTickCount()); }

void TGUIProgressMonitor::SetMax(long long max) {
  max_ = max;
  maxUnknown_ = max == -1;
  if (progressBar_) progressBar_->SetMax(maxUnknown_ ? 0 : max);
}

void TGUIProgressMonitor::ShowPosition(long long position) {
  if (!progressBar_) return;
  // With an unknown maximum the bar stays one past the position, so it never shows as full before
  // Finish.
  if (maxUnknown_) progressBar_->SetMax(position + 1);
  const long long barMax = std::max(progressBar_->Max(), 0LL);
  progressBar_->SetPosition(std::clamp(position, 0LL, barMax));
}

void TGUIProgressMonitor::ShowPercent(long long position) {
  // A maximum of 0 or -1 (unknown) gives no percent and avoids dividing by zero.
  if (max_ <= 0 || !percentLabel_) return;
  char text[64];
  std::snprintf(text, sizeof text, "%.0f %%",
                static_cast<double>(position) * 100.0 / static_cast<double>(max_));
  percentLabel_->SetText(text);
}

void TGUIProgressMonitor::Progress(long long position) {
  // With step 100, position 250 draws nothing but 300 does.
  if (position % step_ != 0) return;
  ShowPosition(position);
  ShowPercent(position);
  const std::string total = max_ > 0 ? std::to_string(max_) : "> " + std::to_string(position);
  const double elapsed = static_cast<double>(GetTickCount()) - startTime_;
  double remaining = 0;
  if (position > 0 && max_ > 0) {
    // Remaining time scales elapsed time by the rows left: 2000 ms at 250 of 1000 rows gives 2000
    // * 750 / 250 = 6000 ms.
    remaining = elapsed * static_cast<double>(max_ - position) / static_cast<double>(position);
  }
  // A position past the maximum has nothing left to wait for, not a negative time.
  remaining = std::max(remaining, 0.0);
  SetStatusText(std::to_string(position) + " " + unit_ + " / " + total + " " + unit_ +
                "    Elapsed: " + FormatElapsed(std::llround(std::max(elapsed, 0.0))) +
                "    Remaining: " + FormatElapsed(std::llround(remaining)));
}

void TGUIProgressMonitor::Finish(long long position) {
  ShowPosition(position);
  // ShowPosition has just set the bar's maximum to position + 1, so this makes the bar end full.
  if (maxUnknown_ && progressBar_) progressBar_->SetMax(position);
  ShowPercent(position);
}

void TGUIProgressMonitor::Reset() {
  if (progressBar_) progressBar_->SetPosition(0);
  SetStatusText("");
  if (percentLabel_) percentLabel_->SetText("");
  SetErrorText("");
}

void TGUIProgressMonitor::SetErrorText(const std::string& text) { SetLabel(errorLabel_, text); }

void TGUIProgressMonitor::SetStatusText(const std::string& text) { SetLabel(statusLabel_, text); }

std::string TGUIProgressMonitor::StatusText() const {
  return statusLabel_ ? statusLabel_->Text() : std::string();
}

}  // namespace ferrox

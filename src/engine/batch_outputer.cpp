/*
 * Drives a progress monitor from the per-item calls of a many-item session. The bar's maximum is
 * the item count, and its position is the number of statuses other than "Failed" reported so far.
 * Progress is pushed only once the current item has both a source and a destination name, so a
 * status or record count reported before SetDest shows nothing until then. Reset clears the
 * counters and restarts the monitor's clock before a new session.
 */
#include "engine/batch_outputer.h"

namespace ferrox {

void TProgressBatchOutputer::SetControls(TProgressBarControl* progressBar,
                                         TLabelControl* statusLabel, const std::string& unit,
                                         TLabelControl* percentLabel, TLabelControl* errorLabel) {
  monitor_.SetControls(progressBar, statusLabel, percentLabel, errorLabel);
  monitor_.SetUnit(unit);
  monitor_.SetStep(1);
}

void TProgressBatchOutputer::SetItem(const std::string& sourceName) {
  sourceName_ = sourceName;
  destName_.clear();
  recordCount_ = 0;
}

void TProgressBatchOutputer::SetStatus(const std::string& status) {
  // Any text except exactly "Failed", "Partly" included, advances the bar.
  if (status != "Failed") ++itemsNotFailed_;
  Update();
}

void TProgressBatchOutputer::SetRecordCount(long long count) {
  recordCount_ = count;
  Update();
}

void TProgressBatchOutputer::SetDest(const std::string& destName) {
  destName_ = destName;
  Update();
}

void TProgressBatchOutputer::Update() {
  if (!sourceName_.empty() && !destName_.empty()) monitor_.Progress(itemsNotFailed_);
}

void TProgressBatchOutputer::Reset() {
  monitor_.Reset();
  monitor_.Restart();
  sourceName_.clear();
  destName_.clear();
  itemsNotFailed_ = 0;
  itemCount_ = 0;
  recordCount_ = 0;
}

void TProgressBatchOutputer::SetItemCount(long long count) {
  itemCount_ = count;
  monitor_.SetMax(count);
}

void TProgressBatchOutputer::SetTotalRecords(long long count) {
  // Each call appends again to whatever the status label already shows.
  monitor_.SetStatusText(monitor_.StatusText() + "    " +
                         "Total Records: " + std::to_string(count));
}

void TProgressBatchOutputer::ShowNotice(const std::string& text) { monitor_.SetErrorText(text); }

}  // namespace ferrox

#pragma once

#include <string>

#include "engine/progress_monitor.h"

namespace ferrox {

class TLabelControl;
class TProgressBarControl;

/// Shows the items of a many-item session: which item runs, how it ended, how many rows it
/// moved and where they went.
class TBatchOutputer {
 public:
  virtual ~TBatchOutputer() = default;
  /// Selects the item by its source name.
  virtual void SetItem(const std::string& sourceName) = 0;
  /// "Success", "Partly" or "Failed".
  virtual void SetStatus(const std::string& status) = 0;
  virtual void SetRecordCount(long long count) = 0;
  virtual void SetDest(const std::string& destName) = 0;
  virtual void Reset() = 0;
  virtual void SetItemCount(long long count) = 0;
  /// The rows of all items together.
  virtual void SetTotalRecords(long long count) = 0;
  virtual void ShowNotice(const std::string& text) = 0;
};

/// Shows the items done on a progress bar and labels; failed items do not advance the bar.
class TProgressBatchOutputer : public TBatchOutputer {
 public:
  /// The page's controls (not owned; any may be null) and the word the items are counted in
  /// ("tables"); every item is shown, so the step is 1.
  void SetControls(TProgressBarControl* progressBar, TLabelControl* statusLabel,
                   const std::string& unit, TLabelControl* percentLabel, TLabelControl* errorLabel);

  /// Source name := name; destination name and record count cleared.
  void SetItem(const std::string& sourceName) override;
  void SetStatus(const std::string& status) override;
  void SetRecordCount(long long count) override;
  void SetDest(const std::string& destName) override;
  /// Clears the display, the names and the counters and restarts the clock.
  void Reset() override;
  void SetItemCount(long long count) override;
  /// Appends "    Total Records: " + count to the status label's text.
  void SetTotalRecords(long long count) override;
  void ShowNotice(const std::string& text) override;

  TGUIProgressMonitor& Monitor() { return monitor_; }
  long long ItemsNotFailed() const { return itemsNotFailed_; }
  long long ItemCount() const { return itemCount_; }
  long long RecordCount() const { return recordCount_; }

 private:
  // Shows the items not failed once the current item is named on both sides.
  void Update();

  TGUIProgressMonitor monitor_;
  std::string sourceName_;
  std::string destName_;
  long long itemsNotFailed_ = 0;
  long long itemCount_ = 0;
  long long recordCount_ = 0;
};

}  // namespace ferrox

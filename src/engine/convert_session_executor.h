#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/rtti_util.h"
#include "engine/item_result.h"
#include "engine/row_converter.h"

namespace ferrox {

class TBatchOutputer;
class TConvertOutputer;
class TConvertSession;
class TTaskSession;
struct TSetRunPlan;

/// Runs a session.
class TSessionExecutor : public TObject {
 public:
  virtual void SetSession(TTaskSession* session) { session_ = session; }
  /// Runs the session; false when it could not run to the end.
  virtual bool Execute() = 0;
  virtual void Stop() = 0;

 protected:
  TTaskSession* session_ = nullptr;
};

/// Runs the items of a conversion session one after another: configures each, moves its rows
/// with the row converter, classifies it ("Success", "Partly", "Failed") and reports progress
/// and totals. A failing item never ends the session.
class TConvertSessionExecutor : public TSessionExecutor {
 public:
  TConvertSessionExecutor();
  ~TConvertSessionExecutor() override;

  void SetSession(TTaskSession* session) override;
  void SetOutputer(TConvertOutputer* outputer) { outputer_ = outputer; }
  void SetBatchOutputer(TBatchOutputer* outputer) { batchOutputer_ = outputer; }
  /// Whether Execute first writes the session to recent.<ext> in the program's data folder (the
  /// window's runs do, so the copy can be reopened; command-line runs do not).
  void SetKeepsRecentSessionCopy(bool keep) { keepsRecentSessionCopy_ = keep; }
  bool Execute() override;
  void Stop() override;
  virtual void RunItems();

  TGridDataConverter& Converter() { return converter_; }
  long long GrandTotal() const { return grandTotal_; }
  /// Items that failed or copied only partly in the last run; a set whose finishing step (the
  /// foreign keys between its tables) failed counts one more.
  int FailedItemCount() const {
    return static_cast<int>(failedLabels_.size()) + (finishFailed_ ? 1 : 0) + failedObjects_;
  }
  /// What each item of the last run did, in the order they ran (items that did not begin are
  /// not there).
  const std::vector<TItemResult>& ItemResults() const { return itemResults_; }

 private:
  /// The order of a many-table run; nothing planned when it cannot be read.
  TSetRunPlan PlanSetRun();
  /// Empties, children first, the "Replace" targets that foreign keys link, each after its
  /// item's checks; returns the items that failed, which do not run again.
  std::set<int> EmptyLinkedTargets(const TSetRunPlan& plan);
  /// Configures and copies one item; false when it failed (counted and reported).
  bool RunItem(int index);
  void Say(const std::string& text);
  void ReportFailure(const std::string& error, const std::string& context);
  void ReportItemResult(const std::string& result);
  /// Keeps the current item's counts (zero when it failed before rows moved) for the report.
  void RecordItemResult(const std::string& result, bool rowsMoved);
  /// With FailOnEmpty: whether the item read rows but wrote none (said in the log).
  bool WroteNothingFromRows(int index);
  std::string ItemLabel(int index) const;
  void KeepRecentSessionCopy();
  void SaySummary(int itemCount, int begun, const std::string& noun);
  /// The last line of a stopped run: who stopped it ("the user", "SIGTERM") after how many
  /// rows, and how many items did not begin.
  void SayStopped(const std::string& stopper, int itemsNotBegun);

  TConvertSession* convertSession_ = nullptr;
  TGridDataConverter converter_;
  TConvertOutputer* outputer_ = nullptr;
  TBatchOutputer* batchOutputer_ = nullptr;
  long long grandTotal_ = 0;
  /// Set by Stop from the UI thread while a run goes on elsewhere.
  std::atomic<bool> stopped_{false};
  bool finishFailed_ = false;
  /// Views, routines, triggers and events of a many-table run that could not be created.
  int failedObjects_ = 0;
  bool keepsRecentSessionCopy_ = false;
  std::vector<std::string> failedLabels_;
  std::vector<std::string> succeededLabels_;
  std::vector<TItemResult> itemResults_;
  std::chrono::steady_clock::time_point itemStart_;
  /// Items whose target matched their source when the session verifies, and the label and
  /// finding of each one that did not.
  int verifiedCount_ = 0;
  std::vector<std::string> differingItems_;
};

}  // namespace ferrox

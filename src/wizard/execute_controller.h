#pragma once

#include <functional>
#include <memory>
#include <string>

#include "wizard/data_convert_controller.h"

namespace ferrox {

class TConvertSession;
class TConvertSessionExecutor;
class TProgressBatchOutputer;
class TProgressConvertOutputer;
class TQtLabelControl;
class TQtMemoControl;
class TQtProgressBarControl;

/// Runs the session off the UI thread and shows its progress on the execution page; Stop
/// reaches the running executor.
class TConvertSessionExecuteController : public TDataConvertController {
 public:
  TConvertSessionExecuteController();
  ~TConvertSessionExecuteController() override;

  void InitUI() override;
  void SetSession(TConvertSession* session);
  /// Checks both connections, then starts the run; done(result) follows on the UI thread
  /// (false at once when a connection check failed). Returns whether the run started.
  bool ExecuteSession(std::function<void(bool executed)> done);
  void StopSession();
  bool Running() const { return running_; }
  /// Processes events until a run in progress has ended.
  void WaitUntilIdle();

 protected:
  TConvertSessionExecutor& Executor() const { return *executor_; }

 private:
  /// Off the UI thread: names the servers both sides reached, runs the session and writes the
  /// session's report when it names one. Whether the run succeeded.
  bool RunAndReport();

  TConvertSession* session_ = nullptr;
  std::unique_ptr<TProgressConvertOutputer> outputer_;
  std::unique_ptr<TConvertSessionExecutor> executor_;
  std::unique_ptr<TQtProgressBarControl> progressBar_;
  std::unique_ptr<TQtLabelControl> message_;
  std::unique_ptr<TQtLabelControl> notify_;
  std::unique_ptr<TQtLabelControl> percent_;
  std::unique_ptr<TQtMemoControl> output_;
  /// The object the run's completion is delivered to (gone with the controller).
  std::unique_ptr<QObject> context_;
  bool running_ = false;
};

/// Runs a many-item session: besides the item's progress, the page shows the progress over
/// the items, counted in the item noun of the source type ("tables").
class TNItemConvertSessionExecuteController : public TConvertSessionExecuteController {
 public:
  explicit TNItemConvertSessionExecuteController(const std::string& itemsWord);
  ~TNItemConvertSessionExecuteController() override;

  void InitUI() override;

 private:
  std::string itemsWord_;
  std::unique_ptr<TProgressBatchOutputer> batchOutputer_;
  std::unique_ptr<TQtProgressBarControl> batchBar_;
  std::unique_ptr<TQtLabelControl> batchMessage_;
  std::unique_ptr<TQtLabelControl> batchPercent_;
  std::unique_ptr<TQtLabelControl> batchNotify_;
};

}  // namespace ferrox

/*
 * Drives a conversion run from the wizard's execution page. The controller owns a progress
 * outputer and an executor, and InitUI wires the outputer to the page's Qt controls.
 * ExecuteSession checks both database sides, then runs RunAndReport through RunInBackground.
 * running_ stays true until the completion callback on the context object clears it, and
 * WaitUntilIdle pumps events until then so no destructor frees the outputer or executor during a
 * run. The many-item subclass attaches a batch outputer to the executor and then lets the base
 * InitUI build the per-item controls.
 */
#include "wizard/execute_controller.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QThread>

#include "app/app.h"
#include "app/run_report.h"
#include "base/global_store.h"
#include "engine/batch_outputer.h"
#include "engine/convert_session.h"
#include "engine/convert_session_executor.h"
#include "engine/outputer.h"
#include "logon/db_logon.h"
#include "logon/db_object_factory.h"
#include "logon/server_identity.h"
#include "options/convert_rows_select_options.h"
#include "ui/background_task.h"
#include "ui/message_box.h"
#include "wizard/controller_casts.h"
#include "wizard/convert_ui_package.h"
#include "wizard/qt_progress_controls.h"

namespace ferrox {
namespace {

// Reconnects a side that lost its connection; false (after a message) when that fails.
bool EnsureConnected(TDBObjectFactory* side) {
  // A side not yet chosen has nothing to reconnect, so it does not block the run.
  if (!side) return true;
  std::string failure;
  if (side->GetLogon().EnsureConnected(&failure)) return true;
  // An empty failure text means no reason was given: the caller still gets false, but no message
  // box is shown.
  if (!failure.empty()) {
    Messages().Error(nullptr, kProductTitle, QString::fromStdString(failure));
  }
  return false;
}

}  // namespace

TConvertSessionExecuteController::TConvertSessionExecuteController()
    : outputer_(std::make_unique<TProgressConvertOutputer>()),
      executor_(std::make_unique<TConvertSessionExecutor>()),
      context_(std::make_unique<QObject>()) {
  // The executor reports through the outputer, which has no controls until InitUI supplies them.
  executor_->SetOutputer(outputer_.get());
  executor_->SetKeepsRecentSessionCopy(true);
}

// Waiting here keeps the background job and its completion, which both capture this, from
// outliving the outputer, executor and controls.
TConvertSessionExecuteController::~TConvertSessionExecuteController() { WaitUntilIdle(); }

void TConvertSessionExecuteController::InitUI() {
  auto& area = AreaAs<TConvertExecuteUIPackage>(area_);
  progressBar_ = std::make_unique<TQtProgressBarControl>(area.pbConvert);
  message_ = std::make_unique<TQtLabelControl>(area.lblMessage);
  notify_ = std::make_unique<TQtLabelControl>(area.lblNotify);
  percent_ = std::make_unique<TQtLabelControl>(area.lblPercent);
  output_ = std::make_unique<TQtMemoControl>(area.memOutput);
  // The controller owns these control wrappers and the outputer gets only raw pointers, so the
  // members must live as long as the outputer writes to them.
  outputer_->SetControls(progressBar_.get(), message_.get(), output_.get(), percent_.get(),
                         notify_.get());
}

void TConvertSessionExecuteController::SetSession(TConvertSession* session) {
  session_ = session;
  executor_->SetSession(session);
}

bool TConvertSessionExecuteController::ExecuteSession(std::function<void(bool executed)> done) {
  // A second call while a run is under way, or a call before SetSession, is refused without
  // calling done.
  if (running_ || !session_) return false;
  TGlobalStore& store = GlobalStore();
  if (!EnsureConnected(store.SourceDBObjectFactory) ||
      !EnsureConnected(store.DestDBObjectFactory)) {
    // On this path done is called synchronously, unlike the background path, where the completion
    // calls it.
    done(false);
    return false;
  }
  outputer_->SetLogFile(session_->MiscOptions().LogFile);
  outputer_->Init();
  outputer_->Output("Converting...");
  running_ = true;
  // Published only for the run's duration; the completion resets it to null.
  store.CurrentConvertTypeOptions = &session_->TypeOptions();
  // Shared so the worker can store the result and the later completion can read it after the
  // worker lambda is gone.
  auto executed = std::make_shared<bool>(false);
  RunInBackground(
      context_.get(), [this, executed] { *executed = RunAndReport(); },
      [this, executed, done = std::move(done)](const std::string& error) {
        // Cleared before done runs, so done and WaitUntilIdle both see the controller as idle.
        running_ = false;
        GlobalStore().CurrentConvertTypeOptions = nullptr;
        if (!error.empty()) output_->AddLine(error);
        // A non-empty error fails the run even when the worker had stored true.
        done(*executed && error.empty());
      });
  return true;
}

bool TConvertSessionExecuteController::RunAndReport() {
  TRunReport report(FERROX_VERSION);
  const TGlobalStore& store = GlobalStore();
  // Both sides are visited with a label, and the label decides which report slot the identity
  // fills.
  for (const auto& [side, factory] : {std::pair{std::string("Source"), store.SourceDBObjectFactory},
                                      {std::string("Target"), store.DestDBObjectFactory}}) {
    // A side that is absent, not connected or without a known identity is left out of both the
    // output and the report.
    if (!factory || !factory->GetConnection().Connected()) continue;
    const std::optional<TServerIdentity>& identity = factory->GetLogon().ServerIdentity();
    if (!identity) continue;
    outputer_->Output(DescribeServerIdentity(side, *identity));
    if (side == "Source") {
      report.SetSource(*identity);
    } else {
      report.SetTarget(*identity);
    }
  }
  const bool executed = executor_->Execute();
  const std::string reportFile = session_->MiscOptions().ReportFile;
  // Without a report file, the item results are never gathered.
  if (reportFile.empty()) return executed;
  report.AddItems(executor_->ItemResults());
  // For example, Execute returning true with 2 failed items writes kExitFailure, but the method
  // still returns true.
  const bool succeeded = executed && executor_->FailedItemCount() == 0;
  try {
    report.Write(reportFile, succeeded ? kExitSuccess : kExitFailure);
  } catch (const std::exception& error) {
    outputer_->Output(error.what());
    // A report that cannot be written fails the run even when the conversion itself succeeded.
    return false;
  }
  return executed;
}

void TConvertSessionExecuteController::StopSession() {
  // Stop only signals the executor; running_ stays true until the background completion clears it.
  executor_->Stop();
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    // The display name changes only when a GUI application is running.
    app->setApplicationDisplayName("MysqlFerroxConvert Stop");
  }
}

void TConvertSessionExecuteController::WaitUntilIdle() {
  while (running_) {
    // Events must be processed so that the completion, delivered on the UI thread, can run and
    // clear running_. The short sleep keeps the loop from spinning.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(5);
  }
}

TNItemConvertSessionExecuteController::TNItemConvertSessionExecuteController(
    const std::string& itemsWord)
    : itemsWord_(itemsWord) {}

// The run must have ended before the batch outputer and its controls go.
TNItemConvertSessionExecuteController::~TNItemConvertSessionExecuteController() { WaitUntilIdle(); }

void TNItemConvertSessionExecuteController::InitUI() {
  auto& area = AreaAs<TNItemConvertExecuteUIPackage>(area_);
  // The batch outputer is attached to the executor before the base InitUI wires the per-item
  // outputer, so the executor holds both.
  batchOutputer_ = std::make_unique<TProgressBatchOutputer>();
  batchBar_ = std::make_unique<TQtProgressBarControl>(area.pbBatch);
  batchMessage_ = std::make_unique<TQtLabelControl>(area.lblBatchMessage);
  batchPercent_ = std::make_unique<TQtLabelControl>(area.lblBatchPercent);
  batchNotify_ = std::make_unique<TQtLabelControl>(area.lblBatchNotify);
  // itemsWord_ names what is counted in the batch messages, for example "tables".
  batchOutputer_->SetControls(batchBar_.get(), batchMessage_.get(), itemsWord_, batchPercent_.get(),
                              batchNotify_.get());
  Executor().SetBatchOutputer(batchOutputer_.get());
  TConvertSessionExecuteController::InitUI();
}

}  // namespace ferrox

/*
 * Runs a conversion session item by item and accounts for each one. Execute checks for a convert
 * session, optionally saves a recent copy, prepares the outputers and calls RunItems. RunItems
 * plans a many-table run and empties linked targets ahead; it then configures, copies and
 * classifies each remaining item and adds to the totals, before finishing the set and creating the
 * schema objects. ItemLabel, ReportItemResult and RecordItemResult read the converter's status and
 * the session's current item, so they must run before the next item is configured. Stop may come
 * from another thread and is seen by the converter and at the checks between steps.
 */
#include "engine/convert_session_executor.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "base/text.h"
#include "engine/bad_file_creator.h"
#include "engine/batch_outputer.h"
#include "engine/convert_item.h"
#include "engine/convert_session.h"
#include "engine/outputer.h"
#include "engine/schema_object_copier.h"
#include "log/exception_stat.h"
#include "log/log.h"
#include "options/convert_rows_select_options.h"
#include "options/item_map_options.h"
#include "options/table_dest_options.h"
#include "platform/special_folders.h"
#include "platform/stop_signal.h"

namespace ferrox {
namespace {

TLogger& Log() { return GetLogger("Global"); }

}  // namespace

TConvertSessionExecutor::TConvertSessionExecutor() = default;
TConvertSessionExecutor::~TConvertSessionExecutor() = default;

// A session of another kind leaves convertSession_ null, and Execute then throws; a convert
// session's own convert item becomes the one the converter drives.
void TConvertSessionExecutor::SetSession(TTaskSession* session) {
  TSessionExecutor::SetSession(session);
  convertSession_ = dynamic_cast<TConvertSession*>(session);
  if (convertSession_) converter_.SetConvertItem(&convertSession_->ConvertItem());
}

void TConvertSessionExecutor::Say(const std::string& text) {
  if (outputer_) outputer_->Output(text);
  Log().Debug(text);
}

// The flag ends the run between items; the converter's own Stop cuts short the item under way.
void TConvertSessionExecutor::Stop() {
  stopped_ = true;
  converter_.Stop();
}

// The first block only proves the file can be written, truncating it to a line break; if it cannot
// be written, nothing is saved. Neither block lets a std::exception out, so a failing copy does
// not stop the run.
void TConvertSessionExecutor::KeepRecentSessionCopy() {
  std::string path;
  try {
    path = GetAppDataFolder("MysqlFerrox") + "recent." + convertSession_->DefaultExt();
    std::ofstream probe(path, std::ios::trunc);
    probe << "\r\n";
    if (!probe) throw Error("cannot write the file");
  } catch (const std::exception& error) {
    Log().Debug("Cannot create template session file \"" + path + "\": " + error.what());
    return;
  }
  try {
    convertSession_->SaveModelsToFile(path);
    std::ifstream written(path, std::ios::binary);
    std::ostringstream text;
    text << written.rdbuf();
    Log().Debug(text.str());
  } catch (const std::exception& error) {
    Log().Debug(std::string("Cannot dump session file: ") + error.what());
  }
}

// Only a missing convert session throws; errors inside the run are shown and logged and give
// false. True means RunItems reached its end even if items failed, which FailedItemCount reports.
bool TConvertSessionExecutor::Execute() {
  if (!convertSession_) throw Error("TConvertSessionExecutor.Execute: no session");
  if (keepsRecentSessionCopy_) KeepRecentSessionCopy();
  bool result = false;
  try {
    const int itemCount = convertSession_->ItemCount();
    if (batchOutputer_) {
      batchOutputer_->Reset();
      batchOutputer_->SetItemCount(itemCount);
    }
    if (outputer_) outputer_->BindStatus(converter_.Status());
    RunItems();
    result = true;
  } catch (const std::exception& error) {
    if (outputer_) outputer_->Output(error.what());
    Log().Error(std::string("In TConvertSessionExecutor.Execute, ") + error.what());
  }
  // In the window run, a copy that logged errors offers the error report once.
  TExceptionStat::ReportIfAny("Convert Has Exception.");
  return result;
}

// The label is the current source's description, so it names item index only while that item is
// the configured one; when it is empty or unreadable, index 3 gives "Item on index: 3".
std::string TConvertSessionExecutor::ItemLabel(int index) const {
  std::string label;
  try {
    label = convertSession_->ItemSourceLabel();
  } catch (const std::exception&) {
  }
  return label.empty() ? "Item on index: " + std::to_string(index) : label;
}

void TConvertSessionExecutor::RunItems() {
  const std::string noun =
      convertSession_->TypeOptions().SourceType == "TableSet" ? "tables" : "files";
  grandTotal_ = 0;
  failedLabels_.clear();
  succeededLabels_.clear();
  itemResults_.clear();
  verifiedCount_ = 0;
  differingItems_.clear();
  Say("Start Convert");
  TConvertItem& item = convertSession_->ConvertItem();
  item.BeginRun();
  failedObjects_ = 0;
  std::unique_ptr<TSchemaObjectCopier> objects;
  // A null copier means no schema objects are copied; one that cannot be read counts as one failed
  // object, and the items still run.
  try {
    objects =
        NewSchemaObjectCopier(*convertSession_, [this](const std::string& text) { Say(text); });
    if (objects) objects->Prepare();
  } catch (const std::exception& error) {
    Say("Failed: the schema objects could not be read: " + std::string(error.what()));
    objects.reset();
    failedObjects_ = 1;
  }
  const TSetRunPlan plan = PlanSetRun();
  item.SetRunTables(plan.Tables);
  const std::set<int> refused = EmptyLinkedTargets(plan);
  const int itemCount = convertSession_->ItemCount();
  int begun = 0;
  // begun counts each index reached, refused ones included; the summary and the stop line use it.
  for (int index = 0; index < itemCount && !stopped_ && !StopSignalReceived(); ++index) {
    ++begun;
    // A refused item was already counted as failed while targets were being emptied.
    if (refused.count(index) > 0) continue;
    item.SetChecksOff(plan.ChecksOff.count(index) > 0);
    const bool done = RunItem(index);
    try {
      // EndItem runs even after a failed item, and its errors are logged without changing the
      // item's result.
      item.EndItem();
    } catch (const std::exception& error) {
      Log().Error(std::string("Restoring foreign key checks: ") + error.what());
    }
    if (!done) continue;
    try {
      convertSession_->AfterConvertOne(index);
    } catch (const std::exception& error) {
      Log().Debug("ConvertSession.AfterConvertOne(" + std::to_string(index) + "): " + error.what());
    }
    const auto& status = converter_.Status();
    grandTotal_ += status.ConvertedRows;
    if (!status.VerifyText.empty()) {
      if (status.VerifyFailed) {
        differingItems_.push_back(ItemLabel(index) + ": " + status.VerifyText);
      } else {
        ++verifiedCount_;
      }
    }
    // Target rows that differ from the source are a failed copy, however many rows arrived.
    const bool partly = converter_.IsStopped() || status.ErrorRows > 0 || status.VerifyFailed ||
                        WroteNothingFromRows(index);
    (partly ? failedLabels_ : succeededLabels_).push_back(ItemLabel(index));
    // For example, 1000 rows written and 2 rejected give "Partly".
    ReportItemResult(partly ? "Partly" : "Success");
    // Row counts are recorded only when the target takes rows.
    RecordItemResult(partly ? "Partly" : "Success", convertSession_->NeedConvertData());
  }
  finishFailed_ = false;
  try {
    convertSession_->AfterConvertAll();
  } catch (const std::exception& error) {
    // The items are counted already; the run still fails.
    finishFailed_ = true;
    Say(error.what());
    Log().Error("In ConvertSession.AfterConvertAll, " + std::string(error.what()));
  }
  // Schema objects are created after the items, and only when the run was not stopped.
  if (objects && !stopped_ && !StopSignalReceived()) {
    objects->CreateAll();
    failedObjects_ += objects->FailedCount();
  } else if (objects) {
    Say("The views, routines, triggers and events were not created: the run was stopped.");
  }
  // exchange clears the flag for the next run while keeping whether this one was stopped.
  const bool stoppedByUser = stopped_.exchange(false);
  Say("Total Convert Records: " + std::to_string(grandTotal_));
  // A stopped run did not end as planned: its last line says who stopped it and how far it got.
  std::string stopper;
  if (StopSignalReceived()) {
    stopper = StopSignalName(StopSignalNumber());
  } else if (stoppedByUser) {
    stopper = "the user";
  }
  if (stopper.empty()) Say("End Convert");
  // With 10 items of which 4 began before a stop, the summary comes first and the last line says 6
  // items did not run.
  if (itemCount > 1) SaySummary(itemCount, begun, noun);
  if (!stopper.empty()) SayStopped(stopper, itemCount - begun);
  if (batchOutputer_) batchOutputer_->SetTotalRecords(grandTotal_);
}

// Errors are logged and give an empty plan, so nothing is emptied ahead and no checks are switched
// off.
TSetRunPlan TConvertSessionExecutor::PlanSetRun() {
  // A resumed copy keeps the rows it resumes from, and a copy of the differences the rows that
  // are equal: nothing is emptied ahead of its turn.
  const TConvertMiscOptions& misc = convertSession_->MiscOptions();
  if (misc.Resume || misc.DifferencesOnly || misc.CompareOnly) return {};
  try {
    return convertSession_->ItemMapOptions().PlanSetRun();
  } catch (const std::exception& error) {
    Log().Error(std::string("Planning the order of the tables: ") + error.what());
    return {};
  }
}

// Works through plan.EmptyFirst in the plan's order, configuring each item and emptying its target
// under that item's check setting. A failure is reported, recorded as Failed without row counts
// and returned, so the main loop skips that item. Only Stop, not a received signal, ends this pass
// early.
std::set<int> TConvertSessionExecutor::EmptyLinkedTargets(const TSetRunPlan& plan) {
  std::set<int> refused;
  TConvertItem& item = convertSession_->ConvertItem();
  for (int index : plan.EmptyFirst) {
    if (stopped_) break;
    item.SetChecksOff(plan.ChecksOff.count(index) > 0);
    try {
      convertSession_->ConfigOne(index);
      item.EmptyTargetAhead();
    } catch (const std::exception& error) {
      ReportFailure(error.what(), "ConvertSession.EmptyTarget(" + std::to_string(index) + ")");
      failedLabels_.push_back(ItemLabel(index));
      RecordItemResult("Failed", false);
      refused.insert(index);
    }
    try {
      item.EndItem();
    } catch (const std::exception& error) {
      Log().Error(std::string("Restoring foreign key checks: ") + error.what());
    }
  }
  return refused;
}

// itemStart_ gives the Seconds that RecordItemResult stores. A target that takes no rows is done
// once it is configured.
bool TConvertSessionExecutor::RunItem(int index) {
  itemStart_ = std::chrono::steady_clock::now();
  try {
    convertSession_->ConfigOne(index);
  } catch (const std::exception& error) {
    ReportFailure(error.what(), "ConvertSession.ConfigOne(" + std::to_string(index) + ")");
    failedLabels_.push_back(ItemLabel(index));
    RecordItemResult("Failed", false);
    return false;
  }
  if (!convertSession_->NeedConvertData()) return true;
  try {
    converter_.Execute();
  } catch (const std::exception& error) {
    // The log line names the converter's step when it has one, else the error, with the loop count
    // reached; snprintf cuts it at 1023 characters.
    const std::string reason =
        converter_.StepName().empty() ? std::string(error.what()) : converter_.StepName();
    char text[1024];
    std::snprintf(text, sizeof text, "MaybeExceptReason: %s , DataIndex: %lld. ", reason.c_str(),
                  converter_.LoopCount());
    Log().Debug(text);
    ReportFailure(error.what(), "GridDataConverter.Execute");
    if (!converter_.Status().FailureNote.empty()) Say(converter_.Status().FailureNote);
    // Rows written before the failure are in the target and count.
    grandTotal_ += converter_.Status().ConvertedRows;
    failedLabels_.push_back(ItemLabel(index));
    RecordItemResult("Failed", true);
    return false;
  }
  return true;
}

// failed holds both failed and partly copied items, refused ones included, so with 10 begun and 2
// failed the summary says 8 succeeded. The verify lines appear only when some item was verified.
void TConvertSessionExecutor::SaySummary(int itemCount, int begun, const std::string& noun) {
  const int failed = static_cast<int>(failedLabels_.size());
  Say("Total " + std::to_string(itemCount) + " " + noun);
  Say("Converted " + std::to_string(begun) + " " + noun);
  Say("Succeeded " + std::to_string(begun - failed) + " " + noun);
  Say("Failed (partly) " + std::to_string(failed) + " " + noun);
  if (failed > 0) {
    Say("Failed (partly) " + noun + ":");
    for (const auto& label : failedLabels_) Say(label);
  }
  if (verifiedCount_ == 0 && differingItems_.empty()) return;
  Say("Verified " + std::to_string(verifiedCount_) + " " + noun);
  if (differingItems_.empty()) return;
  Say("Differ " + std::to_string(differingItems_.size()) + " " + noun + ":");
  for (const auto& item : differingItems_) Say(item);
}

// For example: "Stopped by the user after 5000 rows; the target holds them. 3 items did not run."
void TConvertSessionExecutor::SayStopped(const std::string& stopper, int itemsNotBegun) {
  std::string text = "Stopped by " + stopper + " after " + std::to_string(grandTotal_) +
                     " rows; the target holds them.";
  if (itemsNotBegun > 0) text += " " + std::to_string(itemsNotBegun) + " items did not run.";
  Say(text);
}

// Shows the failure, adds a hint when the trimmed error is exactly "I/O error 32", marks the item
// Failed for the batch outputer and logs it.
void TConvertSessionExecutor::ReportFailure(const std::string& error, const std::string& context) {
  Say("Convert Failed");
  Say("ConvertSessionExecutor.Convert " + context + " Exception");
  Say(error);
  if (Trim(error) == "I/O error 32") {
    Say("Please close data file if it is opened in other application.");
  }
  ReportItemResult("Failed");
  Log().Error("In " + context + ", " + error);
}

// Only with FailOnEmpty and a target that takes rows: 50 rows read and none written gives true,
// while no rows read gives false.
bool TConvertSessionExecutor::WroteNothingFromRows(int index) {
  if (!convertSession_->MiscOptions().FailOnEmpty || !convertSession_->NeedConvertData()) {
    return false;
  }
  const long long read = converter_.LoopCount();
  if (read == 0 || converter_.Status().ConvertedRows > 0) return false;
  Say("FailOnEmpty: " + ItemLabel(index) + " wrote no row although " + std::to_string(read) +
      " rows were read from its source.");
  return true;
}

// Names are read one by one, so a failure keeps those read before it; the load type is set only
// for a table target. Verified stays unset when no verification ran.
void TConvertSessionExecutor::RecordItemResult(const std::string& result, bool rowsMoved) {
  TItemResult item;
  try {
    item.Source = convertSession_->ItemSourceName();
    item.Target = convertSession_->ItemDestName();
    if (const auto* table =
            dynamic_cast<const TTableDestOptions*>(convertSession_->ConvertItem().DestOptions())) {
      item.LoadType = table->LoadType();
    }
  } catch (const std::exception&) {
    // An item that could not be configured still counts, under the names that could be read.
  }
  item.Result = result;
  if (rowsMoved) {
    const TConvertStatus& status = converter_.Status();
    item.RowsRead = converter_.LoopCount();
    item.RowsWritten = status.ConvertedRows;
    item.RowsSkippedPresent = status.IgnoredRows;
    item.RowsRejected = status.ErrorRows;
    item.RowsNotMatched = status.NotMatchedRows;
    const TBadFileCreator& badFile = convertSession_->ConvertItem().BadFileCreator();
    if (badFile.HasBadRows()) item.BadFile = badFile.FileName();
    if (!status.VerifyText.empty()) item.Verified = !status.VerifyFailed;
    item.VerifyText = status.VerifyText;
  }
  item.Seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - itemStart_).count();
  itemResults_.push_back(std::move(item));
}

// A Failed item gets no record count, and names that cannot be read go out empty.
void TConvertSessionExecutor::ReportItemResult(const std::string& result) {
  if (!batchOutputer_) return;
  std::string sourceName, destName;
  try {
    sourceName = convertSession_->ItemSourceName();
    destName = convertSession_->ItemDestName();
  } catch (const std::exception&) {
  }
  batchOutputer_->SetItem(sourceName);
  batchOutputer_->SetStatus(result);
  if (result != "Failed") batchOutputer_->SetRecordCount(converter_.Status().ConvertedRows);
  batchOutputer_->SetDest(destName);
}

}  // namespace ferrox

#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/convert_status.h"
#include "engine/data_writer.h"

namespace ferrox {

class TBadFileCreator;
class TConvertItem;
class TDataReader;

/// The row loop, its stop rules and the error bookkeeping of one run.
class TIterativeConverter {
 public:
  /// Called once per row so a window can handle its events; it is throttled to about every
  /// 30 ms, so a run without a window pays nothing but a null test.
  using Pump = std::function<void()>;

  TIterativeConverter();
  virtual ~TIterativeConverter();

  /// Runs one item: Init, StartConvert, the loop, EndConvert, and Finish in every case.
  bool Execute();
  void Stop() { stopped_ = true; }
  bool IsStopped() const { return stopped_; }

  TConvertStatus& Status() { return status_; }
  long long LoopCount() const { return loopCount_; }
  const std::string& StepName() const { return stepName_; }
  void SetErrorLimit(long long limit) { errorLimit_ = limit; }
  void SetPump(Pump pump) { pump_ = std::move(pump); }

 protected:
  virtual void Init() {}
  virtual void StartConvert();
  virtual void EndConvert();
  virtual void Finish() {}
  /// The run failed: counts become what the destination holds, and the log says so.
  virtual void SettleAfterFailure() {}
  virtual bool HasNext() = 0;
  virtual void Next() = 0;
  virtual void ConvertOneRecord() = 0;
  virtual bool IsTotalUnknown() { return status_.TotalRows == -1; }
  virtual void CalcTotalRows() = 0;
  virtual long long CurrentIndex() = 0;

  bool ShouldStop();
  /// Whether the rows that failed are more than the error limit allows; the first time, the
  /// stop message says so.
  bool ErrorLimitPassed();
  bool ErrorLimitStopped() const { return errorLimitStopped_; }
  void DoAfterConvertOneRecord();
  /// A row failed: the hook sees every one, the error log the first five of a run.
  void RecordError(const std::string& context, const std::string& error);
  /// A failure of the run itself, reported through the row-error hook and the error log.
  void RecordException(const std::string& error);

  TConvertStatus status_;
  long long errorLimit_ = 0;

 private:
  void RunLoop();
  void PumpMessages();

  /// Set by Stop from the UI thread while a run goes on elsewhere.
  std::atomic<bool> stopped_{false};
  bool errorLimitStopped_ = false;
  int loggedErrors_ = 0;
  long long loopCount_ = 0;
  std::string stepName_;
  Pump pump_;
  long long lastPumpTick_ = 0;
};

/// Binds the loop to one convert item: its reader, its writer and its bad-row file. Rows a
/// batch writer hands back after the reader moved on are counted and saved like any other
/// failed write, and the one past the error limit stops the writer there.
class TGridDataConverter : public TIterativeConverter, public TRejectedRowHandler {
 public:
  void SetConvertItem(TConvertItem* item) { item_ = item; }
  TConvertItem* ConvertItem() const { return item_; }

  bool RowRejected(long long rowNumber, const std::vector<std::string>& values,
                   const std::string& error) override;

 protected:
  void Init() override;
  void StartConvert() override;
  void EndConvert() override;
  void Finish() override;
  void SettleAfterFailure() override;
  bool HasNext() override;
  void Next() override;
  void ConvertOneRecord() override;
  bool IsTotalUnknown() override;
  void CalcTotalRows() override;
  long long CurrentIndex() override;

 private:
  void WriteFailed(const std::string& error);
  /// Converted, skipped and unmatched rows as the writer's destination confirmed them.
  void SettleCounts();
  /// Rows the loop handed on that are neither written, skipped, unmatched nor rejected.
  long long RowsNotWritten(long long read) const;
  /// After the error limit stopped the item: how many rows read were left unwritten.
  void ReportErrorLimitStop();
  std::string RowValuesText() const;

  TConvertItem* item_ = nullptr;
  TDataReader* reader_ = nullptr;
  TDataWriter* writer_ = nullptr;
  TBadFileCreator* badFile_ = nullptr;
  int columnCount_ = 0;
  long long ignoredAtStart_ = 0;
  long long writtenAtStart_ = 0;
  long long notMatchedAtStart_ = 0;
  long long changedAtStart_ = 0;
  bool writing_ = false;
};

}  // namespace ferrox

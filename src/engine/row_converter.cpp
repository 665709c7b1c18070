/*
 * Moves one convert item's rows from a reader to a writer and keeps the run's counts, errors and
 * stop state. TIterativeConverter::Execute clears the status, then calls Init, StartConvert, the
 * row loop and EndConvert; on any exception it settles counts from the writer, calls Finish and
 * rethrows. Each loop pass converts one record, updates the estimated converted count, pumps
 * messages and advances, until the reader runs out, a stop is asked for, the error limit is passed
 * or the index passes a known total. TGridDataConverter fills these steps from a TConvertItem's
 * reader, writer and bad file, and is the writer's handler for rows a batch rejects later. Its
 * final counts are differences between the writer's totals now and at StartConvert.
 */
#include "engine/row_converter.h"

#include "base/text.h"
#include "engine/bad_file_creator.h"
#include "engine/convert_item.h"
#include "engine/data_reader.h"
#include "log/log.h"
#include "log/log_text.h"
#include "options/convert_rows_select_options.h"
#include "options/dest_options.h"
#include "platform/error.h"
#include "platform/stop_signal.h"
#include "platform/tick_counter.h"

namespace ferrox {
namespace {

// RecordError sends only this many row errors of a run to the error log, counted in loggedErrors_;
// the hook still sees every one.
constexpr int kLoggedRowErrors = 5;
// WriteFailed traces a write failure to the debug log while ErrorRows is below 20, writes one
// summary line when it is exactly 20, and is silent after that.
constexpr long long kWriteErrorsTraced = 20;
// Least time between two pump_ calls, in the units GetTickCount returns.
constexpr long long kPumpIntervalMs = 30;

TLogger& Log() { return GetLogger("Global"); }

/// One value of a failed row as the log shows it: its start and its full length.
std::string ValueLine(std::size_t column, std::string_view value) {
  // The length shown is that of the trimmed value; CutForLog shortens only the text shown.
  const std::string trimmed = Trim(value);
  return "Col: " + std::to_string(column) + "  Value: " + CutForLog(trimmed) +
         "  Length: " + std::to_string(trimmed.size()) + "\r\n";
}

}  // namespace

TIterativeConverter::TIterativeConverter() = default;
TIterativeConverter::~TIterativeConverter() = default;

bool TIterativeConverter::Execute() {
  // A run that fails before it starts counting must not report an earlier run's rows.
  status_.ConvertedRows = 0;
  status_.ErrorRows = 0;
  // Cleared here as well as in RunLoop, so a failure inside Init leaves LoopCount at zero for
  // SettleAfterFailure's arithmetic.
  loopCount_ = 0;
  status_.IgnoredRows = 0;
  status_.NotMatchedRows = 0;
  status_.ChangedValues = 0;
  status_.FailureNote.clear();
  status_.ResumeNote.clear();
  status_.SyncNote.clear();
  status_.SyncText.clear();
  status_.VerifyText.clear();
  status_.VerifyNote.clear();
  status_.VerifyFailed = false;
  try {
    Init();
    StartConvert();
    RunLoop();
    EndConvert();
  } catch (...) {
    // The failure path settles counts before Finish closes the reader, so FailureNote reports
    // committed rows; a std::exception from settling is only logged and never replaces the
    // original error.
    try {
      SettleAfterFailure();
    } catch (const std::exception& error) {
      Log().Error(std::string("Counting the rows written failed: ") + error.what());
    }
    Finish();
    // The original exception goes on to the caller after Finish has run.
    throw;
  }
  Finish();
  return true;
}

void TIterativeConverter::RunLoop() {
  loopCount_ = 0;
  // stepName_ names the call in progress, so SettleAfterFailure can tell whether the failure
  // struck while a row was being converted.
  stepName_ = "HasNext";
  // HasNext runs before ShouldStop, so a stop found here does not consume a row; each pass checks
  // the stop rules again.
  while (HasNext() && !ShouldStop()) {
    stepName_ = "ConvertOneRecord";
    ConvertOneRecord();
    stepName_ = "DoAfterConvertOneRecord";
    DoAfterConvertOneRecord();
    stepName_ = "Next";
    Next();
    // Counts only rows that went through the whole pass; a row whose ConvertOneRecord throws is
    // not counted.
    ++loopCount_;
  }
}

void TIterativeConverter::StartConvert() {
  // A Stop or stop limit left from an earlier run is cleared, so it cannot end this one.
  stopped_ = false;
  errorLimitStopped_ = false;
  loggedErrors_ = 0;
  // The total is read before StartStatus, so the status starts out knowing it; a reader that
  // cannot tell makes IsTotalUnknown true.
  CalcTotalRows();
  status_.StartStatus();
}

void TIterativeConverter::EndConvert() {
  // Only a stop from Stop or a stop signal sets stopped_; the error-limit stop does not, so such a
  // run still settles its total.
  if (!stopped_) status_.SettleTotal();
  status_.EndStatus();
}

bool TIterativeConverter::ShouldStop() {
  // A stop signal ends the item as Stop does: the rows handed on so far are committed.
  if (StopSignalReceived()) stopped_ = true;
  if (stopped_) return true;
  if (ErrorLimitPassed()) return true;
  // With a known total of 100, the loop starts at index 1 (GotoIndex(1)) and stops once
  // CurrentIndex reaches 101.
  return !IsTotalUnknown() && CurrentIndex() > status_.TotalRows;
}

bool TIterativeConverter::ErrorLimitPassed() {
  // A limit of zero or below means no limit; with a limit of 5, the sixth failed row (ErrorRows 6)
  // passes it.
  if (errorLimit_ <= 0 || status_.ErrorRows <= errorLimit_) return false;
  // errorLimitStopped_ makes the message and its event happen once per run, though this is asked
  // again on every pass.
  if (!errorLimitStopped_) {
    errorLimitStopped_ = true;
    status_.StopMessage = "Maximum error count (" + std::to_string(errorLimit_) + ") exceeded. ";
    Log().Info(status_.StopMessage);
    status_.FireStopMessage();
  }
  return true;
}

void TIterativeConverter::DoAfterConvertOneRecord() {
  // An estimate until SettleCounts: index 10 with 3 failed rows gives 7, and it is clamped at
  // zero.
  status_.ConvertedRows = std::max(0LL, CurrentIndex() - status_.ErrorRows);
  status_.FireRowDone();
  PumpMessages();
}

void TIterativeConverter::PumpMessages() {
  if (!pump_) return;
  const long long now = GetTickCount();
  // lastPumpTick_ starts at 0; after a pump at tick 1000, the next is at tick 1030 or later.
  if (now - lastPumpTick_ < kPumpIntervalMs) return;
  lastPumpTick_ = now;
  pump_();
}

void TIterativeConverter::RecordError(const std::string& context, const std::string& error) {
  // LastError keeps only the latest failure; the event lets a listener collect each one.
  status_.LastError = context + "\r\n" + error;
  status_.FireRowError();
  if (loggedErrors_ < kLoggedRowErrors) {
    Log().Error(error);
    ++loggedErrors_;
  }
}

void TIterativeConverter::RecordException(const std::string& error) {
  // Unlike RecordError, every call is logged, with no count limit.
  status_.LastError = "On record index " + std::to_string(CurrentIndex()) + ", " + error;
  status_.FireRowError();
  Log().Error(error);
}

void TGridDataConverter::Init() {
  Log().Debug("\"TGridDataConverter.Init ConvertItem.Prepare\"");
  // Prepare must come first: the reader, writer and bad file are taken from the item only after
  // it.
  item_->Prepare();
  Log().Debug("\"TGridDataConverter.Init DataReader\"");
  reader_ = item_->DataReader();
  Log().Debug("\"TGridDataConverter.Init DataWriter\"");
  writer_ = item_->DataWriter();
  Log().Debug("\"TGridDataConverter.Init BadFileCreator\"");
  badFile_ = &item_->BadFileCreator();
  // This overrides any SetErrorLimit value; without misc options the limit is 0, so none.
  errorLimit_ = item_->MiscOptions() ? item_->MiscOptions()->ErrorsToAllow : 0;
  status_.SourceDescription = reader_->Desc();
  status_.DestDescription = writer_->Desc();
  Log().Debug("\"TGridDataConverter.Init DataReader.Open\"");
  // The reader is opened before ColumnCount and the binary flags are read from it below.
  reader_->Open();
  Log().Debug("\"TGridDataConverter.Init ConvertItem.DoAfterDataReaderOpen\"");
  item_->DoAfterDataReaderOpen();
  Log().Debug("\"TGridDataConverter.Init BadFileCreator.StartCreate\"");
  badFile_->StartCreate();
  columnCount_ = reader_->ColumnCount();
  // The writer reports rows it rejects later through RowRejected; Finish removes this handler
  // again.
  writer_->SetRejectedRowHandler(this);
  writer_->SetNullsFromSource(reader_->ProvidesNulls());
  // One flag per source column, in column order, so the writer can treat binary values apart.
  std::vector<bool> binary;
  for (int column = 0; column < columnCount_; ++column) {
    binary.push_back(reader_->IsBinaryColumn(column));
  }
  writer_->SetBinarySourceColumns(binary);
  if (const TConvertMiscOptions* misc = item_->MiscOptions()) {
    // A resumed copy needs the rows to arrive in key order, so an interrupted run leaves no
    // gaps below its highest key: one connection commits them in the order they are read.
    const int threads = item_->ResumeNote().empty() ? misc->WriteThreads : 1;
    writer_->SetWriteSettings({threads, misc->BulkLoad, misc->AcceptRounding});
  }
  status_.ResumeNote = item_->ResumeNote();
  status_.SyncNote = item_->SyncNote();
  status_.SyncText = item_->SyncText();
  // A comparison that found differences fails the item, so the exit status tells.
  if (item_->CompareFoundDifferences()) {
    status_.VerifyText = "the target differs from the source";
    status_.VerifyFailed = true;
  }
}

void TGridDataConverter::StartConvert() {
  TIterativeConverter::StartConvert();
  try {
    Log().Debug("TGridDataConverter.StartConvert DataWriter.BeforeWork");
    // The baselines are taken after BeforeWork and WriterStarted, so rows the writer counted
    // before this run are left out of its counts.
    writer_->BeforeWork();
    item_->WriterStarted();
    ignoredAtStart_ = writer_->IgnoredRows();
    writtenAtStart_ = writer_->WrittenRows();
    notMatchedAtStart_ = writer_->NotMatchedRows();
    changedAtStart_ = writer_->ChangedValues();
    // Set only once BeforeWork succeeded, so SettleAfterFailure never calls AfterWork on a writer
    // that did not start.
    writing_ = true;
    Log().Debug("TGridDataConverter.StartConvert DataReader.GotoIndex");
    reader_->GotoIndex(1);
    Log().Debug("TGridDataConverter.StartConvert Done");
  } catch (const std::exception& error) {
    RecordException(error.what());
    // Rethrown as an Error that keeps only the message text.
    throw Error(error.what());
  }
}

void TGridDataConverter::EndConvert() {
  try {
    Log().Debug("TGridDataConverter.EndConvert DataWriter.AfterWork");
    // AfterWork sends the last batches before SettleCounts reads the writer's totals.
    writer_->AfterWork();
    SettleCounts();
    if (ErrorLimitStopped()) ReportErrorLimitStop();
    // A stopped run is not verified.
    if (item_->VerifyWanted() && !IsStopped()) {
      // The reader's result must be gone before its connection can compare.
      reader_->Close();
      item_->Verify(status_);
    }
    Log().Debug("TGridDataConverter.EndConvert Done");
  } catch (const std::exception& error) {
    // Rows the last statements carried are not in the target: the item failed.
    RecordException(error.what());
    throw;
  }
  // The bad-file notice goes through RecordException, so it reaches the row-error hook and the
  // error log.
  if (badFile_->HasBadRows()) {
    RecordException("Please see the Bad File: " + badFile_->FileName() + ".");
  }
  TIterativeConverter::EndConvert();
}

void TGridDataConverter::SettleCounts() {
  status_.IgnoredRows = writer_->IgnoredRows() - ignoredAtStart_;
  status_.NotMatchedRows = writer_->NotMatchedRows() - notMatchedAtStart_;
  status_.ChangedValues = writer_->ChangedValues() - changedAtStart_;
  const long long written = writer_->WrittenRows();
  // A negative WrittenRows means the writer cannot tell, and the loop's estimate stays.
  if (written >= 0) status_.ConvertedRows = written - writtenAtStart_;
}

long long TGridDataConverter::RowsNotWritten(long long read) const {
  // Read 100, converted 90, ignored 3, not matched 2, failed 4: 1 row was not written; never below
  // zero.
  return std::max(0LL, read - status_.ConvertedRows - status_.IgnoredRows - status_.NotMatchedRows -
                           status_.ErrorRows);
}

void TGridDataConverter::ReportErrorLimitStop() {
  status_.StopMessage =
      "The error limit stopped the item after " + std::to_string(status_.ConvertedRows) +
      " rows were written to the target; " + std::to_string(RowsNotWritten(LoopCount())) +
      " rows read from the source were not written.";
  Log().Info(status_.StopMessage);
  status_.FireStopMessage();
}

void TGridDataConverter::SettleAfterFailure() {
  // Nothing to settle before the writer started, or when an earlier settle already ran.
  if (!writer_ || !writing_) return;
  writing_ = false;
  // The rows handed to the writer before the failure are good: they are sent and committed
  // first, so the counts say what the target holds for good.
  try {
    writer_->AfterWork();
  } catch (const std::exception& error) {
    Log().Debug(std::string("TGridDataConverter.SettleAfterFailure DataWriter.AfterWork: ") +
                error.what());
  }
  SettleCounts();
  // A row that failed inside ConvertOneRecord was read but is not in LoopCount: 50 passes plus
  // that row make 51.
  const long long read = LoopCount() + (StepName() == "ConvertOneRecord" ? 1 : 0);
  // Failed rows are not taken off here, so they count among the rows not written.
  const long long notWritten =
      std::max(0LL, read - status_.ConvertedRows - status_.IgnoredRows - status_.NotMatchedRows);
  status_.FailureNote = "The item stopped after " + std::to_string(status_.ConvertedRows) +
                        " rows were written to the target; " + std::to_string(notWritten) +
                        " rows read from the source were not written.";
  Log().Error(status_.FailureNote);
}

void TGridDataConverter::Finish() {
  // The handler is cleared so the writer cannot call back into a converter whose run is over.
  writing_ = false;
  if (writer_) writer_->SetRejectedRowHandler(nullptr);
  if (badFile_) badFile_->FinishCreate();
  if (reader_) reader_->Close();
}

bool TGridDataConverter::HasNext() { return reader_->HasNext(); }

void TGridDataConverter::Next() { reader_->Next(); }

bool TGridDataConverter::IsTotalUnknown() { return reader_->IsRowCountUnknown(); }

void TGridDataConverter::CalcTotalRows() {
  status_.TotalRows = reader_->RowCount();
  Log().Debug("CalcTotalRows: " + std::to_string(status_.TotalRows));
}

// Zero before Init has set the reader.
long long TGridDataConverter::CurrentIndex() { return reader_ ? reader_->CurrentIndex() : 0; }

void TGridDataConverter::ConvertOneRecord() {
  // The row number is set first, so a rejection the writer reports later names this row.
  writer_->SetSourceRowNumber(reader_->CurrentIndex());
  writer_->BeginRecord();
  for (int column = 0; column < columnCount_; ++column) {
    std::string_view value;
    try {
      value = reader_->FilteredValue(column);
    } catch (const std::exception& error) {
      Log().Debug("TGridDataConverter.ConvertOneRecord DataReader.FilteredValue(" +
                  std::to_string(column) + ")");
      ++status_.ErrorRows;
      RecordError("Read Data Error, at: " + reader_->PositionText(), error.what());
      // The record begun for the writer is left unwritten; a read failure adds no bad-file row.
      return;
    }
    try {
      writer_->SetValue(column, value);
    } catch (const std::exception& error) {
      Log().Debug("TGridDataConverter.ConvertOneRecord DataWriter.SetValue(" +
                  std::to_string(column) + ")");
      ++status_.ErrorRows;
      std::string context = "Set Value Error, at " + reader_->PositionText() +
                            ", Col: " + std::to_string(column) + " [" +
                            reader_->ColumnName(column) + "]" + ", Value: " + CutForLog(value);
      // A value the writer refused puts the row into the bad file; the rest of the row's columns
      // are not set.
      badFile_->AddBadRow();
      RecordError(context, error.what());
      return;
    }
  }
  try {
    writer_->Write();
  } catch (const ItemAbortError&) {
    throw;
  } catch (const std::exception& error) {
    WriteFailed(error.what());
  }
}

void TGridDataConverter::WriteFailed(const std::string& error) {
  const std::string position = reader_->PositionText();
  if (status_.ErrorRows < kWriteErrorsTraced) {
    Log().Debug("TGridDataConverter.ConvertOneRecord DataWriter.Write " + position + ": " + error);
  } else if (status_.ErrorRows == kWriteErrorsTraced) {
    Log().Debug("TGridDataConverter.ConvertOneRecord DataWriter.Write Error Count>20");
  }
  ++status_.ErrorRows;
  badFile_->AddBadRow();
  RecordError("Write Data Error, at: " + position + "\r\n" + RowValuesText(), error);
}

std::string TGridDataConverter::RowValuesText() const {
  std::string text;
  for (int column = 0; column < columnCount_; ++column) {
    text += ValueLine(static_cast<std::size_t>(column), reader_->Value(column));
  }
  return text;
}

bool TGridDataConverter::RowRejected(long long rowNumber, const std::vector<std::string>& values,
                                     const std::string& error) {
  ++status_.ErrorRows;
  // The row was already counted as converted by the loop's estimate, so one is taken back, never
  // below zero.
  status_.ConvertedRows = std::max(0LL, status_.ConvertedRows - 1);
  std::string context = "Write Data Error, at:  Row " + std::to_string(rowNumber) + "\r\n";
  for (std::size_t column = 0; column < values.size(); ++column) {
    context += ValueLine(column, values[column]);
  }
  badFile_->AddBadValues(values);
  RecordError(context, error);
  // The writer sends nothing after the row that passed the limit.
  return ErrorLimitPassed();
}

}  // namespace ferrox

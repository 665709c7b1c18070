/*
 * Writes conversion progress and results to a log file and, in the progress variant, to on-screen
 * controls. TOutputer::Output appends one timestamped line per call, opening and closing the file
 * each time. BindStatus hooks a status object's callbacks to the outputer, so the conversion
 * drives the output through OnStart, OnRowDone, OnRowError, OnStopMessage and OnEnd. The log and
 * progress variants compose their end line from the same ignored, sync and verify parts.
 */
#include "engine/outputer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "db/db_utils.h"
#include "engine/convert_status.h"
#include "engine/progress_controls.h"
#include "log/log.h"
#include "platform/error.h"

namespace ferrox {
namespace {

// The message text comes from the generic error category for the saved errno.
[[noreturn]] void ThrowLogFileError(const std::string& fileName, int errorNumber) {
  throw Error("Cannot write log file \"" + fileName +
              "\": " + std::generic_category().message(errorNumber));
}

std::string ElapsedText(const TConvertStatus& status) {
  // A negative span is clamped to 0 and the rest rounded, so 2.6 gives 3 and -0.3 gives 0.
  return FormatElapsed(std::llround(std::max(status.EndTime - status.StartTime, 0.0)));
}

// Rows skipped for an existing key, and update rows whose key matched nothing, are no failure,
// but the user must learn they did not arrive.
std::string IgnoredText(const TConvertStatus& status) {
  std::string text;
  if (status.IgnoredRows > 0) {
    text += "  " + std::to_string(status.IgnoredRows) + " rows skipped (already present).";
  }
  if (status.NotMatchedRows > 0) {
    text += "  " + std::to_string(status.NotMatchedRows) + " rows not matched (not updated).";
  }
  if (status.ChangedValues > 0) {
    text += "  " + std::to_string(status.ChangedValues) +
            " values stored rounded or cut (AcceptRounding).";
  }
  return text;
}

std::string SyncText(const TConvertStatus& status) {
  return status.SyncText.empty() ? "" : "  " + status.SyncText;
}

// The verification's finding ends the line, so no run that asked for it can miss it.
std::string VerifyText(const TConvertStatus& status) {
  return status.VerifyText.empty() ? "" : "  " + status.VerifyText;
}

bool HasDescriptions(const TConvertStatus& status) {
  return !status.SourceDescription.empty() && !status.DestDescription.empty();
}

}  // namespace

void TOutputer::Output(const std::string& text) {
  // An empty file name turns file logging off, without error.
  if (logFile_.empty()) return;
  const std::string line = "[" + FormatLogTimeNow() + "] " + text + "\r\n";
  std::FILE* file = std::fopen(logFile_.c_str(), "ab");
  if (!file) ThrowLogFileError(logFile_, errno);
  const bool written = std::fwrite(line.data(), 1, line.size(), file) == line.size();
  // errno is saved before fclose, which may overwrite it; the file is closed even after a failed
  // write, and a write error is reported before a close error.
  const int writeError = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written) ThrowLogFileError(logFile_, writeError);
  if (!closed) ThrowLogFileError(logFile_, errno);
}

void TConvertOutputer::BindStatus(TConvertStatus& status) {
  status_ = &status;
  // Each callback holds this, so the outputer must outlive every call the status makes.
  status.OnRowError = [this](TConvertStatus& s) { OnRowError(s); };
  status.OnStopMessage = [this](TConvertStatus& s) { OnStopMessage(s); };
  status.OnStart = [this](TConvertStatus& s) { OnConvertStart(s); };
  status.OnEnd = [this](TConvertStatus& s) { OnConvertEnd(s); };
  status.OnRowDone = [this](TConvertStatus& s) { OnRowDone(s); };
}

void TLogConvertOutputer::OnRowError(TConvertStatus& status) { Output(status.LastError); }

void TLogConvertOutputer::OnStopMessage(TConvertStatus& status) { Output(status.StopMessage); }

std::string TLogConvertOutputer::EndLine(const TConvertStatus& status) {
  // For 120 rows with 3 errors, this gives "120 records    Elapsed: <time>.  3 rows can not
  // convert." followed by the ignored, sync and verify parts.
  std::string text =
      std::to_string(status.ConvertedRows) + " records" + "    Elapsed: " + ElapsedText(status);
  if (status.ErrorRows > 0) {
    text += ".  " + std::to_string(status.ErrorRows) + " rows can not convert.";
  }
  return text + IgnoredText(status) + SyncText(status) + VerifyText(status);
}

void TLogConvertOutputer::OnConvertStart(TConvertStatus& status) {
  if (!status.ResumeNote.empty()) Output(status.ResumeNote);
  if (!status.SyncNote.empty()) Output(status.SyncNote);
}

void TLogConvertOutputer::OnConvertEnd(TConvertStatus& status) {
  if (!status.VerifyNote.empty()) Output(status.VerifyNote);
  // Both descriptions are written only when both are present, before the end line.
  if (HasDescriptions(status)) {
    Output(status.SourceDescription);
    Output(status.DestDescription);
  }
  Output(EndLine(status));
}

void TProgressConvertOutputer::SetControls(TProgressBarControl* progressBar,
                                           TLabelControl* statusLabel, TMemoControl* outputMemo,
                                           TLabelControl* percentLabel, TLabelControl* errorLabel) {
  monitor_.SetControls(progressBar, statusLabel, percentLabel, errorLabel);
  outputMemo_ = outputMemo;
}

void TProgressConvertOutputer::Init() {
  if (outputMemo_) outputMemo_->Clear();
  monitor_.Reset();
}

void TProgressConvertOutputer::Output(const std::string& text) {
  if (outputMemo_) outputMemo_->AddLine(text);
  // The memo gets the line first; the file append can still throw afterwards.
  TOutputer::Output(text);
}

void TProgressConvertOutputer::OnRowError(TConvertStatus& status) { Output(status.LastError); }

long long TProgressConvertOutputer::StepFor(long long totalRows) {
  // The step gives about 100 updates: 50 rows give 1, 250 give 3, 10000 give 100, and larger
  // totals stay at 100.
  if (totalRows < 100) return 1;
  if (totalRows <= 10000) return (totalRows + 99) / 100;
  return 100;
}

void TProgressConvertOutputer::OnConvertStart(TConvertStatus& status) {
  if (!status.ResumeNote.empty()) Output(status.ResumeNote);
  if (!status.SyncNote.empty()) Output(status.SyncNote);
  monitor_.Restart();
  monitor_.SetMax(status.TotalRows);
  monitor_.SetStep(StepFor(status.TotalRows));
  monitor_.Progress(0);
}

void TProgressConvertOutputer::OnRowDone(TConvertStatus& status) {
  monitor_.Progress(status.ConvertedRows);
}

std::string TProgressConvertOutputer::EndLine(const TConvertStatus& status) {
  std::string text =
      std::to_string(status.ConvertedRows) + " records" + ",    Elapsed: " + ElapsedText(status);
  if (HasDescriptions(status)) {
    text += ".    " + status.SourceDescription + ",    " + status.DestDescription;
  }
  text += ".    ";
  if (status.ErrorRows > 0) text += std::to_string(status.ErrorRows) + " rows can not convert.";
  return text + IgnoredText(status) + SyncText(status) + VerifyText(status);
}

void TProgressConvertOutputer::OnConvertEnd(TConvertStatus& status) {
  // The maximum is set again from the final total before the bar is finished.
  monitor_.SetMax(status.TotalRows);
  monitor_.Finish(status.ConvertedRows);
  if (!status.VerifyNote.empty()) Output(status.VerifyNote);
  const std::string text = EndLine(status);
  monitor_.SetStatusText(text);
  Output(text);
  // The error label is set only when there was an error, a failed verification or a stop message;
  // otherwise it is left as it was.
  std::string notice =
      status.LastError.empty() && !status.VerifyFailed ? "" : "Error, please see log.    ";
  notice += status.StopMessage;
  if (!notice.empty()) monitor_.SetErrorText(notice);
}

}  // namespace ferrox

#pragma once

#include <functional>
#include <string>

namespace ferrox {

/// Counters and hooks of one run of the row converter; the converter owns it, outputers read
/// it and install the hooks.
class TConvertStatus {
 public:
  using Hook = std::function<void(TConvertStatus&)>;

  long long TotalRows = -1;  ///< rows expected; -1 when unknown
  long long ConvertedRows = 0;
  long long ErrorRows = 0;
  /// Rows the server skipped without an error (their key already existed).
  long long IgnoredRows = 0;
  /// Rows of an update whose key matched no destination row (not written, no failure).
  long long NotMatchedRows = 0;
  /// Values stored rounded or cut because the session accepts such changes.
  long long ChangedValues = 0;
  double StartTime = 0;  ///< tick count in milliseconds
  double EndTime = 0;
  std::string StopMessage;
  /// Set when the run failed after writing began: how many rows were and were not written.
  std::string FailureNote;
  std::string LastError;
  /// Set when the item resumed after rows an earlier run left: from where, how many were there.
  std::string ResumeNote;
  /// Set when the item compared by key ranges: what differs (for the log, at the start) and
  /// the ranges compared and rows written (for the end line).
  std::string SyncNote;
  std::string SyncText;
  /// Set when the item was verified: "verified (...)" or what differs, for the end line.
  std::string VerifyText;
  /// The rows compared and the columns checksummed, for the log.
  std::string VerifyNote;
  /// Source and target differ after the copy, or could not be compared.
  bool VerifyFailed = false;
  std::string SourceDescription;
  std::string DestDescription;

  Hook OnStart;
  Hook OnEnd;
  Hook OnRowError;
  Hook OnStopMessage;
  Hook OnRowDone;

  /// Counters to zero, messages cleared, start time now; fires OnStart.
  void StartStatus();
  /// End time now; fires OnEnd.
  void EndStatus();
  double ElapsedMs() const;
  /// When no row failed, the total becomes the rows the destination took or skipped.
  void SettleTotal();
  void FireRowError();
  void FireStopMessage();
  void FireRowDone();
};

}  // namespace ferrox

#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "engine/item_result.h"
#include "logon/server_identity.h"

namespace ferrox {

/// The machine-readable account of one unattended run: which servers it reached, what every item
/// did and how the run ended, written as a JSON document (docs/run_report.schema.json) for the
/// scripts that schedule runs.
class TRunReport {
 public:
  using TClock = std::chrono::system_clock;

  /// Starts the report now, for the program's version.
  explicit TRunReport(std::string programVersion);

  /// The server a side reached; a side never set stays null in the report.
  void SetSource(const TServerIdentity& identity) { source_ = identity; }
  void SetTarget(const TServerIdentity& identity) { target_ = identity; }
  void AddItems(const std::vector<TItemResult>& items);
  const std::vector<TItemResult>& Items() const { return items_; }

  /// The document as it stands, ended at endTime with the exit status.
  std::string ToJson(int exitStatus, TClock::time_point endTime) const;
  /// Writes the document, ended now, to path atomically: a reader sees the old file or the whole
  /// new one, never a part. Throws Error naming the file when it cannot be written.
  void Write(const std::string& path, int exitStatus) const;

  /// The time as ISO 8601 in UTC, to the second ("2026-05-01T12:30:00Z").
  static std::string IsoTime(TClock::time_point time);

 private:
  std::string programVersion_;
  TClock::time_point started_;
  std::optional<TServerIdentity> source_;
  std::optional<TServerIdentity> target_;
  std::vector<TItemResult> items_;
};

/// The written and rejected rows of every item a report file holds, summed.
struct TReportCounts {
  long long RowsWritten = 0;
  long long RowsRejected = 0;
  int ExitStatus = 0;
};

/// Reads the counts of a report file; none when the file is missing, is no JSON or lacks the
/// fields (a run that never got to write it, a file from elsewhere).
std::optional<TReportCounts> ReadReportCounts(const std::string& path);

}  // namespace ferrox

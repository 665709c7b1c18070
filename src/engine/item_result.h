#pragma once

#include <optional>
#include <string>

namespace ferrox {

/// What one item of a run did, in the counts its end line gives: the record a run report keeps
/// per item.
struct TItemResult {
  std::string Source;
  std::string Target;
  /// The target's load type ("Append", "Update", ...); empty when the target has none.
  std::string LoadType;
  /// "Success", "Partly" or "Failed".
  std::string Result;
  long long RowsRead = 0;
  long long RowsWritten = 0;
  /// Rows the server skipped because their key was already there.
  long long RowsSkippedPresent = 0;
  long long RowsRejected = 0;
  /// Update rows whose key matched no target row.
  long long RowsNotMatched = 0;
  /// The bad-row file written for this item; empty when no row was rejected.
  std::string BadFile;
  /// Whether source and target matched when the item was verified; none when it was not.
  std::optional<bool> Verified;
  /// What verifying found, as the end line says it.
  std::string VerifyText;
  double Seconds = 0;
};

}  // namespace ferrox

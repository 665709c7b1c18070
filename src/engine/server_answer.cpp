/*
 * Turns a statement's warning count into a verdict on its rows. It fetches the warnings from the
 * connection, counts duplicate keys and accepted truncation notes, and keeps the first other
 * warning as the problem. A separate test marks lock waits and deadlocks as errors worth retrying.
 */
#include "engine/server_answer.h"

#include "dac/connection.h"

namespace ferrox {
namespace {

constexpr unsigned kDuplicateEntry = 1062;   // ER_DUP_ENTRY
constexpr unsigned kDataTruncated = 1265;    // WARN_DATA_TRUNCATED
constexpr unsigned kLockWaitTimeout = 1205;  // ER_LOCK_WAIT_TIMEOUT
constexpr unsigned kDeadlock = 1213;         // ER_LOCK_DEADLOCK
/// The OK packet carries the warning count in two bytes.
constexpr unsigned kCappedWarningCount = 65535;

}  // namespace

TStatementWarnings ReadStatementWarnings(TConnection& connection, unsigned warningCount,
                                         bool acceptChanges) {
  TStatementWarnings result;
  if (warningCount == 0) return result;
  // A count at the cap may hide more warnings than the server reports, so it is treated as a
  // problem before any are fetched.
  if (warningCount >= kCappedWarningCount) {
    result.Problem = "The server reported " + std::to_string(warningCount) +
                     " warnings, as many as it counts: they cannot all be read";
    return result;
  }
  const auto warnings = connection.ShowWarnings(warningCount);
  // Fewer warnings returned than counted means some were lost; for example, 10 counted with 8
  // returned gives a problem.
  if (warnings.size() < warningCount) {
    result.Problem = "The server reported " + std::to_string(warningCount) +
                     " warnings but kept only " + std::to_string(warnings.size());
    return result;
  }
  for (const auto& warning : warnings) {
    if (warning.Code == kDuplicateEntry) {
      ++result.DuplicateKeys;
    } else if (acceptChanges && warning.Code == kDataTruncated && warning.Level == "Note") {
      ++result.AcceptedChanges;
    } else if (result.Problem.empty()) {
      result.Problem = warning.Level + " " + std::to_string(warning.Code) + ": " + warning.Message;
    }
  }
  return result;
}

bool IsTransientError(unsigned errorCode) {
  return errorCode == kLockWaitTimeout || errorCode == kDeadlock;
}

}  // namespace ferrox

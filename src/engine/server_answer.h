#pragma once

#include <cstdint>
#include <string>

namespace ferrox {

class TConnection;

/// What the server's warnings after a statement of rows say about those rows. Every write
/// path reads them the same way: a duplicate key is a row skipped because it is already
/// present; a note that a value was rounded or cut is a changed value (accepted only when the
/// session says so); anything else means a row was refused or stored changed.
struct TStatementWarnings {
  /// Rows skipped because their key exists (a LOAD DATA's duplicate-key warnings).
  uint64_t DuplicateKeys = 0;
  /// Values the server rounded or cut with a note, which the session accepts.
  uint64_t AcceptedChanges = 0;
  /// The first warning that refuses a row or changes a value without the session's say; empty
  /// when there is none.
  std::string Problem;
  bool Clean() const { return Problem.empty(); }
};

/// Reads the warnings of the last statement on the connection (warningCount as the statement's
/// answer gave it). A count the server capped (65,535) or warnings that cannot all be read are
/// a problem: nothing is inferred from a count alone.
TStatementWarnings ReadStatementWarnings(TConnection& connection, unsigned warningCount,
                                         bool acceptChanges);

/// Whether the error is transient (a lock wait timeout or a deadlock): the rows are good and
/// may be sent again.
bool IsTransientError(unsigned errorCode);

}  // namespace ferrox

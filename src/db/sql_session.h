#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "dac/connection.h"
#include "dac/query.h"
#include "db/row_store.h"

namespace ferrox {

/// What one statement run by Execute gave.
struct TStatementOutcome {
  /// The result's columns; none when the statement returns no result set (as the server says).
  std::vector<TFieldDef> Fields;
  /// The rows the statement changed, when it returns no result set.
  uint64_t AffectedRows = 0;
  /// Names the result for FetchInto and CloseResult.
  uint64_t ResultId = 0;
};

/// How far FetchInto read.
enum class TFetchStep {
  More,  // the batch is full or its time is up; rows are left
  End,   // the result has no more rows
  Full,  // the next row would pass the rows or bytes left; it was read and dropped
};

/// Bounds of one FetchInto call.
struct TFetchBounds {
  /// Rows of one batch.
  size_t BatchRows = 1000;
  /// Rows and value bytes still allowed for the whole result.
  size_t RowsLeft = 0;
  uint64_t BytesLeft = 0;
  /// Time after which the batch is handed over, however few rows it holds.
  std::chrono::milliseconds Budget{100};
};

/// Where the rows of a result can be written back to, or why they cannot.
struct TEditTarget {
  std::string Schema;
  std::string Table;
  /// The result columns that together identify a row (a primary or unique key of the table).
  std::vector<int> KeyColumns;
  /// Why the result is read-only; empty when it can be edited.
  std::string Refusal;
  bool Editable() const { return Refusal.empty(); }
};

/// The database session of one SQL window. It works on connections of its own, opened with the
/// side's settings: a streaming result holds its connection until every row is read, and the
/// side's main connection also serves the object tree. Statements, results and row writes may
/// be called from worker threads (one at a time per connection; the session serialises them);
/// Cancel may be called from any thread at any time.
class TSqlSession {
 public:
  explicit TSqlSession(TConnectionParams params);
  ~TSqlSession();
  TSqlSession(const TSqlSession&) = delete;
  TSqlSession& operator=(const TSqlSession&) = delete;

  /// Runs a statement that returns rows and keeps its result open for Fetch (the previous
  /// result is dropped first). Returns its columns; resultId (when given) names the result for
  /// Fetch. Throws EDatabaseError.
  std::vector<TFieldDef> Open(const std::string& sql, uint64_t* resultId = nullptr);
  /// Appends up to maxRows rows of the open result; returns true once the result has no more.
  /// A fetch for a result that is no longer open (resultId, 0 for any) reads nothing, so a late
  /// batch of an earlier result never takes rows of the next one.
  bool Fetch(size_t maxRows, std::vector<TResultRow>& rows, uint64_t resultId = 0);
  /// Runs one statement; when it returns a result set, the result stays open for FetchInto
  /// (the previous result is dropped first). Throws EDatabaseError.
  TStatementOutcome Execute(const std::string& sql);
  /// Appends rows of the open result (named by resultId) to rows, within the bounds. A result
  /// that is no longer open reads nothing and is at its end.
  TFetchStep FetchInto(TRowStore& rows, const TFetchBounds& bounds, uint64_t resultId);
  /// Drops the open result without reading the rows that are left.
  void CloseResult();
  /// Drops the result resultId names, when it is still the open one.
  void CloseResult(uint64_t resultId);
  /// Makes sure the session can run a statement: connects when it never did, and when the
  /// server closed the connection since (killed, timed out) opens a new one with the same
  /// logon. True when it had to reconnect. Runs nothing of the user's.
  bool Revive();
  /// The number of rows the statement returns, counted by the server; nothing when it cannot
  /// be counted that way.
  std::optional<uint64_t> CountRecords(const std::string& sql);
  /// Closes and reopens the connection (after a failed script, so no half-done transaction or
  /// session state lingers).
  void Reconnect();
  /// Asks the server to stop the statement running on the session now (KILL QUERY, sent on a
  /// short-lived connection of its own). False when nothing was connected.
  bool Cancel();

  /// Where rows of a result with these columns can be written, or why not.
  TEditTarget FindEditTarget(const std::vector<TFieldDef>& fields);
  /// Writes one column of one row (found by its key values in `row`) in a transaction; throws
  /// when the server refuses or the key does not find exactly that one row.
  void UpdateValue(const TEditTarget& target, const std::vector<TFieldDef>& fields,
                   const TResultRow& row, int column, const TResultValue& value);
  /// Inserts a row with the given column values in a transaction (the columns without a value
  /// are left out, so their defaults apply). Returns the row as the server stored it, defaults
  /// and an AUTO_INCREMENT key included, when its key can be told (given, or generated);
  /// otherwise the given row. Throws when the server refuses.
  TResultRow InsertRow(const TEditTarget& target, const std::vector<TFieldDef>& fields,
                       const TResultRow& row);
  /// Deletes the row its key values find (exactly one, or nothing is deleted).
  void DeleteRow(const TEditTarget& target, const std::vector<TFieldDef>& fields,
                 const TResultRow& row);

 private:
  void EnsureConnected();
  /// Drops the open result (the caller holds the mutex).
  void DropResult();
  TConnection& EditConnection();
  std::string Literal(TConnection& connection, const TResultValue& value) const;
  std::string KeyCondition(TConnection& connection, const TEditTarget& target,
                           const std::vector<TFieldDef>& fields, const TResultRow& row) const;
  /// Runs the work in a transaction that is committed when it returns and rolled back when it
  /// throws.
  void InTransaction(TConnection& connection, const std::function<void()>& work);
  /// Runs the statement in a transaction that is kept only when it met exactly one row.
  void WriteOne(TConnection& connection, const std::string& sql);

  TConnectionParams params_;
  std::mutex mutex_;
  TConnection connection_;
  std::unique_ptr<TQuery> query_;
  bool atEnd_ = true;
  uint64_t resultId_ = 0;
  std::atomic<unsigned long> threadId_{0};
  std::mutex editMutex_;
  TConnection editConnection_;
};

/// The bytes as hexadecimal text: two upper-case digits per byte, no separators.
std::string HexText(std::string_view bytes);

}  // namespace ferrox

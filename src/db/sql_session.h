#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "dac/connection.h"
#include "dac/query.h"

namespace ferrox {

/// One value of a result row; nothing for NULL.
using TResultValue = std::optional<std::string>;
using TResultRow = std::vector<TResultValue>;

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
  /// Drops the open result without reading the rows that are left.
  void CloseResult();
  /// The number of rows the statement returns, counted by the server; nothing when it cannot
  /// be counted that way.
  std::optional<uint64_t> CountRecords(const std::string& sql);
  /// Runs the text statement after statement, stopping at the first failure (which it throws as
  /// the server's message). progress is told the running total of affected rows after every
  /// statement that affected any. Returns the total.
  uint64_t RunScript(const std::string& sql, const std::function<void(uint64_t total)>& progress);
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

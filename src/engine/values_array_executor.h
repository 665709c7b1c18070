#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/write_pipeline.h"
#include "engine/write_strategy.h"

namespace ferrox {

class EDatabaseError;
class TArrayStatement;
class TConnection;

/// Sends rows in chunks of about a megabyte, never longer than the target's
/// max_allowed_packet: as multi-row INSERT statements with literal values, or, where the target
/// table is transactional and every column can take its value that way, in bulk: as one INSERT
/// bound to arrays of values where the server runs such a statement (MariaDB), else as LOAD
/// DATA LOCAL streamed from the chunk itself. Bound values are neither escaped nor parsed as
/// text on the way, which saves the server most of its work beside storing the rows.
///
/// An INSERT bound to arrays is one statement: a value it cannot store exactly fails it whole
/// (strict mode) or warns, and the chunk is then rolled back to its savepoint and sent again as
/// INSERTs, which name the row.
///
/// INSERTs carry a no-op "on duplicate key update" on MySQL, so rows whose key exists are
/// skipped (and counted) while every value error stays an error. A LOAD DATA LOCAL skips such
/// rows too, but it also skips rows a foreign key or a partition refuses and stores values
/// changed, each with a mere warning; so each chunk loads under a savepoint, its warnings are
/// read, and unless every one is a duplicate key of a skipped row the chunk is rolled back and
/// sent again as INSERTs. An INSERT whose warnings show a value stored changed is undone the
/// same way (savepoint) and counts as refused. A statement the server refuses is sent again in
/// smaller groups down to single rows, so exactly the rows it rejects go to the rejected-row
/// handler and the others arrive; a row too large for any statement is refused alone.
///
/// A table that cannot roll back (MyISAM, Aria, MEMORY) is written on one connection with
/// INSERTs: after a refused statement the rows it stored are counted (the table's row count)
/// and only the rows after the refused one are sent again.
///
/// The chunks go out through a write pipeline: while the server stores one, the next is read
/// and built; with more than one write thread each sends on a connection of its own. Used for
/// "Append" and "Replace".
class TValuesArrayExecutor : public TDBWriteExecutor {
 public:
  /// The size a chunk is sent at.
  static constexpr size_t kChunkBytes = 1u << 20;
  /// The rows a bulk chunk holds at most, so its warnings stay countable.
  static constexpr size_t kMaxBulkRows = 16384;
  /// The statement bytes all chunks held at once may take (their raw values take as much
  /// again), and the smallest chunk that still pays for its statement.
  static constexpr size_t kHeldChunkBytes = 6u << 20;
  static constexpr size_t kMinChunkBytes = 128u << 10;

  TValuesArrayExecutor();
  ~TValuesArrayExecutor() override;

  void Start() override;
  void Finish() override;
  void Write(long long row) override;
  void SetValue(long long row, int column, std::string_view text) override;
  void BeginRow() override;

  long long IgnoredRows() const override;
  long long StatementsSent() const override;
  long long WrittenRows() const override;

  /// Whether the rows go in bulk (decided by Start).
  bool Bulk() const { return bulk_; }
  /// Connections the rows are written on.
  size_t ConnectionCount() const;
  /// Chunks stored in bulk, and chunks sent again as INSERTs after their bulk statement warned
  /// or failed.
  long long LoadedChunks() const { return loadedChunks_; }
  long long ReloadedChunks() const { return reloadedChunks_; }

 private:
  /// Whether every column can take its value through LOAD DATA into a table that can undo a
  /// chunk; builds the statement when so.
  bool PrepareBulk();
  /// Whether the server runs the chunk's INSERT bound to arrays of values; prepares it on the
  /// item's connection when so.
  bool PrepareArrays();
  /// The statement bytes the current chunk takes with rows rows.
  size_t ChunkBytes(const TWriteChunk& chunk, size_t rows) const;
  /// Notes where the column's value as its bound parameter takes it lies: in place among the
  /// raw values (raw) where it is unchanged, else appended to the payload.
  void AppendField(TWriteChunk& chunk, int column, const TValueSpan& raw);
  std::vector<TConnection*> WriteConnections();
  void NewChunk();
  /// Writes the current row's text again from its stored values.
  void RenderStoredRow();
  /// Appends the row's INSERT text ("\r\n (...) ,") from stored values.
  void AppendInsertRow(std::string& out, const TWriteChunk& chunk, size_t row);
  /// The statement length an INSERT of this row alone needs.
  size_t InsertBytesOfCurrentRow();
  void Flush();
  /// Sends the rows before the current one, which then starts the next chunk.
  void FlushBeforeCurrentRow();
  std::vector<std::string> RowValues(const TWriteChunk& chunk, size_t row) const;

  /// The chunk's rows not yet rejected as INSERT texts; origin maps them to the chunk's rows.
  TWriteChunk InsertRowsOf(const TWriteChunk& chunk, std::vector<size_t>& origin);
  /// Rows [first, last) of INSERT texts that fit one statement each.
  std::vector<std::pair<size_t, size_t>> StatementGroups(const TWriteChunk& inserts) const;
  std::string GroupStatement(const TWriteChunk& inserts, size_t first, size_t last) const;
  static TChunkOutcome Refusal(const std::string& reason);
  /// The number the server's error gives the statement's row it refused ("at row N"); 0 when
  /// it names none.
  static long long RowNumberInError(const std::string& error);
  long long CountTargetRows();

  // On a write thread.
  TChunkOutcome RunChunk(TConnection& connection, TWriteChunk& chunk);
  TChunkOutcome LoadChunk(TConnection& connection, TWriteChunk& chunk);
  TChunkOutcome BindChunk(TConnection& connection, TWriteChunk& chunk);
  /// A bulk statement warned or failed: the chunk is undone and goes again as INSERTs.
  TChunkOutcome UndoBulkChunk(TConnection& connection, TWriteChunk& chunk,
                              const std::string& error);
  /// The refusal of a failed bulk statement; the chunk is undone unless the whole transaction
  /// must go again (a lock wait or a deadlock).
  TChunkOutcome BulkFailure(TConnection& connection, TWriteChunk& chunk, const std::string& sql,
                            const EDatabaseError& failure);
  /// Sends rows [first, last) of the chunk as the statement sql and reads the server's answer.
  TChunkOutcome SendStatement(TConnection& connection, const TWriteChunk& chunk,
                              std::string_view sql, size_t first, size_t last);
  /// Sends the rows not yet rejected as INSERT statements, all or nothing.
  TChunkOutcome SendRowsAsInserts(TConnection& connection, TWriteChunk& chunk);
  /// A table that cannot roll back stored values changed: the item fails at its end.
  void StoredChanged(const TWriteChunk& chunk, size_t first, const std::string& problem);

  // On the caller's thread, while the chunk's write thread waits.
  TChunkOutcome SendAgain(TConnection& connection, TWriteChunk& chunk, const std::string& error);
  /// Sends rows [first, last) of inserts as one statement; when refused, in two halves, down to
  /// single rows, which are rejected (and marked in chunk).
  void SendGroup(TConnection& connection, TWriteChunk& chunk, const TWriteChunk& inserts,
                 const std::vector<size_t>& origin, size_t first, size_t last,
                 TChunkOutcome& total);
  /// For a table that cannot roll back: counts what the refused statement stored, rejects the
  /// row it refused and sends the rows after it again.
  TChunkOutcome SendAgainInOrder(TConnection& connection, TWriteChunk& chunk,
                                 const std::string& error);
  /// Fails the item when the refusal also ended the open transaction (a deadlock): the rows
  /// sent in it are gone.
  void CheckTransactionKept(TConnection& connection, const std::string& error);

  std::string head_;
  std::string tail_;
  size_t budget_ = 0;
  size_t chunkBytes_ = kChunkBytes;
  std::string rowTemplate_;
  /// Whether the row template is the value texts in order between fixed pieces, so values are
  /// appended as they come.
  bool direct_ = false;
  /// Whether an INSERT row is the value texts in order (direct_ for INSERTs).
  bool insertDirect_ = false;
  std::string rowPrefix_;
  std::string rowSuffix_;
  bool bulk_ = false;
  std::string loadSql_;
  /// Bulk chunks go as arraySql_ bound to arrays of values (else as loadSql_).
  bool arrays_ = false;
  std::string arraySql_;
  /// Per parameter of arraySql_: sent as bytes (a bytes column) rather than text.
  std::vector<bool> bytesParams_;
  /// The target table can roll back (its engine has transactions).
  bool transactional_ = true;
  /// The target's row count as this item left it (a table that cannot roll back).
  std::atomic<long long> storedRows_ = 0;
  std::mutex storedChangedMutex_;
  long long storedChangedStatements_ = 0;
  std::string storedChangedProblem_;

  /// The chunk being filled: Payload holds head_ (INSERT) and the finished rows, then the
  /// current row's text.
  std::unique_ptr<TWriteChunk> chunk_;
  size_t rowTextBegin_ = 0;
  size_t rowValueBegin_ = 0;
  int nextColumn_ = 0;
  bool inOrder_ = true;

  std::vector<std::unique_ptr<TConnection>> extraConnections_;
  /// arraySql_ prepared on each write connection; closed before the connections.
  std::map<TConnection*, std::unique_ptr<TArrayStatement>> arrayStatements_;
  std::unique_ptr<TWritePipeline> pipeline_;
  std::atomic<long long> loadedChunks_ = 0;
  std::atomic<long long> reloadedChunks_ = 0;
};

}  // namespace ferrox

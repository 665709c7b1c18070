#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ferrox {

class TConnection;

/// Where one value of a row a chunk holds lies in its value bytes.
struct TValueSpan {
  // A chunk's values stay far below 4 GiB (a statement is at most 1 GiB).
  uint32_t Begin = 0;
  uint32_t End = 0;
  bool Set = false;
  bool Null = false;  ///< the source's NULL (its text alone would read as "null")
  /// A bound value that is its raw value unchanged: it lies in ValueBytes, not in Payload.
  bool InValues = false;
};

/// Rows on their way to the target as one statement: the statement (or the data a LOAD DATA
/// reads) and each row's raw values, so rows the server refuses can be sent again in smaller
/// groups and handed back exactly.
struct TWriteChunk {
  struct TRow {
    long long SourceRow = 0;
    /// The row's text inside Payload (an INSERT's values list only).
    size_t TextBegin = 0;
    size_t TextEnd = 0;
    /// Where the row's values end in ValueBytes.
    size_t ValueEnd = 0;
  };
  std::string Payload;
  std::vector<TRow> Rows;
  /// The values of all rows, ColumnCount spans a row.
  std::string ValueBytes;
  std::vector<TValueSpan> Spans;
  /// Where the rows go as bound values: each value as the statement takes it, laid out as
  /// Spans; inside ValueBytes where it is the raw value unchanged (most are), else in Payload.
  std::vector<TValueSpan> Fields;
  /// Per row: the row went to the rejected-row handler and is never sent again (a chunk sent
  /// again after a lock wait or a deadlock leaves it out). Empty while no row was rejected.
  std::vector<char> Rejected;
  /// The rows go as INSERT statements even where the payload is LOAD DATA text (the chunk's
  /// LOAD DATA warned, rows of it were rejected, or its payload was let go once sent).
  bool AsInserts = false;
  /// The payload's length when the chunk was handed over: what it adds to a transaction.
  size_t StatementBytes = 0;

  bool IsRejected(size_t row) const { return row < Rejected.size() && Rejected[row] != 0; }
  void MarkRejected(size_t row) {
    if (Rejected.size() < Rows.size()) Rejected.resize(Rows.size(), 0);
    Rejected[row] = 1;
  }
};

/// What a statement of rows did on the target.
struct TChunkOutcome {
  uint64_t Written = 0;
  uint64_t Ignored = 0;
  uint64_t Statements = 0;
  /// The server refused the statement (nothing of it stays): the reason.
  bool Refused = false;
  /// The refusal was a lock wait timeout or a deadlock: the rows of the open transaction are
  /// good and are sent again after the transaction is rolled back.
  bool Transient = false;
  std::string Error;

  /// Counts the rows another statement stored or skipped into this one's.
  void AddRows(const TChunkOutcome& other) {
    Written += other.Written;
    Ignored += other.Ignored;
  }
};

/// Sends chunks of rows on one or more connections to the target, each from a thread of its
/// own, while the caller reads and builds the next ones. The caller's thread hands over chunks
/// (Submit) and waits only when the bounded queue is full.
///
/// Every connection works in transactions of several chunks: counts become WrittenRows only
/// once their transaction has committed, so a session that is lost leaves counts that say
/// exactly what the target holds. A chunk the server refuses stops its connection until the
/// caller's thread has sent its rows again (the refusal handler, run on the caller's thread
/// with that connection); with one connection the rows thus arrive in their order.
///
/// Each connection keeps the chunks of its open transaction. After a lock wait timeout or a
/// deadlock the transaction is rolled back and those chunks are sent again (without the rows
/// already rejected), a few times with a growing pause; then the work ends naming the cause.
/// The transaction size shrinks with the number of connections, so the chunks kept stay
/// within a fixed amount of memory.
///
/// A connection that is lost ends the work: the others commit what they sent, and the next
/// Submit or Finish throws ItemAbortError with the reason.
class TWritePipeline {
 public:
  /// Sends one chunk on a connection (runs on that connection's thread).
  using TChunkRunner = std::function<TChunkOutcome(TConnection&, TWriteChunk&)>;
  /// Sends the rows of a refused chunk again (runs on the caller's thread; the connection's
  /// thread waits meanwhile).
  using TRefusalHandler =
      std::function<TChunkOutcome(TConnection&, TWriteChunk&, const std::string& error)>;

  /// Chunks waiting for a free connection, whatever the number of connections: enough to keep
  /// one connection busy while the next chunk is built. More connections need no more waiting
  /// chunks (each one in flight already lets the builder run ahead), only more memory.
  static constexpr size_t kQueuedChunks = 2;
  /// Bytes of statements the open transactions of all connections hold together before they
  /// commit (each connection's share is at least kMinTransactionBytes).
  static constexpr size_t kTransactionBytes = 6u << 20;
  static constexpr size_t kMinTransactionBytes = 256u << 10;
  /// Times the rows of a transaction are sent again after a lock wait timeout or a deadlock.
  static constexpr int kTransientRetries = 5;
  static constexpr int kRetryPauseMs = 250;

  TWritePipeline(std::vector<TConnection*> connections, TChunkRunner runner,
                 TRefusalHandler refusalHandler);
  ~TWritePipeline();
  TWritePipeline(const TWritePipeline&) = delete;
  TWritePipeline& operator=(const TWritePipeline&) = delete;

  /// Queues the chunk; waits while the queue is full. Handles refused chunks meanwhile.
  void Submit(std::unique_ptr<TWriteChunk> chunk);
  /// Sends everything queued, commits, and ends the threads.
  void Finish();
  /// Ends the threads after the statements they are running, committing what was sent.
  void Abandon();
  /// Sends no further chunk: the queued ones and any submitted later are dropped, the
  /// connections commit what they sent and end (Finish still waits for them). Safe from the
  /// refusal handler.
  void StopSending();

  uint64_t WrittenRows() const;
  uint64_t IgnoredRows() const;
  uint64_t Statements() const;
  /// Times the rows of a transaction were sent again after a transient error.
  uint64_t Retries() const;
  size_t ConnectionCount() const { return slots_.size(); }

 private:
  struct TSlot {
    TConnection* Connection = nullptr;
    std::thread Thread;
    bool InTransaction = false;
    size_t UncommittedBytes = 0;
    uint64_t UncommittedWritten = 0;
    uint64_t UncommittedIgnored = 0;
    /// The chunks sent in the open transaction, in order.
    std::vector<std::unique_ptr<TWriteChunk>> Kept;
    /// The chunk the caller's thread is to send again (one of Kept), and why.
    TWriteChunk* Refused = nullptr;
    std::string RefusedError;
    /// The refusal handler met a lock wait timeout or a deadlock.
    bool RefusalTransient = false;
    std::string TransientError;
    /// Its session failed: nothing more is sent or committed on it.
    bool Broken = false;
    bool Done = false;
  };
  /// How sending a chunk ended.
  enum class TStep { Done, Transient, Failed };

  void Work(TSlot& slot);
  /// Takes the next chunk for the slot; null when the work is over.
  std::unique_ptr<TWriteChunk> NextChunk(std::unique_lock<std::mutex>& lock);
  void Send(TSlot& slot, std::unique_ptr<TWriteChunk> chunk, std::unique_lock<std::mutex>& lock);
  /// Sends one chunk in the slot's transaction, handing a refused one to the caller's thread.
  TStep Process(TSlot& slot, TWriteChunk& chunk, std::unique_lock<std::mutex>& lock);
  /// Rolls the open transaction back, waits, and sends its chunks again.
  TStep Replay(TSlot& slot, int attempt, std::unique_lock<std::mutex>& lock);
  void Commit(TSlot& slot, std::unique_lock<std::mutex>& lock);
  void Count(TSlot& slot, const TChunkOutcome& outcome, size_t bytes);
  void ForgetUncommitted(TSlot& slot);
  void Fail(const std::string& reason);
  /// Sends the rows of every refused chunk again; the lock is released meanwhile.
  void HandleRefusals(std::unique_lock<std::mutex>& lock);
  /// Waits for the threads, then throws the reason the work ended with, if any.
  void Join(std::unique_lock<std::mutex>& lock);
  /// Wakes the threads and waits until they have ended (once); the lock is released meanwhile.
  void JoinThreads(std::unique_lock<std::mutex>& lock);

  TChunkRunner runner_;
  TRefusalHandler refusalHandler_;
  std::vector<std::unique_ptr<TSlot>> slots_;

  mutable std::mutex mutex_;
  std::condition_variable workReady_;
  std::condition_variable callerWakes_;
  std::deque<std::unique_ptr<TWriteChunk>> queue_;
  bool finishing_ = false;
  bool stopping_ = false;
  bool sendingStopped_ = false;
  std::string failure_;
  bool joined_ = false;

  size_t transactionBytes_ = kTransactionBytes;
  uint64_t written_ = 0;
  uint64_t ignored_ = 0;
  uint64_t statements_ = 0;
  uint64_t retries_ = 0;
};

}  // namespace ferrox

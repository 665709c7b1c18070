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
};

/// What a statement of rows did on the target.
struct TChunkOutcome {
  uint64_t Written = 0;
  uint64_t Ignored = 0;
  uint64_t Statements = 0;
  /// The server refused the statement (nothing of it stays): the reason.
  bool Refused = false;
  std::string Error;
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

  /// Chunks waiting per connection: enough to keep each busy while the next is built.
  static constexpr size_t kQueuedChunksPerConnection = 2;
  /// Bytes of statements a transaction holds before it commits.
  static constexpr size_t kTransactionBytes = 16u << 20;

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
  size_t ConnectionCount() const { return slots_.size(); }

 private:
  struct TSlot {
    TConnection* Connection = nullptr;
    std::thread Thread;
    bool InTransaction = false;
    size_t UncommittedBytes = 0;
    uint64_t UncommittedWritten = 0;
    uint64_t UncommittedIgnored = 0;
    std::unique_ptr<TWriteChunk> Refused;
    std::string RefusedError;
    /// Its session failed: nothing more is sent or committed on it.
    bool Broken = false;
    bool Done = false;
  };

  void Work(TSlot& slot);
  /// Takes the next chunk for the slot; null when the work is over.
  std::unique_ptr<TWriteChunk> NextChunk(std::unique_lock<std::mutex>& lock);
  void Send(TSlot& slot, std::unique_ptr<TWriteChunk> chunk, std::unique_lock<std::mutex>& lock);
  void Commit(TSlot& slot, std::unique_lock<std::mutex>& lock);
  void Count(TSlot& slot, const TChunkOutcome& outcome, size_t bytes);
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

  uint64_t written_ = 0;
  uint64_t ignored_ = 0;
  uint64_t statements_ = 0;
};

}  // namespace ferrox

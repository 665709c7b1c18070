/*
 * Sends chunks of rows on one thread per connection. The threads share one mutex-guarded queue and
 * send in per-connection transactions whose counts reach the totals only on commit. workReady_
 * wakes the senders when a chunk arrives, on finish or stop, or when a refusal has been handled.
 * callerWakes_ wakes the caller in Submit or Finish when the queue has room, a slot is done or
 * refused, or the work failed. A refused chunk goes from its sender to the caller through the
 * slot's Refused pointer and is served by HandleRefusals, which only Submit and Finish run. The
 * first failure is kept in failure_ and thrown by Join.
 */
#include "engine/write_pipeline.h"

#include <algorithm>
#include <chrono>

#include "dac/connection.h"
#include "dac/database_error.h"
#include "engine/write_strategy.h"
#include "log/log.h"
#include "platform/error.h"

namespace ferrox {
namespace {

/// The reason a session's failure ends the work, saying so when the session is gone.
std::string FailureText(const std::exception& error, const std::string& consequence = "") {
  std::string text = error.what() + consequence;
  // The consequence follows the message directly; the lost-connection note is added only for a
  // database error whose code IsConnectionLost accepts.
  const auto* databaseError = dynamic_cast<const EDatabaseError*>(&error);
  if (databaseError && IsConnectionLost(databaseError->ErrorCode())) {
    text += "\r\nThe connection to the target is lost.";
  }
  return text;
}

}  // namespace

TWritePipeline::TWritePipeline(std::vector<TConnection*> connections, TChunkRunner runner,
                               TRefusalHandler refusalHandler)
    : runner_(std::move(runner)), refusalHandler_(std::move(refusalHandler)) {
  if (connections.empty()) throw Error("TWritePipeline: no connection to write on");
  // Each connection's share of the statement bytes a transaction holds: with 4 connections 6 MiB /
  // 4 = 1.5 MiB; with 32 it would be 192 KiB, so the 256 KiB floor applies.
  transactionBytes_ = std::max(kMinTransactionBytes, kTransactionBytes / connections.size());
  for (TConnection* connection : connections) {
    auto slot = std::make_unique<TSlot>();
    slot->Connection = connection;
    slots_.push_back(std::move(slot));
  }
  // Threads start only after every slot exists; each gets the heap address of its own slot, which
  // stays put as slots_ grows.
  for (auto& slot : slots_) {
    TSlot* work = slot.get();
    slot->Thread = std::thread([this, work] { Work(*work); });
  }
}

// Abandon joins without throwing the recorded failure, unlike Finish.
TWritePipeline::~TWritePipeline() { Abandon(); }

void TWritePipeline::Submit(std::unique_ptr<TWriteChunk> chunk) {
  std::unique_lock<std::mutex> lock(mutex_);
  const size_t limit = kQueuedChunks;
  for (;;) {
    // A sender waiting on a refusal takes no chunk, so serving refusals on each pass keeps a full
    // queue from waiting forever.
    HandleRefusals(lock);
    // Throws the recorded failure after the threads end.
    if (stopping_) Join(lock);
    // After StopSending the chunk is dropped here, freed with its unique_ptr.
    if (sendingStopped_) return;
    if (queue_.size() < limit) break;
    // Woken when a sender takes a chunk, refuses one, finishes, or the work fails or stops
    // sending.
    callerWakes_.wait(lock);
  }
  queue_.push_back(std::move(chunk));
  workReady_.notify_all();
}

void TWritePipeline::Finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  // A second Finish, or a Finish after Abandon, returns without throwing.
  if (joined_) return;
  // NextChunk keeps handing out queued chunks and returns null only once the queue is empty, so
  // the senders drain it and then commit.
  finishing_ = true;
  workReady_.notify_all();
  for (;;) {
    HandleRefusals(lock);
    bool allDone = true;
    // Waits for every slot's Done flag rather than joining at once, because refusals must still be
    // served on this thread while senders run.
    for (const auto& slot : slots_) allDone = allDone && slot->Done;
    if (allDone) break;
    callerWakes_.wait(lock);
  }
  Join(lock);
}

void TWritePipeline::Abandon() {
  std::unique_lock<std::mutex> lock(mutex_);
  // NextChunk then returns null even with chunks queued; a sender finishes its current statement
  // and Work commits its open transaction unless the slot is broken.
  stopping_ = true;
  JoinThreads(lock);
}

void TWritePipeline::StopSending() {
  // Only the mutex is taken, with no wait on refusals, so the refusal handler can call this while
  // HandleRefusals has released the lock.
  std::lock_guard<std::mutex> lock(mutex_);
  sendingStopped_ = true;
  queue_.clear();
  workReady_.notify_all();
  callerWakes_.notify_all();
}

void TWritePipeline::Join(std::unique_lock<std::mutex>& lock) {
  if (!failure_.empty()) stopping_ = true;
  JoinThreads(lock);
  if (!failure_.empty()) throw ItemAbortError(failure_);
}

void TWritePipeline::JoinThreads(std::unique_lock<std::mutex>& lock) {
  if (joined_) return;
  workReady_.notify_all();
  // Released so the senders can take the mutex to see the flags and end.
  lock.unlock();
  for (auto& slot : slots_) {
    if (slot->Thread.joinable()) slot->Thread.join();
  }
  lock.lock();
  joined_ = true;
  // Chunks left after a stop are freed here.
  queue_.clear();
}

uint64_t TWritePipeline::WrittenRows() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return written_;
}

uint64_t TWritePipeline::IgnoredRows() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ignored_;
}

uint64_t TWritePipeline::Statements() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return statements_;
}

uint64_t TWritePipeline::Retries() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return retries_;
}

// Holds the mutex throughout except while Process and Commit talk to the server.
void TWritePipeline::Work(TSlot& slot) {
  std::unique_lock<std::mutex> lock(mutex_);
  while (auto chunk = NextChunk(lock)) {
    Send(slot, std::move(chunk), lock);
    // A broken slot takes no more chunks; Fail has already set stopping_, so the other slots stop
    // too.
    if (slot.Broken) break;
  }
  // What this connection sent is good even when another one failed: it stays.
  if (!slot.Broken && slot.InTransaction) Commit(slot, lock);
  slot.Done = true;
  callerWakes_.notify_all();
}

std::unique_ptr<TWriteChunk> TWritePipeline::NextChunk(std::unique_lock<std::mutex>& lock) {
  workReady_.wait(lock,
                  [this] { return stopping_ || finishing_ || sendingStopped_ || !queue_.empty(); });
  // Stop or stop-sending ends the work even with chunks queued; finishing_ alone ends it only on
  // an empty queue.
  if (stopping_ || sendingStopped_ || queue_.empty()) return nullptr;
  std::unique_ptr<TWriteChunk> chunk = std::move(queue_.front());
  queue_.pop_front();
  callerWakes_.notify_all();
  return chunk;
}

void TWritePipeline::Send(TSlot& slot, std::unique_ptr<TWriteChunk> chunk,
                          std::unique_lock<std::mutex>& lock) {
  // Kept before it is sent, so Replay can send the whole open transaction again.
  slot.Kept.push_back(std::move(chunk));
  TStep step = Process(slot, *slot.Kept.back(), lock);
  // With kTransientRetries at 5, Replay runs for attempts 1 to 5 with pauses of 250 to 1250 ms; a
  // sixth transient answer fails the slot.
  for (int attempt = 1; step == TStep::Transient; ++attempt) {
    if (attempt > kTransientRetries) {
      slot.Broken = true;
      Fail(slot.TransientError +
           "\r\nThe target still answered so after the rows of the transaction "
           "were sent again " +
           std::to_string(kTransientRetries) +
           " times; they are not in the target. The copy stops.");
      return;
    }
    step = Replay(slot, attempt, lock);
  }
  // Commits once the chunks counted since the last commit reach the share: with 1.5 MiB and 400
  // KiB chunks, after the fourth (1.6 MiB).
  if (step == TStep::Done && slot.UncommittedBytes >= transactionBytes_) Commit(slot, lock);
}

TWritePipeline::TStep TWritePipeline::Process(TSlot& slot, TWriteChunk& chunk,
                                              std::unique_lock<std::mutex>& lock) {
  // The slot's transaction state is touched only by its own thread, so the server call runs
  // without the mutex.
  lock.unlock();
  TChunkOutcome outcome;
  std::string failure;
  try {
    // A transaction opens lazily with the first chunk after a commit or rollback.
    if (!slot.InTransaction) {
      slot.Connection->StartTransaction();
      slot.InTransaction = true;
    }
    outcome = runner_(*slot.Connection, chunk);
  } catch (const std::exception& error) {
    failure = FailureText(error);
  }
  lock.lock();
  if (!failure.empty()) {
    slot.Broken = true;
    Fail(failure);
    return TStep::Failed;
  }
  // Statements count even when the answer is transient or a refusal.
  statements_ += outcome.Statements;
  if (outcome.Transient) {
    slot.TransientError = outcome.Error;
    return TStep::Transient;
  }
  if (outcome.Refused) {
    // The caller's thread sends the rows again on this connection; it stays idle meanwhile.
    slot.RefusedError = outcome.Error;
    slot.RefusalTransient = false;
    slot.Refused = &chunk;
    callerWakes_.notify_all();
    // Ends when HandleRefusals clears Refused or when the work stops.
    workReady_.wait(lock, [this, &slot] { return !slot.Refused || stopping_; });
    // Stopping came first: Refused is cleared so HandleRefusals does not take the chunk.
    if (slot.Refused) {
      slot.Refused = nullptr;
      return TStep::Failed;
    }
    // The handler threw; HandleRefusals marked the slot broken.
    if (slot.Broken) return TStep::Failed;
    // A transient answer from the handler sends Send's loop into Replay. Otherwise HandleRefusals
    // has already counted the rows, so nothing is counted here.
    return slot.RefusalTransient ? TStep::Transient : TStep::Done;
  }
  // Counts go only to the slot's uncommitted totals; Commit moves them on.
  Count(slot, outcome, chunk.StatementBytes);
  return TStep::Done;
}

TWritePipeline::TStep TWritePipeline::Replay(TSlot& slot, int attempt,
                                             std::unique_lock<std::mutex>& lock) {
  uint64_t rows = 0;
  for (const auto& kept : slot.Kept) {
    // Rows already rejected are left out of the count in the log message.
    for (size_t row = 0; row < kept->Rows.size(); ++row) rows += kept->IsRejected(row) ? 0 : 1;
  }
  const int pauseMs = kRetryPauseMs * attempt;
  ++retries_;
  lock.unlock();
  GetLogger("cmdline").Log(TLogLevel::Warn, "The target answered: " + slot.TransientError +
                                                " The transaction is rolled back and its " +
                                                std::to_string(rows) + " rows are sent again in " +
                                                std::to_string(pauseMs) + " ms (retry " +
                                                std::to_string(attempt) + " of " +
                                                std::to_string(kTransientRetries) + ").");
  std::string failure;
  try {
    slot.Connection->Rollback();
  } catch (const std::exception& error) {
    failure = FailureText(error);
  }
  // The pause happens even when the rollback threw.
  std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
  lock.lock();
  slot.InTransaction = false;
  // The counts are dropped because sending the kept chunks again counts them afresh.
  ForgetUncommitted(slot);
  if (!failure.empty()) {
    slot.Broken = true;
    Fail(failure);
    return TStep::Failed;
  }
  // Sends every kept chunk again, the one that met the transient error included, and stops at the
  // first that does not end Done.
  for (auto& kept : slot.Kept) {
    if (stopping_) return TStep::Failed;
    const TStep step = Process(slot, *kept, lock);
    if (step != TStep::Done) return step;
  }
  return TStep::Done;
}

void TWritePipeline::Commit(TSlot& slot, std::unique_lock<std::mutex>& lock) {
  lock.unlock();
  std::string failure;
  try {
    slot.Connection->Commit();
  } catch (const std::exception& error) {
    failure = FailureText(error,
                          "\r\nThe last transaction on the target did not commit: its rows are "
                          "not in the target.");
  }
  lock.lock();
  // Cleared even on failure, so Work does not commit this slot again.
  slot.InTransaction = false;
  if (!failure.empty()) {
    slot.Broken = true;
    Fail(failure);
    return;
  }
  // The chunks are freed only after a successful commit; Replay needs them until then.
  slot.Kept.clear();
  written_ += slot.UncommittedWritten;
  ignored_ += slot.UncommittedIgnored;
  ForgetUncommitted(slot);
}

void TWritePipeline::Count(TSlot& slot, const TChunkOutcome& outcome, size_t bytes) {
  slot.UncommittedWritten += outcome.Written;
  slot.UncommittedIgnored += outcome.Ignored;
  slot.UncommittedBytes += bytes;
}

void TWritePipeline::ForgetUncommitted(TSlot& slot) {
  slot.UncommittedWritten = 0;
  slot.UncommittedIgnored = 0;
  slot.UncommittedBytes = 0;
}

void TWritePipeline::Fail(const std::string& reason) {
  // The first reason wins; later failures still stop the work.
  if (failure_.empty()) failure_ = reason;
  stopping_ = true;
  workReady_.notify_all();
  callerWakes_.notify_all();
}

void TWritePipeline::HandleRefusals(std::unique_lock<std::mutex>& lock) {
  for (auto& slot : slots_) {
    // While stopping, Process gives up on its own.
    if (!slot->Refused || stopping_) continue;
    TWriteChunk& chunk = *slot->Refused;
    // Copied before the lock is released.
    const std::string error = slot->RefusedError;
    lock.unlock();
    TChunkOutcome outcome;
    std::string failure;
    try {
      // Runs on the caller's thread with the sender's connection; the sender waits in Process, so
      // the connection has one user at a time.
      outcome = refusalHandler_(*slot->Connection, chunk, error);
    } catch (const std::exception& handlerError) {
      failure = FailureText(handlerError);
    }
    lock.lock();
    // Left at zero in the outcome when the handler threw.
    statements_ += outcome.Statements;
    if (!failure.empty()) {
      slot->Broken = true;
      Fail(failure);
    } else if (outcome.Transient) {
      slot->RefusalTransient = true;
      slot->TransientError = outcome.Error;
    } else {
      // The refused chunk's bytes still count toward the slot's commit threshold.
      Count(*slot, outcome, chunk.StatementBytes);
    }
    slot->Refused = nullptr;
    // Wakes the sender waiting in Process.
    workReady_.notify_all();
  }
}

}  // namespace ferrox

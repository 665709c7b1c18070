/*
 * Writes rows one prepared-statement execution at a time. Start builds and prepares the statement,
 * maps columns to their "?" places and opens a transaction. SetValue converts each column's text
 * into current_, and Write sends that row through WriteRow, retrying lock waits and deadlocks.
 * Rows of the open transaction stay in kept_ so RollBackAndReplay can resend them. Counts build up
 * as uncommitted and move to the written, ignored and not-matched totals only in CountCommitted,
 * which commits, a table that cannot roll back, and Finish all reach.
 */
#include "engine/one_by_one_executor.h"

#include <chrono>
#include <thread>

#include "dac/connection.h"
#include "dac/database_error.h"
#include "dac/prepared_statement.h"
#include "db/db_helper.h"
#include "db/sql_creator.h"
#include "db/table_struct.h"
#include "engine/server_answer.h"
#include "log/log.h"
#include "base/text.h"
#include "platform/error.h"

namespace ferrox {

TOneByOneExecutor::TOneByOneExecutor() = default;
TOneByOneExecutor::~TOneByOneExecutor() = default;

void TOneByOneExecutor::SetDataSet(TConnection* connection) {
  TDBWriteExecutor::SetDataSet(connection);
  // Each data set gets a fresh MySQL helper, whose commit count and transaction setting Start
  // reads.
  helper_ = std::make_unique<TMysqlDBHelper>();
}

void TOneByOneExecutor::Start() {
  dateTrace_.clear();
  if (!helper_) helper_ = std::make_unique<TMysqlDBHelper>();
  commitInterval_ = helper_->GetCommitCount();
  useTransaction_ = helper_->UseTransaction();
  // A transaction left open is rolled back first, so its rows are never committed together with
  // this run's.
  if (useTransaction_ && Connection().InTransaction()) Connection().Rollback();
  statement_.reset();
  sql_ = SqlCreator().GetWriteSql();
  const std::string mode = LowerCase(SqlCreator().TableStruct()->WriteMode);
  updating_ = mode == "update";
  // Any mode other than update or upsert, insert included, gets the skip-existing tail, so a zero
  // affected count later means the key was already present.
  skipsExistingKeys_ = mode != "update" && mode != "upsert";
  if (skipsExistingKeys_) sql_ += SkipExistingKeysTail();
  ForgetUncommitted();
  kept_.clear();
  keptBytes_ = 0;
  boundBytes_ = 0;
  budget_ = StatementBudget();
  // The mode was lowercased, so "Update" is caught here as well.
  if (mode == "update" && SqlCreator().KeyPosition() < 0) {
    // Without a key the UPDATE has no where clause and every row would overwrite the table.
    throw Error("TOneByOneExecutor.Start: the key field \"" + SqlCreator().TableStruct()->KeyField +
                "\" is not one of the destination fields");
  }
  try {
    transactional_ = TargetIsTransactional();
    placeholders_ = ToPlaceholders(sql_, SqlCreator());
    // placeholders_.Columns gives the column of each "?" place; the loop inverts it, so a column
    // used at places 1 and 5 gets placesOfColumn_[c] = {1,5} and is bound twice.
    placesOfColumn_.assign(ColumnCount(), {});
    for (size_t place = 0; place < placeholders_.Columns.size(); ++place) {
      placesOfColumn_[placeholders_.Columns[place]].push_back(static_cast<int>(place));
    }
    // current_ holds one reusable value per column; each row overwrites it in place.
    current_.assign(static_cast<size_t>(ColumnCount()), TParamValue{});
    statement_ = std::make_unique<TPreparedStatement>(Connection());
    statement_->Prepare(placeholders_.Text);
    StartWork();
  } catch (const std::exception& error) {
    statement_.reset();
    throw Error(sql_ + "\r\n" + error.what());
  }
}

void TOneByOneExecutor::StartWork() {
  if (useTransaction_) Connection().StartTransaction();
}

void TOneByOneExecutor::SetValue(long long row, int column, std::string_view text) {
  try {
    // The byte count restarts at the first column, so it sums only the current row.
    if (column == 0) boundBytes_ = 0;
    CheckValueFits(column, text);
    TParamValue& value = current_.at(static_cast<size_t>(column));
    ConvertParamValue(SqlCreator(), column, text, TParamRules{}, value, &dateTrace_);
    if (value.Kind == TParamValue::TKind::Text || value.Kind == TParamValue::TKind::Bytes) {
      // A value is sent once per place, so a 100-byte text used at two places adds 200.
      boundBytes_ += value.Data.size() * placesOfColumn_.at(column).size();
    }
  } catch (const std::exception& error) {
    // A column number outside the creator's columns is reported by number instead of by name.
    const std::string name =
        column < ColumnCount() ? SqlCreator().Column(column).Name : std::to_string(column);
    throw Error("TOneByOneExecutor.SetValue " + name + "\r\n" + error.what());
  }
}

// Server errors come back in the result instead of as exceptions, so callers can choose between
// retry, replay and failure; a lost connection is first passed to ConnectionLost.
TOneByOneExecutor::TRowResult TOneByOneExecutor::Execute(const TRowValues& values) {
  TRowResult result;
  try {
    for (size_t column = 0; column < values.size(); ++column) {
      for (int place : placesOfColumn_[column]) BindParamValue(*statement_, place, values[column]);
    }
    result.Affected = statement_->Execute();
    result.Matched = statement_->MatchedRows();
    ++statementsSent_;
    // The warning count is turned into Problem text; AcceptRounding is passed on with it.
    const TStatementWarnings warnings =
        ReadStatementWarnings(Connection(), statement_->WarningCount(), settings_.AcceptRounding);
    result.Problem = warnings.Problem;
  } catch (const EDatabaseError& error) {
    if (IsConnectionLost(error.ErrorCode())) ConnectionLost(sql_, error.what());
    result.Error = error.what();
    result.Transient = IsTransientError(error.ErrorCode());
  }
  return result;
}

void TOneByOneExecutor::Tally(const TRowResult& result) {
  if (updating_) {
    // An UPDATE that changes nothing affects no row, so only "Rows matched" tells a row
    // already up to date from a key the target does not hold.
    if (result.Matched == 0) {
      ++uncommittedNotMatched_;
    } else {
      ++uncommittedRows_;
    }
  } else if (result.Affected > 0 || !skipsExistingKeys_) {
    ++uncommittedRows_;
  } else {
    ++uncommittedIgnored_;
  }
}

void TOneByOneExecutor::RollBackAndReplay(const std::string& cause, bool retry) {
  std::string reason = cause;
  for (int attempt = 1;; ++attempt) {
    // The pause grows with the attempt: 250, 500, up to 1250 ms at attempt 5. The attempt keeps
    // counting across passes, so a replay that started without retry and then met a transient
    // error continues at attempt 2.
    const int pauseMs = retry ? kRetryPauseMs * attempt : 0;
    if (retry) {
      if (attempt > kTransientRetries) {
        throw ItemAbortError(reason +
                             "\r\nThe target still answered so after the rows of the "
                             "transaction were sent again " +
                             std::to_string(kTransientRetries) +
                             " times; they are not in the target. The copy stops.");
      }
      GetLogger("cmdline").Log(
          TLogLevel::Warn, "The target answered: " + reason +
                               " The transaction is rolled back and its " +
                               std::to_string(kept_.size()) + " rows are sent again in " +
                               std::to_string(pauseMs) + " ms (retry " + std::to_string(attempt) +
                               " of " + std::to_string(kTransientRetries) + ").");
    }
    Connection().Rollback();
    // The counts are cleared because the replay tallies every kept row again; otherwise rows would
    // be counted twice.
    ForgetUncommitted();
    if (pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    StartWork();
    bool again = false;
    // kept_ holds only rows that already succeeded, never the current row, which WriteRow executes
    // on its own after the replay.
    for (const TRowValues& values : kept_) {
      const TRowResult result = Execute(values);
      if (result.Transient) {
        reason = result.Error;
        retry = true;
        again = true;
        break;
      }
      // Rows after the first one were accepted earlier, so a refusal now leaves the whole
      // transaction unsendable and the item is aborted.
      if (!result.Error.empty() || !result.Problem.empty()) {
        throw ItemAbortError(result.Error + result.Problem +
                             "\r\nA row the target had taken in this transaction was refused "
                             "when sent again; the transaction's rows are not in the target.");
      }
      Tally(result);
    }
    if (!again) return;
  }
}

void TOneByOneExecutor::Write(long long row) {
  lastRow_ = row;
  std::string failure;
  try {
    failure = WriteRow(row);
  } catch (const ItemAbortError&) {
    throw;
  } catch (const EDatabaseError& error) {
    if (IsConnectionLost(error.ErrorCode())) ConnectionLost(sql_, error.what());
    failure = error.what();
  } catch (const std::exception& error) {
    failure = error.what();
  }
  if (!failure.empty()) Failed(row, failure);
  boundBytes_ = 0;
  dateTrace_.clear();
}

std::string TOneByOneExecutor::WriteRow(long long row) {
  // The check runs before executing: bound bytes plus the statement text must stay within budget_,
  // or the row is refused with that size.
  if (boundBytes_ + placeholders_.Text.size() > budget_) {
    return RowTooLargeText(boundBytes_ + placeholders_.Text.size());
  }
  const bool canRollBack = transactional_ && useTransaction_;
  TRowResult result = Execute(current_);
  // With rollback, each transient error resends the kept rows and then the current one. Without
  // it, the row alone is retried after 250, 500, ... ms, and after 5 retries the loop breaks with
  // the error still in result.
  for (int attempt = 1; result.Transient; ++attempt) {
    if (canRollBack) {
      RollBackAndReplay(result.Error, true);
    } else if (attempt > kTransientRetries) {
      break;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(kRetryPauseMs * attempt));
    }
    result = Execute(current_);
  }
  if (!result.Error.empty()) return result.Error;
  if (!result.Problem.empty()) {
    if (canRollBack) {
      // The row is taken out again: roll back and send the rows before it once more.
      RollBackAndReplay(result.Problem, false);
      return result.Problem;
    }
    // Without rollback, the changed row stays stored, so it is counted and settled at once.
    Tally(result);
    CountCommitted();
    return result.Problem + " (the table cannot roll back: the row is stored so)";
  }
  Tally(result);
  if (!canRollBack) {
    CountCommitted();
    return "";
  }
  kept_.push_back(current_);
  // The estimate adds the value structs to the bound bytes, so a row of many short values still
  // counts toward the 8 MiB cap.
  keptBytes_ += boundBytes_ + sizeof(TParamValue) * current_.size();
  // The commit is keyed on the 0-based row number: with an interval of 50, it follows rows 49, 99
  // and so on, or happens earlier once kept bytes reach kKeptBytes.
  if ((row + 1) % commitInterval_ == 0 || keptBytes_ >= kKeptBytes) {
    Connection().Commit();
    CountCommitted();
    StartWork();
  }
  return "";
}

void TOneByOneExecutor::Failed(long long row, const std::string& error) {
  // The date trace is logged only for the first rows (row 20 and below).
  if (row <= 20 && !dateTrace_.empty()) {
    GetLogger("Global").Error("In TUniDBWriter.Write, All Date: " + dateTrace_);
  }
  dateTrace_.clear();
  boundBytes_ = 0;
  throw Error(sql_ + "\r\n" + error);
}

// Moves the open transaction's counts into the totals and drops the kept rows, since they no
// longer need replay.
void TOneByOneExecutor::CountCommitted() {
  writtenRows_ += uncommittedRows_;
  ignoredRows_ += uncommittedIgnored_;
  notMatchedRows_ += uncommittedNotMatched_;
  ForgetUncommitted();
  kept_.clear();
  keptBytes_ = 0;
}

void TOneByOneExecutor::ForgetUncommitted() {
  uncommittedRows_ = 0;
  uncommittedIgnored_ = 0;
  uncommittedNotMatched_ = 0;
}

void TOneByOneExecutor::Finish() {
  try {
    // On a failed commit, the counts are not moved, so rows of that transaction never count as
    // written.
    if (useTransaction_ && connection_ && connection_->InTransaction()) Connection().Commit();
  } catch (const EDatabaseError& error) {
    statement_.reset();
    if (IsConnectionLost(error.ErrorCode())) ConnectionLost("COMMIT", error.what());
    throw;
  }
  CountCommitted();
  statement_.reset();
  dateTrace_.clear();
}

}  // namespace ferrox

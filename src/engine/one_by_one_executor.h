#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/write_strategy.h"

namespace ferrox {

class TDBHelper;

/// Sends each row as one execution of a prepared INSERT, UPDATE or upsert with typed
/// parameters, inside transactions committed every commit interval (50 for MySQL). Used for
/// "Update", "Upsert" and tables with binary large-object columns. An UPDATE whose key matches
/// no row is counted as not matched; rows count as written once their transaction commits.
///
/// The rows of the open transaction are kept (as bound values), so that after a lock wait
/// timeout or a deadlock the transaction is rolled back and its rows sent again, and a row
/// whose warnings show a value stored changed is taken out again by rolling back and sending
/// the rows before it once more. A table that cannot roll back gets each row once.
class TOneByOneExecutor : public TDBWriteExecutor {
 public:
  /// Bytes of bound values the open transaction keeps before it commits early.
  static constexpr size_t kKeptBytes = 8u << 20;
  /// Times a transaction's rows are sent again after a lock wait timeout or a deadlock.
  static constexpr int kTransientRetries = 5;
  static constexpr int kRetryPauseMs = 250;

  TOneByOneExecutor();
  ~TOneByOneExecutor() override;

  void SetDataSet(TConnection* connection) override;
  void Start() override;
  void Finish() override;
  void Write(long long row) override;
  void SetValue(long long row, int column, std::string_view text) override;

  int CommitInterval() const { return commitInterval_; }
  const std::string& DateTrace() const { return dateTrace_; }
  /// The statement as the creator wrote it (":" + parameter places).
  const std::string& SQL() const { return sql_; }

 private:
  /// What one execution of the statement did.
  struct TRowResult {
    uint64_t Affected = 0;
    uint64_t Matched = 0;
    /// The server refused the row: its message; Transient for a lock wait or a deadlock.
    std::string Error;
    bool Transient = false;
    /// The row went in, but its warnings show a value stored changed.
    std::string Problem;
  };
  using TRowValues = std::vector<TParamValue>;

  [[noreturn]] void Failed(long long row, const std::string& error);
  /// Sends the current row: the reason the target refused it, or empty.
  std::string WriteRow(long long row);
  TRowResult Execute(const TRowValues& values);
  /// Counts an executed row into the open transaction's counts.
  void Tally(const TRowResult& result);
  /// Rolls the open transaction back and sends its kept rows again; a transient error starts
  /// over after a pause, up to the retry limit.
  void RollBackAndReplay(const std::string& cause, bool retry);
  void StartWork();
  /// The rows of the transaction just committed are written.
  void CountCommitted();
  void ForgetUncommitted();

  std::unique_ptr<TDBHelper> helper_;
  std::string sql_;
  TPlaceholderSql placeholders_;
  /// For each column, the "?" places that take its value.
  std::vector<std::vector<int>> placesOfColumn_;
  std::unique_ptr<TPreparedStatement> statement_;
  int commitInterval_ = 1000;
  long long lastRow_ = -1;
  std::string dateTrace_;
  TRowValues current_;
  std::vector<TRowValues> kept_;
  size_t keptBytes_ = 0;
  bool transactional_ = true;
  bool useTransaction_ = true;
  bool updating_ = false;
  bool skipsExistingKeys_ = false;
  long long uncommittedRows_ = 0;
  long long uncommittedIgnored_ = 0;
  long long uncommittedNotMatched_ = 0;
  /// Bytes of the values bound for the current row, which the execute packet carries.
  size_t boundBytes_ = 0;
  size_t budget_ = 0;
};

}  // namespace ferrox

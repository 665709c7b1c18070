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
class TOneByOneExecutor : public TDBWriteExecutor {
 public:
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
  [[noreturn]] void Failed(long long row, const std::string& error);
  /// The rows of the transaction just committed are written.
  void CountCommitted();

  std::unique_ptr<TDBHelper> helper_;
  std::string sql_;
  TPlaceholderSql placeholders_;
  /// For each column, the "?" places that take its value.
  std::vector<std::vector<int>> placesOfColumn_;
  std::unique_ptr<TPreparedStatement> statement_;
  int commitInterval_ = 1000;
  long long lastRow_ = -1;
  std::string dateTrace_;
  TParamValue value_;
  bool updating_ = false;
  bool skipsExistingKeys_ = false;
  long long uncommittedRows_ = 0;
  /// Bytes of the values bound for the current row, which the execute packet carries.
  size_t boundBytes_ = 0;
  size_t budget_ = 0;
};

}  // namespace ferrox

#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/write_strategy.h"

namespace ferrox {

/// Keeps typed rows and sends them in batches: each batch runs one prepared INSERT once per
/// row inside one transaction; a row the server rejects goes to the rejected-row handler and
/// the rest of the batch is committed.
class TBufferedParamExecutor : public TDBWriteExecutor {
 public:
  ~TBufferedParamExecutor() override;

  void Start() override;
  void Finish() override;
  void Write(long long row) override;
  void SetValue(long long row, int column, std::string_view text) override;
  void BeginRow() override;

 protected:
  TBufferedParamExecutor(int batchSize, TParamRules rules);
  /// The INSERT the batch runs (":" + parameter places).
  virtual std::string InsertSql() = 0;

 private:
  struct TRow {
    long long SourceRow = 0;
    std::vector<std::string> Texts;
    std::vector<TParamValue> Values;
  };
  void Flush();
  TRow& Current();

  TParamRules rules_;
  std::string sql_;
  TPlaceholderSql placeholders_;
  std::unique_ptr<TPreparedStatement> statement_;
  std::vector<TRow> rows_;
  size_t used_ = 0;
};

/// The bulk loader: 2000 rows a batch, dates read by the date parser into plain date-time
/// texts (the statement has no conversion calls), empty numbers are null.
class TLoaderExecutor : public TBufferedParamExecutor {
 public:
  TLoaderExecutor();

 protected:
  std::string InsertSql() override;
};

/// Parameter arrays of 1000 rows of one INSERT statement.
class TBatchOperateExecutor : public TBufferedParamExecutor {
 public:
  TBatchOperateExecutor();

 protected:
  std::string InsertSql() override;
};

/// Per row: the UPDATE with literal values; when it matched no row, the INSERT.
class TSimpleUpsertExecutor : public TDBWriteExecutor {
 public:
  TSimpleUpsertExecutor();

  void Start() override;
  void Finish() override {}
  void Write(long long row) override;
  void SetValue(long long row, int column, std::string_view text) override;
  void BeginRow() override;

 private:
  std::string Render(const std::string& statement);

  std::string updateSql_;
  std::string insertSql_;
  std::vector<std::string> values_;
  std::vector<bool> set_;
  std::vector<bool> null_;  ///< the source's NULL (its text alone would read as "null")
};

}  // namespace ferrox

#include "engine/one_by_one_executor.h"

#include "dac/connection.h"
#include "dac/database_error.h"
#include "dac/prepared_statement.h"
#include "db/db_helper.h"
#include "db/sql_creator.h"
#include "db/table_struct.h"
#include "log/log.h"
#include "options/option_text.h"
#include "platform/error.h"

namespace ferrox {

TOneByOneExecutor::TOneByOneExecutor() = default;
TOneByOneExecutor::~TOneByOneExecutor() = default;

void TOneByOneExecutor::SetDataSet(TConnection* connection) {
  TDBWriteExecutor::SetDataSet(connection);
  helper_ = std::make_unique<TMysqlDBHelper>();
}

void TOneByOneExecutor::Start() {
  dateTrace_.clear();
  if (!helper_) helper_ = std::make_unique<TMysqlDBHelper>();
  commitInterval_ = helper_->GetCommitCount();
  if (helper_->UseTransaction() && Connection().InTransaction()) Connection().Rollback();
  statement_.reset();
  sql_ = SqlCreator().GetWriteSql();
  const std::string mode = LowerCase(SqlCreator().TableStruct()->WriteMode);
  updating_ = mode == "update";
  skipsExistingKeys_ = mode != "update" && mode != "upsert";
  if (skipsExistingKeys_) sql_ += SkipExistingKeysTail();
  uncommittedRows_ = 0;
  boundBytes_ = 0;
  budget_ = StatementBudget();
  if (mode == "update" && SqlCreator().KeyPosition() < 0) {
    // Without a key the UPDATE has no where clause and every row would overwrite the table.
    throw Error("TOneByOneExecutor.Start: the key field \"" + SqlCreator().TableStruct()->KeyField +
                "\" is not one of the destination fields");
  }
  try {
    placeholders_ = ToPlaceholders(sql_, SqlCreator());
    placesOfColumn_.assign(ColumnCount(), {});
    for (size_t place = 0; place < placeholders_.Columns.size(); ++place) {
      placesOfColumn_[placeholders_.Columns[place]].push_back(static_cast<int>(place));
    }
    statement_ = std::make_unique<TPreparedStatement>(Connection());
    statement_->Prepare(placeholders_.Text);
    if (helper_->UseTransaction()) Connection().StartTransaction();
  } catch (const std::exception& error) {
    statement_.reset();
    throw Error(sql_ + "\r\n" + error.what());
  }
}

void TOneByOneExecutor::SetValue(long long row, int column, std::string_view text) {
  try {
    if (column == 0) boundBytes_ = 0;
    ConvertParamValue(SqlCreator(), column, text, TParamRules{}, value_, &dateTrace_);
    if (value_.Kind == TParamValue::TKind::Text || value_.Kind == TParamValue::TKind::Bytes) {
      boundBytes_ += value_.Data.size() * placesOfColumn_.at(column).size();
    }
    for (int place : placesOfColumn_.at(column)) BindParamValue(*statement_, place, value_);
  } catch (const std::exception& error) {
    const std::string name =
        column < ColumnCount() ? SqlCreator().Column(column).Name : std::to_string(column);
    throw Error("TOneByOneExecutor.SetValue " + name + "\r\n" + error.what());
  }
}

void TOneByOneExecutor::Write(long long row) {
  lastRow_ = row;
  try {
    if (boundBytes_ + placeholders_.Text.size() > budget_) {
      throw Error(RowTooLargeText(boundBytes_ + placeholders_.Text.size()));
    }
    const uint64_t affected = statement_->Execute();
    ++statementsSent_;
    if (updating_) {
      // An UPDATE that changes nothing affects no row, so only "Rows matched" tells a row
      // already up to date from a key the target does not hold.
      if (statement_->MatchedRows() == 0) {
        ++notMatchedRows_;
      } else {
        ++uncommittedRows_;
      }
    } else if (affected > 0 || !skipsExistingKeys_) {
      ++uncommittedRows_;
    } else {
      ++ignoredRows_;
    }
    if (!helper_->UseTransaction()) {
      CountCommitted();
    } else if ((row + 1) % commitInterval_ == 0) {
      Connection().Commit();
      CountCommitted();
      Connection().StartTransaction();
    }
  } catch (const EDatabaseError& error) {
    if (IsConnectionLost(error.ErrorCode())) ConnectionLost(sql_, error.what());
    Failed(row, error.what());
  } catch (const std::exception& error) {
    Failed(row, error.what());
  }
  boundBytes_ = 0;
  dateTrace_.clear();
}

void TOneByOneExecutor::Failed(long long row, const std::string& error) {
  if (row <= 20 && !dateTrace_.empty()) {
    GetLogger("Global").Error("In TUniDBWriter.Write, All Date: " + dateTrace_);
  }
  dateTrace_.clear();
  boundBytes_ = 0;
  throw Error(sql_ + "\r\n" + error);
}

void TOneByOneExecutor::CountCommitted() {
  writtenRows_ += uncommittedRows_;
  uncommittedRows_ = 0;
}

void TOneByOneExecutor::Finish() {
  try {
    if (helper_ && helper_->UseTransaction() && connection_ && connection_->InTransaction()) {
      Connection().Commit();
    }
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

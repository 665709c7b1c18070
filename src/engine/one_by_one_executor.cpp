#include "engine/one_by_one_executor.h"

#include "dac/connection.h"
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
    ConvertParamValue(SqlCreator(), column, text, TParamRules{}, value_, &dateTrace_);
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
    statement_->Execute();
    ++statementsSent_;
    if (helper_->UseTransaction() && (row + 1) % commitInterval_ == 0) {
      Connection().Commit();
      Connection().StartTransaction();
    }
  } catch (const std::exception& error) {
    if (row <= 20 && !dateTrace_.empty()) {
      GetLogger("Global").Error("In TUniDBWriter.Write, All Date: " + dateTrace_);
    }
    dateTrace_.clear();
    throw Error(sql_ + "\r\n" + error.what());
  }
  dateTrace_.clear();
}

void TOneByOneExecutor::Finish() {
  if (helper_ && helper_->UseTransaction() && connection_ && connection_->InTransaction()) {
    Connection().Commit();
  }
  statement_.reset();
  dateTrace_.clear();
}

}  // namespace ferrox

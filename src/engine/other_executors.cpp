/*
 * Sends rows to the target in two ways. TBufferedParamExecutor converts each row into a reusable
 * slot of rows_, and every batchSize rows Flush binds each row into one prepared INSERT and
 * executes it inside a single transaction. Its subclasses differ only in their INSERT text, batch
 * size and conversion rules. TSimpleUpsertExecutor prepares nothing: per row it renders the UPDATE
 * with literal values and, when that matched no row, renders and runs the INSERT.
 */
#include "engine/other_executors.h"

#include "dac/connection.h"
#include "dac/database_error.h"
#include "dac/prepared_statement.h"
#include "db/db_helper.h"
#include "db/source_null.h"
#include "db/sql_creator.h"
#include "db/table_struct.h"
#include "log/log.h"
#include "platform/error.h"

namespace ferrox {
TBufferedParamExecutor::TBufferedParamExecutor(int batchSize, TParamRules rules) : rules_(rules) {
  // batchSize_ belongs to the base executor, so it is set in the body.
  batchSize_ = batchSize;
}

TBufferedParamExecutor::~TBufferedParamExecutor() = default;

void TBufferedParamExecutor::Start() {
  // A transaction left open is rolled back so its statements never join the first batch's commit.
  if (Connection().InTransaction()) Connection().Rollback();
  sql_ = InsertSql();
  try {
    placeholders_ = ToPlaceholders(sql_, SqlCreator());
    statement_ = std::make_unique<TPreparedStatement>(Connection());
    statement_->Prepare(placeholders_.Text);
  } catch (const std::exception& error) {
    statement_.reset();
    throw Error(sql_ + "\r\n" + error.what());
  }
  rows_.clear();
  used_ = 0;
  BeginRow();
}

// rows_ only grows; slots are reused across batches, and used_ is the index of the row being
// filled.
TBufferedParamExecutor::TRow& TBufferedParamExecutor::Current() {
  if (rows_.size() <= used_) rows_.resize(used_ + 1);
  return rows_[used_];
}

void TBufferedParamExecutor::BeginRow() {
  TRow& row = Current();
  const size_t columns = static_cast<size_t>(ColumnCount());
  row.Texts.assign(columns, std::string());
  row.Values.resize(columns);
  // Every value starts as Null, so a column never set binds as NULL.
  for (auto& value : row.Values) value.Kind = TParamValue::TKind::Null;
}

void TBufferedParamExecutor::SetValue(long long row, int column, std::string_view text) {
  TRow& current = Current();
  try {
    // The raw text is kept beside the converted value so a rejected row can be reported as the
    // source gave it.
    current.Texts.at(column).assign(text);
    ConvertParamValue(SqlCreator(), column, text, rules_, current.Values.at(column), nullptr);
  } catch (const std::exception& error) {
    const std::string name =
        column < ColumnCount() ? SqlCreator().Column(column).Name : std::to_string(column);
    throw Error(ClassName() + ".SetValue " + name + "\r\n" + error.what());
  }
}

void TBufferedParamExecutor::Write(long long row) {
  Current().SourceRow = sourceRowNumber_;
  ++used_;
  // With a batch of 2000, the flush follows rows 1999, 3999 and so on; Finish sends the remainder.
  if ((row + 1) % batchSize_ == 0) Flush();
  BeginRow();
}

void TBufferedParamExecutor::Flush() {
  if (used_ == 0) return;
  const size_t count = used_;
  // used_ is cleared before sending, so a throw leaves no rows pending for the next flush.
  used_ = 0;
  // Rows held after the row that passed the error limit are not sent.
  if (StopRequested()) return;
  long long written = 0;
  try {
    Connection().StartTransaction();
    // A whole batch counts as one statement sent, however many rows it executes.
    ++statementsSent_;
    for (size_t r = 0; r < count && !StopRequested(); ++r) {
      const TRow& row = rows_[r];
      for (size_t place = 0; place < placeholders_.Columns.size(); ++place) {
        BindParamValue(*statement_, static_cast<int>(place),
                       row.Values[static_cast<size_t>(placeholders_.Columns[place])]);
      }
      try {
        // Zero affected rows counts as ignored rather than written.
        if (statement_->Execute() == 0) {
          ++ignoredRows_;
        } else {
          ++written;
        }
      } catch (const EDatabaseError& error) {
        // A lost connection escapes to the outer handler; any other error rejects only that row,
        // and the batch goes on.
        if (IsConnectionLost(error.ErrorCode())) throw;
        RejectRow(row.SourceRow, row.Texts, sql_, error.what());
      }
    }
    Connection().Commit();
  } catch (const EDatabaseError& error) {
    if (IsConnectionLost(error.ErrorCode())) ConnectionLost(sql_, error.what());
    throw Error(sql_ + "\r\n" + error.what());
  } catch (const std::exception& error) {
    throw Error(sql_ + "\r\n" + error.what());
  }
  // written is added only after the commit succeeds, so a failed batch adds nothing.
  writtenRows_ += written;
  RaiseFirstRejected();
}

void TBufferedParamExecutor::Finish() {
  Flush();
  statement_.reset();
}

TLoaderExecutor::TLoaderExecutor() : TBufferedParamExecutor(2000, TParamRules{false, true}) {}

std::string TLoaderExecutor::InsertSql() {
  // The loader fills typed columns: every value place is a plain parameter.
  SqlCreator().Prepare();
  const TDBHelper& helper = SqlCreator().Helper();
  std::string names, values;
  // Each column gets its quoted name and a ":" parameter in the same position, so the names and
  // the values stay aligned.
  for (int i = 0; i < SqlCreator().ColumnCount(); ++i) {
    if (i > 0) names += ",", values += ",";
    names += helper.QuoteName(SqlCreator().Column(i).Name);
    values += ":" + SqlCreator().GetParamName(i);
  }
  return "insert into " + SqlCreator().QualifiedName() + " (" + names + ") \r\n  values (" +
         values + ") ";
}

TBatchOperateExecutor::TBatchOperateExecutor()
    : TBufferedParamExecutor(1000, TParamRules{true, false}) {}

std::string TBatchOperateExecutor::InsertSql() {
  SqlCreator().Prepare();
  return SqlCreator().GetInsertSql();
}

// batchSize_ is 1: each Write sends its row at once.
TSimpleUpsertExecutor::TSimpleUpsertExecutor() { batchSize_ = 1; }

// Start prepares no statement; both texts are rendered with literals per row, and no transaction
// is opened.
void TSimpleUpsertExecutor::Start() {
  SqlCreator().Prepare();
  if (SqlCreator().KeyPosition() < 0) {
    // Without a key the UPDATE would have no where clause and overwrite every row.
    throw Error("TSimpleUpsertExecutor.Start: the key field \"" +
                SqlCreator().TableStruct()->KeyField + "\" is not one of the destination fields");
  }
  updateSql_ = SqlCreator().GetUpdateSql();
  insertSql_ = SqlCreator().GetInsertSql();
  BeginRow();
}

void TSimpleUpsertExecutor::BeginRow() {
  values_.assign(static_cast<size_t>(ColumnCount()), std::string());
  set_.assign(static_cast<size_t>(ColumnCount()), false);
  null_.assign(static_cast<size_t>(ColumnCount()), false);
}

void TSimpleUpsertExecutor::SetValue(long long row, int column, std::string_view text) {
  values_.at(column).assign(text);
  set_.at(column) = true;
  null_.at(column) = IsSourceNull(text);
}

std::string TSimpleUpsertExecutor::Render(const std::string& statement) {
  std::string text = statement;
  for (int i = 0; i < ColumnCount(); ++i) {
    // A column never set renders as null, and the source's NULL renders as SourceNullValue, so a
    // text that merely reads "null" is not confused with it.
    const std::string_view value = !set_[i]   ? std::string_view("null")
                                   : null_[i] ? SourceNullValue()
                                              : std::string_view(values_[i]);
    text = SqlCreator().RenderValue(text, i, value);
  }
  return text;
}

void TSimpleUpsertExecutor::Write(long long row) {
  std::string sql = Render(updateSql_);
  try {
    ++statementsSent_;
    // Matched rows rather than affected rows decide this, so a row already up to date is not
    // inserted a second time.
    if (Connection().ExecSQL(sql).MatchedRows == 0) {
      sql = Render(insertSql_);
      Connection().ExecSQL(sql);
    }
    ++writtenRows_;
  } catch (const EDatabaseError& error) {
    // The values are cleared even on failure, so the next row starts empty.
    BeginRow();
    if (IsConnectionLost(error.ErrorCode())) ConnectionLost(sql, error.what());
    throw Error(sql + "\r\n" + error.what());
  } catch (const std::exception& error) {
    BeginRow();
    throw Error(sql + "\r\n" + error.what());
  }
  BeginRow();
}

}  // namespace ferrox

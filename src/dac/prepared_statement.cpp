/*
 * Prepare creates a statement handle on the connection and gives params_ one entry per "?" mark;
 * the setters record each parameter's kind and value there, and Execute builds client-library
 * binds that point into params_, runs the statement, reads and drops any rows, then records
 * warnings, insert id and matched rows. Setters and Execute throw until Prepare has succeeded.
 */
#include "dac/prepared_statement.h"

#include <mysql.h>

#include <cstring>

#include "dac/connection.h"
#include "dac/database_error.h"

namespace ferrox {

// Used for failures the client library records on the statement handle rather than on the
// connection.
EDatabaseError StatementError(st_mysql_stmt* statement) {
  return EDatabaseError(mysql_stmt_error(statement), mysql_stmt_errno(statement),
                        mysql_stmt_sqlstate(statement));
}

void TStatementCloser::operator()(st_mysql_stmt* statement) const { mysql_stmt_close(statement); }

TPreparedStatement::TPreparedStatement(TConnection& connection) : connection_(connection) {}

TPreparedStatement::~TPreparedStatement() = default;

void TPreparedStatement::Prepare(std::string_view sql) {
  // Dropping the old handle and values first means a failed Prepare leaves the object unprepared,
  // so later setters and Execute throw.
  statement_.reset();
  params_.clear();
  std::unique_ptr<st_mysql_stmt, TStatementCloser> statement(mysql_stmt_init(connection_.Handle()));
  // A handle that cannot be created has its error recorded on the connection, not on a statement.
  if (!statement) throw connection_.LastError();
  if (mysql_stmt_prepare(statement.get(), sql.data(), sql.size()) != 0) {
    throw StatementError(statement.get());
  }
  // New entries start with kind Null, so any parameter never set is sent as NULL.
  params_.resize(mysql_stmt_param_count(statement.get()));
  statement_ = std::move(statement);
}

TPreparedStatement::TParam& TPreparedStatement::Param(int index) {
  if (!statement_) throw Error("Statement is not prepared");
  // Rejects negative indexes as well as those past the last "?"; e.g. with two marks, indexes 0
  // and 1 are valid.
  if (index < 0 || index >= ParamCount()) {
    throw Error("Parameter index out of range: " + std::to_string(index));
  }
  return params_[static_cast<size_t>(index)];
}

void TPreparedStatement::SetNull(int index) { Param(index).Kind = TKind::Null; }

void TPreparedStatement::SetInt64(int index, int64_t value) {
  TParam& param = Param(index);
  param.Kind = TKind::Int64;
  param.Int = value;
}

void TPreparedStatement::SetUInt64(int index, uint64_t value) {
  TParam& param = Param(index);
  param.Kind = TKind::UInt64;
  // The bits are kept unchanged: 2^64-1 is stored as -1, and Execute's is_unsigned flag makes the
  // library read them back as unsigned.
  param.Int = static_cast<int64_t>(value);
}

void TPreparedStatement::SetDouble(int index, double value) {
  TParam& param = Param(index);
  param.Kind = TKind::Double;
  param.Double = value;
}

void TPreparedStatement::SetText(int index, std::string_view value) {
  TParam& param = Param(index);
  param.Kind = TKind::Text;
  param.Data.assign(value.data(), value.size());
}

void TPreparedStatement::SetBytes(int index, std::string_view value) {
  TParam& param = Param(index);
  param.Kind = TKind::Bytes;
  param.Data.assign(value.data(), value.size());
}

uint64_t TPreparedStatement::Execute() {
  if (!statement_) throw Error("Statement is not prepared");
  MYSQL_STMT* statement = statement_.get();
  std::vector<MYSQL_BIND> binds(params_.size());
  // One flag serves every NULL parameter; it lives until Execute returns, past both the bind and
  // execute calls.
  my_bool isNull = 1;
  for (size_t i = 0; i < params_.size(); ++i) {
    TParam& param = params_[i];
    MYSQL_BIND& bind = binds[i];
    std::memset(&bind, 0, sizeof(bind));
    switch (param.Kind) {
      case TKind::Null:
        bind.buffer_type = MYSQL_TYPE_NULL;
        bind.is_null = &isNull;
        break;
      case TKind::Int64:
      case TKind::UInt64:
        bind.buffer_type = MYSQL_TYPE_LONGLONG;
        bind.buffer = &param.Int;
        bind.is_unsigned = param.Kind == TKind::UInt64;
        break;
      case TKind::Double:
        bind.buffer_type = MYSQL_TYPE_DOUBLE;
        bind.buffer = &param.Double;
        break;
      case TKind::Text:
      case TKind::Bytes:
        // A BLOB parameter is taken as binary data; a STRING one as text to convert.
        bind.buffer_type = param.Kind == TKind::Bytes ? MYSQL_TYPE_BLOB : MYSQL_TYPE_STRING;
        bind.buffer = param.Data.data();
        // The length lives in the TParam, not on the stack, because bind.length keeps pointing at
        // it while the statement executes.
        param.Length = static_cast<unsigned long>(param.Data.size());
        bind.buffer_length = param.Length;
        bind.length = &param.Length;
        break;
    }
  }
  // A statement without "?" marks has nothing to bind.
  if (!binds.empty() && mysql_stmt_bind_param(statement, binds.data()) != 0) {
    throw StatementError(statement);
  }
  if (mysql_stmt_execute(statement) != 0) throw StatementError(statement);
  if (mysql_stmt_field_count(statement) > 0) {
    // A statement that returns rows: read and drop them so the connection is free again.
    if (mysql_stmt_store_result(statement) != 0) throw StatementError(statement);
    mysql_stmt_free_result(statement);
  }
  const uint64_t affected = mysql_stmt_affected_rows(statement);
  warningCount_ = mysql_warning_count(connection_.Handle());
  insertId_ = mysql_stmt_insert_id(statement);
  matchedRows_ = connection_.MatchedRowsOfLast(affected);
  return affected;
}

}  // namespace ferrox

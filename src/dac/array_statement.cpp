/*
 * Runs one prepared statement for many rows in a single execution. Prepare checks the statement's
 * parameter count against the bytes flags and sizes one array set per parameter. Supported reads
 * the server's capabilities. Execute fills the arrays column by column from the caller's callback,
 * binds them and sets the array size. Prepare must come first, or Execute throws.
 */
#include "dac/array_statement.h"

#include <mysql.h>

#include <cstring>

#include "dac/connection.h"
#include "dac/database_error.h"
#include "platform/error.h"

namespace ferrox {

TArrayStatement::TArrayStatement(TConnection& connection) : connection_(connection) {}

TArrayStatement::~TArrayStatement() = default;

void TArrayStatement::Prepare(std::string_view sql, std::vector<bool> bytesParams) {
  // The old statement is dropped first, so a failed Prepare leaves none prepared and a later
  // Execute throws.
  statement_.reset();
  std::unique_ptr<st_mysql_stmt, TStatementCloser> statement(mysql_stmt_init(connection_.Handle()));
  if (!statement) throw connection_.LastError();
  if (mysql_stmt_prepare(statement.get(), sql.data(), sql.size()) != 0) {
    throw StatementError(statement.get());
  }
  // Checked before anything is kept, so the binds Execute builds always match the statement's
  // markers one for one.
  if (mysql_stmt_param_count(statement.get()) != bytesParams.size()) {
    throw Error("TArrayStatement.Prepare: the statement has " +
                std::to_string(mysql_stmt_param_count(statement.get())) + " parameters, not " +
                std::to_string(bytesParams.size()));
  }
  bytesParams_ = std::move(bytesParams);
  pointers_.assign(bytesParams_.size(), {});
  lengths_.assign(bytesParams_.size(), {});
  indicators_.assign(bytesParams_.size(), {});
  statement_ = std::move(statement);
}

bool TArrayStatement::Supported() const {
  if (!statement_) return false;
  // A MySQL server announces CLIENT_MYSQL; a MariaDB one the bulk operations among its own.
  unsigned long capabilities = 0;
  unsigned long extended = 0;
  MYSQL* mysql = connection_.Handle();
  if (mariadb_get_infov(mysql, MARIADB_CONNECTION_SERVER_CAPABILITIES, &capabilities) != 0 ||
      mariadb_get_infov(mysql, MARIADB_CONNECTION_EXTENDED_SERVER_CAPABILITIES, &extended) != 0) {
    return false;
  }
  // Both must hold: the server is not a MySQL one, and the bulk flag appears in the extended word,
  // which holds the high half of the 64-bit flag (hence the shift by 32).
  return (capabilities & CLIENT_MYSQL) == 0 &&
         (extended & (MARIADB_CLIENT_STMT_BULK_OPERATIONS >> 32)) != 0;
}

uint64_t TArrayStatement::Execute(size_t rows,
                                  const std::function<TArrayValue(size_t, size_t)>& value) {
  if (!statement_) throw Error("TArrayStatement.Execute: the statement is not prepared");
  const size_t params = bytesParams_.size();
  MYSQL_STMT* statement = statement_.get();
  std::vector<MYSQL_BIND> binds(params);
  for (size_t p = 0; p < params; ++p) {
    auto& pointers = pointers_[p];
    auto& lengths = lengths_[p];
    auto& indicators = indicators_[p];
    // These arrays' addresses go into the bind below, so they must not be resized again until the
    // execute returns.
    pointers.resize(rows);
    lengths.resize(rows);
    indicators.resize(rows);
    for (size_t row = 0; row < rows; ++row) {
      const TArrayValue one = value(row, p);
      pointers[row] = one.Data;
      lengths[row] = one.Length;
      // A NULL value's pointer and length are still stored; the indicator alone tells the library
      // to send NULL.
      indicators[row] = static_cast<char>(one.Null ? STMT_INDICATOR_NULL : STMT_INDICATOR_NONE);
    }
    MYSQL_BIND& bind = binds[p];
    std::memset(&bind, 0, sizeof(bind));
    // A BLOB parameter is taken as binary data; a STRING one as text to convert.
    bind.buffer_type = bytesParams_[p] ? MYSQL_TYPE_BLOB : MYSQL_TYPE_STRING;
    bind.buffer = pointers.data();
    bind.length = lengths.data();
    bind.u.indicator = indicators.data();
  }
  unsigned int size = static_cast<unsigned int>(rows);
  // With no parameters the bind is skipped, but the array size is still set before executing.
  if (mysql_stmt_attr_set(statement, STMT_ATTR_ARRAY_SIZE, &size) != 0 ||
      (params > 0 && mysql_stmt_bind_param(statement, binds.data()) != 0) ||
      mysql_stmt_execute(statement) != 0) {
    throw StatementError(statement);
  }
  warningCount_ = mysql_warning_count(connection_.Handle());
  return mysql_stmt_affected_rows(statement);
}

}  // namespace ferrox

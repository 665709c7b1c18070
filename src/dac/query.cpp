#include "dac/query.h"

#include <errmsg.h>
#include <mysql.h>

#include <charconv>
#include <cstring>

#include "dac/connection.h"
#include "dac/database_error.h"

namespace ferrox {
namespace {

struct TStmtCloser {
  void operator()(MYSQL_STMT* statement) const { mysql_stmt_close(statement); }
};

EDatabaseError StatementError(MYSQL_STMT* statement) {
  return EDatabaseError(mysql_stmt_error(statement), mysql_stmt_errno(statement),
                        mysql_stmt_sqlstate(statement));
}

/// Why an unbuffered fetch failed. A connection lost mid-result is recorded on the connection
/// handle rather than the statement.
EDatabaseError FetchError(MYSQL_STMT* statement, MYSQL* mysql) {
  if (mysql_stmt_errno(statement) != 0) return StatementError(statement);
  if (mysql_errno(mysql) != 0) {
    return EDatabaseError(mysql_error(mysql), mysql_errno(mysql), mysql_sqlstate(mysql));
  }
  return EDatabaseError("Lost connection to server during query", CR_SERVER_LOST);
}

/// First size of a value buffer; a longer value grows its column's buffer once, for good.
constexpr size_t kInitialBufferSize = 256;
/// A DOUBLE is written by the client library in the server's own form (the same shortest-digits
/// algorithm); given this much room it never narrows the digits to fit.
constexpr size_t kDoubleBufferSize = 400;

bool IsAsciiCaseEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

void TResultCloser::operator()(st_mysql_res* result) const { mysql_free_result(result); }

/// One column of a binary-protocol result: FLOAT arrives as a float and is written here as the
/// shortest text that reads back as the same float; every other value arrives as the text the
/// client library writes for it, which for each type is what the text protocol would give.
struct TQuery::TBinaryResult {
  struct TColumn {
    std::vector<char> Buffer;
    unsigned long Length = 0;
    my_bool IsNull = 0;
    my_bool Truncated = 0;
    bool IsFloat = false;
    float FloatValue = 0;
    char FloatText[32] = {};
    size_t FloatTextLength = 0;
  };

  std::unique_ptr<MYSQL_STMT, TStmtCloser> Statement;
  std::vector<TColumn> Columns;
  std::vector<MYSQL_BIND> Binds;
  bool HasRow = false;

  void BindColumn(size_t i) {
    TColumn& column = Columns[i];
    MYSQL_BIND& bind = Binds[i];
    std::memset(&bind, 0, sizeof(bind));
    if (column.IsFloat) {
      bind.buffer_type = MYSQL_TYPE_FLOAT;
      bind.buffer = &column.FloatValue;
      bind.buffer_length = sizeof(float);
    } else {
      bind.buffer_type = MYSQL_TYPE_STRING;
      bind.buffer = column.Buffer.data();
      bind.buffer_length = column.Buffer.size();
    }
    bind.length = &column.Length;
    bind.is_null = &column.IsNull;
    bind.error = &column.Truncated;
  }
};

TQuery::TQuery(TConnection& connection) : connection_(connection) {}

TQuery::~TQuery() { Close(); }

void TQuery::Open(std::string_view sql, TQueryProtocol protocol) {
  Close();
  affectedRows_ = 0;
  if (protocol != TQueryProtocol::Text && PrepareBinary(sql)) {
    bool hasFloat = false;
    for (const TFieldDef& field : fields_) hasFloat |= field.MysqlType == MYSQL_TYPE_FLOAT;
    if (protocol == TQueryProtocol::Binary || hasFloat) {
      ExecuteBinary();
      return;
    }
    binary_.reset();
    fields_.clear();
  }
  OpenText(sql);
}

void TQuery::Describe(std::string_view sql) {
  Close();
  fields_.clear();
  std::unique_ptr<MYSQL_STMT, TStmtCloser> statement(mysql_stmt_init(connection_.Handle()));
  if (!statement) throw connection_.LastError();
  if (mysql_stmt_prepare(statement.get(), sql.data(), sql.size()) != 0) {
    throw StatementError(statement.get());
  }
  if (MYSQL_RES* metadata = mysql_stmt_result_metadata(statement.get())) {
    ReadFields(metadata);
    mysql_free_result(metadata);
  }
}

void TQuery::OpenText(std::string_view sql) {
  MYSQL* m = connection_.Handle();
  if (mysql_real_query(m, sql.data(), sql.size()) != 0) throw connection_.LastError();
  protocol_ = TQueryProtocol::Text;
  active_ = true;
  connection_.openQuery_ = this;
  if (mysql_field_count(m) == 0) {  // no result set: no fields, no rows
    affectedRows_ = mysql_affected_rows(m);
    return;
  }
  result_.reset(mysql_use_result(m));
  if (!result_) {
    EDatabaseError error = connection_.LastError();
    Close();
    throw error;
  }
  ReadFields(result_.get());
}

bool TQuery::PrepareBinary(std::string_view sql) {
  MYSQL* m = connection_.Handle();
  auto binary = std::make_unique<TBinaryResult>();
  binary->Statement.reset(mysql_stmt_init(m));
  if (!binary->Statement) throw connection_.LastError();
  MYSQL_STMT* statement = binary->Statement.get();
  // Statements the binary protocol cannot run (and statements with "?" marks, which would
  // need values) go by the text protocol, which then reports any real fault.
  if (mysql_stmt_prepare(statement, sql.data(), sql.size()) != 0) return false;
  if (mysql_stmt_param_count(statement) != 0) return false;
  MYSQL_RES* metadata = mysql_stmt_result_metadata(statement);
  if (!metadata) return false;  // no result set: the text protocol runs it as cheaply
  ReadFields(metadata);
  mysql_free_result(metadata);
  binary_ = std::move(binary);
  return true;
}

void TQuery::ExecuteBinary() {
  MYSQL_STMT* statement = binary_->Statement.get();
  if (mysql_stmt_execute(statement) != 0) {
    EDatabaseError error = StatementError(statement);
    binary_.reset();
    fields_.clear();
    throw error;
  }
  // The description after execution is the one the rows follow.
  if (MYSQL_RES* metadata = mysql_stmt_result_metadata(statement)) {
    ReadFields(metadata);
    mysql_free_result(metadata);
  }
  protocol_ = TQueryProtocol::Binary;
  active_ = true;
  connection_.openQuery_ = this;

  binary_->Columns.resize(fields_.size());
  binary_->Binds.resize(fields_.size());
  for (size_t i = 0; i < fields_.size(); ++i) {
    auto& column = binary_->Columns[i];
    column.IsFloat = fields_[i].MysqlType == MYSQL_TYPE_FLOAT;
    if (!column.IsFloat) {
      column.Buffer.resize(fields_[i].MysqlType == MYSQL_TYPE_DOUBLE ? kDoubleBufferSize
                                                                     : kInitialBufferSize);
    }
    binary_->BindColumn(i);
  }
  if (mysql_stmt_bind_result(statement, binary_->Binds.data()) != 0) {
    EDatabaseError error = StatementError(statement);
    Close();
    throw error;
  }
}

void TQuery::Close() {
  if (!active_) {
    binary_.reset();
    return;
  }
  active_ = false;
  row_ = nullptr;
  lengths_ = nullptr;
  result_.reset();  // reads and drops the rows not fetched yet
  if (binary_) {
    if (binary_->Statement) mysql_stmt_free_result(binary_->Statement.get());
    binary_.reset();
  }
  DrainConnection();
  fields_.clear();
  rowsFetched_ = 0;
  if (connection_.openQuery_ == this) connection_.openQuery_ = nullptr;
}

void TQuery::DrainConnection() {
  // A CALL answers with more results after the first; they must be read before the
  // connection can run anything else. Failures here are the next statement's to report.
  if (!connection_.Connected()) return;
  MYSQL* m = connection_.Handle();
  while (mysql_more_results(m) && mysql_next_result(m) == 0) {
    if (mysql_field_count(m) > 0) {
      if (MYSQL_RES* more = mysql_use_result(m)) mysql_free_result(more);
    }
  }
}

int TQuery::FieldIndex(std::string_view name) const {
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (IsAsciiCaseEqual(fields_[i].Name, name)) return static_cast<int>(i);
  }
  return -1;
}

const TFieldDef* TQuery::FindField(std::string_view name) const {
  const int index = FieldIndex(name);
  return index < 0 ? nullptr : &fields_[static_cast<size_t>(index)];
}

bool TQuery::Next() {
  if (!active_) throw Error("Query is not active");
  return protocol_ == TQueryProtocol::Binary ? NextBinary() : NextText();
}

bool TQuery::NextText() {
  if (!result_) return false;
  row_ = mysql_fetch_row(result_.get());
  if (!row_) {
    lengths_ = nullptr;
    MYSQL* m = connection_.Handle();
    if (mysql_errno(m) != 0) throw connection_.LastError();
    return false;
  }
  lengths_ = mysql_fetch_lengths(result_.get());
  ++rowsFetched_;
  return true;
}

bool TQuery::NextBinary() {
  MYSQL_STMT* statement = binary_->Statement.get();
  binary_->HasRow = false;
  const int status = mysql_stmt_fetch(statement);
  if (status == MYSQL_NO_DATA) return false;
  if (status != 0 && status != MYSQL_DATA_TRUNCATED)
    throw connection_.Explain(FetchError(statement, connection_.Handle()));
  bool rebind = false;
  for (size_t i = 0; i < binary_->Columns.size(); ++i) {
    auto& column = binary_->Columns[i];
    if (column.IsNull) continue;
    if (column.IsFloat) {
      const auto written = std::to_chars(
          column.FloatText, column.FloatText + sizeof(column.FloatText), column.FloatValue);
      column.FloatTextLength = static_cast<size_t>(written.ptr - column.FloatText);
    } else if (column.Length > column.Buffer.size()) {
      // The value did not fit: grow the buffer (for this and later rows) and fetch it again.
      column.Buffer.resize(column.Length + 1);
      binary_->BindColumn(i);
      if (mysql_stmt_fetch_column(statement, &binary_->Binds[i], static_cast<unsigned>(i), 0) !=
          0) {
        throw StatementError(statement);
      }
      rebind = true;
    }
  }
  if (rebind && mysql_stmt_bind_result(statement, binary_->Binds.data()) != 0) {
    throw StatementError(statement);
  }
  binary_->HasRow = true;
  ++rowsFetched_;
  return true;
}

void TQuery::CheckColumn(int column) const {
  const bool hasRow =
      protocol_ == TQueryProtocol::Binary ? binary_ && binary_->HasRow : row_ != nullptr;
  if (!active_ || !hasRow) throw Error("Query has no current row");
  if (column < 0 || column >= FieldCount()) {
    throw Error("Field index out of range: " + std::to_string(column));
  }
}

bool TQuery::IsNull(int column) const {
  CheckColumn(column);
  if (protocol_ == TQueryProtocol::Binary) return binary_->Columns[column].IsNull != 0;
  return row_[column] == nullptr;
}

std::string_view TQuery::Value(int column) const {
  CheckColumn(column);
  if (protocol_ == TQueryProtocol::Binary) {
    const auto& value = binary_->Columns[column];
    if (value.IsNull) return {};
    if (value.IsFloat) return {value.FloatText, value.FloatTextLength};
    return {value.Buffer.data(), value.Length};
  }
  if (!row_[column]) return {};
  return {row_[column], lengths_[column]};
}

void TQuery::ReadFields(st_mysql_res* metadata) {
  const unsigned count = mysql_num_fields(metadata);
  const MYSQL_FIELD* fields = mysql_fetch_fields(metadata);
  fields_.clear();
  fields_.reserve(count);
  const bool useUnicode = connection_.Params().UseUnicode;
  for (unsigned i = 0; i < count; ++i) {
    const MYSQL_FIELD& f = fields[i];
    TFieldDef def;
    def.Name.assign(f.name, f.name_length);
    def.OrgName.assign(f.org_name, f.org_name_length);
    def.Table.assign(f.table, f.table_length);
    def.OrgTable.assign(f.org_table, f.org_table_length);
    def.Schema.assign(f.db, f.db_length);
    def.MysqlType = f.type;
    def.Flags = f.flags;
    def.CharsetNr = f.charsetnr;
    def.Length = f.length;
    def.Decimals = f.decimals;
    def.DataType = FieldTypeOfColumn({f.type, f.flags, f.charsetnr, f.length}, useUnicode);
    def.Unsigned = (f.flags & UNSIGNED_FLAG) != 0;
    def.Binary = def.DataType == TFieldType::ftBytes || def.DataType == TFieldType::ftVarBytes ||
                 def.DataType == TFieldType::ftBlob;
    fields_.push_back(std::move(def));
  }
}

}  // namespace ferrox

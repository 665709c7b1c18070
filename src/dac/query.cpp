#include "dac/query.h"

#include <errmsg.h>
#include <mysql.h>

#include <algorithm>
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

/// How a binary-protocol column's values arrive. By default FLOAT arrives as a float and is
/// written as the shortest text that reads back as the same float; every other value arrives
/// as the text the client library writes for it, which for each type is what the text protocol
/// would give. For comparing (TQueryProtocol::Compare), FLOAT and DOUBLE stay their bytes, and
/// integers and times arrive as numbers and are written here: the client library's own writing
/// of them costs more than the server's.
enum class TBinding { Text, Float, RawFloat, RawDouble, Integer, Time };

/// The binding of a result column.
TBinding BindingOf(const TFieldDef& field, bool comparing) {
  switch (field.MysqlType) {
    case MYSQL_TYPE_FLOAT:
      return comparing ? TBinding::RawFloat : TBinding::Float;
    case MYSQL_TYPE_DOUBLE:
      return comparing ? TBinding::RawDouble : TBinding::Text;
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
      // Written without ZEROFILL's padding, so a padded and a plain column compare by value.
      return comparing ? TBinding::Integer : TBinding::Text;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_TIME:
      return comparing && field.Decimals <= 6 ? TBinding::Time : TBinding::Text;
    default:
      return TBinding::Text;
  }
}

/// Writes the value with at least that many digits, zeros in front; returns the end.
char* PutNumber(char* at, unsigned long value, int digits) {
  int width = 1;
  for (unsigned long rest = value; rest >= 10; rest /= 10) ++width;
  width = std::max(width, digits);
  for (int i = width - 1; i >= 0; --i) {
    at[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return at + width;
}

/// A time value as the text protocol writes it: DATE "2024-02-29", DATETIME and TIMESTAMP
/// "2024-02-29 12:00:00.123" (as many fraction digits as the column has), TIME "-838:59:59".
size_t WriteTime(const MYSQL_TIME& time, unsigned type, unsigned decimals, char* text) {
  char* at = text;
  if (type == MYSQL_TYPE_TIME) {
    if (time.neg) *at++ = '-';
    at = PutNumber(at, time.day * 24UL + time.hour, 2);
  } else {
    at = PutNumber(at, time.year, 4);
    *at++ = '-';
    at = PutNumber(at, time.month, 2);
    *at++ = '-';
    at = PutNumber(at, time.day, 2);
    if (type == MYSQL_TYPE_DATE) return static_cast<size_t>(at - text);
    *at++ = ' ';
    at = PutNumber(at, time.hour, 2);
  }
  *at++ = ':';
  at = PutNumber(at, time.minute, 2);
  *at++ = ':';
  at = PutNumber(at, time.second, 2);
  if (decimals > 0) {
    char fraction[8];
    PutNumber(fraction, time.second_part, 6);
    *at++ = '.';
    for (unsigned i = 0; i < decimals; ++i) *at++ = fraction[i];
  }
  return static_cast<size_t>(at - text);
}

struct TQuery::TBinaryResult {
  struct TColumn {
    TBinding Binding = TBinding::Text;
    std::vector<char> Buffer;
    unsigned long Length = 0;
    my_bool IsNull = 0;
    my_bool Truncated = 0;
    float FloatValue = 0;
    double DoubleValue = 0;
    long long IntegerValue = 0;
    MYSQL_TIME TimeValue = {};
    /// What Float, Integer and Time values are written as, once asked for.
    char Text[32] = {};
    size_t TextLength = 0;
    bool Written = false;
  };

  std::unique_ptr<MYSQL_STMT, TStmtCloser> Statement;
  std::vector<TColumn> Columns;
  std::vector<MYSQL_BIND> Binds;
  bool HasRow = false;

  void BindColumn(size_t i, const TFieldDef& field) {
    TColumn& column = Columns[i];
    MYSQL_BIND& bind = Binds[i];
    std::memset(&bind, 0, sizeof(bind));
    switch (column.Binding) {
      case TBinding::Float:
      case TBinding::RawFloat:
        bind.buffer_type = MYSQL_TYPE_FLOAT;
        bind.buffer = &column.FloatValue;
        bind.buffer_length = sizeof(float);
        break;
      case TBinding::RawDouble:
        bind.buffer_type = MYSQL_TYPE_DOUBLE;
        bind.buffer = &column.DoubleValue;
        bind.buffer_length = sizeof(double);
        break;
      case TBinding::Integer:
        bind.buffer_type = MYSQL_TYPE_LONGLONG;
        bind.buffer = &column.IntegerValue;
        bind.buffer_length = sizeof(long long);
        bind.is_unsigned = field.Unsigned;
        break;
      case TBinding::Time:
        bind.buffer_type = static_cast<enum_field_types>(field.MysqlType);
        bind.buffer = &column.TimeValue;
        bind.buffer_length = sizeof(MYSQL_TIME);
        break;
      case TBinding::Text:
        bind.buffer_type = MYSQL_TYPE_STRING;
        bind.buffer = column.Buffer.data();
        bind.buffer_length = column.Buffer.size();
        break;
    }
    bind.length = &column.Length;
    bind.is_null = &column.IsNull;
    bind.error = &column.Truncated;
  }

  /// Writes the current row's Float, Integer and Time values as text.
  void WriteValue(TColumn& column, const TFieldDef& field) {
    char* end = column.Text + sizeof(column.Text);
    switch (column.Binding) {
      case TBinding::Float:
        column.TextLength = static_cast<size_t>(
            std::to_chars(column.Text, end, column.FloatValue).ptr - column.Text);
        break;
      case TBinding::Integer:
        column.TextLength = static_cast<size_t>(
            (field.Unsigned ? std::to_chars(column.Text, end,
                                            static_cast<unsigned long long>(column.IntegerValue))
                            : std::to_chars(column.Text, end, column.IntegerValue))
                .ptr -
            column.Text);
        break;
      case TBinding::Time:
        column.TextLength =
            WriteTime(column.TimeValue, field.MysqlType, field.Decimals, column.Text);
        break;
      default:
        break;
    }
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
    if (protocol == TQueryProtocol::Binary || protocol == TQueryProtocol::Compare || hasFloat) {
      ExecuteBinary(protocol == TQueryProtocol::Compare);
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

void TQuery::ExecuteBinary(bool comparing) {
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
    column.Binding = BindingOf(fields_[i], comparing);
    if (column.Binding == TBinding::Text) {
      column.Buffer.resize(fields_[i].MysqlType == MYSQL_TYPE_DOUBLE ? kDoubleBufferSize
                                                                     : kInitialBufferSize);
    }
    binary_->BindColumn(i, fields_[i]);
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
    column.Written = false;
    if (column.IsNull) continue;
    if (column.Binding == TBinding::Text && column.Length > column.Buffer.size()) {
      // The value did not fit: grow the buffer (for this and later rows) and fetch it again.
      column.Buffer.resize(column.Length + 1);
      binary_->BindColumn(i, fields_[i]);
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
    auto& value = binary_->Columns[column];
    switch (value.IsNull ? TBinding::Text : value.Binding) {
      case TBinding::RawDouble:
        return {reinterpret_cast<const char*>(&value.DoubleValue), sizeof(value.DoubleValue)};
      case TBinding::RawFloat:
        return {reinterpret_cast<const char*>(&value.FloatValue), sizeof(value.FloatValue)};
      case TBinding::Float:
      case TBinding::Integer:
      case TBinding::Time:
        if (!value.Written) {
          binary_->WriteValue(value, fields_[column]);
          value.Written = true;
        }
        return {value.Text, value.TextLength};
      case TBinding::Text:
        break;
    }
    if (value.IsNull) return {};
    return {value.Buffer.data(), value.Length};
  }
  if (!row_[column]) return {};
  return {row_[column], lengths_[column]};
}

bool TQuery::SameValue(int column, const TQuery& other, int otherColumn) const {
  CheckColumn(column);
  other.CheckColumn(otherColumn);
  if (protocol_ == TQueryProtocol::Binary && other.protocol_ == TQueryProtocol::Binary) {
    const auto& a = binary_->Columns[column];
    const auto& b = other.binary_->Columns[otherColumn];
    if (a.IsNull || b.IsNull) return a.IsNull && b.IsNull;
    const TFieldDef& fieldA = fields_[column];
    const TFieldDef& fieldB = other.fields_[otherColumn];
    if (a.Binding == TBinding::Text && b.Binding == TBinding::Text) {
      return a.Length == b.Length && std::memcmp(a.Buffer.data(), b.Buffer.data(), a.Length) == 0;
    }
    if (a.Binding == TBinding::Integer && b.Binding == TBinding::Integer) {
      // The same bits are the same number unless one side reads them as negative.
      const bool negative =
          (!fieldA.Unsigned && a.IntegerValue < 0) || (!fieldB.Unsigned && b.IntegerValue < 0);
      return a.IntegerValue == b.IntegerValue && (!negative || fieldA.Unsigned == fieldB.Unsigned);
    }
    if (a.Binding == TBinding::Time && b.Binding == TBinding::Time &&
        fieldA.MysqlType == fieldB.MysqlType && fieldA.Decimals == fieldB.Decimals) {
      const MYSQL_TIME& x = a.TimeValue;
      const MYSQL_TIME& y = b.TimeValue;
      return x.year == y.year && x.month == y.month && x.day == y.day && x.hour == y.hour &&
             x.minute == y.minute && x.second == y.second && x.second_part == y.second_part &&
             x.neg == y.neg;
    }
  } else if (IsNull(column) || other.IsNull(otherColumn)) {
    return IsNull(column) && other.IsNull(otherColumn);
  }
  return Value(column) == other.Value(otherColumn);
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

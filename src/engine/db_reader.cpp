/*
 * Reads rows from a database connection as text. Open runs every statement of the SQL text except
 * the last, counts the last one's rows when the source is a table, opens it as a forward-only
 * result and moves onto the first row; OpenFirst does the same for a limited sample. Before any of
 * this the session's time zone and SQL mode are saved and switched; Close or a failed open puts
 * them back, so each open needs a matching Close. Value returns views into the current row or into
 * a per-column hex buffer.
 */
#include "engine/db_reader.h"

#include <charconv>

#include "base/rtti_util.h"
#include "dac/connection.h"
#include "dac/query.h"
#include "dac/script_runner.h"
#include "db/db_helper.h"
#include "db/db_utils.h"
#include "db/scoped_sql_mode.h"
#include "db/source_null.h"
#include "log/log.h"
#include "platform/error.h"
#include "platform/special_folders.h"

namespace ferrox {
namespace {

// Strips spaces, tabs and line breaks from both ends, so "  Invalid expression\r\n" gives "Invalid
// expression". Text that is all whitespace gives "".
std::string Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return "";
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

// Replaces out with two upper-case hex digits per byte, high nibble first: bytes 0x0A 0xFF give
// "0AFF". The buffer is resized to exactly that length, so nothing from an earlier value remains.
void AppendHex(std::string& out, std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out.resize(bytes.size() * 2);
  char* to = out.data();
  for (unsigned char byte : bytes) {
    *to++ = kDigits[byte >> 4];
    *to++ = kDigits[byte & 0x0F];
  }
}

}  // namespace

// Example: schema "shop" and table "orders" give "From Table: shop.orders". Any source kind other
// than "Table" shows the SQL text.
std::string TDBReader::Desc() const {
  if (sourceKind_ == "Table") {
    return schema_.empty() ? "From Table: " + table_ : "From Table: " + schema_ + "." + table_;
  }
  return "From Query: " + sql_;
}

std::string TDBReader::BadFileName() const {
  // Schema and table, so equal table names in two schemas keep their rows apart; a query has
  // neither. The folder is made when the first bad row is written, not before.
  std::string name = table_.empty() ? "query" : schema_.empty() ? table_ : schema_ + "." + table_;
  // Only ASCII letters are lower-cased, so "Shop.Orders" becomes "shop.orders_bad.csv".
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '/') c = '_';
  }
  return DocumentsFolder() + "/MysqlFerrox/" + name + "_bad.csv";
}

TUniDBReader::TUniDBReader() = default;

// A destructor must not throw, so a failure of Close is dropped here.
TUniDBReader::~TUniDBReader() {
  try {
    Close();
  } catch (const std::exception&) {
    // The connection may be gone already; nothing is left to restore then.
  }
}

// The old query was built over the old connection, so it is closed and dropped before the pointer
// changes. A null connection leaves no query, and CheckConnection then refuses every open.
void TUniDBReader::SetConnection(TConnection* connection) {
  if (query_) query_->Close();
  query_.reset();
  connection_ = connection;
  if (connection_) query_ = std::make_unique<TQuery>(*connection_);
  helper_ = TRttiUtil::CreateObjectAs<TDBHelper>(DBClassName("Mysql", "DBHelper"));
}

void TUniDBReader::CheckConnection() const {
  if (!connection_ || !query_) throw Error("TUniDBReader: no connection set");
}

// "select * from t" becomes "select count(1) from (select * from t) a".
std::string TUniDBReader::CountSql(const std::string& sql) {
  return "select count(1) from (" + sql + ") a";
}

void TUniDBReader::CountRows() {
  CheckConnection();
  CountRowsOf(sql_);
}

// The scalar must be digits only: "42" gives 42. Text such as "" or "42 " fails from_chars or the
// end check and, like a server error, is logged and gives -1.
void TUniDBReader::CountRowsOf(const std::string& sql) {
  const std::string countSql = CountSql(sql);
  try {
    const std::string text = connection_->QueryScalar(countSql);
    long long count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error != std::errc() || end != text.data() + text.size()) {
      throw Error("not a row count: '" + text + "'");
    }
    rowCount_ = count;
  } catch (const std::exception& error) {
    GetLogger().Debug("count query error: " + countSql + "\r\n" + error.what());
    rowCount_ = -1;
  }
}

// The flag matters when a second open comes before Close: without it, the UTC zone itself would be
// saved as the zone to restore.
void TUniDBReader::UseUtcTimeZone() {
  if (zoneSaved_) return;
  savedZone_ = connection_->QueryScalar("select @@session.time_zone");
  savedMode_ = connection_->QueryScalar("select @@session.sql_mode");
  connection_->ExecSQL("set time_zone = '+00:00', sql_mode = '" +
                       connection_->EscapeString(CopyReadSqlMode(savedMode_)) + "'");
  zoneSaved_ = true;
}

// The flag drops before the restore is tried, so a failed restore is not repeated. A lost
// connection has no session left to restore.
void TUniDBReader::RestoreTimeZone() {
  if (!zoneSaved_) return;
  zoneSaved_ = false;
  if (!connection_ || !connection_->Connected()) return;
  try {
    connection_->ExecSQL("set time_zone = '" + connection_->EscapeString(savedZone_) +
                         "', sql_mode = '" + connection_->EscapeString(savedMode_) + "'");
  } catch (const std::exception& error) {
    GetLogger().Debug("TUniDBReader: restoring time_zone '" + savedZone_ +
                      "' failed: " + error.what());
  }
}

// For "set @a=1; select * from t" the set runs here and the select is returned. A failing
// statement is logged to both loggers and raised, and the statements after it do not run.
std::string TUniDBReader::RunLeadingStatements(const std::string& sql) {
  std::vector<std::string> statements = TScriptRunner::SplitStatements(sql);
  if (statements.empty()) return sql;
  for (size_t i = 0; i + 1 < statements.size(); ++i) {
    try {
      connection_->ExecSQL(statements[i]);
    } catch (const std::exception& error) {
      GetLogger().Debug("Script Error: " + statements[i] + "\r\n" + error.what());
      GetLogger("cmdline").Error("Run sql error: " + statements[i] + "\r\n" + error.what());
      throw;
    }
  }
  return statements.back();
}

// One hex buffer per field of the new result, so Value can index it by column.
void TUniDBReader::OpenQuery(const std::string& sql) {
  query_->Open(sql, TQueryProtocol::Auto);
  hexTexts_.assign(static_cast<size_t>(query_->FieldCount()), std::string());
}

void TUniDBReader::FillColumnNames() {
  if (!columnNames_.empty() || !query_->Active()) return;
  for (const TFieldDef& field : query_->Fields()) columnNames_.push_back(field.Name);
}

// Index 1 is the row that Next has just made current. hasRow_ is false for an empty or inactive
// result.
void TUniDBReader::StartFirstRow() {
  currentIndex_ = 1;
  hasRow_ = query_->Active() && query_->Next();
}

void TUniDBReader::Open() {
  GetLogger().Debug("TUniDBReader.Open");
  GetLogger().Debug(sql_);
  CheckConnection();
  query_->Close();
  hasRow_ = false;
  try {
    UseUtcTimeZone();
    const std::string last = RunLeadingStatements(sql_);
    // The result streams over the connection once open, so the count goes first. A query is
    // not counted: counting runs it in full once more, and what it does (the functions it
    // calls, the variables it sets) would then happen twice.
    if (IsTableSource()) {
      CountRowsOf(last);
    } else {
      rowCount_ = -1;
    }
    try {
      OpenQuery(last);
    } catch (const std::exception& error) {
      GetLogger().Debug("Script Error: " + last + "\r\n" + error.what());
      GetLogger("cmdline").Error("Run sql error: " + last + "\r\n" + error.what());
      throw;
    }
    FillColumnNames();
    StartFirstRow();
  } catch (...) {
    // The half-open result is closed and the session restored before the error goes on.
    query_->Close();
    RestoreTimeZone();
    throw;
  }
}

void TUniDBReader::OpenFirst(int rows) {
  if (!IsTableSource()) {
    OpenQuerySample(rows);
    return;
  }
  CheckConnection();
  // The helper returns a limited copy of the text; sql_ itself is not changed.
  const std::string sql = helper_->AddRowLimit(sql_, rows);
  GetLogger().Debug("TUniDBReader.OpenFirst");
  GetLogger().Debug(sql);
  query_->Close();
  hasRow_ = false;
  currentIndex_ = 1;
  try {
    UseUtcTimeZone();
    CountRowsOf(sql);
    try {
      OpenQuery(sql);
    } catch (const std::exception& error) {
      // Only "Invalid expression" is retried, and only once. Any other error goes to the outer
      // handler.
      if (Trimmed(error.what()) != "Invalid expression") throw;
      OpenQuery(sql);
    }
    FillColumnNames();
    StartFirstRow();
  } catch (const std::exception& error) {
    // "Invalid expression" is raised to the caller. Any other error is logged, and the reader is
    // left with no rows.
    if (Trimmed(error.what()) == "Invalid expression") throw;
    GetLogger().Debug("TUniDBReader.OpenFirst: " + std::string(error.what()));
    hasRow_ = false;
  }
}

void TUniDBReader::OpenQuerySample(int rows) {
  CheckConnection();
  // With rows 100, the text becomes "select * from (\n" + SQL + "\n) ferrox_sample limit 100".
  const std::string sql =
      "select * from (\n" + sql_ + "\n) ferrox_sample limit " + std::to_string(rows);
  GetLogger().Debug("TUniDBReader.OpenFirst");
  GetLogger().Debug(sql);
  query_->Close();
  hasRow_ = false;
  currentIndex_ = 1;
  rowCount_ = -1;
  try {
    UseUtcTimeZone();
    OpenQuery(sql);
  } catch (const EDatabaseError& error) {
    // A query that cannot stand in a derived table (duplicate column names and the like) has
    // no sample: running it whole would do its work once more before the copy.
    GetLogger().Debug("TUniDBReader.OpenFirst, no sample of the query: " +
                      std::string(error.what()));
    RestoreTimeZone();
    return;
  }
  FillColumnNames();
  StartFirstRow();
}

void TUniDBReader::Close() {
  columnNames_.clear();
  if (query_) query_->Close();
  hasRow_ = false;
  rowCount_ = 0;
  RestoreTimeZone();
}

void TUniDBReader::GotoIndex(int index) {
  GetLogger().Debug("TUniDBReader.GotoIndex, param index: " + std::to_string(index) +
                    ", self index: " + std::to_string(currentIndex_) +
                    ", RecNo: " + std::to_string(query_ ? query_->RowsFetched() : 0));
  // The result only moves forward. Asking for row 1 after leaving it raises an error that names
  // the cause, and the loop never moves back. From index 1, GotoIndex(4) calls Next three times,
  // stopping early at the end of the rows.
  if (index == 1 && currentIndex_ != 1) {
    if (!query_) throw Error("Query is nil");
    if (!query_->Active()) throw Error("Query is not active");
    if (!hasRow_) throw Error("Query is end");
  }
  while (currentIndex_ < index && hasRow_) Next();
}

void TUniDBReader::Next() {
  // The index grows even past the end, but the query is asked for a row only while rows remain.
  ++currentIndex_;
  if (hasRow_) hasRow_ = query_->Next();
}

std::string TUniDBReader::ColumnName(int column) const {
  if (column < 0 || column >= ColumnCount()) {
    throw Error("List index out of bounds (" + std::to_string(column) + ")");
  }
  return columnNames_[static_cast<size_t>(column)];
}

bool TUniDBReader::IsNull(int column) const {
  if (!query_) throw Error("Query is nil");
  return query_->IsNull(column);
}

bool TUniDBReader::IsBinaryColumn(int column) const {
  // Returns false, rather than raising, when there is no active result or the column is out of
  // range.
  if (!query_ || !query_->Active() || column < 0 || column >= query_->FieldCount()) return false;
  return query_->Fields()[static_cast<size_t>(column)].Binary;
}

std::string_view TUniDBReader::Value(int column) const {
  if (IsNull(column)) return SourceNullValue();
  const std::string_view value = query_->Value(column);
  if (!query_->Fields()[static_cast<size_t>(column)].Binary) return value;
  // A binary value is written into its column's own buffer, so the view stays valid until Value is
  // called again for that column.
  std::string& hex = hexTexts_[static_cast<size_t>(column)];
  AppendHex(hex, value);
  return hex;
}

}  // namespace ferrox

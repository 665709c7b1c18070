/*
 * Keeps one server connection for running statements and reading their results in pieces, and a
 * second connection for editing rows of a shown result. Open and Execute drop any earlier result,
 * connect on demand and number the new result. Fetch, FetchInto and CloseResult(resultId) compare
 * a caller's number with the current one, so a reader of an older result sees its end. mutex_
 * guards the query side and editMutex_ the editing side. Editing starts with FindEditTarget;
 * UpdateValue, InsertRow and DeleteRow use its key columns to build WHERE conditions and run each
 * write in its own transaction.
 */
#include "db/sql_session.h"

#include <utility>

#include "base/text.h"
#include "db/db_helper.h"
#include "parsing/text_util.h"
#include "platform/error.h"

namespace ferrox {

using parsing_text::LowerAscii;

namespace {

// The server's AUTO_INCREMENT_FLAG of a result column.
constexpr unsigned kAutoIncrementFlag = 512;

}  // namespace

TSqlSession::TSqlSession(TConnectionParams params) : params_(std::move(params)) {}

TSqlSession::~TSqlSession() {
  std::lock_guard lock(mutex_);
  DropResult();
}

void TSqlSession::EnsureConnected() {
  if (connection_.Connected()) return;
  connection_.Connect(params_);
  // The thread id is kept for Cancel, which kills queries by it from a second connection.
  threadId_ = connection_.ThreadId();
}

std::vector<TFieldDef> TSqlSession::Open(const std::string& sql, uint64_t* resultId) {
  std::lock_guard lock(mutex_);
  DropResult();
  EnsureConnected();
  if (!query_) query_ = std::make_unique<TQuery>(connection_);
  atEnd_ = false;
  // Raising the number makes Fetch and FetchInto calls that carry an older number see the end.
  ++resultId_;
  if (resultId) *resultId = resultId_;
  query_->Open(sql);
  return query_->Fields();
}

bool TSqlSession::Fetch(size_t maxRows, std::vector<TResultRow>& rows, uint64_t resultId) {
  std::lock_guard lock(mutex_);
  if (!query_ || !query_->Active() || atEnd_) return true;
  // A number of 0 skips this check.
  if (resultId != 0 && resultId != resultId_) return true;
  const int columns = query_->FieldCount();
  // Returns false when maxRows rows were read and more may follow, and true at the end. Example:
  // 250 rows read 100 at a time give false, false, true. NULL cells are left without a value.
  for (size_t n = 0; n < maxRows; ++n) {
    if (!query_->Next()) {
      atEnd_ = true;
      return true;
    }
    TResultRow row(columns);
    for (int c = 0; c < columns; ++c) {
      if (!query_->IsNull(c)) row[c] = std::string(query_->Value(c));
    }
    rows.push_back(std::move(row));
  }
  return false;
}

TStatementOutcome TSqlSession::Execute(const std::string& sql) {
  std::lock_guard lock(mutex_);
  DropResult();
  EnsureConnected();
  if (!query_) query_ = std::make_unique<TQuery>(connection_);
  TStatementOutcome outcome;
  outcome.ResultId = ++resultId_;
  query_->Open(sql);
  outcome.Fields = query_->Fields();
  // A statement without result columns is finished here; one with columns stays open for
  // FetchInto, with atEnd_ cleared.
  if (outcome.Fields.empty()) {
    outcome.AffectedRows = query_->AffectedRows();
    query_->Close();
  } else {
    atEnd_ = false;
  }
  return outcome;
}

TFetchStep TSqlSession::FetchInto(TRowStore& rows, const TFetchBounds& bounds, uint64_t resultId) {
  std::lock_guard lock(mutex_);
  // Unlike Fetch, a number of 0 has no special meaning here.
  if (!query_ || !query_->Active() || atEnd_ || resultId != resultId_) return TFetchStep::End;
  const auto columns = static_cast<size_t>(query_->FieldCount());
  std::vector<TValueView> values(columns);
  const auto deadline = std::chrono::steady_clock::now() + bounds.Budget;
  size_t taken = 0;
  uint64_t bytes = 0;
  while (true) {
    if (!query_->Next()) {
      atEnd_ = true;
      return TFetchStep::End;
    }
    uint64_t rowBytes = 0;
    for (size_t c = 0; c < columns; ++c) {
      const int column = static_cast<int>(c);
      values[c] = query_->IsNull(column) ? TValueView() : TValueView(query_->Value(column));
      if (values[c]) rowBytes += values[c]->size();
    }
    // The limits are checked before the row is stored. Example: BytesLeft 1000 and rows of 400
    // bytes store two rows (800 bytes) and answer Full at the third.
    if (taken == bounds.RowsLeft || bytes + rowBytes > bounds.BytesLeft) return TFetchStep::Full;
    rows.Append(values);
    ++taken;
    bytes += rowBytes;
    // The batch size and time budget are checked after a row is stored, so a More answer always
    // follows at least one stored row.
    if (taken == bounds.BatchRows || std::chrono::steady_clock::now() >= deadline) {
      return TFetchStep::More;
    }
  }
}

void TSqlSession::CloseResult() {
  std::lock_guard lock(mutex_);
  DropResult();
}

void TSqlSession::CloseResult(uint64_t resultId) {
  std::lock_guard lock(mutex_);
  if (resultId == resultId_) DropResult();
}

// True only when a connected session failed its ping and was replaced; false when it answered, or
// when it had to be connected for the first time.
bool TSqlSession::Revive() {
  std::lock_guard lock(mutex_);
  DropResult();
  if (!connection_.Connected()) {
    EnsureConnected();
    return false;
  }
  if (connection_.Ping()) return false;
  query_.reset();
  connection_.Disconnect();
  EnsureConnected();
  return true;
}

// Every caller holds mutex_. atEnd_ is set even when closing failed, so Fetch and FetchInto report
// the end afterwards.
void TSqlSession::DropResult() {
  if (!query_) return;
  try {
    // Reading a large result to its end only to drop it would take as long as showing it.
    if (query_->Active() && !atEnd_) Cancel();
    query_->Close();
  } catch (const std::exception&) {
    // The rest of a killed result ends in an error; the result was dropped on purpose.
  }
  atEnd_ = true;
}

std::optional<uint64_t> TSqlSession::CountRecords(const std::string& sql) {
  std::string statement(TrimView(sql));
  // Trailing semicolons and spaces would break the derived table. Example: "select * from t;"
  // becomes "select count(*) from (select * from t) as ferrox_count".
  while (!statement.empty() && (statement.back() == ';' || statement.back() == ' ')) {
    statement.pop_back();
  }
  std::lock_guard lock(mutex_);
  EnsureConnected();
  try {
    const std::string count =
        connection_.QueryScalar("select count(*) from (" + statement + ") as ferrox_count");
    return std::stoull(count);
  } catch (const std::exception&) {
    // Not every statement can be counted as a derived table (duplicate column names, SHOW...).
    return std::nullopt;
  }
}

// Replaces the connection even when it works, and discards the query object without cancelling it.
void TSqlSession::Reconnect() {
  std::lock_guard lock(mutex_);
  query_.reset();
  connection_.Disconnect();
  EnsureConnected();
}

// Takes no lock, because DropResult calls it with mutex_ held. Returns false when the thread id is
// 0.
bool TSqlSession::Cancel() {
  const unsigned long id = threadId_;
  if (id == 0) return false;
  TConnectionParams params = params_;
  // Short timeouts keep a slow or unreachable server from holding the caller.
  params.ConnectTimeoutSeconds = 5;
  params.ReadTimeoutSeconds = 10;
  TConnection killer;
  killer.Connect(params);
  try {
    killer.ExecSQL("KILL QUERY " + std::to_string(id));
  } catch (const EDatabaseError& error) {
    // 1094: the session is gone already, so nothing runs on it.
    if (error.ErrorCode() != 1094) throw;
  }
  return true;
}

TConnection& TSqlSession::EditConnection() {
  // The edit connection is separate from the query connection and is reconnected when its ping
  // fails.
  if (!editConnection_.Connected() || !editConnection_.Ping()) editConnection_.Connect(params_);
  return editConnection_;
}

TEditTarget TSqlSession::FindEditTarget(const std::vector<TFieldDef>& fields) {
  TEditTarget target;
  std::string alias;
  for (const auto& field : fields) {
    if (field.OrgTable.empty() || field.OrgName.empty()) {
      target.Refusal = "Read-only: the result holds columns that come from no table.";
      return target;
    }
    // Every column must share the first column's schema, table and alias.
    if (target.Table.empty()) {
      target.Schema = field.Schema;
      target.Table = field.OrgTable;
      alias = field.Table;
    } else if (field.OrgTable != target.Table || field.Schema != target.Schema ||
               field.Table != alias) {
      // A table joined with itself shows under two aliases.
      target.Refusal = "Read-only: the result comes from more than one table.";
      return target;
    }
  }
  if (target.Table.empty()) {
    target.Refusal = "Read-only: the result comes from no table.";
    return target;
  }
  std::lock_guard lock(editMutex_);
  auto& connection = EditConnection();
  TQuery keys(connection);
  // Unique indexes come primary key first, then by name, each with its columns in order, so
  // consecutive rows with one INDEX_NAME form one index.
  keys.Open(
      "SELECT INDEX_NAME, COLUMN_NAME FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = '" +
      connection.EscapeString(target.Schema) + "' AND TABLE_NAME = '" +
      connection.EscapeString(target.Table) +
      "' AND NON_UNIQUE = 0 ORDER BY INDEX_NAME <> 'PRIMARY', INDEX_NAME, SEQ_IN_INDEX");
  std::vector<std::pair<std::string, std::vector<std::string>>> indexes;
  while (keys.Next()) {
    const std::string index(keys.Value(0));
    if (indexes.empty() || indexes.back().first != index) indexes.push_back({index, {}});
    indexes.back().second.emplace_back(keys.Value(1));
  }
  for (const auto& [index, columns] : indexes) {
    std::vector<int> positions;
    for (const auto& column : columns) {
      for (size_t i = 0; i < fields.size(); ++i) {
        if (LowerAscii(fields[i].OrgName) == LowerAscii(column)) {
          positions.push_back(static_cast<int>(i));
          break;
        }
      }
    }
    // The first index whose every column appears in the result wins. Example: PRIMARY (id), with
    // id as the result's third column, gives KeyColumns {2}. A column shown twice matches at its
    // first place.
    if (positions.size() == columns.size()) {
      target.KeyColumns = positions;
      return target;
    }
  }
  target.Refusal = "Read-only: the result holds no primary or unique key of " + target.Table + ".";
  return target;
}

std::string TSqlSession::Literal(TConnection& connection, const TResultValue& value) const {
  if (!value) return "NULL";
  return "'" + connection.EscapeString(*value) + "'";
}

std::string TSqlSession::KeyCondition(TConnection& connection, const TEditTarget& target,
                                      const std::vector<TFieldDef>& fields,
                                      const TResultRow& row) const {
  std::string condition;
  for (int column : target.KeyColumns) {
    if (!condition.empty()) condition += " AND ";
    condition += QuoteSqlName(fields.at(column).OrgName);
    // A unique key may hold NULL; <=> finds it, and WriteOne refuses a key that finds more.
    condition += row.at(column) ? " = " : " <=> ";
    condition += Literal(connection, row.at(column));
  }
  return condition;
}

void TSqlSession::InTransaction(TConnection& connection, const std::function<void()>& work) {
  // Commits when work returns; on any exception it rolls back and rethrows that exception.
  connection.StartTransaction();
  try {
    work();
    connection.Commit();
  } catch (...) {
    try {
      connection.Rollback();
    } catch (const EDatabaseError&) {
      // The first failure is what the user needs to see.
    }
    throw;
  }
}

void TSqlSession::WriteOne(TConnection& connection, const std::string& sql) {
  InTransaction(connection, [&] {
    const auto result = connection.ExecSQL(sql);
    // Any count but one makes InTransaction roll the write back. Example: a NULL key that finds
    // two rows throws with "finds 2 rows".
    if (result.MatchedRows != 1) {
      throw Error("The row was not written: its key finds " + std::to_string(result.MatchedRows) +
                  " rows on the server.");
    }
  });
}

void TSqlSession::UpdateValue(const TEditTarget& target, const std::vector<TFieldDef>& fields,
                              const TResultRow& row, int column, const TResultValue& value) {
  std::lock_guard lock(editMutex_);
  auto& connection = EditConnection();
  // The WHERE condition is built from the row as shown, so the key finds the row as it was before
  // the change.
  WriteOne(connection, "UPDATE " + QuoteSqlName(target.Schema) + "." + QuoteSqlName(target.Table) +
                           " SET " + QuoteSqlName(fields.at(column).OrgName) + " = " +
                           Literal(connection, value) + " WHERE " +
                           KeyCondition(connection, target, fields, row));
}

TResultRow TSqlSession::InsertRow(const TEditTarget& target, const std::vector<TFieldDef>& fields,
                                  const TResultRow& row) {
  std::lock_guard lock(editMutex_);
  auto& connection = EditConnection();
  const std::string table = QuoteSqlName(target.Schema) + "." + QuoteSqlName(target.Table);
  std::string names, values, columns;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (!columns.empty()) columns += ", ";
    columns += QuoteSqlName(fields[i].OrgName);
    // Only cells with a value are inserted, so empty ones take the column's default. columns still
    // lists every field for the read-back below.
    if (i >= row.size() || !row[i]) continue;
    if (!names.empty()) {
      names += ", ";
      values += ", ";
    }
    names += QuoteSqlName(fields[i].OrgName);
    values += Literal(connection, row[i]);
  }
  TResultRow stored = row;
  stored.resize(fields.size());
  InTransaction(connection, [&] {
    const auto result =
        connection.ExecSQL("INSERT INTO " + table + " (" + names + ") VALUES (" + values + ")");
    TResultRow key = stored;
    for (int column : target.KeyColumns) {
      if (key[column]) continue;
      // A key column without a value takes the server's insert id when it is auto-increment.
      // Otherwise the row cannot be found again: the lambda returns, the insert is committed and
      // the row comes back as sent.
      if (!(fields[column].Flags & kAutoIncrementFlag) || result.InsertId == 0) return;
      // Example: fields (id auto-increment, name) and row {NULL, "x"} insert only name. An insert
      // id of 7 gives the condition `id` = '7', and the read-back fills stored with the server's
      // values, defaults included.
      key[column] = std::to_string(result.InsertId);
    }
    TQuery query(connection);
    query.Open("SELECT " + columns + " FROM " + table + " WHERE " +
               KeyCondition(connection, target, fields, key));
    if (!query.Next()) return;
    for (size_t c = 0; c < fields.size(); ++c) {
      stored[c] = query.IsNull(static_cast<int>(c))
                      ? TResultValue()
                      : TResultValue(std::string(query.Value(static_cast<int>(c))));
    }
  });
  return stored;
}

void TSqlSession::DeleteRow(const TEditTarget& target, const std::vector<TFieldDef>& fields,
                            const TResultRow& row) {
  std::lock_guard lock(editMutex_);
  auto& connection = EditConnection();
  WriteOne(connection, "DELETE FROM " + QuoteSqlName(target.Schema) + "." +
                           QuoteSqlName(target.Table) + " WHERE " +
                           KeyCondition(connection, target, fields, row));
}

// Two uppercase digits per byte, high half first: byte 0x3F gives "3F".
std::string HexText(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (unsigned char byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 15];
  }
  return text;
}

}  // namespace ferrox

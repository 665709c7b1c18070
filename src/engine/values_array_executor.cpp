#include "engine/values_array_executor.h"

#include <cstdlib>

#include "base/text.h"
#include "dac/array_statement.h"
#include "dac/connection.h"
#include "dac/database_error.h"
#include "db/db_helper.h"
#include "db/db_utils.h"
#include "db/source_null.h"
#include "db/sql_creator.h"
#include "db/table_struct.h"
#include "engine/server_answer.h"
#include "log/log.h"
#include "log/log_text.h"
#include "platform/error.h"

namespace ferrox {
namespace {

TLogger& Log() { return GetLogger("Global"); }

/// A stored value as the SQL creator takes it: the source's NULL, or its text.
std::string_view ValueOf(const TWriteChunk& chunk, const TValueSpan& span) {
  return span.Null ? SourceNullValue()
                   : std::string_view(chunk.ValueBytes.data() + span.Begin, span.End - span.Begin);
}

/// A row this long (as LOAD DATA text) may need more than a statement's room as an INSERT.
constexpr size_t kMeasuredRowShare = 4;

}  // namespace

TValuesArrayExecutor::TValuesArrayExecutor() = default;

TValuesArrayExecutor::~TValuesArrayExecutor() {
  // An item that failed before Finish: what was handed over is sent and committed or dropped
  // with the threads, never left running.
  if (pipeline_) pipeline_->Abandon();
}

void TValuesArrayExecutor::Start() {
  const std::string sql = SqlCreator().GetWriteSql();
  tail_ = SkipExistingKeysTail();
  budget_ = StatementBudget();
  // Searched from the end: a table or column name may hold the word too.
  const size_t values = sql.rfind("\r\n  values");
  if (values == std::string::npos) {
    throw Error("TValuesArrayExecutor.Start: the statement has no values list: " + sql);
  }
  const size_t valuesEnd = values + 10;
  head_ = sql.substr(0, valuesEnd);
  rowTemplate_ = "\r\n" + sql.substr(valuesEnd) + ",";

  // The template is " (" + the value texts joined by "," + ") " for an INSERT; then each value
  // is rendered straight into the statement text as it arrives.
  std::string joined;
  for (int i = 0; i < ColumnCount(); ++i) {
    if (i > 0) joined += ",";
    joined += SqlCreator().Column(i).ValueText;
  }
  rowPrefix_ = "\r\n (";
  rowSuffix_ = ") ,";
  insertDirect_ = rowTemplate_ == rowPrefix_ + joined + rowSuffix_;

  transactional_ = TargetIsTransactional();
  if (!transactional_) storedRows_ = CountTargetRows();
  bulk_ = settings_.Bulk && PrepareBulk();
  // A LOAD DATA streams its data; every other statement must fit one packet.
  chunkBytes_ = bulk_ && !arrays_ ? kChunkBytes : std::min(kChunkBytes, budget_);
  // A LOAD DATA row is its fields in order, whatever the template.
  direct_ = bulk_ || insertDirect_;
  const std::vector<TConnection*> connections = WriteConnections();
  for (TConnection* connection : connections) {
    if (!arrays_ || arrayStatements_.count(connection) > 0) continue;
    auto statement = std::make_unique<TArrayStatement>(*connection);
    statement->Prepare(arraySql_, bytesParams_);
    arrayStatements_[connection] = std::move(statement);
  }
  // Chunks held at once: the one being built, one per connection in flight and the queued ones.
  // With many connections the chunks get smaller, so memory stays flat whatever the count.
  const size_t held = 1 + connections.size() + TWritePipeline::kQueuedChunks;
  chunkBytes_ = std::min(chunkBytes_, std::max(kMinChunkBytes, kHeldChunkBytes / held));
  pipeline_ = std::make_unique<TWritePipeline>(
      connections,
      [this](TConnection& connection, TWriteChunk& chunk) { return RunChunk(connection, chunk); },
      [this](TConnection& connection, TWriteChunk& chunk, const std::string& error) {
        // Past the error limit nothing more is sent: not the rest of this chunk, nor any
        // chunk after it.
        if (StopRequested()) return TChunkOutcome{};
        TChunkOutcome outcome = SendAgain(connection, chunk, error);
        if (StopRequested()) pipeline_->StopSending();
        return outcome;
      });
  const char* way = !bulk_    ? "INSERT"
                    : arrays_ ? "INSERT bound to arrays of values"
                              : "LOAD DATA LOCAL";
  Log().Debug("TValuesArrayExecutor.Start: " + std::string(way) + " on " +
              std::to_string(connections.size()) + " connection(s)");
  if (connections.size() > 1) {
    GetLogger("cmdline").Info("Writing " + SqlCreator().QualifiedName() + " on " +
                              std::to_string(connections.size()) +
                              " connections; the rows are read once, in one snapshot of the "
                              "source, and each connection commits on its own.");
  }
  NewChunk();
  BeginRow();
}

bool TValuesArrayExecutor::PrepareBulk() {
  if (tail_.empty()) return false;
  TConnection& connection = Connection();
  // A chunk whose values the server changed must be undone: only a transactional table can.
  if (!transactional_) {
    Log().Debug("TValuesArrayExecutor: no bulk chunks, the table's engine has no transactions");
    return false;
  }
  std::string targets, assignments;
  bool textExpressions = false;
  for (int i = 0; i < ColumnCount(); ++i) {
    std::string target, assignment;
    if (!SqlCreator().LoadColumnTarget(i, "@ferrox_v" + std::to_string(i), target, assignment)) {
      Log().Debug("TValuesArrayExecutor: no bulk chunks, column " + SqlCreator().Column(i).Name +
                  " needs its value expression");
      return false;
    }
    targets += (i > 0 ? "," : "") + target;
    if (!assignment.empty()) assignments += (assignments.empty() ? "" : ",") + assignment;
    textExpressions = textExpressions || (!assignment.empty() && !SqlCreator().Column(i).Binary);
  }
  if (PrepareArrays()) return true;
  if (connection.QueryScalar("SELECT @@local_infile") != "1") {
    Log().Debug("TValuesArrayExecutor: no LOAD DATA, the server has local_infile off");
    return false;
  }
  // The server reads a field of a multibyte character set byte by byte with a character test
  // each; read as bytes, the fields cost it about a sixth less. That gives the same values only
  // where every text column stores utf8mb4 (the bytes sent) and no expression works on the text
  // itself (a function of a byte string treats it as bytes).
  const char* charset = !textExpressions && TargetTextIsUtf8mb4() ? "binary" : "utf8mb4";
  Log().Debug(std::string("TValuesArrayExecutor: LOAD DATA reads its fields as ") + charset);
  // No IGNORE or REPLACE: rows whose key exists are skipped, as the INSERT's no-op update
  // skips them.
  loadSql_ = "LOAD DATA LOCAL INFILE '" + TConnection::LocalStreamName() + "' INTO TABLE " +
             SqlCreator().QualifiedName() + " CHARACTER SET " + charset +
             " FIELDS TERMINATED BY '\\t' ESCAPED BY '\\\\' LINES "
             "TERMINATED BY '\\n' (" +
             targets + ")";
  if (!assignments.empty()) loadSql_ += " SET " + assignments;
  return true;
}

bool TValuesArrayExecutor::PrepareArrays() {
  // MYSQLFERROX_BULK=load keeps to LOAD DATA, to compare the two ways.
  const char* chosen = std::getenv("MYSQLFERROX_BULK");
  if (settings_.BulkWay != TBulkWay::Arrays ||
      (chosen != nullptr && std::string(chosen) == "load")) {
    return false;
  }
  std::string values;
  bytesParams_.clear();
  for (int i = 0; i < ColumnCount(); ++i) {
    values += (i > 0 ? "," : "") + SqlCreator().BoundValueText(i);
    // Bytes keep their bytes; text is utf8mb4, converted to the column's character set.
    bytesParams_.push_back(SqlCreator().Column(i).Binary);
  }
  arraySql_ = head_ + " (" + values + ")" + tail_;
  auto statement = std::make_unique<TArrayStatement>(Connection());
  try {
    statement->Prepare(arraySql_, bytesParams_);
  } catch (const EDatabaseError& error) {
    Log().Debug(std::string("TValuesArrayExecutor: no INSERT bound to arrays: ") + error.what());
    return false;
  }
  if (!statement->Supported()) {
    Log().Debug("TValuesArrayExecutor: the server runs no INSERT bound to arrays of values");
    return false;
  }
  arrayStatements_[&Connection()] = std::move(statement);
  arrays_ = true;
  return true;
}

std::vector<TConnection*> TValuesArrayExecutor::WriteConnections() {
  TConnection& main = Connection();
  std::vector<TConnection*> connections{&main};
  extraConnections_.clear();
  if (settings_.Threads <= 1) return connections;
  const std::string table = SqlCreator().QualifiedName();
  if (!transactional_) {
    GetLogger("cmdline").Info("Writing " + table +
                              " on one connection: its engine cannot roll back, so the rows go "
                              "in order and a failed statement's stored rows are known.");
    return connections;
  }
  if (UniqueKeyCount() > 1) {
    GetLogger("cmdline").Info("Writing " + table +
                              " on one connection: it has more than one unique key, and which of "
                              "two rows competing for a key is kept must not depend on timing.");
    return connections;
  }
  // Each connection writes in the session the copy set up on the first one.
  const std::string zone = main.QueryScalar("SELECT @@session.time_zone");
  const std::string mode = main.QueryScalar("SELECT @@session.sql_mode");
  const std::string database = main.QueryScalar("SELECT DATABASE()");
  for (int i = 1; i < settings_.Threads; ++i) {
    auto extra = std::make_unique<TConnection>();
    try {
      extra->Connect(main.Params());
      extra->SetLossReason(main.LossReason());
      extra->ExecSQL("SET SESSION time_zone='" + extra->EscapeString(zone) + "', sql_mode='" +
                     extra->EscapeString(mode) + "', sql_notes=1, max_error_count=65535");
      if (!database.empty()) extra->ExecSQL("USE " + SqlCreator().Helper().QuoteName(database));
    } catch (const std::exception& error) {
      Log().Log(TLogLevel::Warn, "Another connection to the target could not be opened (" +
                                     std::string(error.what()) + "); writing on " +
                                     std::to_string(connections.size()) + ".");
      break;
    }
    connections.push_back(extra.get());
    extraConnections_.push_back(std::move(extra));
  }
  return connections;
}

size_t TValuesArrayExecutor::ConnectionCount() const {
  return pipeline_ ? pipeline_->ConnectionCount() : 1;
}

void TValuesArrayExecutor::NewChunk() {
  chunk_ = std::make_unique<TWriteChunk>();
  // Bound values mostly stay where the raw values are: the payload holds only changed ones.
  if (!arrays_) chunk_->Payload.reserve(chunkBytes_ + chunkBytes_ / 8);
  if (!bulk_) chunk_->Payload = head_;
}

void TValuesArrayExecutor::BeginRow() {
  std::string& payload = chunk_->Payload;
  const auto& rows = chunk_->Rows;
  payload.resize(rows.empty() ? (bulk_ ? 0 : head_.size()) : rows.back().TextEnd);
  rowTextBegin_ = payload.size();
  const size_t columns = static_cast<size_t>(ColumnCount());
  chunk_->Spans.resize(rows.size() * columns);
  chunk_->ValueBytes.resize(rows.empty() ? 0 : rows.back().ValueEnd);
  rowValueBegin_ = chunk_->Spans.size();
  chunk_->Spans.resize(chunk_->Spans.size() + columns);
  if (arrays_) {
    chunk_->Fields.resize(rows.size() * columns);
    chunk_->Fields.resize(chunk_->Spans.size());
  }
  nextColumn_ = 0;
  inOrder_ = true;
}

void TValuesArrayExecutor::SetValue(long long row, int column, std::string_view text) {
  if (column < 0 || column >= ColumnCount()) {
    throw Error("TValuesArrayExecutor.SetValue: no column " + std::to_string(column));
  }
  if (column == 0 && nextColumn_ != 0) BeginRow();
  CheckValueFits(column, text);
  TWriteChunk& chunk = *chunk_;
  TValueSpan& span = chunk.Spans[rowValueBegin_ + static_cast<size_t>(column)];
  // Kept so a row the server rejects later can be handed back with its values.
  span.Begin = static_cast<uint32_t>(chunk.ValueBytes.size());
  chunk.ValueBytes.append(text);
  span.End = static_cast<uint32_t>(chunk.ValueBytes.size());
  span.Set = true;
  span.Null = IsSourceNull(text);
  if (direct_ && inOrder_ && column == nextColumn_) {
    if (arrays_) {
      AppendField(chunk, column, span);
    } else if (bulk_) {
      if (column > 0) chunk.Payload += '\t';
      SqlCreator().AppendLoadField(chunk.Payload, column, text);
    } else {
      chunk.Payload += column == 0 ? rowPrefix_ : std::string_view(",");
      SqlCreator().AppendRenderedValue(chunk.Payload, column, text);
    }
    ++nextColumn_;
  } else {
    inOrder_ = false;
  }
}

void TValuesArrayExecutor::AppendField(TWriteChunk& chunk, int column, const TValueSpan& raw) {
  TValueSpan& field = chunk.Fields[rowValueBegin_ + static_cast<size_t>(column)];
  field = TValueSpan{};
  // A column given no value goes as NULL.
  if (!raw.Set) return;
  field.Set = true;
  const std::string_view value = ValueOf(chunk, raw);
  const std::optional<std::string_view> bound = SqlCreator().BoundValue(column, value);
  if (!bound) {
    field.Null = true;
    return;
  }
  if (!raw.Null && bound->data() >= value.data() &&
      bound->data() + bound->size() <= value.data() + value.size()) {
    field.InValues = true;
    field.Begin = raw.Begin + static_cast<uint32_t>(bound->data() - value.data());
    field.End = field.Begin + static_cast<uint32_t>(bound->size());
    return;
  }
  field.Begin = static_cast<uint32_t>(chunk.Payload.size());
  chunk.Payload += *bound;
  field.End = static_cast<uint32_t>(chunk.Payload.size());
}

size_t TValuesArrayExecutor::ChunkBytes(const TWriteChunk& chunk, size_t rows) const {
  if (!arrays_) return chunk.Payload.size();
  // An upper bound: a value changed on the way counts with its raw value too.
  return chunk.Payload.size() + chunk.ValueBytes.size() +
         rows * static_cast<size_t>(ColumnCount()) * TArrayStatement::kOverheadPerValue;
}

void TValuesArrayExecutor::AppendInsertRow(std::string& out, const TWriteChunk& chunk, size_t row) {
  const int columns = ColumnCount();
  const size_t first = row * static_cast<size_t>(columns);
  if (insertDirect_) {
    out += rowPrefix_;
    for (int i = 0; i < columns; ++i) {
      if (i > 0) out += ",";
      const TValueSpan& span = chunk.Spans[first + static_cast<size_t>(i)];
      if (span.Set) {
        SqlCreator().AppendRenderedValue(out, i, ValueOf(chunk, span));
      } else {
        out += "null";
      }
    }
    out += rowSuffix_;
    return;
  }
  std::string text = rowTemplate_;
  for (int i = 0; i < columns; ++i) {
    const TValueSpan& span = chunk.Spans[first + static_cast<size_t>(i)];
    if (span.Set) text = SqlCreator().RenderValue(text, i, ValueOf(chunk, span));
  }
  out += text;
}

void TValuesArrayExecutor::RenderStoredRow() {
  TWriteChunk& chunk = *chunk_;
  chunk.Payload.resize(rowTextBegin_);
  const size_t row = chunk.Rows.size();
  if (!bulk_) {
    AppendInsertRow(chunk.Payload, chunk, row);
    return;
  }
  const int columns = ColumnCount();
  if (arrays_) {
    for (int i = 0; i < columns; ++i) {
      AppendField(chunk, i, chunk.Spans[rowValueBegin_ + static_cast<size_t>(i)]);
    }
    return;
  }
  for (int i = 0; i < columns; ++i) {
    if (i > 0) chunk.Payload += '\t';
    const TValueSpan& span = chunk.Spans[rowValueBegin_ + static_cast<size_t>(i)];
    if (!span.Set) {
      chunk.Payload += "\\N";
      continue;
    }
    SqlCreator().AppendLoadField(chunk.Payload, i, ValueOf(chunk, span));
  }
  chunk.Payload += '\n';
}

size_t TValuesArrayExecutor::InsertBytesOfCurrentRow() {
  size_t rowBytes = chunk_->Payload.size() - rowTextBegin_;
  if (!bulk_) return head_.size() + rowBytes - 1 + tail_.size();
  if (arrays_) {
    const auto& rows = chunk_->Rows;
    rowBytes += chunk_->ValueBytes.size() - (rows.empty() ? 0 : rows.back().ValueEnd) +
                static_cast<size_t>(ColumnCount()) * TArrayStatement::kOverheadPerValue;
  }
  // A LOAD DATA row is about as long as its INSERT text; only a long one is measured.
  if (rowBytes < budget_ / kMeasuredRowShare) return rowBytes;
  std::string text;
  AppendInsertRow(text, *chunk_, chunk_->Rows.size());
  return head_.size() + text.size() - 1 + tail_.size();
}

void TValuesArrayExecutor::Write(long long row) {
  TWriteChunk& chunk = *chunk_;
  if (inOrder_ && direct_ && nextColumn_ == ColumnCount()) {
    if (!arrays_) chunk.Payload += bulk_ ? std::string_view("\n") : std::string_view(rowSuffix_);
  } else {
    RenderStoredRow();
  }
  // Statement lengths count without the last row's "," and with the tail.
  const size_t aloneBytes = InsertBytesOfCurrentRow();
  if (aloneBytes > budget_) {
    BeginRow();
    throw Error(RowTooLargeText(aloneBytes));
  }
  const size_t tail = bulk_ ? 0 : tail_.size();
  if (!chunk.Rows.empty() && ChunkBytes(chunk, chunk.Rows.size() + 1) + tail > chunkBytes_) {
    FlushBeforeCurrentRow();
  }
  TWriteChunk& current = *chunk_;
  current.Rows.push_back(
      {sourceRowNumber_, rowTextBegin_, current.Payload.size(), current.ValueBytes.size()});
  // A LOAD DATA's warnings must stay below the server's count limit, so its rows are capped.
  if (ChunkBytes(current, current.Rows.size()) + tail >= chunkBytes_ ||
      (bulk_ && current.Rows.size() >= kMaxBulkRows)) {
    Flush();
  }
  BeginRow();
}

void TValuesArrayExecutor::FlushBeforeCurrentRow() {
  TWriteChunk& chunk = *chunk_;
  const std::string rowText = chunk.Payload.substr(rowTextBegin_);
  const size_t valueStart = chunk.Rows.back().ValueEnd;
  const std::string rowValues = chunk.ValueBytes.substr(valueStart);
  std::vector<TValueSpan> rowSpans(
      chunk.Spans.begin() + static_cast<std::ptrdiff_t>(rowValueBegin_), chunk.Spans.end());
  std::vector<TValueSpan> rowFields;
  if (arrays_) {
    rowFields.assign(chunk.Fields.begin() + static_cast<std::ptrdiff_t>(rowValueBegin_),
                     chunk.Fields.end());
  }
  const size_t textStart = rowTextBegin_;
  Flush();
  BeginRow();
  TWriteChunk& next = *chunk_;
  next.Payload += rowText;
  next.ValueBytes = rowValues;
  for (size_t i = 0; i < rowSpans.size(); ++i) {
    TValueSpan span = rowSpans[i];
    span.Begin -= static_cast<uint32_t>(valueStart);
    span.End -= static_cast<uint32_t>(valueStart);
    next.Spans[rowValueBegin_ + i] = span;
  }
  // The row's text and values start the new chunk's payload and values.
  for (size_t i = 0; i < rowFields.size(); ++i) {
    TValueSpan field = rowFields[i];
    const auto start = static_cast<uint32_t>(field.InValues ? valueStart : textStart);
    field.Begin -= start;
    field.End -= start;
    next.Fields[rowValueBegin_ + i] = field;
  }
}

void TValuesArrayExecutor::Flush() {
  if (chunk_->Rows.empty()) return;
  if (StopRequested()) {
    // These rows came after the row that stopped the copy.
    NewChunk();
    return;
  }
  std::unique_ptr<TWriteChunk> chunk = std::move(chunk_);
  // The rows' texts end where the last row ends; an INSERT's last "," gives way to the tail.
  chunk->Payload.resize(chunk->Rows.back().TextEnd);
  chunk->Spans.resize(chunk->Rows.size() * static_cast<size_t>(ColumnCount()));
  if (arrays_) chunk->Fields.resize(chunk->Spans.size());
  if (!bulk_) {
    chunk->Payload.pop_back();
    chunk->Payload += tail_;
  }
  chunk->StatementBytes = ChunkBytes(*chunk, chunk->Rows.size());
  NewChunk();
  pipeline_->Submit(std::move(chunk));
  RaiseFirstRejected();
}

void TValuesArrayExecutor::Finish() {
  if (!pipeline_) return;
  Flush();
  pipeline_->Finish();
  if (bulk_) {
    Log().Debug("TValuesArrayExecutor: " + std::to_string(loadedChunks_.load()) +
                " chunks stored by " +
                (arrays_ ? "INSERTs bound to arrays of values, " : "LOAD DATA, ") +
                std::to_string(reloadedChunks_.load()) + " sent again as INSERTs");
  }
  arrayStatements_.clear();
  extraConnections_.clear();
  RaiseFirstRejected();
  if (storedChangedStatements_ > 0) {
    throw Error(std::to_string(storedChangedStatements_) + " statement(s) into " +
                SqlCreator().QualifiedName() +
                " stored values changed, and the table's engine cannot roll them back. " +
                storedChangedProblem_);
  }
}

long long TValuesArrayExecutor::IgnoredRows() const {
  return ignoredRows_ + (pipeline_ ? static_cast<long long>(pipeline_->IgnoredRows()) : 0);
}

long long TValuesArrayExecutor::StatementsSent() const {
  return pipeline_ ? static_cast<long long>(pipeline_->Statements()) : 0;
}

long long TValuesArrayExecutor::WrittenRows() const {
  return pipeline_ ? static_cast<long long>(pipeline_->WrittenRows()) : 0;
}

std::vector<std::string> TValuesArrayExecutor::RowValues(const TWriteChunk& chunk,
                                                         size_t row) const {
  const size_t columns = static_cast<size_t>(ColumnCount());
  std::vector<std::string> values;
  for (size_t i = 0; i < columns; ++i) {
    const TValueSpan& span = chunk.Spans[row * columns + i];
    values.emplace_back(chunk.ValueBytes, span.Begin, span.End - span.Begin);
  }
  return values;
}

TChunkOutcome TValuesArrayExecutor::RunChunk(TConnection& connection, TWriteChunk& chunk) {
  TChunkOutcome outcome;
  if (chunk.AsInserts || !chunk.Rejected.empty()) {
    outcome = SendRowsAsInserts(connection, chunk);
  } else if (bulk_) {
    outcome = arrays_ ? BindChunk(connection, chunk) : LoadChunk(connection, chunk);
  } else {
    outcome = SendStatement(connection, chunk, chunk.Payload, 0, chunk.Rows.size());
  }
  if (outcome.Transient && !transactional_) {
    // Nothing can be rolled back and sent again: the rows stored before the error are unknown.
    throw ItemAbortError(outcome.Error +
                         "\r\nThe target's table cannot roll back, so the rows "
                         "are not sent again.");
  }
  if (!outcome.Refused) {
    // The chunk stays until its transaction commits, to be sent again after a lock wait or a
    // deadlock; its statement can be built again from the values then, so it goes now.
    std::string().swap(chunk.Payload);
    std::vector<TValueSpan>().swap(chunk.Fields);
    chunk.AsInserts = true;
  }
  return outcome;
}

TChunkOutcome TValuesArrayExecutor::SendStatement(TConnection& connection, const TWriteChunk& chunk,
                                                  std::string_view sql, size_t first, size_t last) {
  TChunkOutcome outcome;
  outcome.Statements = 1;
  const size_t rows = last - first;
  try {
    // The statement can be undone when the server stored a value changed.
    if (transactional_) connection.ExecSQL("SAVEPOINT ferrox_rows");
    const TExecResult result = connection.ExecSQL(sql);
    outcome.Written = std::min<uint64_t>(result.AffectedRows, rows);
    outcome.Ignored = rows - outcome.Written;
    const TStatementWarnings warnings =
        ReadStatementWarnings(connection, result.WarningCount, settings_.AcceptRounding);
    if (!warnings.Clean()) {
      if (transactional_) {
        connection.ExecSQL("ROLLBACK TO SAVEPOINT ferrox_rows");
        return Refusal(warnings.Problem);
      }
      StoredChanged(chunk, first, warnings.Problem);
    }
    if (!transactional_) storedRows_ += static_cast<long long>(outcome.Written);
  } catch (const EDatabaseError& failure) {
    if (IsConnectionLost(failure.ErrorCode())) ConnectionLost(std::string(sql), failure.what());
    outcome = Refusal(failure.what());
    outcome.Transient = IsTransientError(failure.ErrorCode());
  }
  return outcome;
}

TChunkOutcome TValuesArrayExecutor::Refusal(const std::string& reason) {
  TChunkOutcome outcome;
  outcome.Statements = 1;
  outcome.Refused = true;
  outcome.Error = reason;
  return outcome;
}

void TValuesArrayExecutor::StoredChanged(const TWriteChunk& chunk, size_t first,
                                         const std::string& problem) {
  // The table cannot undo the statement: the value stays changed, and the item fails.
  std::lock_guard<std::mutex> lock(storedChangedMutex_);
  ++storedChangedStatements_;
  if (storedChangedProblem_.empty()) {
    storedChangedProblem_ = "Row " + std::to_string(chunk.Rows[first].SourceRow) +
                            " and the rows after it in one statement: " + problem;
  }
}

TChunkOutcome TValuesArrayExecutor::LoadChunk(TConnection& connection, TWriteChunk& chunk) {
  TChunkOutcome outcome;
  outcome.Statements = 1;
  const uint64_t rows = chunk.Rows.size();
  try {
    connection.ExecSQL("SAVEPOINT ferrox_chunk");
    const TExecResult result = connection.ExecWithLocalStream(loadSql_, chunk.Payload);
    // A LOAD DATA skips a row it cannot store with a mere warning, whatever the reason: only
    // the warnings themselves tell a row already present from one refused or changed. Unless
    // each skipped row is a duplicate key and nothing else warned, the chunk goes again as
    // INSERTs, which refuse such a row by name.
    const TStatementWarnings warnings =
        ReadStatementWarnings(connection, result.WarningCount, settings_.AcceptRounding);
    if (!warnings.Clean() || warnings.DuplicateKeys != result.SkippedRows ||
        result.AffectedRows + result.SkippedRows != rows) {
      return UndoBulkChunk(connection, chunk,
                           "LOAD DATA of " + std::to_string(rows) + " rows gave " +
                               std::to_string(result.WarningCount) + " warnings" +
                               (warnings.Problem.empty() ? "" : " (" + warnings.Problem + ")"));
    }
    outcome.Written = result.AffectedRows;
    outcome.Ignored = result.SkippedRows;
    ++loadedChunks_;
  } catch (const EDatabaseError& failure) {
    return BulkFailure(connection, chunk, loadSql_, failure);
  }
  return outcome;
}

TChunkOutcome TValuesArrayExecutor::BindChunk(TConnection& connection, TWriteChunk& chunk) {
  TChunkOutcome outcome;
  outcome.Statements = 1;
  const size_t rows = chunk.Rows.size();
  const size_t columns = static_cast<size_t>(ColumnCount());
  const auto value = [&chunk, columns](size_t row, size_t column) {
    const TValueSpan& field = chunk.Fields[row * columns + column];
    if (!field.Set || field.Null) return TArrayValue{nullptr, 0, true};
    const std::string& bytes = field.InValues ? chunk.ValueBytes : chunk.Payload;
    return TArrayValue{bytes.data() + field.Begin, field.End - field.Begin, false};
  };
  TArrayStatement& statement = *arrayStatements_.at(&connection);
  try {
    connection.ExecSQL("SAVEPOINT ferrox_chunk");
    const uint64_t affected = statement.Execute(rows, value);
    // Rows whose key exists are skipped by the statement's no-op update, uncounted; any
    // warning is a row refused or a value changed.
    const TStatementWarnings warnings =
        ReadStatementWarnings(connection, statement.WarningCount(), settings_.AcceptRounding);
    if (!warnings.Clean()) {
      return UndoBulkChunk(connection, chunk,
                           "An INSERT of " + std::to_string(rows) +
                               " rows bound to arrays of values warned (" + warnings.Problem + ")");
    }
    outcome.Written = std::min<uint64_t>(affected, rows);
    outcome.Ignored = rows - outcome.Written;
    ++loadedChunks_;
  } catch (const EDatabaseError& failure) {
    return BulkFailure(connection, chunk, arraySql_, failure);
  }
  return outcome;
}

TChunkOutcome TValuesArrayExecutor::UndoBulkChunk(TConnection& connection, TWriteChunk& chunk,
                                                  const std::string& error) {
  connection.ExecSQL("ROLLBACK TO SAVEPOINT ferrox_chunk");
  chunk.AsInserts = true;
  return Refusal(error);
}

TChunkOutcome TValuesArrayExecutor::BulkFailure(TConnection& connection, TWriteChunk& chunk,
                                                const std::string& sql,
                                                const EDatabaseError& failure) {
  if (IsConnectionLost(failure.ErrorCode())) ConnectionLost(sql, failure.what());
  if (!IsTransientError(failure.ErrorCode())) {
    return UndoBulkChunk(connection, chunk, failure.what());
  }
  // The whole transaction goes again after it is rolled back.
  TChunkOutcome outcome = Refusal(failure.what());
  outcome.Transient = true;
  return outcome;
}

TWriteChunk TValuesArrayExecutor::InsertRowsOf(const TWriteChunk& chunk,
                                               std::vector<size_t>& origin) {
  TWriteChunk inserts;
  inserts.ValueBytes = chunk.ValueBytes;
  inserts.Spans = chunk.Spans;
  origin.clear();
  for (size_t row = 0; row < chunk.Rows.size(); ++row) {
    if (chunk.IsRejected(row)) continue;
    const size_t begin = inserts.Payload.size();
    AppendInsertRow(inserts.Payload, chunk, row);
    inserts.Rows.push_back(
        {chunk.Rows[row].SourceRow, begin, inserts.Payload.size(), chunk.Rows[row].ValueEnd});
    origin.push_back(row);
  }
  return inserts;
}

std::vector<std::pair<size_t, size_t>> TValuesArrayExecutor::StatementGroups(
    const TWriteChunk& inserts) const {
  std::vector<std::pair<size_t, size_t>> groups;
  size_t first = 0;
  size_t bytes = head_.size() + tail_.size();
  for (size_t row = 0; row < inserts.Rows.size(); ++row) {
    const size_t rowBytes = inserts.Rows[row].TextEnd - inserts.Rows[row].TextBegin;
    if (row > first && bytes + rowBytes > budget_) {
      groups.emplace_back(first, row);
      first = row;
      bytes = head_.size() + tail_.size();
    }
    bytes += rowBytes;
  }
  if (first < inserts.Rows.size()) groups.emplace_back(first, inserts.Rows.size());
  return groups;
}

std::string TValuesArrayExecutor::GroupStatement(const TWriteChunk& inserts, size_t first,
                                                 size_t last) const {
  std::string sql = head_;
  for (size_t i = first; i < last; ++i) {
    const TWriteChunk::TRow& row = inserts.Rows[i];
    sql.append(inserts.Payload, row.TextBegin, row.TextEnd - row.TextBegin);
  }
  sql.pop_back();
  sql += tail_;
  return sql;
}

TChunkOutcome TValuesArrayExecutor::SendRowsAsInserts(TConnection& connection, TWriteChunk& chunk) {
  std::vector<size_t> origin;
  TWriteChunk inserts = InsertRowsOf(chunk, origin);
  TChunkOutcome total;
  // All or nothing: a refusal undoes the groups sent before it, and the caller's thread
  // sends the rows again one group at a time.
  if (transactional_) connection.ExecSQL("SAVEPOINT ferrox_chunk");
  for (const auto& [first, last] : StatementGroups(inserts)) {
    const TChunkOutcome outcome =
        SendStatement(connection, inserts, GroupStatement(inserts, first, last), first, last);
    total.Statements += outcome.Statements;
    if (outcome.Refused) {
      if (!outcome.Transient && transactional_) {
        connection.ExecSQL("ROLLBACK TO SAVEPOINT ferrox_chunk");
      }
      TChunkOutcome refusal = outcome;
      refusal.Statements = total.Statements;
      return refusal;
    }
    total.AddRows(outcome);
  }
  return total;
}

void TValuesArrayExecutor::CheckTransactionKept(TConnection& connection, const std::string& error) {
  std::string open;
  try {
    open = connection.QueryScalar("SELECT @@in_transaction");
  } catch (const EDatabaseError& failure) {
    if (IsConnectionLost(failure.ErrorCode()))
      ConnectionLost("SELECT @@in_transaction", failure.what());
    throw;
  }
  if (open != "1") {
    throw ItemAbortError(error +
                         "\r\nThe target server rolled back the open transaction: the rows sent "
                         "in it since its last commit are not in the target.");
  }
}

TChunkOutcome TValuesArrayExecutor::SendAgain(TConnection& connection, TWriteChunk& chunk,
                                              const std::string& error) {
  if (!transactional_) return SendAgainInOrder(connection, chunk, error);
  CheckTransactionKept(connection, error);
  if (chunk.AsInserts) {
    ++reloadedChunks_;
    Log().Debug("In TValuesArrayExecutor, " + error + "; sending the rows as INSERT statements");
  } else {
    Log().Error("In TValuesArrayExecutor.Flush, " + error +
                "; sending the rows again in smaller groups");
  }
  std::vector<size_t> origin;
  const TWriteChunk inserts = InsertRowsOf(chunk, origin);
  TChunkOutcome total;
  for (const auto& [first, last] : StatementGroups(inserts)) {
    // The chunk's own statement was refused whole: its halves go at once, not the same rows
    // again.
    if (!chunk.AsInserts && last - first == chunk.Rows.size() && last - first > 1) {
      const size_t middle = first + (last - first) / 2;
      SendGroup(connection, chunk, inserts, origin, first, middle, total);
      if (total.Transient) return total;
      SendGroup(connection, chunk, inserts, origin, middle, last, total);
    } else {
      SendGroup(connection, chunk, inserts, origin, first, last, total);
    }
    if (total.Transient) return total;
  }
  return total;
}

void TValuesArrayExecutor::SendGroup(TConnection& connection, TWriteChunk& chunk,
                                     const TWriteChunk& inserts, const std::vector<size_t>& origin,
                                     size_t first, size_t last, TChunkOutcome& total) {
  if (first >= last || total.Transient || StopRequested()) return;
  const std::string sql = GroupStatement(inserts, first, last);
  const TChunkOutcome outcome = SendStatement(connection, inserts, sql, first, last);
  total.Statements += outcome.Statements;
  if (!outcome.Refused) {
    total.AddRows(outcome);
    return;
  }
  if (outcome.Transient) {
    total.Transient = true;
    total.Error = outcome.Error;
    return;
  }
  CheckTransactionKept(connection, outcome.Error);
  if (last - first == 1) {
    const size_t row = origin[first];
    chunk.MarkRejected(row);
    RejectRow(chunk.Rows[row].SourceRow, RowValues(chunk, row), sql, outcome.Error);
    return;
  }
  const size_t middle = first + (last - first) / 2;
  SendGroup(connection, chunk, inserts, origin, first, middle, total);
  SendGroup(connection, chunk, inserts, origin, middle, last, total);
}

TChunkOutcome TValuesArrayExecutor::SendAgainInOrder(TConnection& connection, TWriteChunk& chunk,
                                                     const std::string& error) {
  // A table that cannot roll back kept the rows of the refused statement that came before the
  // row it refused: those count as stored, the refused row is rejected, and only the rows
  // after it are sent again, so no row and no trigger sees a row twice.
  std::vector<size_t> origin;
  const TWriteChunk inserts = InsertRowsOf(chunk, origin);
  TChunkOutcome total;
  size_t first = 0;
  std::string reason = error;
  std::string sql = chunk.AsInserts ? std::string() : chunk.Payload;
  while (first < inserts.Rows.size()) {
    const long long before = storedRows_;
    const long long now = CountTargetRows();
    storedRows_ = now;
    const size_t stored = static_cast<size_t>(std::max(0LL, now - before));
    size_t refused = first + stored;
    if (const long long at = RowNumberInError(reason); at > 0) {
      refused = std::max(refused, first + static_cast<size_t>(at - 1));
    }
    refused = std::min(refused, inserts.Rows.size() - 1);
    total.Written += stored;
    total.Ignored += refused - first - std::min(stored, refused - first);
    const size_t row = origin[refused];
    chunk.MarkRejected(row);
    RejectRow(chunk.Rows[row].SourceRow, RowValues(chunk, row), sql, reason);
    first = refused + 1;
    if (first >= inserts.Rows.size() || StopRequested()) break;
    sql = GroupStatement(inserts, first, inserts.Rows.size());
    const TChunkOutcome outcome =
        SendStatement(connection, inserts, sql, first, inserts.Rows.size());
    total.Statements += outcome.Statements;
    if (!outcome.Refused) {
      total.AddRows(outcome);
      break;
    }
    if (outcome.Transient) {
      throw ItemAbortError(outcome.Error +
                           "\r\nThe target's table cannot roll back, so the rows "
                           "are not sent again.");
    }
    reason = outcome.Error;
  }
  return total;
}

long long TValuesArrayExecutor::RowNumberInError(const std::string& error) {
  // The server names the statement's row in most value errors: "... at row 3".
  static constexpr std::string_view kAtRow = " at row ";
  const size_t at = error.rfind(kAtRow);
  if (at == std::string::npos) return 0;
  long long row = 0;
  for (size_t i = at + kAtRow.size();
       i < error.size() && std::isdigit(static_cast<unsigned char>(error[i])) != 0; ++i) {
    row = row * 10 + (error[i] - '0');
  }
  return row;
}

long long TValuesArrayExecutor::CountTargetRows() {
  return StrToIntDef(
      Connection().QueryScalar("SELECT COUNT(*) FROM " + SqlCreator().QualifiedName()), 0);
}

}  // namespace ferrox

#include "engine/values_array_executor.h"

#include "dac/connection.h"
#include "dac/database_error.h"
#include "db/db_helper.h"
#include "db/db_utils.h"
#include "db/source_null.h"
#include "db/sql_creator.h"
#include "db/table_struct.h"
#include "log/log.h"
#include "log/log_text.h"
#include "platform/error.h"

namespace ferrox {

TValuesArrayExecutor::TValuesArrayExecutor() { batchSize_ = 500; }
TValuesArrayExecutor::~TValuesArrayExecutor() = default;

void TValuesArrayExecutor::Start() {
  batchSize_ = 500;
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
  direct_ = rowTemplate_ == rowPrefix_ + joined + rowSuffix_;

  pending_ = head_;
  rows_.clear();
  valueBytes_.clear();
  spans_.clear();
  BeginRow();
}

void TValuesArrayExecutor::BeginRow() {
  pending_.resize(rows_.empty() ? head_.size() : rows_.back().TextEnd);
  rowTextBegin_ = pending_.size();
  const size_t columns = static_cast<size_t>(ColumnCount());
  spans_.resize(rows_.size() * columns);
  valueBytes_.resize(rows_.empty() ? 0 : rows_.back().ValueEnd);
  rowValueBegin_ = spans_.size();
  spans_.resize(spans_.size() + columns);
  nextColumn_ = 0;
  inOrder_ = true;
}

void TValuesArrayExecutor::SetValue(long long row, int column, std::string_view text) {
  if (column < 0 || column >= ColumnCount()) {
    throw Error("TValuesArrayExecutor.SetValue: no column " + std::to_string(column));
  }
  if (column == 0 && nextColumn_ != 0) BeginRow();
  TSpan& span = spans_[rowValueBegin_ + static_cast<size_t>(column)];
  // Kept so a row the server rejects later can be handed back with its values.
  span.Begin = valueBytes_.size();
  valueBytes_.append(text);
  span.End = valueBytes_.size();
  span.Set = true;
  span.Null = IsSourceNull(text);
  if (direct_ && inOrder_ && column == nextColumn_) {
    pending_ += column == 0 ? rowPrefix_ : std::string_view(",");
    SqlCreator().AppendRenderedValue(pending_, column, text);
    ++nextColumn_;
  } else {
    inOrder_ = false;
  }
}

void TValuesArrayExecutor::RenderStoredRow() {
  pending_.resize(rowTextBegin_);
  const int columns = ColumnCount();
  if (direct_) {
    pending_ += rowPrefix_;
    for (int i = 0; i < columns; ++i) {
      if (i > 0) pending_ += ",";
      const TSpan& span = spans_[rowValueBegin_ + static_cast<size_t>(i)];
      if (span.Set) {
        std::string_view value =
            span.Null ? SourceNullValue()
                      : std::string_view(valueBytes_.data() + span.Begin, span.End - span.Begin);
        SqlCreator().AppendRenderedValue(pending_, i, value);
      } else {
        pending_ += "null";
      }
    }
    pending_ += rowSuffix_;
    return;
  }
  std::string text = rowTemplate_;
  for (int i = 0; i < columns; ++i) {
    const TSpan& span = spans_[rowValueBegin_ + static_cast<size_t>(i)];
    if (!span.Set) continue;
    text = SqlCreator().RenderValue(
        text, i,
        span.Null ? SourceNullValue()
                  : std::string_view(valueBytes_.data() + span.Begin, span.End - span.Begin));
  }
  pending_ += text;
}

void TValuesArrayExecutor::Write(long long row) {
  if (inOrder_ && direct_ && nextColumn_ == ColumnCount()) {
    pending_ += rowSuffix_;
  } else {
    RenderStoredRow();
  }
  // Statement lengths count without the last row's "," and with the tail.
  const size_t rowBytes = pending_.size() - rowTextBegin_;
  const size_t aloneBytes = head_.size() + rowBytes - 1 + tail_.size();
  if (aloneBytes > budget_) {
    BeginRow();
    throw Error(RowTooLargeText(aloneBytes));
  }
  if (!rows_.empty() && pending_.size() - 1 + tail_.size() > budget_) FlushBeforeCurrentRow();
  rows_.push_back({sourceRowNumber_, rowTextBegin_, pending_.size(), valueBytes_.size()});
  if (rows_.size() >= static_cast<size_t>(batchSize_)) Flush();
  BeginRow();
}

void TValuesArrayExecutor::FlushBeforeCurrentRow() {
  const std::string rowText = pending_.substr(rowTextBegin_);
  const size_t valueStart = rows_.back().ValueEnd;
  const std::string rowValues = valueBytes_.substr(valueStart);
  std::vector<TSpan> rowSpans(spans_.begin() + static_cast<std::ptrdiff_t>(rowValueBegin_),
                              spans_.end());
  Flush();
  pending_ += rowText;
  valueBytes_ = rowValues;
  for (size_t i = 0; i < rowSpans.size(); ++i) {
    TSpan span = rowSpans[i];
    span.Begin -= valueStart;
    span.End -= valueStart;
    spans_[rowValueBegin_ + i] = span;
  }
}

void TValuesArrayExecutor::Finish() {
  if (!rows_.empty()) Flush();
}

bool TValuesArrayExecutor::Send(std::string_view sql, size_t count, std::string& error) {
  try {
    const TExecResult result = Connection().ExecSQL(sql);
    ++statementsSent_;
    writtenRows_ += static_cast<long long>(std::min<uint64_t>(result.AffectedRows, count));
    if (result.AffectedRows < count)
      ignoredRows_ += static_cast<long long>(count - result.AffectedRows);
    LogServerWarnings("TValuesArrayExecutor.Flush", result.WarningCount);
    return true;
  } catch (const EDatabaseError& failure) {
    if (IsConnectionLost(failure.ErrorCode())) ConnectionLost(std::string(sql), failure.what());
    error = failure.what();
    return false;
  }
}

void TValuesArrayExecutor::SendGroup(size_t first, size_t last) {
  groupSql_ = head_;
  for (size_t i = first; i < last; ++i) {
    groupSql_.append(pending_, rows_[i].TextBegin, rows_[i].TextEnd - rows_[i].TextBegin);
  }
  groupSql_.pop_back();
  groupSql_ += tail_;
  std::string error;
  if (Send(groupSql_, last - first, error)) return;
  if (last - first == 1) {
    RejectRow(rows_[first].SourceRow, RowValues(first), groupSql_, error);
    return;
  }
  const size_t middle = first + (last - first) / 2;
  SendGroup(first, middle);
  SendGroup(middle, last);
}

std::vector<std::string> TValuesArrayExecutor::RowValues(size_t row) const {
  const size_t columns = static_cast<size_t>(ColumnCount());
  std::vector<std::string> values;
  for (size_t i = 0; i < columns; ++i) {
    const TSpan& span = spans_[row * columns + i];
    values.emplace_back(valueBytes_, span.Begin, span.End - span.Begin);
  }
  return values;
}

void TValuesArrayExecutor::Flush() {
  if (rows_.empty()) return;
  // The last row's "," gives way to the tail while the whole batch goes as one statement.
  pending_.resize(rows_.back().TextEnd - 1);
  pending_ += tail_;
  std::string error;
  try {
    if (!Send(pending_, rows_.size(), error)) {
      GetLogger("Global").Error("In TValuesArrayExecutor.Flush, " + error +
                                "; sending the rows again in smaller groups");
      const std::string sql = pending_;
      pending_.resize(rows_.back().TextEnd - 1);
      pending_ += ',';
      if (rows_.size() == 1) {
        RejectRow(rows_[0].SourceRow, RowValues(0), sql, error);
      } else {
        const size_t middle = rows_.size() / 2;
        SendGroup(0, middle);
        SendGroup(middle, rows_.size());
      }
    }
  } catch (const ItemAbortError&) {
    rows_.clear();
    BeginRow();
    throw;
  } catch (const std::exception& failure) {
    // The statement may be megabytes long; its start places it.
    const std::string text =
        CutForLog(std::string_view(pending_).substr(0, rows_.back().TextEnd - 1),
                  kLoggedErrorLimit) +
        "\r\n" + failure.what();
    rows_.clear();
    BeginRow();
    throw Error(text);
  }
  rows_.clear();
  BeginRow();
  RaiseFirstRejected();
}

}  // namespace ferrox

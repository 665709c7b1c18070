#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/write_strategy.h"

namespace ferrox {

class EDatabaseError;

/// Sends rows as multi-row INSERT statements with literal values, up to 500 rows a statement
/// and never longer than the target's max_allowed_packet; on MySQL with a no-op "on duplicate
/// key update", so rows whose key exists are skipped (and counted) while every value error
/// stays an error. A statement the server refuses is sent again in smaller groups down to
/// single rows, so exactly the rows it rejects go to the rejected-row handler and the others
/// arrive; a row too large for any statement is refused alone. Used for "Append" and "Replace".
class TValuesArrayExecutor : public TDBWriteExecutor {
 public:
  TValuesArrayExecutor();
  ~TValuesArrayExecutor() override;

  void Start() override;
  void Finish() override;
  void Write(long long row) override;
  void SetValue(long long row, int column, std::string_view text) override;
  void BeginRow() override;

  /// The statement up to and including its "values".
  const std::string& Head() const { return head_; }
  /// What follows the rows in every statement.
  const std::string& Tail() const { return tail_; }
  /// CR LF, the statement after "values" and ",".
  const std::string& RowTemplate() const { return rowTemplate_; }
  /// Rows written and not yet sent.
  size_t PendingRows() const { return rows_.size(); }

 private:
  struct TPendingRow {
    long long SourceRow = 0;
    size_t TextBegin = 0;
    size_t TextEnd = 0;
    size_t ValueEnd = 0;
  };
  struct TSpan {
    size_t Begin = 0;
    size_t End = 0;
    bool Set = false;
    bool Null = false;  ///< the source's NULL (its text alone would read as "null")
  };

  void Flush();
  /// Sends the rows before the current one, which then starts the next statement.
  void FlushBeforeCurrentRow();
  /// Sends rows [first, last) as one statement; when refused, in two halves, down to single
  /// rows, which are rejected.
  void SendGroup(size_t first, size_t last);
  /// Runs a statement of count rows; false with the error when the server refuses it.
  bool Send(std::string_view sql, size_t count, std::string& error);
  /// Writes the current row's text again from its stored values.
  void RenderStoredRow();
  std::vector<std::string> RowValues(size_t row) const;

  std::string head_;
  std::string tail_;
  size_t budget_ = 0;
  std::string rowTemplate_;
  /// Whether the row template is the value texts in order between fixed pieces, so values are
  /// appended as they come.
  bool direct_ = false;
  std::string rowPrefix_;
  std::string rowSuffix_;

  /// head_ followed by the pending rows' texts, each ending in ",".
  std::string pending_;
  std::vector<TPendingRow> rows_;
  /// The raw values of the pending rows (ColumnCount spans per row) and of the current row.
  std::string valueBytes_;
  std::vector<TSpan> spans_;

  size_t rowTextBegin_ = 0;
  size_t rowValueBegin_ = 0;
  int nextColumn_ = 0;
  bool inOrder_ = true;
  std::string groupSql_;
};

}  // namespace ferrox

#pragma once

#include <QAbstractTableModel>
#include <functional>
#include <memory>
#include <vector>

#include "dac/query.h"
#include "db/sql_session.h"

namespace ferrox {

/// The rows of one result set for a grid, held compactly (TRowStore). Rows arrive one of two
/// ways: handed in by whoever reads the result off the UI thread (BeginResult, AppendRows,
/// EndResult: the SQL window reads every row at once, so the server is never kept waiting), or
/// read by the model itself, a batch off the UI thread whenever the view asks for more
/// (SetResult, canFetchMore/fetchMore). Values keep NULL apart from the empty text; binary
/// values stay bytes (BytesRole).
/// When the result can be written back (an edit target), edited values go to the server and
/// the cell changes only when the server took them; a new row is filled in the grid and goes
/// to the server when posted; a deleted row leaves the grid when the server deleted it.
class TResultModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  /// Rows read per batch when the view asks for more.
  static constexpr int kBatchRows = 200;
  /// The value's raw bytes (QByteArray), an invalid QVariant for NULL.
  static constexpr int BytesRole = Qt::UserRole + 1;
  /// True for NULL.
  static constexpr int NullRole = Qt::UserRole + 2;

  /// The session is shared with the window that runs the statements.
  explicit TResultModel(std::shared_ptr<TSqlSession> session, QObject* parent = nullptr);

  /// Shows a newly opened result: its columns and first rows; atEnd when there are no more.
  void SetResult(std::vector<TFieldDef> fields, std::vector<TResultRow> rows, bool atEnd,
                 uint64_t resultId = 0);
  /// Shows a newly opened result whose rows are handed in by AppendRows until EndResult.
  void BeginResult(std::vector<TFieldDef> fields);
  /// Adds rows read for the result BeginResult showed (after a new row, when one waits).
  void AppendRows(TRowStore rows);
  /// No more rows come for the result BeginResult showed.
  void EndResult();
  /// Empties the model (a later batch of the old result is then dropped).
  void Clear();
  /// Where edits are written; a target that is not editable makes the model read-only.
  void SetEditTarget(TEditTarget target);
  const TEditTarget& EditTarget() const { return editTarget_; }

  const std::vector<TFieldDef>& Fields() const { return fields_; }
  /// A copy of the row's values.
  TResultRow Row(int row) const { return rows_.Row(static_cast<size_t>(row)); }
  /// The value of a cell, valid until the rows change.
  TValueView Value(int row, int column) const {
    return rows_.Value(static_cast<size_t>(row), static_cast<size_t>(column));
  }
  /// The rows of the result read so far (a new row not posted yet left out).
  int RecordCount() const { return rowCount() - (newRow_ >= 0 ? 1 : 0); }
  /// The bytes the rows take.
  uint64_t HeldBytes() const { return rows_.HeldBytes(); }
  bool AtEnd() const { return atEnd_; }
  bool Fetching() const { return fetching_; }
  /// Reads every row still left off the UI thread (or waits for the rows handed in until
  /// EndResult), then calls done (at once when none are left).
  void FetchRest(std::function<void()> done);

  /// Adds an empty row after the rows read so far, filled in the grid and written by PostRow;
  /// its row number, or -1 when the result is read-only, a write is under way, a new row
  /// waits already or rows are still being handed in.
  int AppendNewRow();
  /// The row added by AppendNewRow and not written yet; -1 when there is none.
  int NewRow() const { return newRow_; }
  /// Writes the new row (its empty cells are left out, so the table's defaults apply); then
  /// RowPosted, or WriteFailed with the row dropped, since the server does not have it.
  void PostRow();
  /// Drops the new row unwritten.
  void CancelRow();
  /// Deletes the row on the server by its key (a new row is only dropped); then RowDeleted, or
  /// WriteFailed with the row kept.
  void DeleteRow(int row);
  /// True while a written value, a new row or a delete is on its way to the server.
  bool Writing() const { return writes_ > 0; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

 signals:
  /// Reading more rows failed (the statement was stopped, the connection lost).
  void FetchFailed(const QString& message);
  /// The server refused an edited value; the grid keeps the server's value.
  void WriteFailed(const QString& message);
  /// An edited value is on the server.
  void ValueWritten(int row, int column);
  /// The new row is on the server and the grid shows it as the server stored it.
  void RowPosted(int row);
  /// The row is gone from the server and from the grid.
  void RowDeleted();
  /// Whether rows can be added, posted or deleted may have changed.
  void EditStateChanged();

 private:
  void Reset(std::vector<TFieldDef> fields, std::vector<TResultRow> rows, bool atEnd,
             uint64_t resultId, bool handedIn);
  void StartFetch(size_t maxRows, std::function<void()> done);
  void Append(TRowStore rows);
  void RunAfterFetch();
  void RemoveRow(int row);
  /// Counts a write that starts or ends.
  void CountWrite(int change);

  std::shared_ptr<TSqlSession> session_;
  std::vector<TFieldDef> fields_;
  TRowStore rows_;
  TEditTarget editTarget_;
  bool atEnd_ = true;
  bool fetching_ = false;
  /// The rows are handed in (BeginResult), not read by the model.
  bool handedIn_ = false;
  /// Counts results shown, so a batch that arrives for an earlier one is dropped.
  int generation_ = 0;
  uint64_t resultId_ = 0;
  int newRow_ = -1;
  /// Writes on their way to the server; rows are not added or removed meanwhile, so the row
  /// numbers the writes will report back stay right.
  int writes_ = 0;
  /// What waits for the batch in flight.
  std::vector<std::function<void()>> afterFetch_;
};

/// The text a grid cell shows for a value: "(NULL)" for NULL, hexadecimal for bytes (cut after
/// 64 bytes), the first line of a long text.
QString CellText(const TFieldDef& field, TValueView value);

}  // namespace ferrox

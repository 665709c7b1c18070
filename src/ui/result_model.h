#pragma once

#include <QAbstractTableModel>
#include <functional>
#include <memory>
#include <vector>

#include "dac/query.h"
#include "db/sql_session.h"

namespace ferrox {

/// The rows of one result set for a grid. It holds only the rows read so far: the first batch
/// comes with the result, and every further batch is read off the UI thread when the view asks
/// for more (canFetchMore/fetchMore), so a result of a million rows costs what was scrolled
/// through. Values keep NULL apart from the empty text; binary values stay bytes (BytesRole).
/// When the result can be written back (an edit target), edited values go to the server and
/// the cell changes only when the server took them.
class TResultModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  /// Rows read per batch.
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
  /// Empties the model (a later batch of the old result is then dropped).
  void Clear();
  /// Where edits are written; a target that is not editable makes the model read-only.
  void SetEditTarget(TEditTarget target);
  const TEditTarget& EditTarget() const { return editTarget_; }

  const std::vector<TFieldDef>& Fields() const { return fields_; }
  const TResultRow& Row(int row) const { return rows_.at(row); }
  bool AtEnd() const { return atEnd_; }
  bool Fetching() const { return fetching_; }
  /// Reads every row still left off the UI thread, then calls done (at once when none are).
  void FetchRest(std::function<void()> done);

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

 private:
  void StartFetch(size_t maxRows, std::function<void()> done);
  void Append(std::vector<TResultRow> rows, bool atEnd);

  std::shared_ptr<TSqlSession> session_;
  std::vector<TFieldDef> fields_;
  std::vector<TResultRow> rows_;
  TEditTarget editTarget_;
  bool atEnd_ = true;
  bool fetching_ = false;
  /// Counts results shown, so a batch that arrives for an earlier one is dropped.
  int generation_ = 0;
  uint64_t resultId_ = 0;
  /// What waits for the batch in flight.
  std::vector<std::function<void()>> afterFetch_;
};

/// The text a grid cell shows for a value: "(NULL)" for NULL, hexadecimal for bytes (cut after
/// 64 bytes), the first line of a long text.
QString CellText(const TFieldDef& field, const TResultValue& value);

}  // namespace ferrox

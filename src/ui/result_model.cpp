/*
 * A table model over a query result held in a TRowStore. Rows come either from its own batched
 * fetches through the session, or are handed in by the caller through BeginResult, AppendRows and
 * EndResult. Cell updates, inserts and deletes run on the session off the UI thread. Each reply is
 * checked against generation_, which every Reset bumps, so a reply meant for an earlier result
 * never changes the current rows. writes_ counts writes in flight, and Writing() blocks other
 * new-row changes and deletes while any are pending. afterFetch_ holds calls that wait for the
 * fetch or handed-in stream in progress to end.
 */
#include "ui/result_model.h"

#include <QBrush>
#include <QByteArray>
#include <QColor>
#include <limits>

#include "ui/background_task.h"

namespace ferrox {

namespace {

// Display limits: binary cells show hex for at most 64 bytes, and text cells show at most 256
// characters.
constexpr size_t kShownBytes = 64;
constexpr int kShownChars = 256;

}  // namespace

// Display text. Example: "ab\r\ncd" finds a line end at 3, keeps "ab\r", drops the CR and gives
// "ab..."; 300 characters without a line end give the first 256 plus "...".
QString CellText(const TFieldDef& field, TValueView value) {
  if (!value) return QStringLiteral("(NULL)");
  if (field.Binary) {
    const std::string_view bytes(*value);
    QString text = QString::fromStdString(HexText(bytes.substr(0, kShownBytes)));
    if (bytes.size() > kShownBytes) text += QStringLiteral("...");
    return text;
  }
  // Only the start is shown: enough bytes for kShownChars characters of up to four bytes.
  const std::string_view shown = value->substr(0, kShownChars * 4 + 4);
  QString text = QString::fromUtf8(shown.data(), static_cast<qsizetype>(shown.size()));
  const auto lineEnd = text.indexOf(QLatin1Char('\n'));
  if (lineEnd >= 0 || text.size() > kShownChars) {
    text = text.left(std::min<qsizetype>(lineEnd < 0 ? kShownChars : lineEnd, kShownChars));
    if (text.endsWith(QLatin1Char('\r'))) text.chop(1);
    text += QStringLiteral("...");
  }
  return text;
}

TResultModel::TResultModel(std::shared_ptr<TSqlSession> session, QObject* parent)
    : QAbstractTableModel(parent), session_(std::move(session)) {}

void TResultModel::SetResult(std::vector<TFieldDef> fields, std::vector<TResultRow> rows,
                             bool atEnd, uint64_t resultId) {
  // Not handed in: the model reads the remaining rows itself through fetchMore and FetchRest.
  Reset(std::move(fields), std::move(rows), atEnd, resultId, false);
}

void TResultModel::Reset(std::vector<TFieldDef> fields, std::vector<TResultRow> rows, bool atEnd,
                         uint64_t resultId, bool handedIn) {
  beginResetModel();
  resultId_ = resultId;
  // Bumped so that replies from background work started on the previous result are ignored.
  ++generation_;
  fields_ = std::move(fields);
  // The store is sized to the new column count before any row goes in.
  rows_.Clear(fields_.size());
  for (const auto& row : rows) rows_.Append(row);
  atEnd_ = atEnd;
  fetching_ = false;
  handedIn_ = handedIn;
  // Waiting calls are dropped, so a copy waiting on the old result's rows never runs.
  afterFetch_.clear();
  editTarget_ = TEditTarget{};
  // Editing stays off until SetEditTarget supplies a target.
  editTarget_.Refusal = "Read-only.";
  newRow_ = -1;
  writes_ = 0;
  endResetModel();
  emit EditStateChanged();
}

void TResultModel::Clear() { SetResult({}, {}, true, 0); }

void TResultModel::BeginResult(std::vector<TFieldDef> fields) {
  // Handed in and not at end: canFetchMore stays false, and rows arrive only through AppendRows
  // until EndResult.
  Reset(std::move(fields), {}, false, 0, true);
}

void TResultModel::AppendRows(TRowStore rows) {
  // Rows that arrive outside a handed-in stream, or after EndResult, are dropped.
  if (handedIn_ && !atEnd_) Append(std::move(rows));
}

void TResultModel::EndResult() {
  if (!handedIn_ || atEnd_) return;
  atEnd_ = true;
  emit EditStateChanged();
  RunAfterFetch();
}

void TResultModel::RunAfterFetch() {
  // The list is taken out before running, so a call that queues itself again (FetchRest does)
  // lands in a fresh list rather than in this loop.
  auto waiting = std::move(afterFetch_);
  afterFetch_.clear();
  for (auto& call : waiting) call();
}

void TResultModel::SetEditTarget(TEditTarget target) {
  editTarget_ = std::move(target);
  if (rowCount() > 0 && columnCount() > 0) {
    // Editability is part of every cell's flags, so the whole range is reported changed.
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
  }
  emit EditStateChanged();
}

int TResultModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.Size());
}

int TResultModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(fields_.size());
}

QVariant TResultModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount()) return {};
  const TValueView value = Value(index.row(), index.column());
  const auto& field = fields_[index.column()];
  switch (role) {
    case Qt::DisplayRole:
      // An empty cell of a new row is not NULL: the table's default fills it.
      if (!value && index.row() == newRow_) return QString();
      return CellText(field, value);
    case Qt::EditRole:
      // The editor gets the full text without any cut; NULL edits as empty text.
      return value ? QString::fromUtf8(value->data(), static_cast<qsizetype>(value->size()))
                   : QString();
    case Qt::ForegroundRole:
      if (!value) return QBrush(QColor(Qt::gray));
      return {};
    case BytesRole:
      if (!value) return {};
      return QByteArray(value->data(), static_cast<qsizetype>(value->size()));
    case NullRole:
      return !value.has_value();
    default:
      return {};
  }
}

QVariant TResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal) {
    if (section < 0 || section >= columnCount()) return {};
    return QString::fromStdString(fields_[section].Name);
  }
  // The new row shows "*"; other rows are numbered from 1, so row 0 shows 1.
  if (section == newRow_) return QStringLiteral("*");
  return section + 1;
}

Qt::ItemFlags TResultModel::flags(const QModelIndex& index) const {
  auto flags = QAbstractTableModel::flags(index);
  // Binary columns are never editable.
  if (index.isValid() && editTarget_.Editable() && !fields_[index.column()].Binary) {
    flags |= Qt::ItemIsEditable;
  }
  return flags;
}

bool TResultModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
  const int row = index.row(), column = index.column();
  const TResultRow current = Row(row);
  TResultValue newValue;
  // A null variant means NULL; otherwise the text is stored as UTF-8.
  if (!value.isNull()) newValue = value.toString().toStdString();
  // Unchanged values cost no write and still count as accepted.
  if (newValue == current[column]) return true;
  if (row == newRow_) {
    // The row is on its way to the server as it was when posted.
    if (Writing()) return false;
    // Written with the whole row on PostRow; a cell left empty is left out of the INSERT.
    if (newValue && newValue->empty()) newValue.reset();
    TResultRow values = current;
    values[column] = newValue;
    rows_.Replace(row, values);
    emit dataChanged(index, index);
    return true;
  }
  // Copies are taken so the worker reads no member of the model.
  const int generation = generation_;
  auto session = session_;
  auto target = editTarget_;
  auto fields = fields_;
  CountWrite(1);
  RunInBackground(
      this,
      [session, target, fields, current, column, newValue] {
        session->UpdateValue(target, fields, current, column, newValue);
      },
      [this, generation, row, column, newValue](const std::string& error) {
        // Reset sets writes_ to zero, so a reply from an older generation must not decrement it
        // below zero.
        if (generation == generation_) CountWrite(-1);
        // Failures are reported even for an older result.
        if (!error.empty()) {
          emit WriteFailed(QString::fromStdString(error));
          return;
        }
        if (generation != generation_) return;
        // The row is read again at reply time, so other cells changed since the edit began are
        // kept.
        TResultRow values = Row(row);
        values[column] = newValue;
        rows_.Replace(row, values);
        emit dataChanged(this->index(row, column), this->index(row, column));
        emit ValueWritten(row, column);
      });
  return true;
}

bool TResultModel::canFetchMore(const QModelIndex& parent) const {
  // A handed-in result is filled by its caller, never by the model.
  return !parent.isValid() && !handedIn_ && !atEnd_ && !fetching_;
}

void TResultModel::fetchMore(const QModelIndex& parent) {
  if (canFetchMore(parent)) StartFetch(kBatchRows, {});
}

void TResultModel::FetchRest(std::function<void()> done) {
  if (atEnd_) {
    if (done) done();
    return;
  }
  if (fetching_ || handedIn_) {
    // Let the batch in flight (or the rows still handed in) land, then read the rest.
    afterFetch_.push_back([this, done] { FetchRest(done); });
    return;
  }
  // No row limit: the rest is read in one fetch, and done runs when it lands.
  StartFetch(std::numeric_limits<size_t>::max(), std::move(done));
}

void TResultModel::StartFetch(size_t maxRows, std::function<void()> done) {
  // Set before the worker starts, so canFetchMore refuses a second fetch meanwhile.
  fetching_ = true;
  const int generation = generation_;
  auto rows = std::make_shared<std::vector<TResultRow>>();
  auto atEnd = std::make_shared<bool>(false);
  auto session = session_;
  const uint64_t resultId = resultId_;
  const size_t columns = fields_.size();
  RunInBackground(
      this,
      [session, rows, atEnd, maxRows, resultId] {
        *atEnd = session->Fetch(maxRows, *rows, resultId);
      },
      [this, generation, rows, atEnd, done, columns](const std::string& error) {
        // A stale reply does nothing, done included; Reset has already cleared fetching_ and the
        // waiting calls.
        if (generation != generation_) return;
        fetching_ = false;
        if (!error.empty()) {
          // A failed fetch marks the end, so the view stops asking and waiting calls go ahead with
          // the rows read so far.
          atEnd_ = true;
          emit FetchFailed(QString::fromStdString(error));
        } else {
          TRowStore store(columns);
          for (const auto& row : *rows) store.Append(row);
          atEnd_ = *atEnd;
          Append(std::move(store));
        }
        // done runs before the queued calls.
        if (done) done();
        RunAfterFetch();
      });
}

void TResultModel::Append(TRowStore rows) {
  if (rows.Empty()) return;
  const int first = rowCount();
  // New rows go after the existing ones, e.g. 50 rows added to 100 become rows 100 to 149.
  beginInsertRows({}, first, first + static_cast<int>(rows.Size()) - 1);
  rows_.Absorb(std::move(rows));
  endInsertRows();
}

int TResultModel::AppendNewRow() {
  // A new row is allowed only for an editable target, with no other new row and no write pending,
  // and after every row is read, so no fetch can append after it.
  if (!editTarget_.Editable() || columnCount() == 0 || newRow_ >= 0 || Writing() || !atEnd_) {
    return -1;
  }
  const int row = rowCount();
  beginInsertRows({}, row, row);
  // Every value starts unset; data shows these as empty text, not (NULL).
  rows_.Append(TResultRow(fields_.size()));
  newRow_ = row;
  endInsertRows();
  emit EditStateChanged();
  return row;
}

void TResultModel::CancelRow() {
  if (newRow_ < 0 || Writing()) return;
  const int row = newRow_;
  newRow_ = -1;
  RemoveRow(row);
  emit EditStateChanged();
}

void TResultModel::PostRow() {
  if (newRow_ < 0 || Writing()) return;
  const int generation = generation_;
  const int row = newRow_;
  // The worker writes the stored row here and the reply reads it.
  auto stored = std::make_shared<TResultRow>();
  auto session = session_;
  auto target = editTarget_;
  auto fields = fields_;
  const TResultRow values = Row(row);
  CountWrite(1);
  RunInBackground(
      this,
      [session, target, fields, values, stored] {
        *stored = session->InsertRow(target, fields, values);
      },
      [this, generation, row, stored](const std::string& error) {
        // For an older result, only a failure is reported.
        if (generation != generation_) {
          if (!error.empty()) emit WriteFailed(QString::fromStdString(error));
          return;
        }
        newRow_ = -1;
        if (error.empty()) {
          // The row is replaced by what InsertRow returned.
          rows_.Replace(row, *stored);
          emit dataChanged(index(row, 0), index(row, columnCount() - 1));
          emit headerDataChanged(Qt::Vertical, row, row);
        } else {
          // A failed insert removes the new row, and its values are lost.
          RemoveRow(row);
        }
        // Decremented after newRow_ is cleared, so EditStateChanged listeners already see no new
        // row.
        CountWrite(-1);
        if (error.empty()) {
          emit RowPosted(row);
        } else {
          emit WriteFailed(QString::fromStdString(error));
        }
      });
}

void TResultModel::DeleteRow(int row) {
  if (row < 0 || row >= rowCount() || !editTarget_.Editable() || Writing()) return;
  // The new row is not on the server yet, so deleting it just cancels it.
  if (row == newRow_) {
    CancelRow();
    return;
  }
  const int generation = generation_;
  auto session = session_;
  auto target = editTarget_;
  auto fields = fields_;
  const TResultRow values = Row(row);
  CountWrite(1);
  RunInBackground(
      this, [session, target, fields, values] { session->DeleteRow(target, fields, values); },
      [this, generation, row](const std::string& error) {
        if (generation == generation_) {
          if (error.empty()) {
            // The new row moves up when a row above it goes, e.g. new row 10 becomes 9 after
            // deleting row 4.
            if (newRow_ > row) --newRow_;
            RemoveRow(row);
          }
          CountWrite(-1);
        }
        if (!error.empty()) {
          emit WriteFailed(QString::fromStdString(error));
        } else if (generation == generation_) {
          emit RowDeleted();
        }
      });
}

void TResultModel::RemoveRow(int row) {
  beginRemoveRows({}, row, row);
  rows_.Erase(static_cast<size_t>(row));
  endRemoveRows();
}

// EditStateChanged fires only when Writing() flips, as on 0 to 1 or 1 to 0 pending writes, not on
// 1 to 2.
void TResultModel::CountWrite(int change) {
  const bool was = Writing();
  writes_ += change;
  if (was != Writing()) emit EditStateChanged();
}

}  // namespace ferrox

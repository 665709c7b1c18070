/*
 * Turns clicks on column titles, row numbers, cells and the corner button into a remembered choice
 * (options_), which SelectionText later turns into clipboard text. The Choose handlers record the
 * mode, column and record number, and for a column, a row or everything they also select that part
 * in the view. A model reset clears the choice, so an old index is never used on new data.
 * CopySelection reads the remaining rows first for a column or everything, then copies through a
 * guarded pointer. CommitEdit and DiscardEdit close any open cell editor, with or without writing
 * its text.
 */
#include "ui/pan_db_grid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QPointer>

#include "ui/result_model.h"

namespace ferrox {

TPanDBGrid::TPanDBGrid(QWidget* parent) : QTableView(parent) {
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  // Rows have a fixed height of the font's line height plus 6 pixels.
  verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
  horizontalHeader()->setSectionsClickable(true);
  connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &TPanDBGrid::ChooseColumn);
  connect(verticalHeader(), &QHeaderView::sectionClicked, this, &TPanDBGrid::ChooseRow);
  connect(this, &QAbstractItemView::clicked, this, &TPanDBGrid::ChooseCell);
  // The corner button selects everything; it also chooses everything for Copy.
  for (auto* button : findChildren<QAbstractButton*>()) {
    // Only buttons owned directly by the view are connected; buttons nested deeper in its child
    // widgets are left alone.
    if (button->parent() == this) {
      connect(button, &QAbstractButton::clicked, this, &TPanDBGrid::ChooseAll);
    }
  }
}

void TPanDBGrid::SetResultModel(TResultModel* model) {
  model_ = model;
  setModel(model);
  // A reset brings in other rows and columns, so a recorded column or record number would point at
  // other data; the choice returns to none (Mode 0, both indices -1).
  connect(model, &QAbstractItemModel::modelReset, this, [this] { options_ = {}; });
}

void TPanDBGrid::ChooseColumn(int column) {
  if (!model_ || model_->columnCount() == 0) return;
  // Fields in struct order: mode, column, record number.
  options_ = {ModeColumn, column, -1};
  selectColumn(column);
}

void TPanDBGrid::ChooseRow(int row) {
  if (!model_ || model_->rowCount() == 0) return;
  options_ = {ModeRow, -1, row};
  selectRow(row);
}

void TPanDBGrid::ChooseCell(const QModelIndex& index) {
  if (!model_ || !index.isValid()) return;
  // Only recorded; the view's own click handling has already selected the cell.
  options_ = {ModeCell, index.column(), index.row()};
}

void TPanDBGrid::ChooseAll() {
  if (!model_ || model_->columnCount() == 0) return;
  options_ = {ModeAll, -1, -1};
  selectAll();
}

void TPanDBGrid::CapColumnWidths(int maxWidth) {
  if (!model_) return;
  // Fitting to contents first also narrows columns; the cap then applies, e.g. a 350 px column
  // with maxWidth 200 becomes 200 and an 80 px column stays 80.
  resizeColumnsToContents();
  for (int column = 0; column < model_->columnCount(); ++column) {
    if (columnWidth(column) > maxWidth) setColumnWidth(column, maxWidth);
  }
}

// Full value text for copying: NULL gives empty text, binary gives hex of every byte, and other
// text is decoded as UTF-8 without the cut that the grid's display applies. Needs model_ set;
// SelectionText checks this before calling.
QString TPanDBGrid::ValueText(int row, int column) const {
  const TValueView value = model_->Value(row, column);
  if (!value) return {};
  if (model_->Fields().at(column).Binary) return QString::fromStdString(HexText(*value));
  return QString::fromUtf8(value->data(), static_cast<qsizetype>(value->size()));
}

QString TPanDBGrid::SelectionText() const {
  if (!model_ || model_->rowCount() == 0) return {};
  const QString crlf = QStringLiteral("\r\n");
  const int rows = model_->rowCount(), columns = model_->columnCount();
  auto title = [&](int column) { return model_->headerData(column, Qt::Horizontal).toString(); };
  auto joinedRow = [&](int row) {
    QStringList values;
    for (int column = 0; column < columns; ++column) values << ValueText(row, column);
    return values.join(QLatin1Char('\t'));
  };
  QString text;
  switch (options_.Mode) {
    case ModeColumn:
      text = title(options_.ColumnIndex) + crlf;
      for (int row = 0; row < rows; ++row) text += ValueText(row, options_.ColumnIndex) + crlf;
      return text;
    case ModeRow:
      // Rows can be removed without a reset (a deleted row), so a recorded record number may be
      // past the end; then nothing is copied.
      return options_.RecordNo < rows ? joinedRow(options_.RecordNo) : QString();
    case ModeCell:
      return options_.RecordNo < rows ? ValueText(options_.RecordNo, options_.ColumnIndex)
                                      : QString();
    case ModeAll: {
      QStringList titles;
      for (int column = 0; column < columns; ++column) titles << title(column);
      text = titles.join(QLatin1Char('\t')) + crlf;
      for (int row = 0; row < rows; ++row) text += joinedRow(row) + crlf;
      return text;
    }
    default:
      return {};
  }
}

void TPanDBGrid::CopySelection() {
  if (!model_ || model_->rowCount() == 0 || options_.Mode == ModeNone) return;
  // The copy may run after a fetch finishes; the guarded pointer makes it do nothing if the grid
  // is gone by then.
  auto copy = [grid = QPointer<TPanDBGrid>(this)] {
    if (!grid) return;
    QApplication::clipboard()->setText(grid->SelectionText());
    emit grid->Copied();
  };
  if (options_.Mode == ModeColumn || options_.Mode == ModeAll) {
    // A column or everything needs every row; FetchRest runs the copy at once when all rows are
    // read, otherwise after the fetch lands.
    model_->FetchRest(copy);
  } else {
    copy();
  }
}

void TPanDBGrid::CommitEdit() { CloseEditors(true); }

void TPanDBGrid::DiscardEdit() { CloseEditors(false); }

void TPanDBGrid::CloseEditors(bool commit) {
  if (state() != EditingState) return;
  // The editor need not be on the current cell; editors are the viewport's children.
  for (QWidget* child : viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    // The editor is matched to the cell under its centre. Only a visible child that the view holds
    // as that cell's widget is treated as an editor.
    const QModelIndex cell = indexAt(child->geometry().center());
    if (!child->isVisible() || indexWidget(cell) != child) continue;
    // Text is handed to the model before the editor closes; closing alone would drop it.
    if (commit) commitData(child);
    closeEditor(child, QAbstractItemDelegate::NoHint);
  }
}

}  // namespace ferrox

#pragma once

#include <QString>
#include <QTableView>

namespace ferrox {

class TResultModel;

/// What the grid's Copy takes: the mode (0 none, 1 column, 2 row, 3 cell, 4 all), the chosen
/// column and the chosen record (0-based; -1 when none).
struct TDBGridSelectOptions {
  int Mode = 0;
  int ColumnIndex = -1;
  int RecordNo = -1;
};

/// The result grid: rows numbered in the vertical header; a click on a column title chooses the
/// column, on a row number the row, on a cell the cell, on the corner button everything, and
/// CopySelection puts the chosen part on the clipboard.
class TPanDBGrid : public QTableView {
  Q_OBJECT

 public:
  enum Mode { ModeNone = 0, ModeColumn = 1, ModeRow = 2, ModeCell = 3, ModeAll = 4 };

  explicit TPanDBGrid(QWidget* parent = nullptr);

  void SetResultModel(TResultModel* model);
  TResultModel* ResultModel() const { return model_; }
  const TDBGridSelectOptions& SelectOptions() const { return options_; }

  /// The text CopySelection puts on the clipboard for the rows read so far: a column is its
  /// title and each value, each followed by CR LF; a row its values joined by tabs; a cell its
  /// value; all the titles and then every row, values joined by tabs, each line ending in
  /// CR LF. Empty when nothing was chosen or there are no rows.
  QString SelectionText() const;
  /// Puts the chosen part on the clipboard; a column or everything is read to the last row
  /// first. Nothing happens when nothing was chosen or there are no rows.
  void CopySelection();
  /// Caps every column wider than maxWidth pixels at maxWidth.
  void CapColumnWidths(int maxWidth = 200);
  /// Hands the text of a cell editor that is still open to the model and closes the editor (a
  /// button that takes no focus would otherwise act before the edit is in the model).
  void CommitEdit();
  /// Closes a cell editor that is still open without handing its text to the model.
  void DiscardEdit();

 signals:
  /// The clipboard holds the chosen part.
  void Copied();

 private:
  void ChooseColumn(int column);
  void ChooseRow(int row);
  void ChooseCell(const QModelIndex& index);
  void ChooseAll();
  QString ValueText(int row, int column) const;
  void CloseEditors(bool commit);

  TResultModel* model_ = nullptr;
  TDBGridSelectOptions options_;
};

}  // namespace ferrox

#pragma once

#include <QString>

class QBoxLayout;
class QTableWidget;
class QWidget;
class QTableWidgetItem;

namespace ferrox {

/// A grid that carries its own header row (row 0) and row numbers (column 0), as the pages'
/// previews do: the widget's built-in headers are hidden so nothing is shown twice.
void ShowAsStringGrid(QTableWidget& grid);

/// The source pages' preview of the first rows: the grid "grdData" and its note below it.
QTableWidget* AddSourcePreview(QWidget& page, QBoxLayout& layout);

/// A cell of the header row or the row-number column, drawn like a header.
QTableWidgetItem* NewFixedCell(const QString& text);

}  // namespace ferrox

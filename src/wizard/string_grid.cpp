/*
 * Builds the grids that the wizard's pages use for previews. Such a grid shows its header row and
 * row numbers as its own fixed cells instead of the widget's headers. The source preview adds a
 * read-only grid of this kind, with its note, to a page's layout.
 */
#include "wizard/string_grid.h"

#include <QApplication>
#include <QBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QTableWidget>

namespace ferrox {

void ShowAsStringGrid(QTableWidget& grid) {
  grid.horizontalHeader()->hide();
  grid.verticalHeader()->hide();
  grid.setWordWrap(false);
}

QTableWidget* AddSourcePreview(QWidget& page, QBoxLayout& layout) {
  auto* grdData = new QTableWidget(&page);
  grdData->setObjectName("grdData");
  grdData->setAccessibleName("Data");
  grdData->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ShowAsStringGrid(*grdData);
  layout.addWidget(grdData, 1);
  layout.addWidget(new QLabel("Max show 10 records in this grid", &page));
  return grdData;
}

QTableWidgetItem* NewFixedCell(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  // Only the enabled flag is set, so the cell cannot be selected or edited.
  item->setFlags(Qt::ItemIsEnabled);
  item->setBackground(QApplication::palette().button());
  item->setForeground(QApplication::palette().buttonText());
  QFont font = item->font();
  font.setBold(true);
  item->setFont(font);
  return item;
}

}  // namespace ferrox

#include "wizard/string_grid.h"

#include <QApplication>
#include <QHeaderView>
#include <QPalette>
#include <QTableWidget>

namespace ferrox {

void ShowAsStringGrid(QTableWidget& grid) {
  grid.horizontalHeader()->hide();
  grid.verticalHeader()->hide();
  grid.setWordWrap(false);
}

QTableWidgetItem* NewFixedCell(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsEnabled);
  item->setBackground(QApplication::palette().button());
  item->setForeground(QApplication::palette().buttonText());
  QFont font = item->font();
  font.setBold(true);
  item->setFont(font);
  return item;
}

}  // namespace ferrox

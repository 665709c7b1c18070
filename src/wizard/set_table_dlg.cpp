/*
 * Builds the widgets of a wizard target page: a destination schema row, a table row with New Table
 * and Refresh buttons, a load type, an update key row that starts hidden, and a column-map grid
 * with Select All and Select None buttons. Every widget is parented to the dialog and most get an
 * object name. No signals are connected here; the rows go into a grid layout, and that grid and
 * the map go into the dialog's work layout.
 */
#include "wizard/set_table_dlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ferrox {
namespace {

// The label may be null; when given, it becomes the combo's buddy, so the label's mnemonic moves
// focus to the combo.
QComboBox* NewCombo(QWidget* parent, const char* name, QLabel* label) {
  auto* box = new QComboBox(parent);
  box->setObjectName(name);
  if (label) label->setBuddy(box);
  return box;
}

// Auto-default is off so that Enter in a field on the page does not press this button. An empty
// hint leaves both the tooltip and the accessible name unset.
QPushButton* NewPageButton(QWidget* parent, const char* name, const QString& caption,
                           const QString& hint = QString()) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  button->setAutoDefault(false);
  if (!hint.isEmpty()) {
    button->setToolTip(hint);
    button->setAccessibleName(hint);
  }
  return button;
}

}  // namespace

TSetTableDlg::TSetTableDlg(QWidget* parent) : TWizardDlg(parent) {
  setObjectName("SetTableDlg");
  auto* grid = new QGridLayout();
  auto* lblDestSchema = new QLabel("Schema", this);
  lblDestSchema->setObjectName("lblDestSchema");
  grid->addWidget(lblDestSchema, 0, 0);
  // The schema combo spans columns 1 to 3, so it is as wide as the table combo and its two buttons
  // in the row below.
  grid->addWidget(NewCombo(this, "cbbDestSchema", lblDestSchema), 0, 1, 1, 3);

  auto* lblTable = new QLabel("Table", this);
  grid->addWidget(lblTable, 1, 0);
  grid->addWidget(NewCombo(this, "cbbDestTable", lblTable), 1, 1);
  grid->addWidget(NewPageButton(this, "btnNewTable", "New Table", "Create New Table"), 1, 2);
  grid->addWidget(NewPageButton(this, "btnRefreshTables", "Refresh", "Refresh Tables"), 1, 3);

  auto* lblLoadType = new QLabel("Load Type ", this);
  QComboBox* cbbLoadType = NewCombo(this, "cbbLoadType", lblLoadType);
  cbbLoadType->addItems({"Append", "Replace", "Update", "Upsert"});
  // Append, at index 0, is the starting load type.
  cbbLoadType->setCurrentIndex(0);
  grid->addWidget(lblLoadType, 2, 0);
  grid->addWidget(cbbLoadType, 2, 1);

  auto* lblUpdateKey = new QLabel("Update Key", this);
  lblUpdateKey->setObjectName("lblUpdateKey");
  QComboBox* cbbUpdateKey = NewCombo(this, "cbbUpdateKey", lblUpdateKey);
  cbbUpdateKey->setEditable(true);
  grid->addWidget(lblUpdateKey, 3, 0);
  grid->addWidget(cbbUpdateKey, 3, 1);
  // The update key label and combo both start hidden, and nothing in this constructor shows them.
  lblUpdateKey->hide();
  cbbUpdateKey->hide();
  // Only column 1, the combo column, takes extra width when the page grows.
  grid->setColumnStretch(1, 1);
  WorkLayout()->addLayout(grid);

  auto* lblMap = new QLabel("Columns Map", this);
  auto* grdFields = new QTableWidget(this);
  grdFields->setObjectName("grdFields");
  grdFields->verticalHeader()->hide();
  lblMap->setBuddy(grdFields);
  WorkLayout()->addWidget(lblMap);
  // Stretch factor 1 gives the mapping grid the vertical space left over in the work layout.
  WorkLayout()->addWidget(grdFields, 1);
  auto* buttons = new QHBoxLayout();
  buttons->addWidget(NewPageButton(this, "btnSelectAll", "Select All"));
  buttons->addWidget(NewPageButton(this, "btnSelectNone", "Select None"));
  buttons->addStretch(1);
  WorkLayout()->addLayout(buttons);
}

}  // namespace ferrox

/*
 * Builds the table-to-table source page: a schema combo with a Show Views switch and a table
 * combo, in a two-row grid above the shared source preview. Each widget gets an object name, which
 * is how other code can find it.
 */
#include "wizard/open_table_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

#include "wizard/string_grid.h"

namespace ferrox {

TOpenTableDlg::TOpenTableDlg(QWidget* parent) : TWizardDlg(parent) {
  setObjectName("OpenTableDlg");
  auto* grid = new QGridLayout();
  auto* lblSourceSchema = new QLabel("Schema", this);
  lblSourceSchema->setObjectName("lblSourceSchema");
  auto* cbbSourceSchema = new QComboBox(this);
  cbbSourceSchema->setObjectName("cbbSourceSchema");
  lblSourceSchema->setBuddy(cbbSourceSchema);
  auto* chkShowViews = new QCheckBox("Show Views", this);
  chkShowViews->setObjectName("chkShowViews");
  auto* lblSourceTable = new QLabel("Table", this);
  lblSourceTable->setObjectName("lblSourceTable");
  auto* cbbSourceTable = new QComboBox(this);
  cbbSourceTable->setObjectName("cbbSourceTable");
  lblSourceTable->setBuddy(cbbSourceTable);
  grid->addWidget(lblSourceSchema, 0, 0);
  grid->addWidget(cbbSourceSchema, 0, 1);
  grid->addWidget(chkShowViews, 0, 2);
  grid->addWidget(lblSourceTable, 1, 0);
  // The table combo spans columns 1 and 2, so it is as wide as the schema combo and the Show Views
  // switch together.
  grid->addWidget(cbbSourceTable, 1, 1, 1, 2);
  grid->setColumnStretch(1, 1);
  WorkLayout()->addLayout(grid);

  AddSourcePreview(*this, *WorkLayout());
}

}  // namespace ferrox

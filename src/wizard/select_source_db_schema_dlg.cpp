/*
 * Builds the first page of a many-table session. It holds a schema combo with a Show Views switch,
 * a two-column table list with an Include column and a Table column, and Select All and Select
 * None buttons below the list. Every widget gets an object name for lookup elsewhere.
 */
#include "wizard/select_source_db_schema_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ferrox {

TSelectSourceDBSchemaDlg::TSelectSourceDBSchemaDlg(QWidget* parent) : TWizardDlg(parent) {
  setObjectName("SelectSourceDBSchemaDlg");
  HideBack();
  auto* grid = new QGridLayout();
  auto* lblSourceSchema = new QLabel("Schema", this);
  lblSourceSchema->setObjectName("lblSourceSchema");
  auto* cbbSourceSchema = new QComboBox(this);
  cbbSourceSchema->setObjectName("cbbSourceSchema");
  lblSourceSchema->setBuddy(cbbSourceSchema);
  auto* chkShowViews = new QCheckBox("Show Views", this);
  chkShowViews->setObjectName("chkShowViews");
  grid->addWidget(lblSourceSchema, 0, 0);
  grid->addWidget(cbbSourceSchema, 0, 1);
  grid->addWidget(chkShowViews, 0, 2);
  grid->setColumnStretch(1, 1);
  WorkLayout()->addLayout(grid);

  auto* grdTableList = new QTableWidget(0, 2, this);
  grdTableList->setObjectName("grdTableList");
  grdTableList->setAccessibleName("Tables");
  grdTableList->setHorizontalHeaderLabels({"Include", "Table"});
  // The Include column shrinks to its content and the Table column takes the remaining width.
  // Unlike the target page's list, editing is not turned off here.
  grdTableList->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  grdTableList->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  grdTableList->verticalHeader()->hide();
  WorkLayout()->addWidget(grdTableList, 1);

  auto* selection = new QHBoxLayout();
  auto* btnSelectAll = new QPushButton("Select All", this);
  btnSelectAll->setObjectName("btnSelectAll");
  // With autoDefault off, focusing these buttons does not make them the default button, so Enter
  // still goes to the dialog's default button.
  btnSelectAll->setAutoDefault(false);
  auto* btnSelectNone = new QPushButton("Select None", this);
  btnSelectNone->setObjectName("btnSelectNone");
  btnSelectNone->setAutoDefault(false);
  selection->addWidget(btnSelectAll);
  selection->addWidget(btnSelectNone);
  selection->addStretch(1);
  WorkLayout()->addLayout(selection);
}

}  // namespace ferrox

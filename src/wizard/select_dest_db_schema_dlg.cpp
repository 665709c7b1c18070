#include "wizard/select_dest_db_schema_dlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace ferrox {
namespace {

// One radio button per load type, in three columns; each is found by its own name.
QGroupBox* NewLoadTypeGroup(QWidget* parent) {
  auto* group = new QGroupBox(parent);
  group->setObjectName("rgConvertType");
  auto* row = new QHBoxLayout(group);
  const char* const types[][2] = {
      {"Replace", "rbReplace"}, {"Append", "rbAppend"}, {"Struct Only", "rbStructOnly"}};
  for (const auto& type : types) {
    auto* button = new QRadioButton(type[0], group);
    button->setObjectName(type[1]);
    button->setChecked(row->count() == 0);
    row->addWidget(button);
  }
  return group;
}

}  // namespace

TSelectDestDBSchemaDlg::TSelectDestDBSchemaDlg(QWidget* parent) : TWizardDlg(parent) {
  setObjectName("SelectDestDBSchemaDlg");
  auto* grid = new QGridLayout();
  auto* lblDestSchema = new QLabel("Schema", this);
  lblDestSchema->setObjectName("lblDestSchema");
  auto* cbbDestSchema = new QComboBox(this);
  cbbDestSchema->setObjectName("cbbDestSchema");
  lblDestSchema->setBuddy(cbbDestSchema);
  grid->addWidget(lblDestSchema, 0, 0);
  grid->addWidget(cbbDestSchema, 0, 1);
  grid->setColumnStretch(1, 1);
  WorkLayout()->addLayout(grid);

  auto* grdTableList = new QTableWidget(0, 1, this);
  grdTableList->setObjectName("grdTableList");
  grdTableList->setAccessibleName("Tables");
  grdTableList->setHorizontalHeaderLabels({"Table"});
  grdTableList->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  grdTableList->verticalHeader()->hide();
  grdTableList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  WorkLayout()->addWidget(grdTableList, 1);

  auto* lblSaveType = new QLabel("Import Type", this);
  lblSaveType->setObjectName("lblSaveType");
  WorkLayout()->addWidget(lblSaveType);
  WorkLayout()->addWidget(NewLoadTypeGroup(this));
}

}  // namespace ferrox

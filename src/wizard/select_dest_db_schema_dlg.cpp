/*
 * Builds the target page of a many-to-many session. It holds a schema combo, a read-only
 * one-column list of the schema's tables, a group of load-type radio buttons, and a group of
 * schema-object switches with a definer choice. The two groups come from helper functions that
 * only create and name widgets. Every widget gets an object name for lookup.
 */
#include "wizard/select_dest_db_schema_dlg.h"

#include <QCheckBox>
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
    // Only the first button sees an empty row layout, so Replace starts checked and the others
    // unchecked. All three share the group box as parent, so Qt's auto-exclusive radio buttons
    // keep one choice at a time.
    button->setChecked(row->count() == 0);
    row->addWidget(button);
  }
  return group;
}

// The schema objects that travel with the tables, and whose name they run under.
QGroupBox* NewSchemaObjectGroup(QWidget* parent) {
  auto* group = new QGroupBox("Schema objects", parent);
  group->setObjectName("gbSchemaObjects");
  auto* grid = new QGridLayout(group);
  const char* const kinds[][2] = {{"Views", "cbCopyViews"},
                                  {"Stored routines", "cbCopyRoutines"},
                                  {"Triggers", "cbCopyTriggers"},
                                  {"Events", "cbCopyEvents"}};
  int column = 0;
  for (const auto& kind : kinds) {
    auto* box = new QCheckBox(kind[0], group);
    box->setObjectName(kind[1]);
    // The four switches fill row 0, columns 0 to 3. The definer combo below spans columns 1 to 3
    // to line up with them.
    grid->addWidget(box, 0, column++);
  }
  auto* label = new QLabel("Definer", group);
  label->setObjectName("lblDefiner");
  auto* definer = new QComboBox(group);
  definer->setObjectName("cbbDefiner");
  // Each choice carries a short key ("auto", "keep" or "current") as item data beside its visible
  // text. "auto" is added first, so it is selected by default.
  definer->addItem("Keep the definer where the target has its account, else the current user",
                   "auto");
  definer->addItem("Keep the definer", "keep");
  definer->addItem("Use the target's current user", "current");
  label->setBuddy(definer);
  grid->addWidget(label, 1, 0);
  grid->addWidget(definer, 1, 1, 1, 3);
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
  // The list starts with zero rows and one stretched column. It only shows names, so editing is
  // turned off.
  grdTableList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  WorkLayout()->addWidget(grdTableList, 1);

  auto* lblSaveType = new QLabel("Import Type", this);
  lblSaveType->setObjectName("lblSaveType");
  WorkLayout()->addWidget(lblSaveType);
  WorkLayout()->addWidget(NewLoadTypeGroup(this));
  WorkLayout()->addWidget(NewSchemaObjectGroup(this));
}

}  // namespace ferrox

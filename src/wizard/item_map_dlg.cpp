/*
 * Builds the item map page and the Map Fields dialog. The page's grid has one column per
 * TItemMapView column, with the source and destination columns stretching. The view itself never
 * starts editing, so cells change only through the delegates and controllers; Select All and
 * Select None sit below the grid. TMapFieldsDlg holds an empty field grid whose columns are set up
 * elsewhere, after which SetHeaders adds its captions. Its OK and Cancel buttons accept or reject
 * the dialog.
 */
#include "wizard/item_map_dlg.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "wizard/item_map_controllers.h"

namespace ferrox {
namespace {

QPushButton* NewDialogButton(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(name);
  // Auto-default is off so Enter pressed inside a grid does not click the nearest button; in Map
  // Fields only OK is made the default.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

TItemMapDlg::TItemMapDlg(QWidget* parent) : TWizardDlg(parent) {
  setObjectName("ItemMapDlg");
  auto* grdTables = new QTableWidget(0, TItemMapView::kColumnCount, this);
  grdTables->setObjectName("grdTables");
  grdTables->setAccessibleName("Tables");
  grdTables->setHorizontalHeaderLabels(
      {"Include", "Source Item", "Destination Item", "Fields", "Result", "Rows"});
  grdTables->horizontalHeader()->setSectionResizeMode(TItemMapView::kSource, QHeaderView::Stretch);
  grdTables->horizontalHeader()->setSectionResizeMode(TItemMapView::kDest, QHeaderView::Stretch);
  grdTables->verticalHeader()->hide();
  // Editing is never started by a double-click or typing.
  grdTables->setEditTriggers(QAbstractItemView::NoEditTriggers);
  WorkLayout()->addWidget(grdTables, 1);
  auto* selection = new QHBoxLayout();
  selection->addWidget(NewDialogButton(this, "btnSelectAll", "Select All"));
  selection->addWidget(NewDialogButton(this, "btnSelectNone", "Select None"));
  selection->addStretch(1);
  WorkLayout()->addLayout(selection);
}

TMapFieldsDlg::TMapFieldsDlg(QWidget* parent) : QDialog(parent) {
  setObjectName("MapFieldsDlg");
  setWindowTitle("Map Fields");
  auto* layout = new QVBoxLayout(this);
  grdFields_ = new QTableWidget(this);
  grdFields_->setObjectName("grdFields");
  grdFields_->verticalHeader()->hide();
  layout->addWidget(grdFields_, 1);
  auto* buttons = new QHBoxLayout();
  buttons->addWidget(NewDialogButton(this, "btnSelectAll", "Select All"));
  buttons->addWidget(NewDialogButton(this, "btnSelectNone", "Select None"));
  buttons->addStretch(1);
  QPushButton* ok = NewDialogButton(this, "btnOK", "OK");
  ok->setDefault(true);
  QPushButton* cancel = NewDialogButton(this, "btnCancel", "Cancel");
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(640, 420);
}

void TMapFieldsDlg::SetHeaders() {
  const QStringList headers = {"Include", "Source Field", "Destination Field", "Date Format"};
  // The loop is bounded by both counts: a grid of 3 columns takes the first three captions and
  // skips "Date Format".
  for (int column = 0; column < headers.size() && column < grdFields_->columnCount(); ++column) {
    grdFields_->setHorizontalHeaderItem(column, new QTableWidgetItem(headers[column]));
  }
}

}  // namespace ferrox

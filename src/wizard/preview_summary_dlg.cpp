/*
 * Builds the summary page for a session into a table: a read-only preview grid, then a grid of
 * settings for rows, errors, the log, rounding, comparison and the report. The simple variant
 * keeps the whole page and only hides the preview label and grid, which it finds by the object
 * names set here. Spin boxes come from one helper, so they all share the same range and buddy
 * handling.
 */
#include "wizard/preview_summary_dlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <limits>

#include "wizard/string_grid.h"

namespace ferrox {
namespace {

// Spin boxes accept 0 up to the largest int. The label becomes the spin's buddy only when one is
// given.
QSpinBox* NewSpin(QWidget* parent, const char* name, QLabel* label) {
  auto* spin = new QSpinBox(parent);
  spin->setObjectName(name);
  spin->setRange(0, std::numeric_limits<int>::max());
  if (label) label->setBuddy(spin);
  return spin;
}

}  // namespace

TPreviewSummaryDlg::TPreviewSummaryDlg(QWidget* parent) : TSummaryDlg(parent) {
  setObjectName("PreviewSummaryDlg");
  auto* lblPreview = new QLabel("Preview", this);
  lblPreview->setObjectName("lblPreview");
  auto* grdPreview = new QTableWidget(this);
  grdPreview->setObjectName("grdPreview");
  // The preview only displays rows: NoEditTriggers keeps its cells from being edited in place.
  grdPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ShowAsStringGrid(*grdPreview);
  lblPreview->setBuddy(grdPreview);
  WorkLayout()->addWidget(lblPreview);
  WorkLayout()->addWidget(grdPreview, 1);

  auto* grid = new QGridLayout();
  auto* lblConvertRows = new QLabel("Convert Rows ", this);
  auto* cbbConvertRows = new QComboBox(this);
  cbbConvertRows->setObjectName("cbbConvertRows");
  cbbConvertRows->addItems({"All", "Part"});
  lblConvertRows->setBuddy(cbbConvertRows);
  grid->addWidget(lblConvertRows, 0, 0);
  grid->addWidget(cbbConvertRows, 0, 1);
  // This spin has no label of its own, because the row label is the combo's buddy. It gets an
  // accessible name instead.
  QSpinBox* edtConvertRows = NewSpin(this, "edtConvertRows", nullptr);
  edtConvertRows->setAccessibleName("Rows to convert");
  grid->addWidget(edtConvertRows, 0, 2);
  auto* lblSkipRows = new QLabel("Skip Rows", this);
  lblSkipRows->setObjectName("lblSkipRows");
  grid->addWidget(lblSkipRows, 0, 3);
  grid->addWidget(NewSpin(this, "edtSkipRows", lblSkipRows), 0, 4);

  auto* lblErrorsToAllow = new QLabel("Errors to allow", this);
  lblErrorsToAllow->setObjectName("lblErrorsToAllow");
  QSpinBox* edtErrorsToAllow = NewSpin(this, "edtErrorsToAllow", lblErrorsToAllow);
  // The error limit starts at 50. The other spins start at 0, the bottom of their range.
  edtErrorsToAllow->setValue(50);
  grid->addWidget(lblErrorsToAllow, 1, 0);
  grid->addWidget(edtErrorsToAllow, 1, 1);

  auto* lblLogFile = new QLabel("Log File", this);
  auto* edtLogFile = new QLineEdit(this);
  edtLogFile->setObjectName("edtLogFile");
  lblLogFile->setBuddy(edtLogFile);
  auto* btnLogFile = new QToolButton(this);
  btnLogFile->setObjectName("btnLogFile");
  btnLogFile->setText("...");
  btnLogFile->setToolTip("Choose the log file");
  auto* chkVerify = new QCheckBox("Verify after copy", this);
  chkVerify->setObjectName("chkVerify");
  chkVerify->setToolTip(
      "After each table, compare the target with the source over the copied rows");
  // The grid has six columns, 0 to 5. The verify switch spans columns 2 to 4 of row 1, and the
  // full-width rows span all six.
  grid->addWidget(chkVerify, 1, 2, 1, 3);

  grid->addWidget(lblLogFile, 2, 0);
  grid->addWidget(edtLogFile, 2, 1, 1, 4);
  grid->addWidget(btnLogFile, 2, 5);
  auto* chkAcceptRounding = new QCheckBox("Accept values the target rounds or cuts", this);
  chkAcceptRounding->setObjectName("chkAcceptRounding");
  chkAcceptRounding->setToolTip(
      "Store values that a target column rounds or cuts (decimal places, fractional seconds, "
      "trailing spaces, float digits) and count them in the log; otherwise such a row is "
      "rejected");
  grid->addWidget(chkAcceptRounding, 3, 0, 1, 6);

  // The run's report sits in rows of its own below the other switches (empty rows take no room).
  auto* lblReportFile = new QLabel("Report File", this);
  auto* edtReportFile = new QLineEdit(this);
  edtReportFile->setObjectName("edtReportFile");
  edtReportFile->setToolTip("A JSON report of each run: the servers reached and each item's rows");
  lblReportFile->setBuddy(edtReportFile);
  auto* btnReportFile = new QToolButton(this);
  btnReportFile->setObjectName("btnReportFile");
  btnReportFile->setText("...");
  btnReportFile->setToolTip("Choose the report file");
  grid->addWidget(lblReportFile, 10, 0);
  grid->addWidget(edtReportFile, 10, 1, 1, 4);
  grid->addWidget(btnReportFile, 10, 5);
  auto* chkFailOnEmpty = new QCheckBox("Fail when an item reads rows but writes none", this);
  chkFailOnEmpty->setObjectName("chkFailOnEmpty");
  grid->addWidget(chkFailOnEmpty, 11, 0, 1, 6);
  auto* chkDifferencesOnly = new QCheckBox("Copy only the differences", this);
  chkDifferencesOnly->setObjectName("chkDifferencesOnly");
  chkDifferencesOnly->setToolTip(
      "Replace and Upsert of a table with a primary key: compare source and target by key "
      "ranges and write only the rows that differ; the other target rows stay untouched");
  // Both comparison switches share row 4: differences in columns 0 and 1, compare-only in columns
  // 2 to 5. They are added after the report rows in code, but the grid position, not the order of
  // the calls, decides where they appear.
  grid->addWidget(chkDifferencesOnly, 4, 0, 1, 2);
  auto* chkCompareOnly = new QCheckBox("Compare only, change nothing", this);
  chkCompareOnly->setObjectName("chkCompareOnly");
  chkCompareOnly->setToolTip(
      "Compare source and target by key ranges and list the rows that differ; nothing is "
      "written");
  grid->addWidget(chkCompareOnly, 4, 2, 1, 4);
  grid->setColumnStretch(1, 1);
  WorkLayout()->addLayout(grid);
}

// Depends on the base constructor having named the preview label and grid "lblPreview" and
// "grdPreview". findChild returns null for a name it cannot find, and the calls below would then
// go through a null pointer.
TSimpleSummaryDlg::TSimpleSummaryDlg(QWidget* parent) : TPreviewSummaryDlg(parent) {
  setObjectName("SimpleSummaryDlg");
  findChild<QLabel*>("lblPreview")->hide();
  findChild<QTableWidget*>("grdPreview")->hide();
}

}  // namespace ferrox

/*
 * Binds each wizard area to a page's widgets by object name. Leaf areas fetch their widgets with
 * Need or May, composite areas pass the same page to each of their parts, and areas chosen by name
 * get their inner part from TWizardObjectFactory in their constructor. TConvertUIPackage builds
 * the eight areas of a session from its type options. Fields fetched with May are the ones the
 * header marks optional, so code reading them must allow for null.
 */
#include "wizard/convert_ui_package.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include "wizard/wizard_object_factory.h"

namespace ferrox {

void TSourceSchemaUIPackage::AttachTo(QWidget* page) {
  lblSourceSchema = Need<QLabel>(page, "lblSourceSchema");
  cbbSourceSchema = Need<QComboBox>(page, "cbbSourceSchema");
  chkShowViews = Need<QCheckBox>(page, "chkShowViews");
}

void TSourceTableUIPackage::AttachTo(QWidget* page) {
  lblSourceTable = Need<QLabel>(page, "lblSourceTable");
  cbbSourceTable = Need<QComboBox>(page, "cbbSourceTable");
}

// Both parts search the same page, so a table source's schema and table widgets sit on one page.
void TTableSourceUIPackage::AttachTo(QWidget* page) {
  SchemaPart.AttachTo(page);
  TablePart.AttachTo(page);
}

void TSourceQueryUIPackage::AttachTo(QWidget* page) {
  edtSql = Need<QPlainTextEdit>(page, "edtSql");
  btnGetFields = Need<QPushButton>(page, "btnGetFields");
}

void TQuerySourceUIPackage::AttachTo(QWidget* page) { QueryPart.AttachTo(page); }

// The inner area is picked by originType through a temporary factory and owned here; AttachTo
// gives it the page before looking for the preview grid.
TShowDataSourceUIPackage::TShowDataSourceUIPackage(const std::string& originType)
    : inner_(TWizardObjectFactory().NewSourceUIPackage(originType)) {}

TShowDataSourceUIPackage::~TShowDataSourceUIPackage() = default;

void TShowDataSourceUIPackage::AttachTo(QWidget* page) {
  inner_->AttachTo(page);
  // The preview grid is fetched with May, as the header marks it optional; a page without grdData
  // leaves it null while the inner area still attaches.
  grdData = May<QTableWidget>(page, "grdData");
}

void TSourceItemsUIPackage::AttachTo(QWidget* page) {
  grdTableList = Need<QTableWidget>(page, "grdTableList");
  btnSelectAll = Need<QPushButton>(page, "btnSelectAll");
  btnSelectNone = Need<QPushButton>(page, "btnSelectNone");
}

void TSchemaChoiceUIPackage::AttachTo(QWidget* page) {
  SchemaPart.AttachTo(page);
  ItemsPart.AttachTo(page);
}

// The choice part is picked by item type through a temporary factory; AttachTo only forwards to
// it, so the widgets found depend on the class the factory returns.
TNItemSourceSetUIPackage::TNItemSourceSetUIPackage(const std::string& itemType)
    : choice_(TWizardObjectFactory().NewSourceSetChoiceUIPackage(itemType)) {}

TNItemSourceSetUIPackage::~TNItemSourceSetUIPackage() = default;

void TNItemSourceSetUIPackage::AttachTo(QWidget* page) { choice_->AttachTo(page); }

void TDestSchemaUIPackage::AttachTo(QWidget* page) {
  lblDestSchema = Need<QLabel>(page, "lblDestSchema");
  cbbDestSchema = Need<QComboBox>(page, "cbbDestSchema");
  // Optional (May): per the header only the schema page carries this list, so on other pages it
  // stays null.
  grdTableList = May<QTableWidget>(page, "grdTableList");
}

void TDestBatchDBUIPackage::AttachTo(QWidget* page) {
  lblSaveType = Need<QLabel>(page, "lblSaveType");
  rgConvertType = Need<QGroupBox>(page, "rgConvertType");
  cbCopyViews = Need<QCheckBox>(page, "cbCopyViews");
  cbCopyRoutines = Need<QCheckBox>(page, "cbCopyRoutines");
  cbCopyTriggers = Need<QCheckBox>(page, "cbCopyTriggers");
  cbCopyEvents = Need<QCheckBox>(page, "cbCopyEvents");
  cbbDefiner = Need<QComboBox>(page, "cbbDefiner");
}

void TSchemaContainUIPackage::AttachTo(QWidget* page) {
  SchemaPart.AttachTo(page);
  BatchPart.AttachTo(page);
}

// Same pattern as the source set: the contain part comes from the factory by item type and owns
// the widget lookups.
TNItemDestSetUIPackage::TNItemDestSetUIPackage(const std::string& itemType)
    : contain_(TWizardObjectFactory().NewDestSetContainUIPackage(itemType)) {}

TNItemDestSetUIPackage::~TNItemDestSetUIPackage() = default;

void TNItemDestSetUIPackage::AttachTo(QWidget* page) { contain_->AttachTo(page); }

void TItemMapUIPackage::AttachTo(QWidget* page) {
  grdTables = Need<QTableWidget>(page, "grdTables");
  btnSelectAll = Need<QPushButton>(page, "btnSelectAll");
  btnSelectNone = Need<QPushButton>(page, "btnSelectNone");
}

void TDestTableUIPackage::AttachTo(QWidget* page) {
  cbbDestTable = Need<QComboBox>(page, "cbbDestTable");
  btnNewTable = Need<QPushButton>(page, "btnNewTable");
  btnRefreshTables = Need<QPushButton>(page, "btnRefreshTables");
  cbbLoadType = Need<QComboBox>(page, "cbbLoadType");
  lblUpdateKey = Need<QLabel>(page, "lblUpdateKey");
  cbbUpdateKey = Need<QComboBox>(page, "cbbUpdateKey");
}

void TTableDestUIPackage::AttachTo(QWidget* page) {
  SchemaPart.AttachTo(page);
  TablePart.AttachTo(page);
}

void TFieldMapUIPackage::AttachTo(QWidget* page) {
  grdFields = Need<QTableWidget>(page, "grdFields");
  btnSelectAll = Need<QPushButton>(page, "btnSelectAll");
  btnSelectNone = Need<QPushButton>(page, "btnSelectNone");
}

void TGridPreviewUIPackage::AttachTo(QWidget* page) {
  grdPreview = Need<QTableWidget>(page, "grdPreview");
}

void TConvertRowsSelectUIPackage::AttachTo(QWidget* page) {
  cbbConvertRows = Need<QComboBox>(page, "cbbConvertRows");
  edtConvertRows = Need<QSpinBox>(page, "edtConvertRows");
  edtSkipRows = Need<QSpinBox>(page, "edtSkipRows");
  lblSkipRows = Need<QLabel>(page, "lblSkipRows");
}

void TConvertMiscUIPackage::AttachTo(QWidget* page) {
  edtErrorsToAllow = Need<QSpinBox>(page, "edtErrorsToAllow");
  edtLogFile = Need<QLineEdit>(page, "edtLogFile");
  // From here on every field is fetched with May; a page lacking, say, chkVerify leaves that
  // pointer null, so readers must test it before use.
  btnLogFile = May<QAbstractButton>(page, "btnLogFile");
  chkVerify = May<QCheckBox>(page, "chkVerify");
  chkAcceptRounding = May<QCheckBox>(page, "chkAcceptRounding");
  edtReportFile = May<QLineEdit>(page, "edtReportFile");
  btnReportFile = May<QAbstractButton>(page, "btnReportFile");
  chkFailOnEmpty = May<QCheckBox>(page, "chkFailOnEmpty");
  chkDifferencesOnly = May<QCheckBox>(page, "chkDifferencesOnly");
  chkCompareOnly = May<QCheckBox>(page, "chkCompareOnly");
}

void TConvertExecuteUIPackage::AttachTo(QWidget* page) {
  pbConvert = Need<QProgressBar>(page, "pbConvert");
  lblMessage = Need<QLabel>(page, "lblMessage");
  lblNotify = Need<QLabel>(page, "lblNotify");
  lblPercent = Need<QLabel>(page, "lblPercent");
  memOutput = Need<QPlainTextEdit>(page, "memOutput");
  btnView = Need<QPushButton>(page, "btnView");
}

void TNItemConvertExecuteUIPackage::AttachTo(QWidget* page) {
  // The base class first finds the shared per-item progress widgets; the batch widgets then add
  // the overall progress from the same page.
  TConvertExecuteUIPackage::AttachTo(page);
  pbBatch = Need<QProgressBar>(page, "pbBatch");
  lblBatchMessage = Need<QLabel>(page, "lblBatchMessage");
  lblBatchNotify = Need<QLabel>(page, "lblBatchNotify");
  lblBatchPercent = Need<QLabel>(page, "lblBatchPercent");
}

// Six areas come from the factory and vary with typeOptions; the rows-select and misc areas are
// the same concrete class for every session, which is why their accessors return those types.
TConvertUIPackage::TConvertUIPackage(const TConvertTypeOptions& typeOptions) {
  TWizardObjectFactory factory;
  source_ = factory.NewSourceAreaUIPackage(typeOptions);
  dest_ = factory.NewDestAreaUIPackage(typeOptions);
  itemMap_ = factory.NewItemMapUIPackage(typeOptions);
  fieldMap_ = factory.NewFieldMapUIPackage(typeOptions);
  preview_ = factory.NewPreviewUIPackage(typeOptions);
  rowsSelect_ = std::make_unique<TConvertRowsSelectUIPackage>();
  execute_ = factory.NewExecuteUIPackage(typeOptions);
  misc_ = std::make_unique<TConvertMiscUIPackage>();
}

TConvertUIPackage::~TConvertUIPackage() = default;

void TConvertUIPackage::AttachTo(QWidget* page) {
  // The braced list needs a single element type for range-for deduction, so the two concretely
  // typed pointers are cast to TPartUIPackage*; the order follows the fields, source to misc.
  for (TPartUIPackage* area : {source_.get(), dest_.get(), itemMap_.get(), fieldMap_.get(),
                               preview_.get(), static_cast<TPartUIPackage*>(rowsSelect_.get()),
                               execute_.get(), static_cast<TPartUIPackage*>(misc_.get())}) {
    area->AttachTo(page);
  }
}

}  // namespace ferrox

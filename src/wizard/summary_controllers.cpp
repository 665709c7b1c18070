/*
 * Controllers for the wizard's last settings and its preview: the rows to copy, the error limit
 * with the log and report files, and the summary grid of the first source rows. Each controller
 * writes its controls into its options on save and reads them back on load, skipping optional
 * controls the page lacks. The grid preview fills the rows first, then names the columns from the
 * destination fields, then hides the unmapped columns. A change of field map redoes only the last
 * two steps.
 */
#include "wizard/summary_controllers.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTableWidget>

#include "options/convert_rows_select_options.h"
#include "options/dest_options.h"
#include "options/source_options.h"
#include "platform/special_folders.h"
#include "ui/file_dialogs.h"
#include "ui/message_box.h"
#include "wizard/controller_casts.h"
#include "wizard/convert_ui_package.h"
#include "wizard/string_grid.h"

namespace ferrox {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Widens a column to its text up to 200 pixels; a wider one goes back to 200.
void FitColumn(QTableWidget& grid, int column, const QString& text) {
  // A column at or beyond the grid's column count is left alone.
  if (column >= grid.columnCount()) return;
  // The 12 pixels are room beside the text. Text 100 pixels wide wants 112, so a 64-wide column
  // becomes 112 and a 150-wide one stays 150. Text 262 pixels wide gives a 64-wide column 200.
  const int wanted = QFontMetrics(grid.font()).horizontalAdvance(text) + 12;
  const int width = grid.columnWidth(column);
  if (width > 200) {
    grid.setColumnWidth(column, 200);
  } else if (width < wanted) {
    grid.setColumnWidth(column, std::min(wanted, 200));
  }
}

}  // namespace

TConvertRowsSelectView::TConvertRowsSelectView(TConvertRowsSelectUIPackage& area) : area_(area) {
  // Only the "Part" choice shows the count and skip boxes; any other choice hides them before the
  // change is reported.
  Bind(area.cbbConvertRows, &QComboBox::currentIndexChanged, "OnChange", [this] {
    ShowPart(area_.cbbConvertRows->currentText() == "Part");
    DoChange();
  });
  Bind(area.edtConvertRows, &QSpinBox::valueChanged, "OnChange", [this] { DoChange(); });
  Bind(area.edtSkipRows, &QSpinBox::valueChanged, "OnChange", [this] { DoChange(); });
  RegisterEvent(area.cbbConvertRows, "OnChange");
  RegisterEvent(area.edtConvertRows, "OnChange");
  // The starting choice of "All" is made while events are suspended, so it is not reported as a
  // change.
  TSuspendedEvents suspended(this);
  area.cbbConvertRows->setCurrentIndex(area.cbbConvertRows->findText("All"));
  ShowPart(false);
}

void TConvertRowsSelectView::ShowPart(bool visible) {
  area_.edtConvertRows->setVisible(visible);
  area_.edtSkipRows->setVisible(visible);
  area_.lblSkipRows->setVisible(visible);
}

void TConvertRowsSelectController::InitUI() {
  view_ = std::make_unique<TConvertRowsSelectView>(AreaAs<TConvertRowsSelectUIPackage>(area_));
}

TConvertRowsSelectView* TConvertRowsSelectController::RowsView() const {
  return static_cast<TConvertRowsSelectView*>(view_.get());
}

void TConvertRowsSelectController::DoSaveSessionOptions() {
  auto& options = OptionsAs<TConvertRowsSelectOptions>(options_);
  auto& area = RowsView()->Area();
  options.LoadRowsType = area.cbbConvertRows->currentText().toStdString();
  // With "All" the saved count is 0 whatever the box holds; the skip count is saved either way.
  options.LoadRows = options.LoadRowsType != "All" ? area.edtConvertRows->value() : 0;
  options.SkipRows = area.edtSkipRows->value();
}

void TConvertRowsSelectController::DoLoadSessionOptions() {
  auto& options = OptionsAs<TConvertRowsSelectOptions>(options_);
  auto& area = RowsView()->Area();
  TSuspendedEvents suspended(view_.get());
  // MatchFixedString compares without case, so a saved "part" still finds "Part".
  const int index = area.cbbConvertRows->findText(Q(options.LoadRowsType), Qt::MatchFixedString);
  // An unknown saved type leaves the combo box as it is, but both counts are still loaded.
  if (index >= 0) {
    area.cbbConvertRows->setCurrentIndex(index);
    // The combo box handler is suspended here, so the Part boxes are shown by hand.
    if (options.IsPart()) RowsView()->ShowPart(true);
  }
  area.edtConvertRows->setValue(static_cast<int>(options.LoadRows));
  area.edtSkipRows->setValue(static_cast<int>(options.SkipRows));
}

void TConvertMiscController::InitUI() {
  auto& area = AreaAs<TConvertMiscUIPackage>(area_);
  // The default is one log per day: the application data folder plus the date as yyyyMMdd and
  // ".log". The file is checked, and so created, at once.
  area.edtLogFile->setText(Q(GetAppDataFolder("MysqlFerrox") +
                             QDate::currentDate().toString("yyyyMMdd").toStdString() + ".log"));
  CheckLogFile();
  // A typed path counts as much as a chosen one.
  QObject::connect(area.edtLogFile, &QLineEdit::editingFinished, area.edtLogFile,
                   [this] { CheckLogFile(); });
  // The browse button is optional; without it only a typed path sets the log file.
  if (area.btnLogFile) {
    QObject::connect(area.btnLogFile, &QAbstractButton::clicked, area.btnLogFile, [this] {
      auto& area = AreaAs<TConvertMiscUIPackage>(area_);
      const QString chosen = FileDialogs().SaveFileName(
          area.edtLogFile->window(), {.Caption = "Log File",
                                      .StartPath = area.edtLogFile->text(),
                                      .Filter = "Log files (*.log);;All files (*)"});
      // A cancelled dialog keeps the current path.
      if (chosen.isEmpty()) return;
      area.edtLogFile->setText(chosen);
      CheckLogFile();
    });
  }
  // The handler writes the chosen file into the edit box, so it is connected only when the page
  // has both controls.
  if (area.btnReportFile && area.edtReportFile) {
    QObject::connect(area.btnReportFile, &QAbstractButton::clicked, area.btnReportFile,
                     [this] { ChooseReportFile(); });
  }
}

void TConvertMiscController::ChooseReportFile() {
  auto& area = AreaAs<TConvertMiscUIPackage>(area_);
  const QString chosen = FileDialogs().SaveFileName(area.edtReportFile->window(),
                                                    {.Caption = "Report File",
                                                     .StartPath = area.edtReportFile->text(),
                                                     .Filter = "JSON files (*.json);;All files (*)",
                                                     .DefaultSuffix = "json"});
  if (chosen.isEmpty()) return;
  area.edtReportFile->setText(chosen);
}

void TConvertMiscController::CheckLogFile() {
  auto& area = AreaAs<TConvertMiscUIPackage>(area_);
  const std::string fileName = area.edtLogFile->text().toStdString();
  // An empty path is not checked and stays empty.
  if (fileName.empty()) return;
  // Opened for appending: proving the file can be written must not empty an existing log.
  std::ofstream file(fileName, std::ios::app);
  if (file) return;
  Messages().Warning(area.edtLogFile->window(), kProductTitle,
                     Q("Can not create log file \"" + fileName + "\": " + std::strerror(errno) +
                       ", please select another file."));
  // Clearing the box keeps the refused path out of the options that DoSaveSessionOptions saves.
  area.edtLogFile->clear();
}

void TConvertMiscController::DoSaveSessionOptions() {
  auto& options = OptionsAs<TConvertMiscOptions>(options_);
  auto& area = AreaAs<TConvertMiscUIPackage>(area_);
  options.ErrorsToAllow = area.edtErrorsToAllow->value();
  options.LogFile = area.edtLogFile->text().toStdString();
  // Each optional control is read only when the page has it; otherwise the option keeps its
  // current value.
  if (area.chkVerify) options.Verify = area.chkVerify->isChecked();
  if (area.chkAcceptRounding) options.AcceptRounding = area.chkAcceptRounding->isChecked();
  // The report path is saved without surrounding spaces.
  if (area.edtReportFile) options.ReportFile = area.edtReportFile->text().trimmed().toStdString();
  if (area.chkFailOnEmpty) options.FailOnEmpty = area.chkFailOnEmpty->isChecked();
  if (area.chkDifferencesOnly) options.DifferencesOnly = area.chkDifferencesOnly->isChecked();
  if (area.chkCompareOnly) options.CompareOnly = area.chkCompareOnly->isChecked();
}

void TConvertMiscController::DoLoadSessionOptions() {
  auto& options = OptionsAs<TConvertMiscOptions>(options_);
  auto& area = AreaAs<TConvertMiscUIPackage>(area_);
  area.edtErrorsToAllow->setValue(static_cast<int>(options.ErrorsToAllow));
  area.edtLogFile->setText(Q(options.LogFile));
  if (area.chkVerify) area.chkVerify->setChecked(options.Verify);
  if (area.chkAcceptRounding) area.chkAcceptRounding->setChecked(options.AcceptRounding);
  if (area.edtReportFile) area.edtReportFile->setText(Q(options.ReportFile));
  if (area.chkFailOnEmpty) area.chkFailOnEmpty->setChecked(options.FailOnEmpty);
  if (area.chkDifferencesOnly) area.chkDifferencesOnly->setChecked(options.DifferencesOnly);
  if (area.chkCompareOnly) area.chkCompareOnly->setChecked(options.CompareOnly);
}

void TGridPreviewController::InitUI() { grid_ = AreaAs<TGridPreviewUIPackage>(area_).grdPreview; }

void TGridPreviewController::FillRows() {
  if (!grid_) return;
  // clear() drops every item, the header row included, and the grid starts as a 2 by 2 frame.
  grid_->clear();
  grid_->setColumnCount(2);
  grid_->setRowCount(2);
  grid_->setColumnWidth(1, 64);
  // Without a source or its column names, the grid stays that empty frame.
  if (!source_ || source_->ColumnNames.empty()) return;
  // One column more than the source has, because column 0 holds the row numbers.
  grid_->setColumnCount(static_cast<int>(source_->ColumnNames.size()) + 1);
  // At most 10 rows: with 25 preview rows, grid rows 1 to 10 are filled and row 0 stays for the
  // headers.
  const int rows = std::min<int>(static_cast<int>(source_->PreviewRows.size()), 10);
  for (int row = 0; row < rows; ++row) {
    // The grid grows one row at a time; data row r goes into grid row r + 1.
    grid_->setRowCount(row + 2);
    grid_->setColumnWidth(0, 20);
    grid_->setItem(row + 1, 0, NewFixedCell(QString::number(row + 1)));
    const auto& values = source_->PreviewRows[row];
    for (int column = 0; column < static_cast<int>(values.size()); ++column) {
      grid_->setItem(row + 1, column + 1, new QTableWidgetItem(Q(values[column])));
      FitColumn(*grid_, column + 1, Q(values[column]));
    }
  }
}

void TGridPreviewController::FillHeaders() {
  // Headers need the grid, the source and the destination all set.
  if (!grid_ || !source_ || !dest_) return;
  const int columns = static_cast<int>(source_->ColumnNames.size());
  const int fields = dest_->GetFieldCount();
  auto header = [&](int column, const std::string& text) {
    // Source column c is grid column c + 1; a column the grid does not have gets no header.
    if (column + 1 >= grid_->columnCount()) return;
    grid_->setItem(0, column + 1, NewFixedCell(Q(text)));
    // An empty header leaves the column's width as the data made it.
    if (!text.empty()) FitColumn(*grid_, column + 1, Q(text));
  };
  // With equal counts, field i names column i directly and SelectedColumns is not consulted.
  if (fields == columns) {
    for (int column = 0; column < columns; ++column) header(column, dest_->GetFieldName(column));
    return;
  }
  // Otherwise a column takes the name of the field at the position of its index, as a decimal
  // string, in SelectedColumns. With SelectedColumns {"2","0"}, column 2 takes field 0's name,
  // column 0 takes field 1's, and column 1 gets an empty header.
  if (fields == 0 || columns == 0) return;
  const auto& selected = source_->SelectedColumns;
  for (int column = 0; column < columns; ++column) {
    const auto found = std::find(selected.begin(), selected.end(), std::to_string(column));
    header(column, found == selected.end()
                       ? std::string()
                       : dest_->GetFieldName(static_cast<int>(found - selected.begin())));
  }
}

void TGridPreviewController::HideColumns() {
  if (!grid_ || !source_) return;
  const auto& selected = source_->SelectedColumns;
  for (int column = 0; column + 1 < grid_->columnCount(); ++column) {
    // An empty SelectedColumns shows every column; otherwise a column whose index is not listed is
    // given width 0.
    const bool shown = selected.empty() || std::find(selected.begin(), selected.end(),
                                                     std::to_string(column)) != selected.end();
    if (!shown) grid_->setColumnWidth(column + 1, 0);
  }
}

// Rows first: filling the rows resets the grid, headers included.
void TGridPreviewController::DoLoadSessionOptions() {
  FillRows();
  FillHeaders();
  HideColumns();
}

// A new source refills the rows and headers and hides columns again.
void TGridPreviewController::SourceChanged() { DoLoadSessionOptions(); }

// The rows stay; only the headers and hidden columns follow the new map.
void TGridPreviewController::FieldMapChanged() {
  FillHeaders();
  HideColumns();
}

}  // namespace ferrox

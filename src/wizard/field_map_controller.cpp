/*
 * Shows and edits the field map of one copy item. TFieldMapView wraps a five-column QTableWidget
 * with one row per source column, and TTableFieldMapController fills it from the item's source and
 * target options. Target fields are offered as combo choices and paired by name through
 * AutoMapFields, and each chosen field gets a date format detected from sample rows. Saving writes
 * the ticked rows' indexes into the source's column selection and adds one target field per ticked
 * row, in row order; loading reads them back in that same order. shownSources_ and shownTargets_
 * record what the grid was built from, so unrelated option changes keep the user's pairs.
 */
#include "wizard/field_map_controller.h"

#include <algorithm>

#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

#include "app/session_object_factory.h"
#include "base/global_store.h"
#include "options/dest_options.h"
#include "options/field_auto_map.h"
#include "options/source_options.h"
#include "options/table_dest_options.h"
#include "ui/combo_box_delegate.h"
#include "ui/message_box.h"
#include "wizard/controller_casts.h"
#include "wizard/convert_ui_package.h"

namespace ferrox {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// The key the rows must map to: only a keyed load type ("Update", "Upsert") uses one.
std::string TableUpdateKey(const TDestOptions& dest) {
  // Only a table target has a load type; any other target needs no key.
  const auto* table = dynamic_cast<const TTableDestOptions*>(&dest);
  if (!table) return "";
  const std::string type = table->LoadType();
  // For example, load type "Insert" returns empty even when a key is stored, so DoValidate skips
  // the key check.
  return type == "Update" || type == "Upsert" ? table->GetUpdateKey() : "";
}

}  // namespace

TFieldMapView::TFieldMapView(TFieldMapUIPackage& area, bool showNullIf) : grid_(*area.grdFields) {
  grid_.setColumnCount(5);
  grid_.setHorizontalHeaderLabels(
      {"Include", "Source Field", "Table Field", "Date/Number Format", "NULLIF"});
  // The choices are read through the lambda at edit time, so SetDestChoices takes effect without
  // replacing the delegate. The false here, unlike the format column's true, offers only the
  // listed fields.
  grid_.setItemDelegateForColumn(kDest,
                                 new TComboBoxDelegate([this] { return choices_; }, false, &grid_));
  // Formats: the target's, or any other typed in.
  grid_.setItemDelegateForColumn(
      kFormat, new TComboBoxDelegate([this] { return formatChoices_; }, true, &grid_));
  grid_.setColumnHidden(kNullIf, !showNullIf);
  grid_.horizontalHeader()->setSectionResizeMode(kSource, QHeaderView::Stretch);
  grid_.horizontalHeader()->setSectionResizeMode(kDest, QHeaderView::Stretch);
  grid_.horizontalHeader()->setSectionResizeMode(kFormat, QHeaderView::ResizeToContents);
  grid_.setWordWrap(false);
  // SetInclude blocks signals for each row, so DoChange is raised once here by hand.
  Bind(area.btnSelectAll, &QPushButton::clicked, "OnClick", [this] {
    SelectAll(true);
    DoChange();
  });
  Bind(area.btnSelectNone, &QPushButton::clicked, "OnClick", [this] {
    SelectAll(false);
    DoChange();
  });
  // Connected before the change handler: the row's format is set before the map is saved.
  QObject::connect(&grid_, &QTableWidget::itemChanged, &grid_, [this](QTableWidgetItem* item) {
    // Suspended is set while DoLoadSessionOptions runs, so a loaded field keeps its stored format.
    if (item->column() == kDest && !Suspended() && OnDestFieldChosen) {
      OnDestFieldChosen(item->row());
    }
  });
  Bind(&grid_, &QTableWidget::itemChanged, "OnChange", [this] { DoChange(); });
  RegisterEvent(&grid_, "OnChange");
}

int TFieldMapView::RowCount() const { return grid_.rowCount(); }

void TFieldMapView::SetRowCount(int rows) {
  // Blocked so that building rows raises no itemChanged, and therefore no format detection and no
  // change event.
  QSignalBlocker blocker(&grid_);
  const int before = grid_.rowCount();
  grid_.setRowCount(rows);
  // Only rows beyond the old count get new cells: shrinking drops rows, and growing keeps the
  // existing ones. That is why FillSourceColumns first sets the count to 0.
  for (int row = before; row < rows; ++row) {
    auto* include = new QTableWidgetItem();
    include->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    include->setCheckState(Qt::Unchecked);
    grid_.setItem(row, kInclude, include);
    auto* source = new QTableWidgetItem();
    source->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    grid_.setItem(row, kSource, source);
    for (int column : {kDest, kFormat, kNullIf}) grid_.setItem(row, column, new QTableWidgetItem());
  }
}

std::string TFieldMapView::Text(int row, int column) const {
  const QTableWidgetItem* item = grid_.item(row, column);
  // A missing cell reads as empty text.
  return item ? item->text().toStdString() : std::string();
}

void TFieldMapView::SetText(int row, int column, const std::string& text) {
  QSignalBlocker blocker(&grid_);
  // Writes made in code never raise itemChanged, so callers signal any change themselves.
  grid_.item(row, column)->setText(Q(text));
}

bool TFieldMapView::Include(int row) const {
  return grid_.item(row, kInclude)->checkState() == Qt::Checked;
}
void TFieldMapView::SetInclude(int row, bool include) {
  QSignalBlocker blocker(&grid_);
  grid_.item(row, kInclude)->setCheckState(include ? Qt::Checked : Qt::Unchecked);
}
std::string TFieldMapView::Source(int row) const { return Text(row, kSource); }
void TFieldMapView::SetSource(int row, const std::string& name) { SetText(row, kSource, name); }
std::string TFieldMapView::DestField(int row) const { return Text(row, kDest); }
void TFieldMapView::SetDestField(int row, const std::string& name) {
  // For example, a stored field the target no longer has leaves the row's destination empty, and
  // ValidateView then reports that row.
  SetText(row, kDest, choices_.contains(Q(name)) ? name : std::string());
}
std::string TFieldMapView::Format(int row) const { return Text(row, kFormat); }
void TFieldMapView::SetFormat(int row, const std::string& format) { SetText(row, kFormat, format); }
std::string TFieldMapView::NullIf(int row) const { return Text(row, kNullIf); }
void TFieldMapView::SetNullIf(int row, const std::string& text) { SetText(row, kNullIf, text); }

void TFieldMapView::SetDestChoices(const std::vector<std::string>& names) {
  choices_.clear();
  for (const auto& name : names) choices_ << Q(name);
}

void TFieldMapView::SetFormatChoices(const std::vector<std::string>& formats) {
  formatChoices_.clear();
  for (const auto& format : formats) formatChoices_ << Q(format);
  // The format column is hidden whenever the target offers no date formats.
  grid_.setColumnHidden(kFormat, formats.empty());
}

void TFieldMapView::SelectAll(bool include) {
  for (int row = 0; row < RowCount(); ++row) SetInclude(row, include);
}

bool TFieldMapView::Fail(int row, const QString& message) {
  Messages().Warning(grid_.window(), kProductTitle, message);
  grid_.setFocus();
  // A row of -1 reports a problem with the whole grid and selects nothing.
  if (row >= 0) grid_.selectRow(row);
  return false;
}

bool TFieldMapView::ValidateView() {
  std::vector<int> included;
  for (int row = 0; row < RowCount(); ++row) {
    if (Include(row)) included.push_back(row);
  }
  if (included.empty()) return Fail(-1, "please select table fields.");
  for (int row : included) {
    // Messages number rows from 1, so row 0 is "field #1".
    if (DestField(row).empty()) return Fail(row, QString("please config field #%1").arg(row + 1));
  }
  // Each pair of ticked rows is compared once and the later row is selected. For example, rows 1
  // and 4 both mapped to "id" select row 4 and report field #5 against field #2.
  for (size_t j = 0; j < included.size(); ++j) {
    for (size_t i = 0; i < j; ++i) {
      if (DestField(included[i]) == DestField(included[j])) {
        return Fail(included[j], QString("field #%1 should not same as field #%2 please change it.")
                                     .arg(included[j] + 1)
                                     .arg(included[i] + 1));
      }
    }
  }
  return true;
}

void TTableFieldMapController::InitUI() {
  auto& area = AreaAs<TFieldMapUIPackage>(area_);
  // The session object factory decides, once per view, whether the NULLIF column is shown.
  view_ = std::make_unique<TFieldMapView>(
      area, GlobalStore().RequireSessionObjectFactory().ShowsNullIfColumn());
  FieldMapView()->OnDestFieldChosen = [this](int row) {
    // Replaces the row's format with the one detected for the field just chosen; that format may
    // be empty.
    FieldMapView()->SetFormat(row, DetectFormat(FieldMapView()->DestField(row), row));
  };
  FillFormatChoices();
}

void TTableFieldMapController::FillFormatChoices() {
  if (FieldMapView() && dest_) FieldMapView()->SetFormatChoices(dest_->OfferedDateFormats());
}

std::string TTableFieldMapController::DetectFormat(const std::string& field, int row) {
  // An empty field or missing options detect nothing, which clears the row's format.
  if (field.empty() || !source_ || !dest_) return "";
  // The row doubles as the source column index, because rows follow source_->ColumnNames in order.
  return dest_->DetectDateFormat(field, static_cast<size_t>(row), source_->SampleRows());
}

TFieldMapView* TTableFieldMapController::FieldMapView() const {
  // InitUI creates view_ as a TFieldMapView, which is what this cast relies on.
  return static_cast<TFieldMapView*>(view_.get());
}

void TTableFieldMapController::FillSourceColumns() {
  TFieldMapView* view = FieldMapView();
  if (!view || !source_) return;
  // Emptying the grid first makes SetRowCount create fresh cells for every row.
  view->SetRowCount(0);
  view->SetRowCount(static_cast<int>(source_->ColumnNames.size()));
  for (int row = 0; row < view->RowCount(); ++row) {
    // Every source column starts included.
    view->SetInclude(row, true);
    // No null-if text by default: a value is copied as it is, so the text 'NULL' stays text.
    view->SetSource(row, source_->ColumnNames[row]);
  }
}

void TTableFieldMapController::FillDestFields() {
  if (FieldMapView() && dest_) FieldMapView()->SetDestChoices(dest_->TargetColumnNames());
}

void TTableFieldMapController::AutoMap() {
  TFieldMapView* view = FieldMapView();
  if (!view || !source_ || !dest_) return;
  const auto targets = dest_->TargetColumnNames();
  const int rows = view->RowCount();
  // Mapping is skipped when there is nothing to pair, or when the grid has more rows than the
  // source has columns.
  if (targets.empty() || rows == 0 || static_cast<int>(source_->ColumnNames.size()) < rows) return;
  std::vector<std::string> names;
  for (int row = 0; row < rows; ++row) names.push_back(view->Source(row));
  // pairs[row] is an index into targets, or negative when no target matched that row.
  const std::vector<int> pairs = AutoMapFields(names, targets);
  for (int row = 0; row < rows; ++row) {
    view->SetDestField(row, pairs[row] >= 0 ? targets[pairs[row]] : std::string());
    view->SetFormat(row, DetectFormat(view->DestField(row), row));
  }
}

void TTableFieldMapController::Remap() {
  if (!FieldMapView() || !source_ || !dest_) return;
  // The same columns, the same targets and a grid of matching size mean the grid already shows
  // these options.
  if (source_->ColumnNames == shownSources_ && dest_->TargetColumnNames() == shownTargets_ &&
      FieldMapView()->RowCount() == static_cast<int>(shownSources_.size())) {
    return;
  }
  Rebuild();
}

void TTableFieldMapController::Rebuild() {
  FillSourceColumns();
  FillDestFields();
  FillFormatChoices();
  AutoMap();
  if (!source_ || !dest_) return;
  // Recorded after mapping, so the next Remap compares against what the grid now shows.
  shownSources_ = source_->ColumnNames;
  shownTargets_ = dest_->TargetColumnNames();
}

void TTableFieldMapController::SourceChanged() { Remap(); }

void TTableFieldMapController::DestChanged() { Remap(); }

void TTableFieldMapController::DoSaveSessionOptions() {
  TFieldMapView* view = FieldMapView();
  if (!view || !source_ || !dest_) return;
  // Columns are saved as source indexes, so row 2 becomes "2"; DoLoadSessionOptions looks rows up
  // the same way.
  source_->MapColumns = true;
  source_->SelectedColumns.clear();
  // Target fields are added in ticked-row order, so the k-th field belongs to the k-th selected
  // column.
  dest_->ClearFields();
  for (int row = 0; row < view->RowCount(); ++row) {
    if (!view->Include(row)) continue;
    source_->SelectedColumns.push_back(std::to_string(row));
    dest_->AddDetectedField({view->DestField(row), view->Format(row), view->NullIf(row), false});
  }
}

void TTableFieldMapController::DoLoadSessionOptions() {
  TFieldMapView* view = FieldMapView();
  if (!view || !source_ || !dest_) return;
  // Suspended so that loading values does not trigger format detection.
  TSuspendedEvents suspended(view);
  FillSourceColumns();
  FillDestFields();
  // Recorded so that a later Remap with unchanged columns keeps the loaded pairs.
  shownSources_ = source_->ColumnNames;
  shownTargets_ = dest_->TargetColumnNames();
  // A session written without a field map (by hand, for the command line) is mapped by name,
  // as the command line maps it.
  if (dest_->GetFieldCount() == 0) {
    AutoMap();
    return;
  }
  const auto& selected = source_->SelectedColumns;
  int k = 0;
  for (int row = 0; row < view->RowCount(); ++row) {
    // An empty selection ticks every row. For example, selection {"0","2"} with 2 stored fields
    // gives row 0 field 0, unticks and clears row 1, and gives row 2 field 1.
    const bool chosen = selected.empty() || std::find(selected.begin(), selected.end(),
                                                      std::to_string(row)) != selected.end();
    if (!chosen) {
      view->SetInclude(row, false);
      view->SetDestField(row, "");
      continue;
    }
    view->SetInclude(row, true);
    // A ticked row beyond the stored field count stays ticked but unmapped.
    if (dest_->GetFieldCount() > 0 && k < dest_->GetFieldCount()) {
      view->SetDestField(row, dest_->GetFieldName(k));
      view->SetFormat(row, dest_->GetFieldFormat(k));
      view->SetNullIf(row, dest_->GetFieldNullIf(k));
      ++k;
    }
  }
}

bool TTableFieldMapController::DoValidate() {
  auto* view = FieldMapView();
  const std::string key = dest_ ? TableUpdateKey(*dest_) : std::string();
  // Only a keyed load type needs its key among the ticked targets; without a view there is nothing
  // to check.
  if (!view || key.empty()) return true;
  for (int row = 0; row < view->RowCount(); ++row) {
    // One ticked row mapped to the key is enough.
    if (view->Include(row) && view->DestField(row) == key) return true;
  }
  Messages().Warning(view->Grid().window(), kProductTitle, Q("Please check Update Key: " + key));
  return false;
}

}  // namespace ferrox

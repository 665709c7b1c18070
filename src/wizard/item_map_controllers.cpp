/*
 * Builds the many-to-many item map page. TItemMapView shows one grid row per source item, with an
 * include box, a destination chosen from the target's tables or kToBeCreated, and a button that
 * opens the item's field map. TNToNItemMapController owns the view and three column controllers,
 * for source, destination and fields; they share that view and the map options, and each loads,
 * saves and validates its own columns. TFieldsMapper puts a TTableFieldMapController in a dialog
 * to edit one item's field map, which is stored as text per source item in the destination
 * column's FieldsMaps. When the source or the target changes, the rows or choices are refilled,
 * mapped by name again and given regenerated field maps.
 */
#include "wizard/item_map_controllers.h"

#include <algorithm>

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

#include "logon/db_object_factory.h"
#include "base/global_store.h"
#include "db/db_dictionary.h"
#include "options/fields_map_translator.h"
#include "options/item_map_columns.h"
#include "options/n_item_set_options.h"
#include "base/text.h"
#include "options/nton_item_map_options.h"
#include "options/schema_choice_options.h"
#include "options/schema_contain_options.h"
#include "options/table_options.h"
#include "ui/background_task.h"
#include "ui/message_box.h"
#include "ui/view_data_form.h"
#include "wizard/controller_casts.h"
#include "wizard/convert_ui_package.h"
#include "wizard/field_map_controller.h"
#include "wizard/item_map_delegates.h"
#include "wizard/item_map_dlg.h"
#include "wizard/name_order.h"

namespace ferrox {
namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Throws instead of returning null, so callers can use the side directly.
TDBObjectFactory& Side(bool source) {
  TDBObjectFactory* side =
      source ? GlobalStore().SourceDBObjectFactory : GlobalStore().DestDBObjectFactory;
  if (!side) throw Error(source ? "No source database" : "No target database");
  return *side;
}

// "orders.bak" looks for "orders": the text from the last "." on is taken out where it first
// occurs, as a file-like suffix is no part of a table's name.
std::string WithoutSuffix(const std::string& name) {
  // For example, "orders.bak" has its dot at 6 and ".bak" is first found at 6, giving "orders"; a
  // name without a dot comes back unchanged.
  const auto dot = name.rfind('.');
  if (dot == std::string::npos) return name;
  std::string key = name;
  key.erase(key.find(name.substr(dot)), name.size() - dot);
  return key;
}

// The source name of a row's item, or -1 when the list holds none.
int FindItem(const std::vector<TItemMapItem>& items, const std::string& source) {
  // A linear search; when a source name repeats, the first match wins.
  for (size_t i = 0; i < items.size(); ++i) {
    if (items[i].SourceItem == source) return static_cast<int>(i);
  }
  return -1;
}

// A cell the user reads but does not type into.
QTableWidgetItem* NewFixedItem(const QString& text) {
  auto* item = new QTableWidgetItem(text);
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return item;
}

}  // namespace

TItemMapView::TItemMapView(TItemMapUIPackage& area) : grid_(*area.grdTables) {
  // The include column comes first and stays in sight: the other columns share the width.
  grid_.setColumnHidden(kResult, true);
  grid_.setColumnHidden(kRows, true);
  QHeaderView& header = *grid_.horizontalHeader();
  header.setSectionResizeMode(kInclude, QHeaderView::ResizeToContents);
  header.setSectionResizeMode(kFields, QHeaderView::ResizeToContents);
  // Horizontal scrolling is off, so the columns must fit the grid's visible width.
  grid_.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A schema of thousands of tables: cells draw their drop-down and buttons, and only the cell
  // being edited holds a widget. Tab leaves the grid; the arrow keys move between cells, F2 or
  // typing opens a row's destination, Space ticks the include box or presses a cell's button.
  grid_.setTabKeyNavigation(false);
  // AnyKeyPressed is what lets typing open a row's destination editor.
  grid_.setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                        QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
  const auto showData = [this](const QModelIndex& at) {
    if (OnShowData) OnShowData(at.row());
  };
  const auto fields = [this](const QModelIndex& at) {
    if (OnFields) OnFields(at.row());
  };
  // The source cell's "..." button raises OnShowData and the fields cell's button raises OnFields,
  // each with the clicked row.
  grid_.setItemDelegateForColumn(kSource, new TButtonCellDelegate("...", showData, &grid_));
  // The choices are read at edit time through the lambda, so SetDestChoices and AddDestChoice
  // apply to the next edit.
  grid_.setItemDelegateForColumn(kDest,
                                 new TItemMapDestDelegate([this] { return choices_; }, &grid_));
  grid_.setItemDelegateForColumn(kFields, new TButtonCellDelegate("", fields, &grid_));
  QObject::connect(area.btnSelectAll, &QPushButton::clicked, &grid_, [this] {
    for (int row = 0; row < RowCount(); ++row) SetInclude(row, true);
  });
  QObject::connect(area.btnSelectNone, &QPushButton::clicked, &grid_, [this] {
    for (int row = 0; row < RowCount(); ++row) SetInclude(row, false);
  });
}

void TItemMapView::SetSourceItems(const std::vector<std::string>& names) {
  // Clearing first discards every old row, so each row is rebuilt ticked and with an empty
  // destination.
  grid_.setRowCount(0);
  grid_.setRowCount(static_cast<int>(names.size()));
  for (int row = 0; row < static_cast<int>(names.size()); ++row) {
    const QString name = Q(names[row]);
    auto* include = new QTableWidgetItem();
    include->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    include->setCheckState(Qt::Checked);
    include->setData(Qt::AccessibleTextRole, "Include " + name);
    grid_.setItem(row, kInclude, include);
    QTableWidgetItem* source = NewFixedItem(name);
    source->setToolTip("Show the rows of " + name);
    source->setData(Qt::AccessibleDescriptionRole, "Show the rows of " + name);
    grid_.setItem(row, kSource, source);
    auto* dest = new QTableWidgetItem();
    dest->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    dest->setData(Qt::AccessibleDescriptionRole, "Destination Item of " + name);
    grid_.setItem(row, kDest, dest);
    QTableWidgetItem* fields = NewFixedItem("Fields");
    fields->setData(Qt::AccessibleTextRole, "Fields of " + name);
    grid_.setItem(row, kFields, fields);
  }
}

int TItemMapView::RowCount() const { return grid_.rowCount(); }

std::string TItemMapView::Source(int row) const {
  return grid_.item(row, kSource)->text().toStdString();
}

bool TItemMapView::Include(int row) const {
  return grid_.item(row, kInclude)->checkState() == Qt::Checked;
}

void TItemMapView::SetInclude(int row, bool include) {
  grid_.item(row, kInclude)->setCheckState(include ? Qt::Checked : Qt::Unchecked);
}

std::string TItemMapView::Dest(int row) const {
  return grid_.item(row, kDest)->text().toStdString();
}

void TItemMapView::SelectDest(int row, const std::string& name) {
  // A name not on offer empties the cell, as happens for a table the target no longer lists.
  grid_.item(row, kDest)->setText(choices_.contains(Q(name)) ? Q(name) : QString());
}

std::string TItemMapView::FindChoice(const std::string& name) const {
  for (const QString& choice : choices_) {
    // The comparison ignores case but returns the choice's own spelling, so "ORDERS" finds
    // "orders".
    if (choice.compare(Q(name), Qt::CaseInsensitive) == 0) return choice.toStdString();
  }
  return {};
}

void TItemMapView::SetDestChoices(const QStringList& choices) {
  choices_ = choices;
  // A row keeps its choice while it is still offered.
  for (int row = 0; row < RowCount(); ++row) SelectDest(row, Dest(row));
}

void TItemMapView::AddDestChoice(const std::string& name) {
  // A name already present, with the same case, is not added twice.
  if (choices_.contains(Q(name))) return;
  // New tables go among the others in name order; "To Be Created" stays the last choice.
  int at = 0;
  while (at + 1 < choices_.size() && choices_[at].compare(Q(name), Qt::CaseInsensitive) < 0) ++at;
  choices_.insert(at, Q(name));
}

void TItemMapView::FocusRow(int row) {
  grid_.setFocus();
  if (row >= 0) grid_.selectRow(row);
}

TFieldsMapper::TFieldsMapper()
    : dialog_(std::make_unique<TMapFieldsDlg>()),
      package_(std::make_unique<TFieldMapUIPackage>()),
      controller_(std::make_unique<TTableFieldMapController>()) {
  // The package's widgets are placed in the dialog before the controller is handed the package.
  package_->AttachTo(dialog_.get());
  controller_->SetUIPackage(package_.get());
  dialog_->SetHeaders();
}

TFieldsMapper::~TFieldsMapper() = default;

void TFieldsMapper::SetOptions(TSourceOptions* source, TDestOptions* dest,
                               TNameValueList* fieldsMaps) {
  source_ = source;
  dest_ = dest;
  fieldsMaps_ = fieldsMaps;
  controller_->SetSourceOptions(source);
  controller_->SetDestOptions(dest);
}

void TFieldsMapper::AutoMap() { controller_->Rebuild(); }

bool TFieldsMapper::Edit(const std::string& sourceItem) {
  // With a stored map the grid shows it; otherwise the grid is rebuilt and mapped by name.
  if (fieldsMaps_ && fieldsMaps_->Contains(sourceItem)) {
    // The stored map goes into the item options, which the grid then shows.
    TFieldsMapStringTranslator(*source_, *dest_).FieldMapFromString(fieldsMaps_->Get(sourceItem));
    controller_->DoLoadSessionOptions();
  } else {
    AutoMap();
  }
  dialog_->SetHeaders();
  // Only an accepted dialog lets the caller store the edited map.
  return dialog_->exec() == QDialog::Accepted;
}

std::string TFieldsMapper::GetMapString() {
  // The grid's map goes into the item options; the translator writes them as text.
  controller_->DoSaveSessionOptions();
  return TFieldsMapStringTranslator(*source_, *dest_).FieldMapToString();
}

TNToNItemMapOptions& TItemMapColumnController::MapOptions() const {
  return OptionsAs<TNToNItemMapOptions>(options_);
}

bool TItemMapColumnController::Fail(int row, const std::string& message) const {
  Messages().Warning(mapView_->Grid().window(), kProductTitle, Q(message));
  mapView_->FocusRow(row);
  return false;
}

void TTableItemMapSourceColumnController::DoLoadSessionOptions() {
  std::vector<std::string> names;
  for (const auto& item : MapOptions().Items) names.push_back(item.SourceItem);
  // The first load fills the rows from the saved items; later loads only re-tick the rows whose
  // source is among them.
  if (mapView_->RowCount() == 0) {
    mapView_->SetSourceItems(names);
    return;
  }
  for (int row = 0; row < mapView_->RowCount(); ++row) {
    mapView_->SetInclude(row, FindItem(MapOptions().Items, mapView_->Source(row)) >= 0);
  }
}

bool TTableItemMapSourceColumnController::DoValidate() {
  for (int row = 0; row < mapView_->RowCount(); ++row) {
    if (mapView_->Include(row)) return true;
  }
  // A row of -1 selects no row.
  return Fail(-1, "please select items");
}

void TTableItemMapDestColumnController::AutoMap() {
  if (mapView_->RowCount() == 0 || mapView_->DestChoices().isEmpty()) return;
  // Null when the target set is not an N-item set; then only the plain name lookup runs.
  auto* destSet = dynamic_cast<TNItemDestSetOptions*>(MapOptions().DestSet());
  for (int row = 0; row < mapView_->RowCount(); ++row) {
    const std::string key = WithoutSuffix(mapView_->Source(row));
    std::string found = mapView_->FindChoice(key);
    // A source name the target cannot hold is looked up as the table it would be created as.
    if (found.empty() && destSet)
      found = mapView_->FindChoice(destSet->Container().TargetItemName(key));
    // Every row is ticked and mapped again, which drops any earlier choice.
    mapView_->SetInclude(row, true);
    // For example, source "orders.bak" with target tables {"Orders"} selects "Orders"; with no
    // match at all, the row goes to kToBeCreated.
    mapView_->SelectDest(row, found.empty() ? kToBeCreated : found);
  }
}

void TTableItemMapDestColumnController::DoLoadSessionOptions() {
  const auto& items = MapOptions().Items;
  for (int row = 0; row < mapView_->RowCount(); ++row) {
    const std::string source = mapView_->Source(row);
    const int at = FindItem(items, source);
    // A row whose source is not among the saved items is unticked and keeps its current
    // destination.
    mapView_->SetInclude(row, at >= 0 && items[at].Include);
    if (at < 0) continue;
    std::string dest = items[at].DestItem;
    // A table created by an earlier run now exists: the item goes into it.
    if (dest == kToBeCreated && !mapView_->FindChoice(source).empty()) {
      dest = mapView_->FindChoice(source);
    }
    // A saved destination the target no longer offers falls back to kToBeCreated.
    mapView_->SelectDest(row, mapView_->DestChoices().contains(Q(dest)) ? dest : kToBeCreated);
  }
}

void TTableItemMapDestColumnController::DoSaveSessionOptions() {
  auto& items = MapOptions().Items;
  // Every row is saved, ticked or not, together with its include flag, so unticked rows keep their
  // destination.
  items.clear();
  for (int row = 0; row < mapView_->RowCount(); ++row) {
    items.push_back({mapView_->Include(row), mapView_->Source(row), mapView_->Dest(row)});
  }
}

bool TTableItemMapDestColumnController::DoValidate() {
  bool any = false;
  for (int row = 0; row < mapView_->RowCount(); ++row) {
    if (!mapView_->Include(row)) continue;
    any = true;
    if (mapView_->Dest(row).empty()) {
      return Fail(row, "please config dest table #" + std::to_string(row + 1));
    }
  }
  // Every ticked row needs a destination, and having no ticked row at all is a separate failure.
  return any || Fail(-1, "please select tables");
}

TTableItemMapFiledsConfigColumnController::TTableItemMapFiledsConfigColumnController() = default;
TTableItemMapFiledsConfigColumnController::~TTableItemMapFiledsConfigColumnController() = default;

void TTableItemMapFiledsConfigColumnController::InitUI() {
  // The mapper and its dialog are created once for the page and reused for every row.
  mapper_ = std::make_unique<TFieldsMapper>();
}

TNameValueList& TTableItemMapFiledsConfigColumnController::FieldsMaps() const {
  // The field maps are kept in the destination column's options and keyed by source item name.
  return dynamic_cast<TTableItemMapDestColumnOptions&>(MapOptions().DestColumn()).FieldsMaps;
}

bool TTableItemMapFiledsConfigColumnController::HasExistingDest(int row) const {
  const std::string dest = mapView_->Dest(row);
  // Only an existing target table has fields to map, so empty and kToBeCreated rows are skipped.
  return !dest.empty() && dest != kToBeCreated;
}

void TTableItemMapFiledsConfigColumnController::MakeCurrent(int row) {
  TNToNItemMapOptions& options = MapOptions();
  auto& sourceSet = dynamic_cast<TNItemSourceSetOptions&>(*options.SourceSet());
  auto& destSet = dynamic_cast<TNItemDestSetOptions&>(*options.DestSet());
  const std::string source = mapView_->Source(row);
  const int index = sourceSet.IndexOfItem(source);
  if (index < 0) throw Error("The source table \"" + source + "\" is not among the chosen tables");
  const TItemPair pair{mapView_->Dest(row), source};
  // Both sides read their table's structure from the servers.
  RunWhileResponsive([&] {
    sourceSet.SelectItem(index);
    destSet.ApplyItem(pair);
  });
  mapper_->SetOptions(sourceSet.SourceOptions(), destSet.DestOptions(), &FieldsMaps());
}

// With onlyMissing, as on load, stored maps are kept; otherwise every mapped row's field map is
// regenerated by name, which replaces any edits made in the dialog.
void TTableItemMapFiledsConfigColumnController::PrepareAll(bool onlyMissing) {
  if (!mapper_) return;
  for (int row = 0; row < mapView_->RowCount(); ++row) {
    if (!HasExistingDest(row)) continue;
    const std::string source = mapView_->Source(row);
    // A row loaded from a file whose source is no longer chosen is not run; nothing to map.
    if (dynamic_cast<TNItemSourceSetOptions&>(*MapOptions().SourceSet()).IndexOfItem(source) < 0) {
      continue;
    }
    if (onlyMissing && FieldsMaps().Contains(source)) continue;
    MakeCurrent(row);
    mapper_->AutoMap();
    FieldsMaps().Set(source, mapper_->GetMapString());
  }
}

void TTableItemMapFiledsConfigColumnController::EditRow(int row) {
  if (!HasExistingDest(row)) {
    Messages().Warning(mapView_->Grid().window(), kProductTitle,
                       "You need choice a destination item before config fields.");
    return;
  }
  MakeCurrent(row);
  const std::string source = mapView_->Source(row);
  // A cancelled dialog leaves the stored map untouched.
  if (mapper_->Edit(source)) FieldsMaps().Set(source, mapper_->GetMapString());
}

void TTableItemMapFiledsConfigColumnController::DoLoadSessionOptions() { PrepareAll(true); }

bool TTableItemMapFiledsConfigColumnController::DoValidate() {
  for (int row = 0; row < mapView_->RowCount(); ++row) {
    if (!mapView_->Include(row) || !HasExistingDest(row)) continue;
    const std::string source = mapView_->Source(row);
    const std::string prefix = "please config table #" + std::to_string(row + 1) + " " + source;
    if (!FieldsMaps().Contains(source)) return Fail(row, prefix + " fields");
    // The stored map is split into entries at '|' and each entry at ';'. For example, "1;id;" is
    // ticked but lacks its third part, so it is reported, while "0;id;" is skipped.
    const QStringList entries = Q(FieldsMaps().Get(source)).split('|');
    for (int k = 0; k < entries.size(); ++k) {
      const QStringList parts = entries[k].split(';');
      const bool included = !parts.isEmpty() && parts[0] != "0" && !parts[0].isEmpty();
      const QString sourceField = parts.value(1);
      if (included && (sourceField.isEmpty() || parts.value(2).isEmpty())) {
        // Fields are numbered from 1 in the message.
        return Fail(row,
                    prefix + " field #" + std::to_string(k + 1) + " " + sourceField.toStdString());
      }
    }
  }
  return true;
}

TNToNItemMapController::TNToNItemMapController(const TConvertTypeOptions&) {
  // The column controllers are registered in the order source, destination, fields.
  AddSubController(source_);
  AddSubController(dest_);
  AddSubController(fields_);
}

TNToNItemMapController::~TNToNItemMapController() = default;

TNToNItemMapOptions& TNToNItemMapController::MapOptions() const {
  return OptionsAs<TNToNItemMapOptions>(options_);
}

void TNToNItemMapController::SetOptions(TDataConvertModel* options) {
  OptionsAs<TNToNItemMapOptions>(options);
  TItemMapController::SetOptions(options);
  // Every column controller shares the same options object.
  for (TDataConvertController* column : SubControllers()) column->SetOptions(options);
}

TItemMapView* TNToNItemMapController::MapView() const {
  return static_cast<TItemMapView*>(view_.get());
}

void TNToNItemMapController::InitUI() {
  view_ = std::make_unique<TItemMapView>(AreaAs<TItemMapUIPackage>(area_));
  MapView()->OnShowData = [this](int row) { ShowSourceData(row); };
  MapView()->OnFields = [this](int row) { fields_.EditRow(row); };
  // The first choices come from the target's default schema.
  MapView()->SetDestChoices(TargetChoices(true));
  // dest_ is given the view here because its AutoMap runs right away.
  dest_.SetMapView(MapView());
  dest_.AutoMap();
}

void TNToNItemMapController::InitUIForSubControllers() {
  for (TItemMapColumnController* column : {static_cast<TItemMapColumnController*>(&source_),
                                           static_cast<TItemMapColumnController*>(&dest_),
                                           static_cast<TItemMapColumnController*>(&fields_)}) {
    column->SetMapView(MapView());
    column->SetUIPackage(area_);
  }
}

QStringList TNToNItemMapController::TargetChoices(bool currentSchema) const {
  QStringList choices;
  std::vector<std::string> tables;
  auto* destSet = dynamic_cast<TNItemDestSetOptions*>(MapOptions().DestSet());
  auto* container = destSet ? dynamic_cast<TSchemaContainOptions*>(&destSet->Container()) : nullptr;
  // When currentSchema is true, or the target is not a schema container, the tables come from the
  // target dictionary's default schema; otherwise they come from the container's own table list.
  if (currentSchema || !container) {
    TDBDictionary& dictionary = Side(false).GetDictionary();
    tables = dictionary.GetTableNames(dictionary.DefaultSchema());
  } else {
    tables = container->TableList();
  }
  // kToBeCreated always comes after the sorted names, which is what AddDestChoice relies on to
  // keep it last.
  choices << SortedNames(tables) << kToBeCreated;
  return choices;
}

void TNToNItemMapController::DoLoadSessionOptions() {
  if (MapView()) MapView()->SetDestChoices(TargetChoices(false));
}

void TNToNItemMapController::SourceChanged() {
  if (!MapView()) return;
  auto& sourceSet = dynamic_cast<TNItemSourceSetOptions&>(*MapOptions().SourceSet());
  // Rows are rebuilt from the chosen source items, then mapped by name and given fresh field maps.
  MapView()->SetSourceItems(sourceSet.GetItemNames());
  dest_.AutoMap();
  fields_.PrepareAll(false);
}

void TNToNItemMapController::DestChanged() {
  if (!MapView()) return;
  // New choices from the target are followed by a full remap by name and regenerated field maps.
  MapView()->SetDestChoices(TargetChoices(false));
  dest_.AutoMap();
  fields_.PrepareAll(false);
}

void TNToNItemMapController::AfterExecute() {
  if (!MapView()) return;
  const auto& items = MapOptions().Items;
  for (int row = 0; row < MapView()->RowCount(); ++row) {
    // After a run, a ticked row still set to kToBeCreated takes the table name the run recorded
    // for it. That name is added to the choices first so that SelectDest accepts it.
    if (!MapView()->Include(row) || MapView()->Dest(row) != kToBeCreated) continue;
    const int at = FindItem(items, MapView()->Source(row));
    if (at < 0 || items[at].DestItem.empty() || items[at].DestItem == kToBeCreated) continue;
    MapView()->AddDestChoice(items[at].DestItem);
    MapView()->SelectDest(row, items[at].DestItem);
  }
}

void TNToNItemMapController::ShowSourceData(int row) const {
  auto& sourceSet = dynamic_cast<TNItemSourceSetOptions&>(*MapOptions().SourceSet());
  std::string schema;
  // Only a schema choice names a schema; in every other case the schema stays empty for the select
  // statement.
  if (auto* choice = dynamic_cast<TSchemaChoiceOptions*>(&sourceSet.Choice())) {
    schema = choice->SchemaOptions().Schema;
  }
  TDBObjectFactory& side = Side(true);
  TViewDataForm form(MapView()->Grid().window());
  form.BindToSide(side);
  // The form, bound to the source side, shows the dictionary's select statement for the row's
  // item.
  form.ShowStatement(Q(side.GetDictionary().GetSelectSql(schema, MapView()->Source(row))));
}

}  // namespace ferrox

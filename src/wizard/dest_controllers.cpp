/*
 * Implements the target side of the wizard. Views fill Qt controls from the target database's
 * dictionary and read them back. Controllers copy those values into table-dest or schema-contain
 * options. Compound controllers for one-item and many-item sessions build their inner controllers
 * through the wizard factory. Each view registers its bound events so that controllers can load
 * options under TSuspendedEvents without firing handlers. The table-dest controller keeps its
 * table part on the schema chosen in its schema part, and each reported change refreshes derived
 * option state through RunWhileResponsive.
 */
#include "wizard/dest_controllers.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

#include "base/global_store.h"
#include "db/db_dictionary.h"
#include "db/dest_table_creator.h"
#include "logon/db_object_factory.h"
#include "options/n_item_set_options.h"
#include "options/one_item_set_options.h"
#include "options/schema_contain_options.h"
#include "options/schema_object_options.h"
#include "options/source_options.h"
#include "options/table_dest_options.h"
#include "ui/background_task.h"
#include "ui/message_box.h"
#include "ui/sql_form.h"
#include "wizard/controller_casts.h"
#include "wizard/convert_ui_package.h"
#include "wizard/name_order.h"
#include "wizard/wizard_object_factory.h"

namespace ferrox {
namespace {

// Every caller gets a reference or an exception naming the missing side, so none of them checks
// for null.
TDBObjectFactory& Side(bool source) {
  TDBObjectFactory* side =
      source ? GlobalStore().SourceDBObjectFactory : GlobalStore().DestDBObjectFactory;
  if (!side) throw Error(source ? "No source database" : "No target database");
  return *side;
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Returning false lets each check in ValidateView end with a single return statement.
bool Warn(QWidget* control, const char* text) {
  Messages().Warning(control->window(), kProductTitle, text);
  control->setFocus();
  return false;
}

}  // namespace

TDestSchemaView::TDestSchemaView(TDestSchemaUIPackage& area, TDBDictionary& dictionary)
    : area_(area), dictionary_(dictionary) {
  area.cbbDestSchema->addItems(SortedNames(dictionary.GetDatabases()));
  // The initial schema is selected before Bind connects the signal, so building the view runs no
  // handler.
  SelectSchema(dictionary.DefaultSchema());
  Bind(area.cbbDestSchema, &QComboBox::currentIndexChanged, "OnChange", [this] {
    // Re-selecting the current schema does not move the index; it only refills the table list for
    // the new schema.
    SelectSchema(Schema());
    DoChange();
  });
  RegisterEvent(area.cbbDestSchema, "OnChange");
}

void TDestSchemaView::SelectSchema(const std::string& name) {
  QComboBox& box = *area_.cbbDestSchema;
  int index = box.findText(Q(name));
  // For example, a name missing from a box with three entries falls back to index 0. An empty name
  // keeps -1 and clears the selection.
  if (index < 0 && !name.empty() && box.count() > 0) index = 0;
  // Setting the index only when it differs avoids re-emitting the signal when this is called from
  // the change handler.
  if (box.currentIndex() != index) box.setCurrentIndex(index);
  // The table list is optional in the area. When present, it shows the current schema's tables,
  // one per row in column 0.
  if (area_.grdTableList) {
    const QStringList tables = SortedNames(dictionary_.GetTableNames(Schema()));
    area_.grdTableList->setRowCount(static_cast<int>(tables.size()));
    for (int row = 0; row < static_cast<int>(tables.size()); ++row) {
      area_.grdTableList->setItem(row, 0, new QTableWidgetItem(tables[row]));
    }
  }
}

std::string TDestSchemaView::Schema() const {
  return area_.cbbDestSchema->currentText().toStdString();
}

TDestTableView::TDestTableView(TDestTableUIPackage& area, TDBDictionary& dictionary)
    : area_(area), dictionary_(dictionary), schema_(dictionary.DefaultSchema()) {
  RefillTables();
  // No table is preselected, and the key controls match the initial load type.
  area.cbbDestTable->setCurrentIndex(-1);
  ShowUpdateKey();
  Bind(area.cbbDestTable, &QComboBox::currentIndexChanged, "OnChange", [this] {
    RebuildUpdateKeys();
    DoChange();
  });
  Bind(area.cbbLoadType, &QComboBox::currentIndexChanged, "OnChange", [this] {
    ShowUpdateKey();
    DoChange();
  });
  Bind(area.cbbUpdateKey, &QComboBox::currentTextChanged, "OnChange", [this] { DoChange(); });
  Bind(area.btnRefreshTables, &QPushButton::clicked, "OnClick", [this] { RefreshTables(); });
  // Both buttons are registered too. btnNewTable is bound later by the controller, but suspension
  // works by key, so it is still covered.
  for (QObject* control :
       {static_cast<QObject*>(area.cbbDestTable), static_cast<QObject*>(area.cbbLoadType),
        static_cast<QObject*>(area.cbbUpdateKey)}) {
    RegisterEvent(control, "OnChange");
  }
  RegisterEvent(area.btnNewTable, "OnClick");
  RegisterEvent(area.btnRefreshTables, "OnClick");
}

TDestTableView::~TDestTableView() = default;

void TDestTableView::RefillTables() {
  // The blocker keeps clear and addItems from emitting currentIndexChanged, so refilling neither
  // rebuilds the keys nor reports a change.
  QSignalBlocker blocker(area_.cbbDestTable);
  area_.cbbDestTable->clear();
  area_.cbbDestTable->addItems(SortedNames(dictionary_.GetTableNames(schema_)));
}

// The selected name is read before the refill and selected again afterwards. A name missing from
// the new list selects nothing.
void TDestTableView::RefreshTables() {
  const std::string selected = Table();
  RefillTables();
  SelectTable(selected);
}

void TDestTableView::SetSchema(const std::string& schema) {
  // An unchanged schema skips the dictionary query.
  if (schema == schema_) return;
  schema_ = schema;
  RefreshTables();
}

void TDestTableView::SelectTable(const std::string& name) {
  {
    // Only the index change is blocked, so no change is reported. The keys are then rebuilt
    // explicitly for the new table.
    QSignalBlocker blocker(area_.cbbDestTable);
    area_.cbbDestTable->setCurrentIndex(area_.cbbDestTable->findText(Q(name)));
  }
  RebuildUpdateKeys();
}

void TDestTableView::RebuildUpdateKeys() {
  QComboBox& keys = *area_.cbbUpdateKey;
  // Blocking stops the clearing and filling below from reaching the currentTextChanged handler.
  QSignalBlocker blocker(&keys);
  keys.clear();
  keys.setEditText(QString());
  const std::string table = Table();
  // Without a table, the key list stays empty.
  if (table.empty()) return;
  // Unique-key columns come first, then the remaining fields. For example, keys {id} and fields
  // {id, name} give the list id, name.
  for (const auto& column : dictionary_.GetUniqueKeyColumns(schema_, table)) {
    keys.addItem(Q(column));
  }
  for (const auto& column : dictionary_.GetFieldNames(schema_, table)) {
    if (keys.findText(Q(column)) < 0) keys.addItem(Q(column));
  }
  // Both the index and the text are cleared, so the previous table's key does not carry over.
  keys.setCurrentIndex(-1);
  keys.setEditText(QString());
}

void TDestTableView::ShowUpdateKey() {
  const std::string type = LoadType();
  // ValidateView checks the same two load types when requiring a key.
  const bool keyed = type == "Update" || type == "Upsert";
  area_.lblUpdateKey->setVisible(keyed);
  area_.cbbUpdateKey->setVisible(keyed);
}

void TDestTableView::SelectLoadType(const std::string& loadType) {
  area_.cbbLoadType->setCurrentIndex(area_.cbbLoadType->findText(Q(loadType)));
  ShowUpdateKey();
}

void TDestTableView::SelectUpdateKey(const std::string& key) {
  area_.cbbUpdateKey->setEditText(Q(key));
}

std::string TDestTableView::Table() const {
  return area_.cbbDestTable->currentText().toStdString();
}
std::string TDestTableView::LoadType() const {
  return area_.cbbLoadType->currentText().toStdString();
}
std::string TDestTableView::UpdateKey() const {
  return area_.cbbUpdateKey->currentText().toStdString();
}

bool TDestTableView::ValidateView() {
  // Checks run in order: table, load type, then key. Texts are trimmed first, so a name of only
  // blanks counts as missing.
  if (area_.cbbDestTable->currentText().trimmed().isEmpty()) {
    return Warn(area_.cbbDestTable, "select table name");
  }
  const QString type = area_.cbbLoadType->currentText().trimmed();
  if (type.isEmpty()) return Warn(area_.cbbLoadType, "select load type");
  if ((type == "Update" || type == "Upsert") && UpdateKey().empty()) {
    return Warn(area_.cbbUpdateKey, "select update key");
  }
  return true;
}

void TDestTableView::NewTable(TSourceOptions* source) {
  // Side throws when either database is missing. A null source gives the creator an empty target
  // name.
  TDestTableCreator creator(Side(true).Parts(), Side(false).Parts());
  creator.SetSourceOptions(source);
  creator.SetTarget(schema_, source ? source->GetItemName() : "");
  // A cancelled or failed creation changes nothing. Otherwise the new table is listed and
  // selected, which rebuilds its keys, and the change is reported so the controller saves it.
  if (!creator.Execute()) return;
  RefillTables();
  SelectTable(creator.GetTableName());
  DoChange();
}

void TDestSchemaController::InitUI() {
  // The view reads the target dictionary, and Side throws when there is no target database.
  view_ = std::make_unique<TDestSchemaView>(AreaAs<TDestSchemaUIPackage>(area_),
                                            Side(false).GetDictionary());
}

TDestSchemaView* TDestSchemaController::SchemaView() const {
  return static_cast<TDestSchemaView*>(view_.get());
}

void TDestSchemaController::DoLoadSessionOptions() {
  // While suspended, selecting the schema runs no handler, so loading does not save back or report
  // a change.
  TSuspendedEvents suspended(view_.get());
  // Set options carry their own schema; any other options are treated as a table target.
  if (auto* set = dynamic_cast<TSchemaContainOptions*>(options_)) {
    SchemaView()->SelectSchema(set->Schema());
    return;
  }
  SchemaView()->SelectSchema(OptionsAs<TTableDestOptions>(options_).Schema());
}

void TDestSchemaController::DoSaveSessionOptions() {
  if (auto* set = dynamic_cast<TSchemaContainOptions*>(options_)) {
    set->SetSchema(SchemaView()->Schema());
    return;
  }
  OptionsAs<TTableDestOptions>(options_).SetSchema(SchemaView()->Schema());
}

void TDestTableController::InitUI() {
  auto view = std::make_unique<TDestTableView>(AreaAs<TDestTableUIPackage>(area_),
                                               Side(false).GetDictionary());
  TDestTableView* raw = view.get();
  // The click handler reads the owner's current source each time it runs. raw stays valid while
  // view_ owns the view.
  raw->Bind(AreaAs<TDestTableUIPackage>(area_).btnNewTable, &QPushButton::clicked, "OnClick",
            [this, raw] { raw->NewTable(owner_.SourceOptions()); });
  view_ = std::move(view);
}

TDestTableView* TDestTableController::TableView() const {
  return static_cast<TDestTableView*>(view_.get());
}

void TDestTableController::DoLoadSessionOptions() {
  auto& options = OptionsAs<TTableDestOptions>(options_);
  // The order matters. The schema is set first so the table is looked up in its list. The update
  // key comes last because selecting the table clears the key text.
  TSuspendedEvents suspended(view_.get());
  TableView()->SetSchema(options.Schema());
  TableView()->SelectTable(options.TableName());
  TableView()->SelectLoadType(options.LoadType());
  TableView()->SelectUpdateKey(options.GetUpdateKey());
}

void TDestTableController::DoSaveSessionOptions() {
  auto& options = OptionsAs<TTableDestOptions>(options_);
  // The schema is saved by the schema controller, which writes into the same options object.
  options.SetTableName(TableView()->Table());
  options.SetLoadType(TableView()->LoadType());
  options.SetUpdateKey(TableView()->UpdateKey());
}

// table_ reads this controller's source for New Table. The parts are listed directly rather than
// through AddSubController because their change events are wired below.
TTableDestController::TTableDestController() : table_(*this) {
  subControllers_ = {&schema_, &table_};
  // By the time this runs, the schema part's ViewChanged has already stored the schema in the
  // shared options. This only moves the table part to that schema; a schema change alone is not
  // reported to the parent.
  schema_.OnChange = [this](TObject*) { table_.TableView()->SetSchema(TableOptions().Schema()); };
  // The table part has already saved its fields, so this refreshes the target structure and
  // notifies the parent.
  table_.OnChange = [this](TObject* sender) { DoChange(sender); };
}

TTableDestOptions& TTableDestController::TableOptions() const {
  return OptionsAs<TTableDestOptions>(options_);
}

void TTableDestController::SetOptions(TDataConvertModel* options) {
  OptionsAs<TTableDestOptions>(options);
  // Both parts share this options object, so each saves only its own fields.
  TDestController::SetOptions(options);
  schema_.SetOptions(options);
  table_.SetOptions(options);
}

void TTableDestController::InitUIForSubControllers() {
  auto& area = AreaAs<TTableDestUIPackage>(area_);
  schema_.SetUIPackage(&area.SchemaPart);
  table_.SetUIPackage(&area.TablePart);
  // Once both views exist, the table part is moved to the schema shown with its events suspended.
  // Both parts then save, so the options match the page from the start.
  TSuspendedEvents suspended(table_.View());
  table_.TableView()->SetSchema(schema_.SchemaView()->Schema());
  schema_.DoSaveSessionOptions();
  table_.DoSaveSessionOptions();
}

void TTableDestController::RefreshOptions() {
  TTableDestOptions& options = TableOptions();
  RunWhileResponsive([&options] { options.AfterLoad(); });
}

void TTableDestController::SourceChanged() {
  // There is nothing to follow without a source or before the table view exists.
  if (!source_ || !table_.TableView()) return;
  {
    TSuspendedEvents suspended(table_.View());
    // If the source name is not listed, nothing is selected, Table() returns an empty string, and
    // the empty name is saved without a change being reported.
    table_.TableView()->SelectTable(source_->GetItemName());
  }
  table_.DoSaveSessionOptions();
  if (!table_.TableView()->Table().empty()) DoChange(this);
}

void TTableDestController::ViewResult() {
  auto& options = TableOptions();
  TSqlForm form;
  form.BindToSide(Side(false));
  // The query uses the saved schema and table from the options, not the current view.
  form.SetSqlText(
      Q(Side(false).GetDictionary().GetSelectSql(options.Schema(), options.TableName())));
  form.ShowModalAndRun();
}

T1ItemDestSetController::T1ItemDestSetController(const std::string& destType)
    : inner_(TWizardObjectFactory().NewDestController(destType)) {
  AddSubController(*inner_);
}

T1ItemDestSetController::~T1ItemDestSetController() = default;

void T1ItemDestSetController::SetOptions(TDataConvertModel* options) {
  auto& set = OptionsAs<T1ItemDestSetOptions>(options);
  TDataConvertController::SetOptions(options);
  inner_->SetOptions(set.DestOptions());
}

// The inner controller receives the whole area, not a part of it.
void T1ItemDestSetController::InitUIForSubControllers() { inner_->SetUIPackage(area_); }

void T1ItemDestSetController::SetSourceSetOptions(TDataConvertModel* sourceSet) {
  // The source set's current item becomes the source the inner target follows.
  inner_->SetSourceOptions(OptionsAs<TSourceSetOptions>(sourceSet).SourceOptions());
}

void T1ItemDestSetController::SourceChanged() { inner_->SourceChanged(); }
void T1ItemDestSetController::ViewResult() { inner_->ViewResult(); }

TDestBatchDBView::TDestBatchDBView(TDestBatchDBUIPackage& area) : area_(area) {
  for (QRadioButton* button : area.rgConvertType->findChildren<QRadioButton*>()) {
    Bind(button, &QRadioButton::clicked, "OnClick", [this] { DoChange(); });
    RegisterEvent(button, "OnClick");
  }
  for (QCheckBox* box :
       {area.cbCopyViews, area.cbCopyRoutines, area.cbCopyTriggers, area.cbCopyEvents}) {
    Bind(box, &QCheckBox::clicked, "OnClick", [this] { DoChange(); });
    RegisterEvent(box, "OnClick");
  }
  Bind(area.cbbDefiner, &QComboBox::currentIndexChanged, "OnChange", [this] { DoChange(); });
  RegisterEvent(area.cbbDefiner, "OnChange");
}

void TDestBatchDBView::ShowObjects(const TSchemaObjectOptions& options) {
  area_.cbCopyViews->setChecked(options.Views);
  area_.cbCopyRoutines->setChecked(options.Routines);
  area_.cbCopyTriggers->setChecked(options.Triggers);
  area_.cbCopyEvents->setChecked(options.Events);
  // The DEFINER entry is found by item data rather than by text. An unknown value gives -1 and
  // clears the choice.
  area_.cbbDefiner->setCurrentIndex(
      area_.cbbDefiner->findData(Q(TSchemaObjectOptions::DefinerName(options.Definer))));
}

void TDestBatchDBView::ReadObjects(TSchemaObjectOptions& options) const {
  options.Views = area_.cbCopyViews->isChecked();
  options.Routines = area_.cbCopyRoutines->isChecked();
  options.Triggers = area_.cbCopyTriggers->isChecked();
  options.Events = area_.cbCopyEvents->isChecked();
  TSchemaObjectOptions::ParseDefiner(area_.cbbDefiner->currentData().toString().toStdString(),
                                     options.Definer);
}

void TDestBatchDBView::SelectLoadType(const std::string& loadType) {
  for (QRadioButton* button : area_.rgConvertType->findChildren<QRadioButton*>()) {
    button->setChecked(button->text() == Q(loadType));
  }
}

std::string TDestBatchDBView::LoadType() const {
  for (QRadioButton* button : area_.rgConvertType->findChildren<QRadioButton*>()) {
    // When no button is checked, the load type is an empty string.
    if (button->isChecked()) return button->text().toStdString();
  }
  return {};
}

void TDestBatchDBController::InitUI() {
  view_ = std::make_unique<TDestBatchDBView>(AreaAs<TDestBatchDBUIPackage>(area_));
}

TDestBatchDBView* TDestBatchDBController::BatchView() const {
  return static_cast<TDestBatchDBView*>(view_.get());
}

void TDestBatchDBController::DoLoadSessionOptions() {
  // Events are suspended so that checking boxes and buttons during the load reports no change.
  TSuspendedEvents suspended(view_.get());
  BatchView()->SelectLoadType(OptionsAs<TSchemaContainOptions>(options_).LoadType());
  BatchView()->ShowObjects(OptionsAs<TSchemaContainOptions>(options_).Objects());
}

void TDestBatchDBController::DoSaveSessionOptions() {
  OptionsAs<TSchemaContainOptions>(options_).SetLoadType(BatchView()->LoadType());
  BatchView()->ReadObjects(OptionsAs<TSchemaContainOptions>(options_).Objects());
}

TSchemaContainController::TSchemaContainController() {
  // This controller has no DoSaveSessionOptions of its own. A part's change therefore only
  // refreshes the table list through RefreshOptions and then notifies the parent.
  AddSubController(schema_);
  AddSubController(batch_);
}

void TSchemaContainController::SetOptions(TDataConvertModel* options) {
  OptionsAs<TSchemaContainOptions>(options);
  TDataConvertController::SetOptions(options);
  schema_.SetOptions(options);
  batch_.SetOptions(options);
}

void TSchemaContainController::InitUIForSubControllers() {
  auto& area = AreaAs<TSchemaContainUIPackage>(area_);
  schema_.SetUIPackage(&area.SchemaPart);
  batch_.SetUIPackage(&area.BatchPart);
  // The options start with what the page shows: the current schema and "Replace".
  schema_.DoSaveSessionOptions();
  batch_.DoSaveSessionOptions();
  // The table list is built for the schema just saved.
  RefreshOptions();
}

void TSchemaContainController::RefreshOptions() {
  auto& options = OptionsAs<TSchemaContainOptions>(options_);
  RunWhileResponsive([&options] { options.RefreshTableList(); });
}

TNItemDestSetController::TNItemDestSetController(const std::string& itemType)
    : contain_(TWizardObjectFactory().NewDestSetContainController(itemType)),
      item_(TWizardObjectFactory().NewDestController(itemType)) {
  // Only the contain controller is a sub-controller. item_ gets options but never an area, so it
  // takes no part in load, save or validation.
  AddSubController(*contain_);
}

TNItemDestSetController::~TNItemDestSetController() = default;

void TNItemDestSetController::SetOptions(TDataConvertModel* options) {
  auto& set = OptionsAs<TNItemDestSetOptions>(options);
  TDataConvertController::SetOptions(options);
  // The contain controller works on the set's container, and the item controller on the item
  // target options.
  contain_->SetOptions(&set.Container());
  item_->SetOptions(set.DestOptions());
}

void TNItemDestSetController::InitUIForSubControllers() {
  contain_->SetUIPackage(&AreaAs<TNItemDestSetUIPackage>(area_).ContainPart());
}

void TNItemDestSetController::ViewResult() { item_->ViewResult(); }

void TNItemDestSetController::RefreshOptions() {
  TDestSetContainOptions& container = OptionsAs<TNItemDestSetOptions>(options_).Container();
  // The container's derived state is recomputed on each change reported from the contain part.
  RunWhileResponsive([&container] { container.AfterLoad(); });
}

}  // namespace ferrox

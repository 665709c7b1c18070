/*
 * Views and controllers for the source side of a session. Each view wraps the widgets of a UI
 * package and reports user changes through DoChange. Each controller copies values between its
 * view and its option object in DoLoadSessionOptions and DoSaveSessionOptions. The composite
 * controllers own their sub-controllers and pass each of them the same options and a part of the
 * area. They chain the OnChange callbacks, so a schema change refills the table list, and a table
 * or query change becomes the source's change and goes upward. FillSourceDataGrid writes a
 * source's columns and preview rows into a grid.
 */
#include "wizard/source_controllers.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include "logon/db_object_factory.h"
#include "base/global_store.h"
#include "db/db_dictionary.h"
#include "options/one_item_set_options.h"
#include "options/table_options.h"
#include "options/table_source_options.h"
#include "ui/background_task.h"
#include "ui/message_box.h"
#include "wizard/controller_casts.h"
#include "wizard/convert_ui_package.h"
#include "wizard/name_order.h"
#include "wizard/string_grid.h"
#include "wizard/wizard_object_factory.h"

namespace ferrox {
namespace {

// Throws Error when the global store has no source factory. Both InitUI methods build their views
// against this dictionary, so without a source database they fail.
TDBDictionary& SourceDictionary() {
  TDBObjectFactory* side = GlobalStore().SourceDBObjectFactory;
  if (!side) throw Error("No source database");
  return side->GetDictionary();
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Clears the combo before adding the names, so any earlier selection is lost.
void FillCombo(QComboBox& box, const QStringList& names) {
  box.clear();
  box.addItems(names);
}

}  // namespace

// Options that are not TSourceOptions are left alone. With no item name, the columns and preview
// rows are emptied and the database is not queried.
void TSourceController::RefreshOptions() {
  auto* source = dynamic_cast<TSourceOptions*>(options_);
  if (!source) return;
  if (source->GetItemName().empty()) {
    source->ColumnNames.clear();
    source->PreviewRows.clear();
    return;
  }
  RunWhileResponsive([source] { source->RefreshColumns(); });
}

TSourceSchemaView::TSourceSchemaView(TSourceSchemaUIPackage& area, TDBDictionary& dictionary)
    : area_(area) {
  // The schema list is the dictionary's databases, sorted. The default schema is then selected,
  // with a warning if it is not listed.
  FillCombo(*area.cbbSourceSchema, SortedNames(dictionary.GetDatabases()));
  SelectSchema(dictionary.DefaultSchema());
  Bind(area.cbbSourceSchema, &QComboBox::currentIndexChanged, "OnChange", [this] { DoChange(); });
  Bind(area.chkShowViews, &QCheckBox::clicked, "OnClick", [this] { DoChange(); });
  RegisterEvent(area.cbbSourceSchema, "OnChange");
  RegisterEvent(area.chkShowViews, "OnClick");
}

void TSourceSchemaView::SelectSchema(const std::string& name) {
  // findText gives -1 for a name that is not listed, and setting index -1 clears the combo's
  // selection.
  const int index = area_.cbbSourceSchema->findText(Q(name));
  area_.cbbSourceSchema->setCurrentIndex(index);
  if (index < 0) {
    Messages().Warning(area_.cbbSourceSchema->window(), kProductTitle,
                       Q("Source DB Schema: \"" + name + "\" not exists."));
  }
}

std::string TSourceSchemaView::Schema() const {
  return area_.cbbSourceSchema->currentText().toStdString();
}
bool TSourceSchemaView::ShowViews() const { return area_.chkShowViews->isChecked(); }
void TSourceSchemaView::SetShowViews(bool showViews) { area_.chkShowViews->setChecked(showViews); }

bool TSourceSchemaView::ValidateView() {
  // An empty list passes. Only a non-empty list whose current text is blank fails.
  if (area_.cbbSourceSchema->count() > 0 && area_.cbbSourceSchema->currentText().isEmpty()) {
    Messages().Warning(area_.cbbSourceSchema->window(), kProductTitle,
                       "choice or input schema name");
    area_.cbbSourceSchema->setFocus();
    return false;
  }
  return true;
}

TSourceTableView::TSourceTableView(TSourceTableUIPackage& area, TDBDictionary& dictionary)
    : area_(area), dictionary_(dictionary) {
  Refill();
  Bind(area.cbbSourceTable, &QComboBox::currentIndexChanged, "OnChange", [this] { DoChange(); });
  RegisterEvent(area.cbbSourceTable, "OnChange");
}

void TSourceTableView::Refill() {
  // While schema_ is empty, the dictionary's default schema is listed. The constructor's first
  // Refill therefore shows the default schema's tables.
  std::string schema = schema_;
  if (schema.empty()) schema = dictionary_.DefaultSchema();
  // The selection is read before the rebuild so it can be restored by name.
  const QString selected = area_.cbbSourceTable->currentText();
  // Views, when shown, come after the tables.
  QStringList names = SortedNames(dictionary_.GetTableNames(schema));
  if (showViews_) names << SortedNames(dictionary_.GetViewNames(schema));
  {
    // The list is rebuilt; only the final selection is a change.
    QSignalBlocker blocker(area_.cbbSourceTable);
    FillCombo(*area_.cbbSourceTable, names);
    // After addItems on an empty combo the index would be 0. Forcing it to -1 while signals are
    // blocked lets the next line emit one change whenever the old name is listed again, even at
    // index 0.
    area_.cbbSourceTable->setCurrentIndex(-1);
  }
  // For example, if "orders" is now at index 3, the index becomes 3 and one change is emitted. If
  // the old name is gone, findText gives -1, the index stays -1 and no signal is emitted.
  area_.cbbSourceTable->setCurrentIndex(area_.cbbSourceTable->findText(selected));
}

void TSourceTableView::SetSchema(const std::string& schema) {
  // The same schema or flag skips Refill, so there is no dictionary query and no change signal.
  if (schema == schema_) return;
  schema_ = schema;
  Refill();
}

void TSourceTableView::SetShowViews(bool showViews) {
  if (showViews == showViews_) return;
  showViews_ = showViews;
  Refill();
}

bool TSourceTableView::SelectTable(const std::string& name) {
  const int index = area_.cbbSourceTable->findText(Q(name));
  area_.cbbSourceTable->setCurrentIndex(index);
  return index >= 0;
}

std::string TSourceTableView::Table() const {
  return area_.cbbSourceTable->currentText().toStdString();
}

bool TSourceTableView::ValidateView() {
  // Text that is only whitespace counts as empty.
  if (area_.cbbSourceTable->currentText().trimmed().isEmpty()) {
    Messages().Warning(area_.cbbSourceTable->window(), kProductTitle, "choice or input table name");
    area_.cbbSourceTable->setFocus();
    return false;
  }
  return true;
}

void TSourceSchemaController::InitUI() {
  view_ = std::make_unique<TSourceSchemaView>(AreaAs<TSourceSchemaUIPackage>(area_),
                                              SourceDictionary());
}

TSourceSchemaView* TSourceSchemaController::SchemaView() const {
  return static_cast<TSourceSchemaView*>(view_.get());
}

void TSourceSchemaController::DoLoadSessionOptions() {
  const TSourceSchemaOptions& schema = SchemaOptions();
  TSuspendedEvents suspended(view_.get());
  SchemaView()->SelectSchema(schema.Schema);
  SchemaView()->SetShowViews(schema.ShowViews);
}

void TSourceSchemaController::DoSaveSessionOptions() {
  // A table source keeps its table part's schema in step through its own setter.
  if (auto* table = dynamic_cast<TTableSourceOptions*>(options_)) {
    table->SetSchema(SchemaView()->Schema());
  } else {
    SchemaOptions().Schema = SchemaView()->Schema();
  }
  // ShowViews is always written through SchemaOptions(). For a table source, that is the schema
  // part embedded in the table source options.
  SchemaOptions().ShowViews = SchemaView()->ShowViews();
}

TSourceSchemaOptions& TSourceSchemaController::SchemaOptions() const {
  // A table source exposes its embedded schema options. Any other options object must itself be a
  // TSourceSchemaOptions.
  if (auto* table = dynamic_cast<TTableSourceOptions*>(options_)) return table->SchemaOptions();
  return OptionsAs<TSourceSchemaOptions>(options_);
}

void TSourceTableController::InitUI() {
  view_ =
      std::make_unique<TSourceTableView>(AreaAs<TSourceTableUIPackage>(area_), SourceDictionary());
}

TSourceTableView* TSourceTableController::TableView() const {
  return static_cast<TSourceTableView*>(view_.get());
}

void TSourceTableController::DoLoadSessionOptions() {
  auto& options = OptionsAs<TTableSourceOptions>(options_);
  TSuspendedEvents suspended(view_.get());
  // The schema and the show-views flag are applied first, so the list already holds the saved
  // table's schema when SelectTable looks the name up.
  TableView()->SetSchema(options.Schema());
  TableView()->SetShowViews(options.SchemaOptions().ShowViews);
  if (!TableView()->SelectTable(options.TableName())) {
    // The warning has no parent window, unlike the view's own warnings.
    Messages().Warning(nullptr, kProductTitle,
                       Q("Source DB Table: \"" + options.TableName() + "\" not exists."));
  }
}

void TSourceTableController::DoSaveSessionOptions() {
  auto& options = OptionsAs<TTableSourceOptions>(options_);
  // Only the table name is saved here. The schema is saved by the schema part.
  options.SetTableName(TableView()->Table());
}

TTableSourceController::TTableSourceController() {
  // Both parts are registered as sub-controllers, the schema part first.
  subControllers_ = {&schema_, &table_};
  // A new schema or show-views state goes to the table part; its list follows.
  schema_.OnChange = [this](TObject*) {
    table_.TableView()->SetSchema(TableOptions()->Schema());
    table_.TableView()->SetShowViews(TableOptions()->SchemaOptions().ShowViews);
  };
  // A new table is the source's new item.
  table_.OnChange = [this](TObject* sender) {
    TableOptions()->SetItemName(TableOptions()->TableName());
    DoChange(sender);
  };
}

TTableSourceOptions* TTableSourceController::TableOptions() const {
  return &OptionsAs<TTableSourceOptions>(options_);
}

void TTableSourceController::SetOptions(TDataConvertModel* options) {
  OptionsAs<TTableSourceOptions>(options);
  TSourceController::SetOptions(options);
  // Both parts get the same table source options object. The schema part reaches its schema
  // through SchemaOptions().
  schema_.SetOptions(options);
  table_.SetOptions(options);
}

void TTableSourceController::InitUIForSubControllers() {
  auto& area = AreaAs<TTableSourceUIPackage>(area_);
  schema_.SetUIPackage(&area.SchemaPart);
  table_.SetUIPackage(&area.TablePart);
  // The table list starts from the schema the page shows.
  TSuspendedEvents suspended(table_.View());
  table_.TableView()->SetSchema(schema_.SchemaView()->Schema());
  // The schema part saves what its view selected, so the options hold the same schema the table
  // list was built from.
  schema_.DoSaveSessionOptions();
}

TSourceQueryView::TSourceQueryView(TSourceQueryUIPackage& area) : area_(area) {
  // Any text change marks the query as edited, including the change made by SetSql.
  QObject::connect(area.edtSql, &QPlainTextEdit::textChanged, area.edtSql,
                   [this] { edited_ = true; });
  Bind(area.btnGetFields, &QPushButton::clicked, "OnClick", [this] {
    // Edited is cleared before the change is reported, because Get Fields is the point where the
    // query is read.
    edited_ = false;
    DoChange();
  });
}

std::string TSourceQueryView::Sql() const { return area_.edtSql->toPlainText().toStdString(); }

void TSourceQueryView::SetSql(const std::string& sql) {
  area_.edtSql->setPlainText(Q(sql));
  // setPlainText triggers textChanged, which sets edited_. Clearing the flag afterwards keeps a
  // loaded query from counting as typed.
  edited_ = false;
}

bool TSourceQueryView::ValidateView() {
  if (area_.edtSql->toPlainText().trimmed().isEmpty()) {
    Messages().Warning(area_.edtSql->window(), kProductTitle, "Please input query.");
    area_.edtSql->setFocus();
    return false;
  }
  return true;
}

void TSourceQueryController::InitUI() {
  view_ = std::make_unique<TSourceQueryView>(AreaAs<TSourceQueryUIPackage>(area_));
}

TSourceQueryView* TSourceQueryController::QueryView() const {
  return static_cast<TSourceQueryView*>(view_.get());
}

void TSourceQueryController::DoLoadSessionOptions() {
  QueryView()->SetSql(OptionsAs<TQuerySourceOptions>(options_).Sql());
}

void TSourceQueryController::DoSaveSessionOptions() {
  OptionsAs<TQuerySourceOptions>(options_).SetSql(QueryView()->Sql());
}

bool TSourceQueryController::DoValidate() {
  // The change goes up just as Get Fields would send it. Validation never fails here; the
  // empty-query check is in the view.
  if (QueryView()->Edited()) ViewChanged(this);
  return true;
}

TQuerySourceController::TQuerySourceController() {
  subControllers_ = {&query_};
  // The query part's change is passed up with the same sender.
  query_.OnChange = [this](TObject* sender) { DoChange(sender); };
}

void TQuerySourceController::SetOptions(TDataConvertModel* options) {
  OptionsAs<TQuerySourceOptions>(options);
  TSourceController::SetOptions(options);
  query_.SetOptions(options);
}

void TQuerySourceController::InitUIForSubControllers() {
  query_.SetUIPackage(&AreaAs<TQuerySourceUIPackage>(area_).QueryPart);
}

void TQuerySourceController::RefreshOptions() {
  auto& query = OptionsAs<TQuerySourceOptions>(options_);
  // Empty SQL returns at once and keeps any earlier columns and rows. The base class would clear
  // them.
  if (query.Sql().empty()) return;
  RunWhileResponsive([&query] {
    query.RefreshColumns();
    query.SampleRows();
  });
}

TShowDataSourceController::TShowDataSourceController(const std::string& originType)
    : inner_(TWizardObjectFactory().NewSourceController(originType)) {
  subControllers_ = {inner_.get()};
  inner_->OnChange = [this](TObject* sender) {
    // The grid is filled before the change is passed up, so handlers of the change see the grid
    // already updated.
    FillGrid();
    ViewChanged(sender);
  };
}

TShowDataSourceController::~TShowDataSourceController() = default;

void TShowDataSourceController::SetOptions(TDataConvertModel* options) {
  TSourceController::SetOptions(options);
  inner_->SetOptions(options);
}

void TShowDataSourceController::InitUIForSubControllers() {
  auto& area = AreaAs<TShowDataSourceUIPackage>(area_);
  // grid_ stays null until this runs, and FillGrid does nothing until then.
  grid_ = area.grdData;
  inner_->SetUIPackage(&area.Inner());
}

void TShowDataSourceController::FillGrid() {
  auto* source = dynamic_cast<TSourceOptions*>(options_);
  if (grid_ && source) FillSourceDataGrid(*grid_, *source);
}

T1ItemSourceSetController::T1ItemSourceSetController(const std::string& sourceType)
    : inner_(TWizardObjectFactory().NewSourceController(sourceType)) {
  AddSubController(*inner_);
}

T1ItemSourceSetController::~T1ItemSourceSetController() = default;

void T1ItemSourceSetController::SetOptions(TDataConvertModel* options) {
  auto& set = OptionsAs<T1ItemSourceSetOptions>(options);
  TDataConvertController::SetOptions(options);
  // The inner controller gets the item's source options rather than the set's. In
  // InitUIForSubControllers it also gets the whole area.
  inner_->SetOptions(set.SourceOptions());
}

void T1ItemSourceSetController::InitUIForSubControllers() { inner_->SetUIPackage(area_); }

TSourceOptions* T1ItemSourceSetController::CurrentSourceOptions() const {
  return OptionsAs<T1ItemSourceSetOptions>(options_).SourceOptions();
}

void FillSourceDataGrid(QTableWidget& grid, const TSourceOptions& options) {
  const int columns = static_cast<int>(options.ColumnNames.size());
  const int rows = static_cast<int>(options.PreviewRows.size());
  grid.clear();
  // One extra column holds the row numbers and one extra row holds the column names. For example,
  // 3 columns and 5 rows give a 4 by 6 grid. An empty source still gets 2 by 2.
  grid.setColumnCount(columns == 0 ? 2 : columns + 1);
  grid.setRowCount(rows == 0 ? 2 : rows + 1);
  const QFontMetrics metrics(grid.font());
  // The wanted width is the text's advance plus 12 pixels, capped at 200. Columns only grow, and
  // any column wider than 200 is cut to 200. For example, text 150 px wide in a 100 px column
  // gives 162; text 250 px wide gives 200.
  auto fit = [&](int column, const QString& text) {
    const int wanted = metrics.horizontalAdvance(text) + 12;
    const int width = grid.columnWidth(column);
    if (width > 200) {
      grid.setColumnWidth(column, 200);
    } else if (width < wanted) {
      grid.setColumnWidth(column, std::min(wanted, 200));
    }
  };
  for (int column = 0; column < columns; ++column) {
    const QString name = Q(options.ColumnNames[column]);
    grid.setItem(0, column + 1, NewFixedCell(name));
    // The width is reset to 0 so the fitting starts from the column name and then grows with the
    // values.
    grid.setColumnWidth(column + 1, 0);
    fit(column + 1, name);
  }
  for (int row = 0; row < rows; ++row) {
    // Row numbers start at 1 in column 0, and cell (0,0) is left empty.
    grid.setItem(row + 1, 0, NewFixedCell(QString::number(row + 1)));
    const auto& values = options.PreviewRows[row];
    for (int column = 0; column < static_cast<int>(values.size()); ++column) {
      const QString value = Q(values[column]);
      grid.setItem(row + 1, column + 1, new QTableWidgetItem(value));
      fit(column + 1, value);
    }
  }
}

}  // namespace ferrox

/*
 * Views and controllers for choosing several source items. TSourceItemsView shows item names in a
 * grid with a check box per row. TSchemaChoiceController pairs a schema part with that list and
 * rebuilds the list from the schema's table list when the schema changes.
 * TNItemSourceSetController wraps a choice controller built by item type and hands it the set's
 * choice options. Saved item names only set the check states; the rows themselves always come from
 * the schema.
 */
#include "wizard/source_set_controllers.h"

#include <algorithm>

#include <QPushButton>
#include <QTableWidget>

#include "options/n_item_set_options.h"
#include "options/schema_choice_options.h"
#include "options/table_options.h"
#include "ui/background_task.h"
#include "ui/message_box.h"
#include "wizard/controller_casts.h"
#include "wizard/convert_ui_package.h"
#include "wizard/wizard_object_factory.h"

namespace ferrox {
namespace {

// The grid's column indices: the check box in column 0 and the item name in column 1.
constexpr int kInclude = 0;
constexpr int kName = 1;

}  // namespace

TSourceItemsView::TSourceItemsView(TSourceItemsUIPackage& area) : grid_(*area.grdTableList) {
  Bind(area.btnSelectAll, &QPushButton::clicked, "OnClick", [this] { IncludeAll(true); });
  Bind(area.btnSelectNone, &QPushButton::clicked, "OnClick", [this] { IncludeAll(false); });
}

void TSourceItemsView::SetItems(const std::vector<std::string>& names) {
  // Emptying the grid first means every row is built anew rather than reused.
  grid_.setRowCount(0);
  grid_.setRowCount(static_cast<int>(names.size()));
  for (int row = 0; row < static_cast<int>(names.size()); ++row) {
    auto* include = new QTableWidgetItem();
    // The include cell can be checked but not edited, and the name cell is read-only. Every row
    // starts checked.
    include->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    include->setCheckState(Qt::Checked);
    grid_.setItem(row, kInclude, include);
    auto* name = new QTableWidgetItem(QString::fromStdString(names[row]));
    name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    grid_.setItem(row, kName, name);
  }
}

// Rows are matched by exact name. Saved names with no row are ignored, and rows whose name is not
// saved are unchecked.
void TSourceItemsView::SetIncluded(const std::vector<std::string>& names) {
  for (int row = 0; row < grid_.rowCount(); ++row) {
    const std::string name = grid_.item(row, kName)->text().toStdString();
    const bool listed = std::find(names.begin(), names.end(), name) != names.end();
    grid_.item(row, kInclude)->setCheckState(listed ? Qt::Checked : Qt::Unchecked);
  }
}

// The names come back in grid order, not in the order they were saved.
std::vector<std::string> TSourceItemsView::Included() const {
  std::vector<std::string> names;
  for (int row = 0; row < grid_.rowCount(); ++row) {
    if (grid_.item(row, kInclude)->checkState() == Qt::Checked) {
      names.push_back(grid_.item(row, kName)->text().toStdString());
    }
  }
  return names;
}

void TSourceItemsView::IncludeAll(bool include) {
  for (int row = 0; row < grid_.rowCount(); ++row) {
    grid_.item(row, kInclude)->setCheckState(include ? Qt::Checked : Qt::Unchecked);
  }
}

bool TSourceItemsView::ValidateView() {
  // At least one checked row is needed to pass.
  if (!Included().empty()) return true;
  Messages().Warning(grid_.window(), kProductTitle, "Please select items.");
  grid_.setFocus();
  return false;
}

void TSourceItemsController::InitUI() {
  view_ = std::make_unique<TSourceItemsView>(AreaAs<TSourceItemsUIPackage>(area_));
}

TSourceItemsView* TSourceItemsController::ItemsView() const {
  return static_cast<TSourceItemsView*>(view_.get());
}

void TSourceItemsController::DoLoadSessionOptions() {
  TSuspendedEvents suspended(view_.get());
  // Only check states change here; the rows come from RefillItems.
  ItemsView()->SetIncluded(OptionsAs<TSourceItemsOptions>(options_).Items);
}

void TSourceItemsController::DoSaveSessionOptions() {
  OptionsAs<TSourceItemsOptions>(options_).Items = ItemsView()->Included();
}

TSchemaChoiceController::TSchemaChoiceController() {
  AddSubController(schema_);
  AddSubController(items_);
  // The schema part has saved its state; the list follows it before the change goes up.
  schema_.OnChange = [this](TObject* sender) {
    RefillItems();
    ViewChanged(sender);
  };
}

void TSchemaChoiceController::SetOptions(TDataConvertModel* options) {
  auto& choice = OptionsAs<TSchemaChoiceOptions>(options);
  TDataConvertController::SetOptions(options);
  // The schema part and the items part get separate option objects from the choice.
  schema_.SetOptions(&choice.SchemaOptions());
  items_.SetOptions(&choice.ItemsOptions());
}

void TSchemaChoiceController::InitUIForSubControllers() {
  auto& area = AreaAs<TSchemaChoiceUIPackage>(area_);
  schema_.SetUIPackage(&area.SchemaPart);
  items_.SetUIPackage(&area.ItemsPart);
  // The page starts with the schema the view selected; the list shows its items.
  schema_.DoSaveSessionOptions();
  // The list is built after the save, so it shows the selected schema's items.
  RefillItems();
}

// Rebuilds the list from the schema's current table list. The rebuild leaves every row checked.
void TSchemaChoiceController::DoLoadSessionOptions() { RefillItems(); }

void TSchemaChoiceController::RefillItems() {
  // Before the items part has its view, the schema is not refreshed at all.
  if (!items_.ItemsView()) return;
  TSourceSchemaOptions& schema = OptionsAs<TSchemaChoiceOptions>(options_).SchemaOptions();
  // The table list is refreshed first. The grid is then rebuilt with the items view's events
  // suspended.
  RunWhileResponsive([&schema] { schema.RefreshTableList(); });
  TSuspendedEvents suspended(items_.View());
  items_.ItemsView()->SetItems(schema.TableList);
}

TNItemSourceSetController::TNItemSourceSetController(const std::string& itemType,
                                                     const std::string& setTypeWord)
    : choice_(TWizardObjectFactory().NewSourceSetChoiceController(itemType)),
      setTypeWord_(setTypeWord) {
  AddSubController(*choice_);
}

TNItemSourceSetController::~TNItemSourceSetController() = default;

void TNItemSourceSetController::SetOptions(TDataConvertModel* options) {
  auto& set = OptionsAs<TNItemSourceSetOptions>(options);
  TDataConvertController::SetOptions(options);
  // The choice controller works on the set's Choice part only.
  choice_->SetOptions(&set.Choice());
}

void TNItemSourceSetController::InitUIForSubControllers() {
  choice_->SetUIPackage(&AreaAs<TNItemSourceSetUIPackage>(area_).ChoicePart());
}

void TNItemSourceSetController::SelectFirstItem() {
  auto& set = OptionsAs<TNItemSourceSetOptions>(options_);
  // The set's item 0 becomes its selected item while the UI stays responsive.
  RunWhileResponsive([&set] { set.SelectItem(0); });
}

TSourceOptions* TNItemSourceSetController::CurrentSourceOptions() const {
  return OptionsAs<TNItemSourceSetOptions>(options_).SourceOptions();
}

}  // namespace ferrox

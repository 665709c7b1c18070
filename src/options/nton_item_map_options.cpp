/*
 * Maps many source tables to many target tables and drives the run over them: Items holds the
 * source -> target entries, and two column option objects hold the field maps and target handling.
 * The executor calls PlanSetRun first. It orders the included items so parents come before their
 * children where target tables are linked by foreign keys. It also records which items take part
 * in a key cycle and which are linked. Each PrepareItem(index) then turns the run position into a
 * position in Items through runOrder_, points both sides at that item and resolves its target
 * table. AfterConvertOne and AfterConvertAll hand on to the destination column.
 */
#include "options/nton_item_map_options.h"

#include <algorithm>

#include "logon/db_object_factory.h"
#include "base/global_store.h"
#include "dac/connection.h"
#include "dac/query.h"
#include "log/log.h"
#include "options/item_map_columns.h"
#include "options/n_item_set_options.h"
#include "base/text.h"
#include "options/schema_contain_options.h"
#include "options/set_table_order.h"
#include "platform/error.h"

namespace ferrox {

// The column objects are made once here but bound only in BindColumns, because the sides and Items
// can change after construction.
TNToNItemMapOptions::TNToNItemMapOptions()
    : sourceColumn_(std::make_unique<TTableItemMapSourceColumnOptions>()),
      destColumn_(std::make_unique<TTableItemMapDestColumnOptions>()) {}

TNToNItemMapOptions::~TNToNItemMapOptions() = default;

// Rebinding on every access keeps both columns on the current Items and sides. The const_cast lets
// the const accessors hand out a writable pointer to Items. The source column gets no destination
// set.
void TNToNItemMapOptions::BindColumns() const {
  auto* items = const_cast<std::vector<TItemMapItem>*>(&Items);
  sourceColumn_->Bind(items, sourceSet_, nullptr);
  destColumn_->Bind(items, sourceSet_, destSet_);
}

TItemMapSourceColumnOptions& TNToNItemMapOptions::SourceColumn() const {
  BindColumns();
  return *sourceColumn_;
}

TItemMapDestColumnOptions& TNToNItemMapOptions::DestColumn() const {
  BindColumns();
  return *destColumn_;
}

void TNToNItemMapOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  SourceColumn().SaveToFile(fileName, section);
  DestColumn().SaveToFile(fileName, section);
}

void TNToNItemMapOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  SourceColumn().LoadFromFile(fileName, section);
  DestColumn().LoadFromFile(fileName, section);
}

bool TNToNItemMapOptions::IsSame(const TDataConvertModel& other) const {
  const auto& that = SameClass<TNToNItemMapOptions>(other);
  // Only Items and the destination column take part; the source column is not compared.
  return Items == that.Items && DestColumn().IsSame(that.DestColumn());
}

int TNToNItemMapOptions::GetItemCount() const {
  int count = 0;
  for (const auto& item : Items) count += item.Include ? 1 : 0;
  return count;
}

// included counts only items with Include set, because && skips the increment for the others. With
// Include {true, false, true} and index 1, the count reaches 1 at i = 2, so the result is 2.
int TNToNItemMapOptions::GetOriginIndex(int index) const {
  int included = -1;
  for (std::size_t i = 0; i < Items.size(); ++i) {
    if (Items[i].Include && ++included == index) return static_cast<int>(i);
  }
  throw Error("TNToNItemMapOptions.GetOriginIndex(" + std::to_string(index) + ")");
}

int TNToNItemMapOptions::RunOriginIndex(int index) {
  // A run the executor planned keeps its plan; any other caller plans at its first item.
  const bool stale = runOrder_.size() != static_cast<std::size_t>(GetItemCount());
  if ((index == 0 && !planned_) || stale) PlanRun();
  // A position outside the plan falls back to map order, and GetOriginIndex raises when there is
  // no such included item.
  if (index < 0 || index >= static_cast<int>(runOrder_.size())) return GetOriginIndex(index);
  return runOrder_[static_cast<std::size_t>(index)];
}

std::string TNToNItemMapOptions::PlannedTarget(const TItemMapItem& item) {
  // "To Be Created" (in any letter case) and a blank target both mean a table named after the
  // source.
  return SameText(item.DestItem, kToBeCreated) || Trim(item.DestItem).empty() ? item.SourceItem
                                                                              : item.DestItem;
}

TSchemaContainOptions* TNToNItemMapOptions::TargetContainer() const {
  auto* destSet = dynamic_cast<TNItemDestSetOptions*>(destSet_);
  // Only an N-item target side whose container is a schema container has a target schema. Without
  // one, the tables and keys read as empty, and the run keeps map order.
  return destSet ? dynamic_cast<TSchemaContainOptions*>(&destSet->Container()) : nullptr;
}

std::vector<std::string> TNToNItemMapOptions::ExistingTargets() const {
  TSchemaContainOptions* container = TargetContainer();
  if (!container) return {};
  // The list is refreshed first so tables made by earlier items of the run are found.
  container->RefreshTableList();
  return container->TableList();
}

std::string TNToNItemMapOptions::ExistingTarget(int origin,
                                                const std::vector<std::string>& tables) const {
  const std::string planned = PlannedTarget(Items[static_cast<std::size_t>(origin)]);
  // Example: planned "Users" with tables {"users"} has no exact match, so it falls through to the
  // case-insensitive loop and gives "users", unless a twin exists.
  if (std::find(tables.begin(), tables.end(), planned) != tables.end()) return planned;
  // A twin's table is never taken for this one; a name in other letter case is the table
  // the item writes into (see PrepareItem).
  if (HasCaseTwin(origin)) return "";
  for (const auto& table : tables) {
    if (SameText(table, planned)) return table;
  }
  return "";
}

// runOrder_ starts as the included items in map order and stays that way when the keys or tables
// cannot be read. In that case the cycle and link sets stay empty.
void TNToNItemMapOptions::PlanRun() {
  runOrder_.clear();
  cycleOrigins_.clear();
  linkedOrigins_.clear();
  for (int i = 0; i < GetItemCount(); ++i) runOrder_.push_back(GetOriginIndex(i));
  std::vector<std::pair<std::string, std::string>> links;
  std::vector<std::string> existing;
  try {
    links = TargetForeignKeys();
    existing = ExistingTargets();
  } catch (const std::exception& error) {
    GetLogger("Global").Log(TLogLevel::Warn,
                            std::string("The foreign keys of the target tables could not be "
                                        "read; items run in the order of the map: ") +
                                error.what());
    return;
  }
  // Parents before their children, so no row is refused for a parent row that is still to
  // come; items keep the map's order otherwise.
  std::vector<std::string> targets;
  // The existing table's own spelling is used where there is one, so the names line up with the
  // table names the foreign key query returns.
  for (int origin : runOrder_) {
    const std::string table = ExistingTarget(origin, existing);
    targets.push_back(table.empty() ? PlannedTarget(Items[static_cast<std::size_t>(origin)])
                                    : table);
  }
  const TSetTableOrder order = OrderByForeignKeys(targets, links);
  std::vector<int> ordered;
  // FillOrder, Linked and Cycles give positions in targets, which are also positions in the old
  // runOrder_; they are turned back into positions in Items here.
  for (int position : order.FillOrder) {
    ordered.push_back(runOrder_[static_cast<std::size_t>(position)]);
    if (order.Linked[static_cast<std::size_t>(position)]) linkedOrigins_.insert(ordered.back());
  }
  for (const auto& cycle : order.Cycles) {
    std::string names;
    for (int position : cycle) {
      cycleOrigins_.insert(runOrder_[static_cast<std::size_t>(position)]);
      names += (names.empty() ? "" : ", ") + targets[static_cast<std::size_t>(position)];
    }
    GetLogger("cmdline").Log(
        TLogLevel::Warn,
        "The foreign keys of the tables " + names +
            " form a cycle: no order fills every parent before its children, so foreign key "
            "checks are off for this session's own statements on these tables only.");
  }
  // The order is logged only when the foreign keys moved an item.
  if (ordered != runOrder_) {
    std::string text = "Tables linked by foreign keys are copied parents first:";
    for (int origin : ordered) text += " " + PlannedTarget(Items[static_cast<std::size_t>(origin)]);
    GetLogger("cmdline").Log(TLogLevel::Info, text);
  }
  runOrder_ = std::move(ordered);
}

// planned_ stops the first PrepareItem from planning again. ChecksOff and EmptyFirst hold run
// positions, not positions in Items.
TSetRunPlan TNToNItemMapOptions::PlanSetRun() {
  PlanRun();
  planned_ = true;
  TSetRunPlan plan;
  TSchemaContainOptions* container = TargetContainer();
  const std::string mode = container ? Trim(container->LoadType()) : "";
  std::vector<std::string> existing;
  try {
    // When the tables cannot be read, every item counts as still to be created: Tables gets
    // planned names and nothing is emptied first.
    existing = ExistingTargets();
  } catch (const std::exception&) {
  }
  for (std::size_t index = 0; index < runOrder_.size(); ++index) {
    const int origin = runOrder_[index];
    const std::string table = ExistingTarget(origin, existing);
    plan.Tables.insert(table.empty() ? PlannedTarget(Items[static_cast<std::size_t>(origin)])
                                     : table);
    const bool writes = SameText(mode, "Replace") || SameText(mode, "Append");
    // Foreign key checks go off only for items in a key cycle, and only when the load type writes
    // rows by Replace or Append.
    if (writes && cycleOrigins_.count(origin) > 0) plan.ChecksOff.insert(static_cast<int>(index));
  }
  if (!SameText(mode, "Replace")) return plan;
  // Children are emptied before the tables they reference, the reverse of the filling order:
  // a parent's rows can go only once no row of the set refers to them.
  std::string names;
  // The index-- > 0 test walks from the last position down to 0 without wrapping the unsigned
  // index. Going backwards empties children before their parents.
  for (std::size_t index = runOrder_.size(); index-- > 0;) {
    const int origin = runOrder_[index];
    const std::string table = ExistingTarget(origin, existing);
    // Only existing tables that a foreign key links to another item's table are emptied first. A
    // table still to be created has no rows.
    if (table.empty() || linkedOrigins_.count(origin) == 0) continue;
    plan.EmptyFirst.push_back(static_cast<int>(index));
    names += " " + table;
  }
  if (!plan.EmptyFirst.empty()) {
    GetLogger("cmdline").Log(TLogLevel::Info,
                             "Replace: tables linked by foreign keys are emptied children first:" +
                                 names + "; then filled parents first.");
  }
  return plan;
}

std::vector<std::pair<std::string, std::string>> TNToNItemMapOptions::TargetForeignKeys() const {
  auto* factory = GlobalStore().DestDBObjectFactory;
  TSchemaContainOptions* container = TargetContainer();
  // Without a target factory or schema container, no links are known, and PlanRun keeps map order.
  if (!factory || !container) return {};
  TConnection& connection = factory->GetConnection();
  const std::string schema = connection.SchemaOrCurrent(container->Schema());
  std::vector<std::pair<std::string, std::string>> links;
  TQuery query(connection);
  // Both the constraint's schema and the referenced key's schema must be the target schema, so
  // only links inside it count. Each row gives (referencing table, referenced table).
  query.Open(
      "SELECT TABLE_NAME, REFERENCED_TABLE_NAME FROM INFORMATION_SCHEMA.REFERENTIAL_CONSTRAINTS "
      "WHERE CONSTRAINT_SCHEMA = '" +
      connection.EscapeString(schema) + "' AND UNIQUE_CONSTRAINT_SCHEMA = '" +
      connection.EscapeString(schema) + "'");
  while (query.Next()) {
    links.emplace_back(std::string(query.Value(0)), std::string(query.Value(1)));
  }
  return links;
}

bool TNToNItemMapOptions::HasCaseTwin(int origin) const {
  const std::string& source = Items[static_cast<std::size_t>(origin)].SourceItem;
  for (std::size_t i = 0; i < Items.size(); ++i) {
    if (static_cast<int>(i) == origin || !Items[i].Include) continue;
    // Another item with exactly the same source name is not a twin; only names that are equal
    // regardless of case but differ in spelling count. "Users" and "users" are twins.
    if (Items[i].SourceItem != source && SameText(Items[i].SourceItem, source)) return true;
  }
  return false;
}

// The sides must be N-item sets, or it raises. The index is a run position, so the item comes
// through RunOriginIndex, which plans the run at index 0 when the executor did not.
void TNToNItemMapOptions::PrepareItem(int index) {
  auto* sourceSet = dynamic_cast<TNItemSourceSetOptions*>(sourceSet_);
  auto* destSet = dynamic_cast<TNItemDestSetOptions*>(destSet_);
  if (!sourceSet || !destSet) throw Error("TNToNItemMapOptions.PrepareItem: the sides are no sets");
  const int origin = RunOriginIndex(index);
  TItemMapItem& item = Items[static_cast<std::size_t>(origin)];
  const std::string source = item.SourceItem;
  std::string target = item.DestItem;

  const int position = sourceSet->IndexOfItem(source);
  if (position < 0) {
    throw Error("\"TableMaps\" entry " + std::to_string(origin + 1) + ": the source table \"" +
                source + "\" is not among the chosen source tables (\"SelectedItems\")");
  }
  // The source side must be on this item before the target is resolved and the field map is
  // applied.
  sourceSet->SelectItem(position);
  // An item read from a file that lists only its source tables has no target yet: like
  // "To Be Created", it goes into a table named after its source.
  const bool named = !(SameText(target, kToBeCreated) || Trim(target).empty());
  if (!named) target = sourceSet->ProposeTargetName(source);
  // Two source tables whose names differ only in letter case each need a table of their own
  // name: resolving either by case would copy one twice and the other never.
  const bool exactCase = !named && HasCaseTwin(origin);
  if (exactCase && DestColumn().TargetFoldsCase()) {
    throw Error("The source tables \"" + source +
                "\" and another whose name differs only in letter case cannot both be copied "
                "into tables of their names: the target server does not tell letter case apart "
                "in table names (lower_case_table_names is not 0). Map them to distinct targets.");
  }
  // A failure to prepare the target is logged and the run goes on, keeping the name as it was.
  try {
    target = DestColumn().PrepareTargetItem(target, exactCase);
  } catch (const std::exception& error) {
    GetLogger("Global").Error(error.what());
  }
  // The resolved name is stored back, so later PlannedTarget and ExistingTarget calls for this
  // item see the real table.
  item.DestItem = target;
  destSet->ApplyItem({target, source});
  try {
    DestColumn().StoreOrApplyFieldMap(source);
  } catch (const std::exception& error) {
    // A field map failure is raised again with the source table named, so the entry can be found
    // in "FieldsMaps".
    throw Error("\"FieldsMaps\" entry of the source table \"" + source + "\": " + error.what());
  }
}

void TNToNItemMapOptions::AfterConvertOne(int index) { DestColumn().AfterConvertOne(); }

void TNToNItemMapOptions::AfterConvertAll() { DestColumn().AfterConvertAll(); }

}  // namespace ferrox

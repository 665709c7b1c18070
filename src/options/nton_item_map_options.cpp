#include "options/nton_item_map_options.h"

#include <algorithm>

#include "app/db_object_factory.h"
#include "base/global_store.h"
#include "dac/connection.h"
#include "dac/query.h"
#include "log/log.h"
#include "options/item_map_columns.h"
#include "options/n_item_set_options.h"
#include "options/name_value_list.h"
#include "options/option_text.h"
#include "options/schema_contain_options.h"
#include "platform/error.h"

namespace ferrox {

TNToNItemMapOptions::TNToNItemMapOptions()
    : sourceColumn_(std::make_unique<TTableItemMapSourceColumnOptions>()),
      destColumn_(std::make_unique<TTableItemMapDestColumnOptions>()) {}

TNToNItemMapOptions::~TNToNItemMapOptions() = default;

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
  return Items == that.Items && DestColumn().IsSame(that.DestColumn());
}

int TNToNItemMapOptions::GetItemCount() const {
  int count = 0;
  for (const auto& item : Items) count += item.Include ? 1 : 0;
  return count;
}

int TNToNItemMapOptions::GetOriginIndex(int index) const {
  int included = -1;
  for (std::size_t i = 0; i < Items.size(); ++i) {
    if (Items[i].Include && ++included == index) return static_cast<int>(i);
  }
  throw Error("TNToNItemMapOptions.GetOriginIndex(" + std::to_string(index) + ")");
}

int TNToNItemMapOptions::RunOriginIndex(int index) {
  if (index == 0 || runOrder_.size() != static_cast<std::size_t>(GetItemCount())) PlanRun();
  if (index < 0 || index >= static_cast<int>(runOrder_.size())) return GetOriginIndex(index);
  return runOrder_[static_cast<std::size_t>(index)];
}

std::string TNToNItemMapOptions::PlannedTarget(const TItemMapItem& item) {
  return SameText(item.DestItem, kToBeCreated) || Trim(item.DestItem).empty() ? item.SourceItem
                                                                              : item.DestItem;
}

void TNToNItemMapOptions::PlanRun() {
  runOrder_.clear();
  for (int i = 0; i < GetItemCount(); ++i) runOrder_.push_back(GetOriginIndex(i));
  std::vector<std::pair<std::string, std::string>> links;
  try {
    links = TargetForeignKeys();
  } catch (const std::exception& error) {
    GetLogger("Global").Log(TLogLevel::Warn,
                            std::string("The foreign keys of the target tables could not be "
                                        "read; items run in the order of the map: ") +
                                error.what());
    return;
  }
  // Parents before their children, so no row is refused for a parent row that is still to
  // come; items keep the map's order otherwise. Cycles keep the map's order too.
  const auto targetOf = [this](int origin) { return PlannedTarget(Items[origin]); };
  std::vector<int> pending = runOrder_;
  std::vector<int> ordered;
  while (!pending.empty()) {
    auto ready = pending.end();
    for (auto it = pending.begin(); it != pending.end() && ready == pending.end(); ++it) {
      bool waits = false;
      for (const auto& [child, parent] : links) {
        if (!SameText(child, targetOf(*it)) || SameText(parent, child)) continue;
        for (int other : pending) {
          if (other != *it && SameText(targetOf(other), parent)) waits = true;
        }
      }
      if (!waits) ready = it;
    }
    if (ready == pending.end()) ready = pending.begin();
    ordered.push_back(*ready);
    pending.erase(ready);
  }
  if (ordered != runOrder_) {
    std::string text = "Tables linked by foreign keys are copied parents first:";
    for (int origin : ordered) text += " " + targetOf(origin);
    GetLogger("cmdline").Log(TLogLevel::Info, text);
  }
  runOrder_ = std::move(ordered);
}

std::vector<std::pair<std::string, std::string>> TNToNItemMapOptions::TargetForeignKeys() const {
  auto* factory = GlobalStore().DestDBObjectFactory;
  auto* destSet = dynamic_cast<TNItemDestSetOptions*>(destSet_);
  auto* container = destSet ? dynamic_cast<TSchemaContainOptions*>(&destSet->Container()) : nullptr;
  if (!factory || !container) return {};
  TConnection& connection = factory->GetConnection();
  const std::string schema = connection.SchemaOrCurrent(container->Schema());
  std::vector<std::pair<std::string, std::string>> links;
  TQuery query(connection);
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
    if (Items[i].SourceItem != source && SameText(Items[i].SourceItem, source)) return true;
  }
  return false;
}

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
  try {
    target = DestColumn().PrepareTargetItem(target, exactCase);
  } catch (const std::exception& error) {
    GetLogger("Global").Error(error.what());
  }
  item.DestItem = target;
  destSet->ApplyItem({target, source});
  try {
    DestColumn().StoreOrApplyFieldMap(source);
  } catch (const std::exception& error) {
    throw Error("\"FieldsMaps\" entry of the source table \"" + source + "\": " + error.what());
  }
}

void TNToNItemMapOptions::AfterConvertOne(int index) { DestColumn().AfterConvertOne(); }

void TNToNItemMapOptions::AfterConvertAll() { DestColumn().AfterConvertAll(); }

}  // namespace ferrox

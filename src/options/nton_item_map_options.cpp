#include "options/nton_item_map_options.h"

#include "log/log.h"
#include "options/item_map_columns.h"
#include "options/n_item_set_options.h"
#include "options/name_value_list.h"
#include "options/option_text.h"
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

void TNToNItemMapOptions::PrepareItem(int index) {
  auto* sourceSet = dynamic_cast<TNItemSourceSetOptions*>(sourceSet_);
  auto* destSet = dynamic_cast<TNItemDestSetOptions*>(destSet_);
  if (!sourceSet || !destSet) throw Error("TNToNItemMapOptions.PrepareItem: the sides are no sets");
  TItemMapItem& item = Items[GetOriginIndex(index)];
  const std::string source = item.SourceItem;
  std::string target = item.DestItem;

  sourceSet->SelectItem(sourceSet->IndexOfItem(source));
  // An item read from a file that lists only its source tables has no target yet: like
  // "To Be Created", it goes into a table named after its source.
  if (SameText(target, kToBeCreated) || Trim(target).empty()) {
    target = sourceSet->ProposeTargetName(source);
  }
  try {
    target = DestColumn().PrepareTargetItem(target);
  } catch (const std::exception& error) {
    GetLogger("Global").Error(error.what());
  }
  item.DestItem = target;
  destSet->ApplyItem({target, source});
  DestColumn().StoreOrApplyFieldMap(source);
}

void TNToNItemMapOptions::AfterConvertOne(int index) { DestColumn().AfterConvertOne(); }

void TNToNItemMapOptions::AfterConvertAll() { DestColumn().AfterConvertAll(); }

}  // namespace ferrox

/*
 * Implements the two set options of a many-table session. The source side pairs a choice object,
 * which lists the items, with one item options object that SelectItem and LoadFromFile point at a
 * chosen item. The target side forwards saving, loading and item application to its container.
 * Init must run before the other methods, as it creates the choice and container objects they use.
 */
#include "options/n_item_set_options.h"

#include "app/session_object_factory.h"
#include "base/text.h"
#include "options/schema_choice_options.h"
#include "options/table_options.h"
#include "options/table_source_options.h"
#include "platform/error.h"
#include "platform/file_io.h"

namespace ferrox {
namespace {

constexpr const char* kSetTypeNToN = "SetTypeNToN";

}  // namespace

TNItemSourceSetOptions::TNItemSourceSetOptions() = default;
TNItemSourceSetOptions::~TNItemSourceSetOptions() = default;

void TNItemSourceSetOptions::Init(TConvertSessionObjectFactory& factory,
                                  const std::string& itemType, const std::string& setTypeWord) {
  TSourceSetOptions::Init(factory, itemType, setTypeWord);
  setTypeWord_ = setTypeWord;
  sourceOptions_->SetType = setTypeWord;
  choice_ = factory.NewSourceSetChoiceOptions(itemType);
}

void TNItemSourceSetOptions::AlignItemSchema() {
  auto* choice = dynamic_cast<TSchemaChoiceOptions*>(choice_.get());
  auto* table = dynamic_cast<TTableSourceOptions*>(sourceOptions_.get());
  // Other choice or source kinds carry no schema to align, so nothing changes.
  if (!choice || !table) return;
  table->SetSchema(choice->SchemaOptions().Schema);
  table->SchemaOptions().ShowViews = choice->SchemaOptions().ShowViews;
}

void TNItemSourceSetOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  // Both objects write "SourceSchema" and "ShowViews"; the item's are written last, so they
  // must carry the choice's values.
  AlignItemSchema();
  choice_->SaveToFile(fileName, section);
  sourceOptions_->SaveToFile(fileName, section);
}

void TNItemSourceSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  choice_->LoadFromFile(fileName, section);
  // For "SetTypeNToN" the item options are loaded only when the file's raw text contains
  // "MapColumns=" anywhere, in any section; an unreadable file counts as not containing it.
  const bool loadItem = setTypeWord_ != kSetTypeNToN || ReadWholeFile(fileName).value_or("").find(
                                                            "MapColumns=") != std::string::npos;
  if (loadItem) sourceOptions_->LoadFromFile(fileName, section);
  choice_->GetFirstItemName();  // a set without items cannot be loaded
  // After loading, the item options always start at item 0, whatever item was current before.
  choice_->ApplyItem(*sourceOptions_, 0);
  sourceOptions_->RefreshColumns();
}

bool TNItemSourceSetOptions::IsSame(const TDataConvertModel& other) const {
  const auto& that = SameClass<TNItemSourceSetOptions>(other);
  // Two sets are the same only when both their choices and their item options match.
  return choice_->IsSame(*that.choice_) && sourceOptions_->IsSame(*that.sourceOptions_);
}

void TNItemSourceSetOptions::AfterLoad() { choice_->AfterLoad(); }

void TNItemSourceSetOptions::SelectItem(int index) {
  choice_->ApplyItem(*sourceOptions_, index);
  // An N-to-N item whose options do not set MapColumns loses any selection it had.
  if (setTypeWord_ == kSetTypeNToN && !sourceOptions_->MapColumns) {
    sourceOptions_->SelectedColumns.clear();
  }
  sourceOptions_->RefreshColumns();
}

int TNItemSourceSetOptions::GetItemCount() const { return choice_->GetItemCount(); }

// The index is not used: every item reports the choice's set description.
std::string TNItemSourceSetOptions::GetItemDescription(int index) const {
  return choice_->GetSetDescription();
}

int TNItemSourceSetOptions::IndexOfItem(const std::string& name) const {
  return choice_->IndexOfItem(name);
}

std::vector<std::string> TNItemSourceSetOptions::GetItemNames() const {
  return choice_->GetItemNames();
}

std::string TNItemSourceSetOptions::ProposeTargetName(const std::string& name) const {
  return choice_->ProposeTargetName(name);
}

TNItemDestSetOptions::TNItemDestSetOptions() = default;
TNItemDestSetOptions::~TNItemDestSetOptions() = default;

void TNItemDestSetOptions::Init(TConvertSessionObjectFactory& factory,
                                const std::string& itemType) {
  TDestSetOptions::Init(factory, itemType);
  container_ = factory.NewDestSetContainOptions(itemType);
}

void TNItemDestSetOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  container_->SaveToFile(fileName, section);
}

void TNItemDestSetOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  container_->LoadFromFile(fileName, section);
}

bool TNItemDestSetOptions::IsSame(const TDataConvertModel& other) const {
  return container_->IsSame(*SameClass<TNItemDestSetOptions>(other).container_);
}

void TNItemDestSetOptions::AfterLoad() { container_->AfterLoad(); }

// The index is not used: every item gets the container's set description.
std::string TNItemDestSetOptions::GetItemDescription(int index) const {
  return container_->GetSetDescription();
}

void TNItemDestSetOptions::ApplyItem(const TItemPair& pair) {
  container_->ApplyItem(*destOptions_, pair);
  // AfterLoad runs after each apply so the target options rebuild for the new pair.
  destOptions_->AfterLoad();
}

}  // namespace ferrox

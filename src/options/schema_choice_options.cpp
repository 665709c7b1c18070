/*
 * Chooses the source side as a schema plus a list of table names. The schema options and the item
 * list each save and load themselves. ApplyItem sets up the table source options for one item.
 * IndexOfItem lets the many-to-many map find its entries. The set is described by its schema, or
 * by the connected database's name when no schema is set.
 */
#include "options/schema_choice_options.h"

#include "logon/db_object_factory.h"
#include "base/global_store.h"
#include "db/db_dictionary.h"
#include "options/delimited_text.h"
#include "options/item_map_item.h"
#include "base/my_ini_file.h"
#include "base/text.h"
#include "options/table_options.h"
#include "options/table_source_options.h"
#include "platform/error.h"

namespace ferrox {

void TSourceItemsOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  // The names are joined and then protected as a quoted value in the "SelectedItems" key.
  TIniFile(fileName).WriteString(section, "SelectedItems",
                                 ProtectQuotedValue(JoinDelimitedText(Items)));
}

void TSourceItemsOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(ExpandFileName(fileName));
  Items.clear();
  // The keys are tried in this order, and the first one that gives any names wins.
  for (const char* key : {"SelectedItems", "Tables", "Collections"}) {
    Items = SplitDelimitedText(ini.ReadString(section, key, ""), true);
    if (!Items.empty()) return;
  }
  // When none of the keys gives a name, the source sides of "TableMaps" are used, so a file that
  // holds only the map still chooses its tables.
  for (auto& item : ParseTableMaps(ini.ReadString(section, "TableMaps", ""))) {
    Items.push_back(std::move(item.SourceItem));
  }
}

bool TSourceItemsOptions::IsSame(const TDataConvertModel& other) const {
  return Items == SameClass<TSourceItemsOptions>(other).Items;
}

// The source factory is taken from the global store when the object is made; the schema options
// share it.
TSchemaChoiceOptions::TSchemaChoiceOptions()
    : factory_(GlobalStore().SourceDBObjectFactory),
      schemaOptions_(std::make_unique<TSourceSchemaOptions>(factory_)),
      itemsOptions_(std::make_unique<TSourceItemsOptions>()) {}

TSchemaChoiceOptions::~TSchemaChoiceOptions() = default;

void TSchemaChoiceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  schemaOptions_->SaveToFile(fileName, section);
  itemsOptions_->SaveToFile(fileName, section);
}

void TSchemaChoiceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  schemaOptions_->LoadFromFile(fileName, section);
  itemsOptions_->LoadFromFile(fileName, section);
}

bool TSchemaChoiceOptions::IsSame(const TDataConvertModel& other) const {
  const auto& that = SameClass<TSchemaChoiceOptions>(other);
  return schemaOptions_->IsSame(*that.schemaOptions_) && itemsOptions_->IsSame(*that.itemsOptions_);
}

std::string TSchemaChoiceOptions::GetFirstItemName() const {
  // An empty list raises a list index error for 0.
  if (itemsOptions_->Items.empty()) RaiseListIndexError(0);
  return itemsOptions_->Items.front();
}

int TSchemaChoiceOptions::GetItemCount() const {
  return static_cast<int>(itemsOptions_->Items.size());
}

void TSchemaChoiceOptions::ApplyItem(TSourceOptions& itemOptions, int index) const {
  // The range check comes before the cast. A reference dynamic_cast raises std::bad_cast when the
  // options are not table source options.
  if (index < 0 || index >= GetItemCount()) RaiseListIndexError(index);
  auto& tableOptions = dynamic_cast<TTableSourceOptions&>(itemOptions);
  tableOptions.SetSchema(schemaOptions_->Schema);
  tableOptions.SchemaOptions().ShowViews = schemaOptions_->ShowViews;
  tableOptions.SetTableName(itemsOptions_->Items[index]);
}

int TSchemaChoiceOptions::IndexOfItem(const std::string& name) const {
  // The exact name first: two tables whose names differ only in letter case are two items.
  const auto& items = itemsOptions_->Items;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i] == name) return static_cast<int>(i);
  }
  // The case-insensitive pass runs only when no name matches exactly, and it returns the first
  // name that matches.
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (SameText(items[i], name)) return static_cast<int>(i);
  }
  return -1;
}

std::vector<std::string> TSchemaChoiceOptions::GetItemNames() const { return itemsOptions_->Items; }

std::string TSchemaChoiceOptions::GetSetDescription() const {
  // A set schema is returned as it is. With no schema and no factory, the empty schema is
  // returned; otherwise the database name comes from the factory's dictionary.
  if (!schemaOptions_->Schema.empty() || !factory_) return schemaOptions_->Schema;
  return factory_->GetDictionary().GetDatabaseName();
}

}  // namespace ferrox

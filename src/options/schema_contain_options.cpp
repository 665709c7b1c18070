/*
 * Keeps the target side of a many-to-many copy: a target schema, a batch load type and the
 * schema-object switches, each held in its own options object and saved, loaded and compared
 * together under one section. The schema's current table list is read from the target dictionary
 * when the object is built and again after each load, and IsNewItem answers from that cached list
 * only. ApplyItem then hands the schema, the cleaned target name and the load type to each table
 * target.
 */
#include "options/schema_contain_options.h"

#include "logon/db_object_factory.h"
#include "base/global_store.h"
#include "dac/connection.h"
#include "db/db_dictionary.h"
#include "base/my_ini_file.h"
#include "base/text.h"
#include "options/table_dest_options.h"
#include "options/schema_object_options.h"
#include "options/table_options.h"

namespace ferrox {

// The text is written as stored, so a file that held "0" is written back as "Replace".
void TDestBatchDBOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TIniFile(fileName).WriteString(section, "LoadType", LoadType);
}

// A missing key reads as empty text, which is kept unchanged like any text other than the two
// digits.
void TDestBatchDBOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(ExpandFileName(fileName));
  LoadType = ini.ReadString(section, "LoadType", "");
  if (LoadType == "0") {
    LoadType = "Replace";
  } else if (LoadType == "1") {
    LoadType = "Append";
  }
}

bool TDestBatchDBOptions::IsSame(const TDataConvertModel& other) const {
  return LoadType == SameClass<TDestBatchDBOptions>(other).LoadType;
}

// factory_ is declared before schemaOptions_, so it is already set when the schema options receive
// it.
TSchemaContainOptions::TSchemaContainOptions()
    : factory_(GlobalStore().DestDBObjectFactory),
      schemaOptions_(std::make_unique<TDestSchemaOptions>(factory_)),
      batchOptions_(std::make_unique<TDestBatchDBOptions>()),
      objectOptions_(std::make_unique<TSchemaObjectOptions>()) {
  // Runs only after every member exists, since RefreshTableList reads the schema through
  // schemaOptions_.
  RefreshTableList();
}

TSchemaContainOptions::~TSchemaContainOptions() = default;

void TSchemaContainOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  schemaOptions_->SaveToFile(fileName, section);
  batchOptions_->SaveToFile(fileName, section);
  objectOptions_->SaveToFile(fileName, section);
}

void TSchemaContainOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  schemaOptions_->LoadFromFile(fileName, section);
  batchOptions_->LoadFromFile(fileName, section);
  objectOptions_->LoadFromFile(fileName, section);
}

bool TSchemaContainOptions::IsSame(const TDataConvertModel& other) const {
  const auto& that = SameClass<TSchemaContainOptions>(other);
  return schemaOptions_->IsSame(*that.schemaOptions_) &&
         batchOptions_->IsSame(*that.batchOptions_) && objectOptions_->IsSame(*that.objectOptions_);
}

void TSchemaContainOptions::RefreshTableList() {
  tableList_.clear();
  // No factory, no live connection or an empty schema all leave the list empty, so IsNewItem then
  // reports every name as new.
  if (!factory_ || !factory_->GetConnection().Connected() || Schema().empty()) return;
  tableList_ = factory_->GetDictionary().GetTableNames(Schema());
}

void TSchemaContainOptions::ApplyItem(TDestOptions& itemOptions, const TItemPair& pair) {
  // A reference dynamic_cast throws std::bad_cast when the item options are not table target
  // options; it never yields null.
  auto& tableOptions = dynamic_cast<TTableDestOptions&>(itemOptions);
  tableOptions.SetSchema(Schema());
  // Separators in the target name are replaced, e.g. "orders/old" becomes "orders_old".
  tableOptions.SetTableName(TargetItemName(pair.TargetItem));
  tableOptions.SetLoadType(LoadType());
  // Fields left from an earlier item are cleared before AfterLoad rebuilds the structure for this
  // table.
  tableOptions.ClearFields();
  tableOptions.AfterLoad();
}

bool TSchemaContainOptions::IsNewItem(const std::string& name) const {
  // SameText makes the lookup case-blind, so "Orders" matches "ORDERS"; each call is one pass over
  // the cached list.
  for (const auto& table : tableList_) {
    if (SameText(table, name)) return false;
  }
  return true;
}

std::string TSchemaContainOptions::GetSetDescription() const {
  // A set schema wins; without a factory the empty schema is returned as it is.
  if (!Schema().empty() || !factory_) return Schema();
  return factory_->GetDictionary().GetDatabaseName();
}

std::string TSchemaContainOptions::Schema() const { return schemaOptions_->Schema; }
void TSchemaContainOptions::SetSchema(const std::string& schema) {
  schemaOptions_->Schema = schema;
}
std::string TSchemaContainOptions::LoadType() const { return batchOptions_->LoadType; }
void TSchemaContainOptions::SetLoadType(const std::string& loadType) {
  batchOptions_->LoadType = loadType;
}

}  // namespace ferrox

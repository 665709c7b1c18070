#pragma once

#include <memory>
#include <string>
#include <vector>

#include "options/set_choice_options.h"

namespace ferrox {

class TSourceSchemaOptions;
class TDBObjectFactory;

/// The chosen source item names of a set, in order ("SelectedItems"; older files list them in
/// "Tables", "Collections" or in the included entries of "TableMaps").
class TSourceItemsOptions : public TDataConvertModel {
 public:
  std::vector<std::string> Items;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
};

/// The source tables of a set: one source schema and the tables chosen in it.
class TSchemaChoiceOptions : public TSourceSetChoiceOptions {
 public:
  TSchemaChoiceOptions();
  ~TSchemaChoiceOptions() override;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;

  std::string GetFirstItemName() const override;
  int GetItemCount() const override;
  /// The item options (a table source) get the schema and, as table, the name at index.
  void ApplyItem(TSourceOptions& itemOptions, int index) const override;
  int IndexOfItem(const std::string& name) const override;
  std::vector<std::string> GetItemNames() const override;
  /// The schema, or the source connection's database when no schema is set.
  std::string GetSetDescription() const override;

  TSourceSchemaOptions& SchemaOptions() const { return *schemaOptions_; }
  TSourceItemsOptions& ItemsOptions() const { return *itemsOptions_; }

 private:
  TDBObjectFactory* factory_;
  std::unique_ptr<TSourceSchemaOptions> schemaOptions_;
  std::unique_ptr<TSourceItemsOptions> itemsOptions_;
};

}  // namespace ferrox

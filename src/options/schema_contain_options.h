#pragma once

#include <memory>
#include <string>
#include <vector>

#include "options/set_choice_options.h"

namespace ferrox {

class TDestSchemaOptions;
class TDBObjectFactory;
class TSchemaObjectOptions;

/// How every table of a many-to-many copy is loaded: "Replace", "Append" or "Struct Only"
/// (kept as text, unlike the numeric "LoadType" of a single target table).
class TDestBatchDBOptions : public TDataConvertModel {
 public:
  std::string LoadType;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  /// "0" reads as "Replace", "1" as "Append"; any other text is kept.
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
};

/// The target tables of a set: one target schema, its current tables and one load type.
class TSchemaContainOptions : public TDestSetContainOptions {
 public:
  TSchemaContainOptions();
  ~TSchemaContainOptions() override;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  /// Refreshes the schema's table list.
  void AfterLoad() override { RefreshTableList(); }

  /// The item options (a table target) get the schema, the cleaned target name and the load
  /// type; their fields are cleared and their structure rebuilt.
  void ApplyItem(TDestOptions& itemOptions, const TItemPair& pair) override;
  /// Whether the schema holds no table of that name (any letter case).
  bool IsNewItem(const std::string& name) const override;
  /// The schema, or the target connection's database when no schema is set.
  std::string GetSetDescription() const override;

  /// The dictionary's table names of the schema (none while the target is not connected).
  void RefreshTableList();
  std::string Schema() const;
  void SetSchema(const std::string& schema);
  std::string LoadType() const;
  void SetLoadType(const std::string& loadType);
  const std::vector<std::string>& TableList() const { return tableList_; }
  TDBObjectFactory* Factory() const { return factory_; }
  /// The views, routines, triggers and events that travel with the tables.
  TSchemaObjectOptions& Objects() const { return *objectOptions_; }

 private:
  TDBObjectFactory* factory_;
  std::unique_ptr<TDestSchemaOptions> schemaOptions_;
  std::unique_ptr<TDestBatchDBOptions> batchOptions_;
  std::unique_ptr<TSchemaObjectOptions> objectOptions_;
  std::vector<std::string> tableList_;
};

}  // namespace ferrox

#pragma once

#include <memory>
#include <string>
#include <vector>

#include "db/table_create_helper.h"
#include "options/data_convert_model.h"
#include "options/item_map_item.h"
#include "base/text.h"

namespace ferrox {

class TSourceSetOptions;
class TDestSetOptions;
class TSchemaContainOptions;
class TCreateDestTableCommand;

/// Base of the two column objects of a many-to-many item map: both work on the map's item list
/// and see the session's sets without owning them.
class TItemMapColumnOptions : public TDataConvertModel {
 public:
  void Bind(std::vector<TItemMapItem>* items, TSourceSetOptions* sourceSet,
            TDestSetOptions* destSet);

 protected:
  std::vector<TItemMapItem>* items_ = nullptr;
  TSourceSetOptions* sourceSet_ = nullptr;
  TDestSetOptions* destSet_ = nullptr;
};

/// The source column of the item map: the chosen source items, each included with no target.
class TItemMapSourceColumnOptions : public TItemMapColumnOptions {};

/// The target column of the item map: where each item goes, the field maps, and the creation
/// of missing target items.
class TItemMapDestColumnOptions : public TItemMapColumnOptions {
 public:
  /// Creates the target item when it is missing; returns the name it got. With exactCase only
  /// an item of exactly that name counts as existing (not one differing in letter case).
  virtual std::string PrepareTargetItem(const std::string& target, bool exactCase) = 0;
  /// Whether the target side compares item names without regard to letter case.
  virtual bool TargetFoldsCase() const { return true; }
  /// Stores the field map of a new target, or applies the stored one to an existing target.
  virtual void StoreOrApplyFieldMap(const std::string& sourceItem) = 0;
  /// Finishes the current item after its rows are in.
  virtual void AfterConvertOne() {}
  /// Finishes the set once every item's rows are in.
  virtual void AfterConvertAll() {}
};

/// The source tables of a many-to-many map: "SelectedItems", else "SelectedTables", else
/// "Tables". Writes nothing (the source set writes "SelectedItems").
class TTableItemMapSourceColumnOptions : public TItemMapSourceColumnOptions {
 public:
  void SaveToFile(const std::string& fileName, const std::string& section) override {}
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override { return true; }
};

/// The target tables of a many-to-many map ("TableMaps") and each source table's field map
/// ("FieldsMaps"). A missing target table is created from its source table before the copy;
/// its indexes follow once the rows are in, its foreign keys once every table's rows are in.
class TTableItemMapDestColumnOptions : public TItemMapDestColumnOptions {
 public:
  TTableItemMapDestColumnOptions();
  ~TTableItemMapDestColumnOptions() override;

  /// Source item name = field-map string; "Users" and "users" are two source tables.
  TNameValueList FieldsMaps{true};
  /// The current item's target table did not exist and was created for it.
  bool TargetIsNew = false;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  /// Replaces the items by the included entries of "TableMaps" (when it names any) and reads
  /// "FieldsMaps".
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;

  std::string PrepareTargetItem(const std::string& target, bool exactCase) override;
  /// The target server's lower_case_table_names is not 0.
  bool TargetFoldsCase() const override;
  void StoreOrApplyFieldMap(const std::string& sourceItem) override;
  /// Creates the indexes of a table created for the current item.
  void AfterConvertOne() override;
  /// Adds the foreign keys of the tables created for the set that reference tables of the set.
  void AfterConvertAll() override;

  /// "FieldsMaps" as written: entries "source=map" in the delimited form.
  std::string FieldsMapsText() const;

 private:
  TSchemaContainOptions& Container() const;
  TCreateDestTableCommand& Command();

  TTableCreateHelper createHelper_;
  std::unique_ptr<TCreateDestTableCommand> command_;
  bool indexesPending_ = false;
};

}  // namespace ferrox

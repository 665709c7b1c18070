#pragma once

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "options/item_map_item.h"
#include "options/item_map_options.h"

namespace ferrox {

class TItemMapSourceColumnOptions;
class TItemMapDestColumnOptions;
class TSchemaContainOptions;

/// Many source tables into many target tables: a user-edited list of source -> target items
/// ("TableMaps") and a field map per source table ("FieldsMaps"). Missing target tables are
/// created before their item is copied, and get their indexes after the rows.
class TNToNItemMapOptions : public TItemMapOptions {
 public:
  TNToNItemMapOptions();
  ~TNToNItemMapOptions() override;

  std::vector<TItemMapItem> Items;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  /// The chosen source items first, then the items of "TableMaps" in their place.
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;

  /// The number of included items.
  int GetItemCount() const override;
  /// Points both sides at the index-th item of the run, creating a missing target table on the
  /// way. A run takes the included items parents first where the existing target tables are
  /// linked by foreign keys, else in map order. Raises an error naming the entry when its
  /// source is not a chosen source table, and refuses source tables whose names differ only
  /// in letter case when the target server cannot hold both names.
  void PrepareItem(int index) override;
  /// Adds the indexes of a target table created for the item.
  void AfterConvertOne(int index) override;
  void AfterConvertAll() override;
  /// Plans the run (the items' order) and, for "Replace", which existing target tables
  /// foreign keys link, to be emptied children first before any is filled; tables whose keys
  /// form a cycle are written with foreign key checks off. The orders are logged.
  TSetRunPlan PlanSetRun() override;

  /// The position in Items of the index-th included item; raises
  /// "TNToNItemMapOptions.GetOriginIndex(index)" when there is none.
  int GetOriginIndex(int index) const;

  TItemMapSourceColumnOptions& SourceColumn() const;
  TItemMapDestColumnOptions& DestColumn() const;

 private:
  void BindColumns() const;
  /// The position in Items of the index-th item of the run; the run is planned at its start.
  int RunOriginIndex(int index);
  void PlanRun();
  /// The table an item goes to before it is resolved against the target schema.
  static std::string PlannedTarget(const TItemMapItem& item);
  TSchemaContainOptions* TargetContainer() const;
  /// The tables of the target schema now, exact names.
  std::vector<std::string> ExistingTargets() const;
  /// The existing table the item at origin writes into; empty when it is still to be made.
  std::string ExistingTarget(int origin, const std::vector<std::string>& tables) const;
  /// (referencing table, referenced table) of every foreign key within the target schema.
  std::vector<std::pair<std::string, std::string>> TargetForeignKeys() const;
  /// Another included item's source name differs from this one's only in letter case.
  bool HasCaseTwin(int origin) const;

  std::vector<int> runOrder_;
  /// Items whose tables' foreign keys form a cycle, and those linked to another item's table.
  std::set<int> cycleOrigins_;
  std::set<int> linkedOrigins_;
  /// The executor planned the run (PlanSetRun): its first item does not plan it again.
  bool planned_ = false;

  std::unique_ptr<TItemMapSourceColumnOptions> sourceColumn_;
  std::unique_ptr<TItemMapDestColumnOptions> destColumn_;
};

}  // namespace ferrox

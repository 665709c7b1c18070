#pragma once

#include <memory>
#include <string>
#include <vector>

#include "options/item_map_item.h"
#include "options/item_map_options.h"

namespace ferrox {

class TItemMapSourceColumnOptions;
class TItemMapDestColumnOptions;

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
  /// Points both sides at included item index, creating a missing target table on the way.
  void PrepareItem(int index) override;
  /// Adds the indexes of a target table created for the item.
  void AfterConvertOne(int index) override;
  void AfterConvertAll() override;

  /// The position in Items of the index-th included item; raises
  /// "TNToNItemMapOptions.GetOriginIndex(index)" when there is none.
  int GetOriginIndex(int index) const;

  TItemMapSourceColumnOptions& SourceColumn() const;
  TItemMapDestColumnOptions& DestColumn() const;

 private:
  void BindColumns() const;

  std::unique_ptr<TItemMapSourceColumnOptions> sourceColumn_;
  std::unique_ptr<TItemMapDestColumnOptions> destColumn_;
};

}  // namespace ferrox

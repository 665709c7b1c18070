#pragma once

#include <memory>
#include <string>
#include <vector>

#include "options/dest_options.h"
#include "options/set_choice_options.h"
#include "options/source_options.h"

namespace ferrox {

/// The source side of a many-table session: a choice of items (a schema and its chosen tables)
/// and one item source options object that is pointed at item after item.
class TNItemSourceSetOptions : public TSourceSetOptions {
 public:
  TNItemSourceSetOptions();
  ~TNItemSourceSetOptions() override;

  /// Builds the item options (their SetType becomes setTypeWord) and the choice object.
  void Init(TConvertSessionObjectFactory& factory, const std::string& itemType,
            const std::string& setTypeWord) override;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  /// The choice, then the item options (for "SetTypeNToN" only when the file holds
  /// "MapColumns="), which are then pointed at the first item and refresh their columns.
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  void AfterLoad() override;

  /// Points the item options at item index and refreshes their columns; an N-to-N item
  /// without explicit column mapping takes all its columns.
  void SelectItem(int index) override;
  int GetItemCount() const override;
  std::string GetItemDescription(int index) const override;
  std::string GetSetDescription() const override { return GetItemDescription(0); }

  int IndexOfItem(const std::string& name) const;
  std::vector<std::string> GetItemNames() const;
  std::string ProposeTargetName(const std::string& name) const;

  const std::string& SetTypeWord() const { return setTypeWord_; }
  TSourceSetChoiceOptions& Choice() const { return *choice_; }

 private:
  /// The item options take the choice's schema, as every item is applied with it.
  void AlignItemSchema();

  std::string setTypeWord_;
  std::unique_ptr<TSourceSetChoiceOptions> choice_;
};

/// The target side of a many-to-many session: a container (a schema and one load type) and one
/// item target options object rebuilt for every item. Only the container is saved.
class TNItemDestSetOptions : public TDestSetOptions {
 public:
  TNItemDestSetOptions();
  ~TNItemDestSetOptions() override;

  void Init(TConvertSessionObjectFactory& factory, const std::string& itemType) override;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  /// Refreshes the target item list of the container.
  void AfterLoad() override;
  std::string GetItemDescription(int index) const override;

  /// The container points the item target options at the pair, which rebuild themselves.
  void ApplyItem(const TItemPair& pair);
  TDestSetContainOptions& Container() const { return *container_; }

 private:
  std::unique_ptr<TDestSetContainOptions> container_;
};

}  // namespace ferrox

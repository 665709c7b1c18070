#pragma once

#include <string>
#include <vector>

#include "options/data_convert_model.h"

namespace ferrox {

class TSourceOptions;
class TDestOptions;

/// Base of the options that choose the source items of a set (a schema and its tables).
class TSourceSetChoiceOptions : public TDataConvertModel {
 public:
  virtual std::string SourceItemName(const std::string& name) const { return name; }
  virtual std::string DisplayItemName(const std::string& name) const { return name; }
  /// The first chosen item; a set without items raises the list index error.
  virtual std::string GetFirstItemName() const = 0;
  virtual int GetItemCount() const = 0;
  /// Points the item source options at the item of that index.
  virtual void ApplyItem(TSourceOptions& itemOptions, int index) const = 0;
  /// The position of name among the chosen items (any letter case); -1 when absent.
  virtual int IndexOfItem(const std::string& name) const = 0;
  virtual std::vector<std::string> GetItemNames() const = 0;
  virtual std::string GetSetDescription() const = 0;
  /// The target name proposed for a source item: the item's own name.
  virtual std::string ProposeTargetName(const std::string& name) const { return name; }
  virtual void BeforeSelect() {}
};

/// The target item name and the source item name of one copy item.
struct TItemPair {
  std::string TargetItem;
  std::string SourceItem;
};

/// Base of the options that name where the target items of a set go (a schema).
class TDestSetContainOptions : public TDataConvertModel {
 public:
  /// Points the item target options at the pair's target item.
  virtual void ApplyItem(TDestOptions& itemOptions, const TItemPair& pair) = 0;
  virtual bool IsNewItem(const std::string& name) const { return false; }
  virtual std::string GetSetDescription() const = 0;
  /// The name with every backslash and every "/" replaced by "_".
  virtual std::string TargetItemName(const std::string& name) const;
};

}  // namespace ferrox

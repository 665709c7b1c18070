#pragma once

#include <string>

#include "options/item_map_options.h"

namespace ferrox {

/// One source item into one target item: nothing to map, nothing to save.
class T1To1ItemMapOptions : public TItemMapOptions {
 public:
  void SaveToFile(const std::string& fileName, const std::string& section) override {}
  void LoadFromFile(const std::string& fileName, const std::string& section) override {}
  bool IsSame(const TDataConvertModel& other) const override { return true; }
  void PrepareItem(int index) override {}
};

/// Many similar source items into one target: the items follow each other into the same
/// writer, which prepares before the first and finishes after the last.
class TNTo1ItemMapOptions : public TItemMapOptions {
 public:
  void SaveToFile(const std::string& fileName, const std::string& section) override {}
  void LoadFromFile(const std::string& fileName, const std::string& section) override {}
  bool IsSame(const TDataConvertModel& other) const override { return true; }
  void PrepareItem(int index) override;
};

}  // namespace ferrox

#pragma once

#include <string>

#include "options/dest_options.h"
#include "options/source_options.h"

namespace ferrox {

/// A source side of exactly one item: saving, loading and comparing are the item's.
class T1ItemSourceSetOptions : public TSourceSetOptions {
 public:
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  void SelectItem(int index) override {}
  int GetItemCount() const override { return 1; }
  std::string GetItemDescription(int index) const override;
};

/// A target side of exactly one item (also the single target of many similar tables).
class T1ItemDestSetOptions : public TDestSetOptions {
 public:
  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  std::string GetItemDescription(int index) const override;
};

}  // namespace ferrox

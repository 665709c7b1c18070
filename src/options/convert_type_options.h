#pragma once

#include <string>

#include "options/data_convert_model.h"

namespace ferrox {

/// What kind of session this is: the kind name and the source and target types it splits into.
class TConvertTypeOptions : public TDataConvertModel {
 public:
  TConvertTypeOptions() = default;
  /// Built from a kind name alone: SourceType and DestType are the parts before and after the
  /// first "To"; SourceStoreType is empty.
  explicit TConvertTypeOptions(const std::string& convertType);
  TConvertTypeOptions(std::string convertType, std::string sourceType, std::string destType,
                      std::string sourceStoreType = "");

  std::string ConvertType;
  std::string SourceType;
  std::string DestType;
  std::string SourceStoreType;

  void SaveToFile(const std::string& fileName, const std::string& section) override;
  void LoadFromFile(const std::string& fileName, const std::string& section) override;
  bool IsSame(const TDataConvertModel& other) const override;
  std::string Describe() const override;

  bool Is1To1() const;
  bool IsNTo1() const;
  bool IsNToN() const;

  /// A copy in which an empty SourceType or DestType is filled from the kind name.
  TConvertTypeOptions WithTypesFromKind() const;
};

/// A type name is a set type when it contains "Set".
bool IsSetType(const std::string& typeName);
/// The item type of a set type: the text before its first "Set" ("TableSet" -> "Table").
std::string ItemTypeOfSet(const std::string& typeName);

/// Per-kind settings of session files: recent-list registry sub-key, file dialog filter,
/// default extension (without dot) and session file section.
struct TSessionFileSetting {
  std::string RegistryKey;
  std::string Filter;
  std::string DefaultExt;
  std::string SectionName;
};

}  // namespace ferrox

/*
 * Holds a session's kind name together with the source, target and source-store types taken from
 * it, stored as four strings in one INI section. The one-argument constructor splits the kind at
 * its first "To". WithTypesFromKind splits it the same way but fills in only the type fields that
 * are empty. The 1-to-1, N-to-1 and N-to-N tests check which of the two types contain "Set".
 */
#include "options/convert_type_options.h"

#include "base/my_ini_file.h"

namespace ferrox {
namespace {

// "TableToTableSet" gives source "Table" and dest "TableSet". A kind without "To" becomes the
// source type with an empty dest. The search is case-sensitive and stops at the first match, so
// "AToBToC" gives "A" and "BToC".
void SplitKind(const std::string& kind, std::string& sourceType, std::string& destType) {
  auto to = kind.find("To");
  if (to == std::string::npos) {
    sourceType = kind;
    destType.clear();
    return;
  }
  sourceType = kind.substr(0, to);
  destType = kind.substr(to + 2);
}

}  // namespace

TConvertTypeOptions::TConvertTypeOptions(const std::string& convertType)
    : ConvertType(convertType) {
  SplitKind(convertType, SourceType, DestType);
}

TConvertTypeOptions::TConvertTypeOptions(std::string convertType, std::string sourceType,
                                         std::string destType, std::string sourceStoreType)
    : ConvertType(std::move(convertType)),
      SourceType(std::move(sourceType)),
      DestType(std::move(destType)),
      SourceStoreType(std::move(sourceStoreType)) {}

void TConvertTypeOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TIniFile ini(fileName);
  ini.WriteString(section, "ConvertType", ConvertType);
  ini.WriteString(section, "SourceType", SourceType);
  ini.WriteString(section, "DestType", DestType);
  ini.WriteString(section, "SourceStoreType", SourceStoreType);
}

void TConvertTypeOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(ExpandFileName(fileName));
  ConvertType = ini.ReadString(section, "ConvertType", "");
  SourceType = ini.ReadString(section, "SourceType", "");
  DestType = ini.ReadString(section, "DestType", "");
  SourceStoreType = ini.ReadString(section, "SourceStoreType", "");
}

bool TConvertTypeOptions::IsSame(const TDataConvertModel& other) const {
  const auto& that = SameClass<TConvertTypeOptions>(other);
  return ConvertType == that.ConvertType && SourceType == that.SourceType &&
         DestType == that.DestType && SourceStoreType == that.SourceStoreType;
}

std::string TConvertTypeOptions::Describe() const {
  return "ConvertType: " + ConvertType + ", SourceType: " + SourceType + ", DestType: " + DestType +
         ", SourceStoreType: " + SourceStoreType;
}

// A single source with a set target has no test of its own; all three tests return false for it.
bool TConvertTypeOptions::Is1To1() const { return !IsSetType(SourceType) && !IsSetType(DestType); }

bool TConvertTypeOptions::IsNTo1() const { return IsSetType(SourceType) && !IsSetType(DestType); }

bool TConvertTypeOptions::IsNToN() const { return IsSetType(SourceType) && IsSetType(DestType); }

TConvertTypeOptions TConvertTypeOptions::WithTypesFromKind() const {
  // The copy starts from the stored fields, so a type already present wins over the kind's split.
  TConvertTypeOptions copy(ConvertType, SourceType, DestType, SourceStoreType);
  std::string kindSource, kindDest;
  SplitKind(ConvertType, kindSource, kindDest);
  if (copy.SourceType.empty()) copy.SourceType = kindSource;
  if (copy.DestType.empty()) copy.DestType = kindDest;
  return copy;
}

// Case-sensitive substring test: "TableSet" and "SetTable" both count, "tableset" does not.
bool IsSetType(const std::string& typeName) { return typeName.find("Set") != std::string::npos; }

std::string ItemTypeOfSet(const std::string& typeName) {
  auto set = typeName.find("Set");
  // Returns the text before the first "Set"; a name without "Set" comes back unchanged.
  return set == std::string::npos ? typeName : typeName.substr(0, set);
}

}  // namespace ferrox

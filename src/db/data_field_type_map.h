#pragma once

#include <map>
#include <string>

namespace ferrox {

/// Turns the data-access field type of a query column ("ftInteger") into a column type of a
/// database kind, for tables created from a query.
class TDataFieldTypeMap {
 public:
  /// Starts on the MySQL table.
  TDataFieldTypeMap();

  /// Chooses the kind's table; an unknown kind keeps the earlier one.
  void SetDBType(const std::string& kind);
  /// The column type of a field type name ("ftWideString" or "widestring"); a name without an
  /// entry takes the "unknown" entry.
  std::string MapFieldType(const std::string& fieldTypeName) const;

 private:
  using TTypeTable = std::map<std::string, std::string>;
  std::map<std::string, TTypeTable> tables_;
  const TTypeTable* table_ = nullptr;
};

}  // namespace ferrox

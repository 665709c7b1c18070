#pragma once

#include <string>
#include <vector>

#include "db/data_field_type_map.h"
#include "base/text.h"

namespace ferrox {

/// Prepares a table to be created from a query or from nothing: the target's schema and name,
/// and its columns with the target kind's column types.
class TTableCreateHelper {
 public:
  std::string TargetSchema;
  std::string TargetTable;
  /// Column = column type of the target kind, filled by SetFieldTypes.
  TNameValueList FieldTypes;
  /// Column names without types, for a table the user designs from scratch.
  std::vector<std::string> FieldNames;

  /// Maps every column=field type name ("ftInteger") to column=column type of the kind.
  void SetFieldTypes(const TNameValueList& fieldTypeNames, const std::string& kind);
  TDataFieldTypeMap& FieldTypeMap() { return fieldTypeMap_; }

 private:
  TDataFieldTypeMap fieldTypeMap_;
};

}  // namespace ferrox

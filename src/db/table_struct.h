#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/rtti_util.h"

namespace ferrox {

/// The structure of a source or target as the copy sees it: which columns take part, their
/// date formats and null markers, and how rows are written.
class TTableStruct : public TObject {
 public:
  TTableStruct() { Clear(); }

  std::string DBType;
  std::map<std::string, std::string> DateFormats;
  std::map<std::string, std::string> NullValues;
  std::vector<std::string> NumericFields;
  std::vector<std::string> AllFieldNames;
  std::map<std::string, std::string> DBFieldTypes;
  std::vector<std::string> FieldNames;
  std::string Schema;
  std::string TableName;
  std::string WriteMode;
  std::string KeyField;

  /// Empties schema, table, key and every list; the write mode returns to "Replace".
  virtual void Clear();
  void SetFieldNames(const std::vector<std::string>& names) { FieldNames = names; }
};

}  // namespace ferrox

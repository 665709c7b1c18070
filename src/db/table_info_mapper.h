#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "db/db_field_type_map.h"
#include "base/text.h"

namespace ferrox {

class TConnection;
class TDBDictionary;
struct TTableInfo;

/// Describes the target table to create for a source table: the source's description read
/// from the source dictionary, renamed to the target, with simplified defaults, the target
/// kind's column types, and only the keys and indexes the target can hold.
class TTableInfoMapper {
 public:
  /// The dictionary of the source side; not owned.
  explicit TTableInfoMapper(TDBDictionary& sourceDictionary);

  /// A new description of targetSchema.targetTable made from sourceSchema.sourceTable.
  std::unique_ptr<TTableInfo> Map(const std::string& sourceKind, const std::string& sourceSchema,
                                  const std::string& targetTable, const std::string& targetSchema,
                                  const std::string& targetKind, const std::string& sourceTable);

  /// A default value as a plain text: "(0)" -> "0", "'abc'" -> "abc", "x::text" -> "x".
  static std::string SimplifyDefaultValue(const std::string& text);

  TDBFieldTypeMap& FieldTypeMap() { return fieldTypeMap_; }

 private:
  TDBDictionary& sourceDictionary_;
  TDBFieldTypeMap fieldTypeMap_;
};

/// The column type a table created from a MySQL column must have to hold every value of it,
/// from INFORMATION_SCHEMA.COLUMNS: COLUMN_TYPE with unsigned, zerofill, lengths, fractional
/// seconds and the members of an enum or a set kept (keywords lower-cased, the members' own
/// case kept). Only an enum whose members are not given is "enum(" + its longest value's
/// length + ")", which later becomes a varchar of that length.
std::string MysqlColumnTypeText(std::string_view columnType, std::string_view dataType,
                                std::string_view maxLength);

/// Column = MysqlColumnTypeText of every column of schema.table, in column order.
TNameValueList ReadMysqlColumnTypes(TConnection& connection, const std::string& schema,
                                    const std::string& table);

}  // namespace ferrox

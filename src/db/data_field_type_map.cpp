/*
 * Maps data-access field type names such as "ftInteger" to column types of one database kind. It
 * keeps a pointer to the chosen kind's table, which SetDBType moves and MapFieldType reads.
 */
#include "db/data_field_type_map.h"

#include "db/db_utils.h"
#include "base/text.h"

namespace ferrox {

TDataFieldTypeMap::TDataFieldTypeMap() {
  // Every kind gets a table so that SetDBType accepts it, but only mysql is filled. For any other
  // kind MapFieldType finds no entry, not even "unknown", and returns an empty string.
  for (const char* kind :
       {"access", "mssql", "oracle", "mysql", "db2", "postgres", "sqlite", "dbf"})
    tables_[kind];
  tables_["mysql"] = {
      {"integer", "bigint"},      {"largeint", "bigint"},
      {"bytes", "binary"},        {"boolean", "boolean"},
      {"string", "varchar(255)"}, {"datetime", "datetime"},
      {"date", "date"},           {"float", "float"},
      {"blob", "longblob"},       {"widestring", "varchar(255)"},
      {"memo", "longtext"},       {"unknown", "varchar(255)"},
      {"timestamp", "timestamp"}, {"time", "time"},
  };
  table_ = &tables_.at("mysql");
}

void TDataFieldTypeMap::SetDBType(const std::string& kind) {
  const auto found = tables_.find(LowerCase(NormalizeDBTypeName(Trim(kind))));
  if (found != tables_.end()) table_ = &found->second;
}

std::string TDataFieldTypeMap::MapFieldType(const std::string& fieldTypeName) const {
  std::string name = LowerCase(fieldTypeName);
  // Every "ft" in the lowered name is removed, so "ftWideString" becomes "widestring".
  for (size_t pos = name.find("ft"); pos != std::string::npos; pos = name.find("ft", pos))
    name.erase(pos, 2);
  auto found = table_->find(name);
  if (found == table_->end()) found = table_->find("unknown");
  return found != table_->end() ? found->second : "";
}

}  // namespace ferrox

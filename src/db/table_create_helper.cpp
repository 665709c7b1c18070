/*
 * Sets the type map to the target kind, then maps each column's source field type name to that
 * kind's column type, logging both lists at debug level.
 */
#include "db/table_create_helper.h"

#include "log/log.h"

namespace ferrox {

void TTableCreateHelper::SetFieldTypes(const TNameValueList& fieldTypeNames,
                                       const std::string& kind) {
  fieldTypeMap_.SetDBType(kind);
  auto& log = GetLogger("Global");
  log.Debug("Source DB Type: Query");
  log.Debug(fieldTypeNames.Text());
  // Clearing first leaves only the columns of this call.
  FieldTypes.Clear();
  for (const auto& [column, typeName] : fieldTypeNames.Items())
    FieldTypes.Set(column, fieldTypeMap_.MapFieldType(typeName));
  log.Debug("Dest DB Type: " + kind);
  log.Debug(FieldTypes.Text());
}

}  // namespace ferrox

#include "db/table_struct.h"

namespace ferrox {

void TTableStruct::Clear() {
  Schema.clear();
  TableName.clear();
  KeyField.clear();
  WriteMode = "Replace";
  DateFormats.clear();
  NullValues.clear();
  NumericFields.clear();
  AllFieldNames.clear();
  DBFieldTypes.clear();
  FieldNames.clear();
}

}  // namespace ferrox

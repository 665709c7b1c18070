/*
 * Checks that TDataFieldTypeMap, set to MySQL, turns field-type names into MySQL column types, and
 * that TTableCreateHelper::SetFieldTypes applies that mapping to each "column=field type" pair in
 * order.
 */
#include "db/data_field_type_map.h"

#include <gtest/gtest.h>

#include "dac/field_type.h"
#include "db/table_create_helper.h"

namespace ferrox {
namespace {

TEST(DataFieldTypeMap, MapsQueryFieldTypesToMysqlColumnTypes) {
  TDataFieldTypeMap map;
  map.SetDBType("MySQL");
  const std::pair<TFieldType, const char*> cases[] = {
      {TFieldType::ftInteger, "bigint"},
      {TFieldType::ftLargeint, "bigint"},
      {TFieldType::ftBytes, "binary"},
      {TFieldType::ftBoolean, "boolean"},
      {TFieldType::ftString, "varchar(255)"},
      {TFieldType::ftWideString, "varchar(255)"},
      {TFieldType::ftDateTime, "datetime"},
      {TFieldType::ftDate, "date"},
      {TFieldType::ftTime, "time"},
      {TFieldType::ftTimeStamp, "timestamp"},
      {TFieldType::ftFloat, "float"},
      {TFieldType::ftBlob, "longblob"},
      {TFieldType::ftMemo, "longtext"},
      {TFieldType::ftUnknown, "varchar(255)"},
      // No entry of their own: the "unknown" entry.
      {TFieldType::ftSmallint, "varchar(255)"},
      {TFieldType::ftAutoInc, "varchar(255)"},
      {TFieldType::ftCurrency, "varchar(255)"},
      {TFieldType::ftFMTBcd, "varchar(255)"},
      {TFieldType::ftWideMemo, "varchar(255)"},
  };
  // Lookups go by FieldTypeName's text for each type, the same key SetFieldTypes passes in.
  for (const auto& [type, column] : cases)
    EXPECT_EQ(map.MapFieldType(FieldTypeName(type)), column) << FieldTypeName(type);
  // Lookup ignores case: "widestring" and "MEMO" hit the same entries as their mixed-case names.
  EXPECT_EQ(map.MapFieldType("widestring"), "varchar(255)");
  EXPECT_EQ(map.MapFieldType("MEMO"), "longtext");
}

TEST(TableCreateHelper, SetFieldTypesMapsEveryColumnInOrder) {
  TTableCreateHelper helper;
  TNameValueList names;
  names.Set("id", "ftInteger");
  names.Set("note", "ftMemo");
  names.Set("small", "ftSmallint");
  helper.SetFieldTypes(names, "Mysql");
  // Text() writes "name=value" lines joined and ended by CRLF, in Set order. small's ftSmallint
  // falls back to the unknown entry.
  EXPECT_EQ(helper.FieldTypes.Text(), "id=bigint\r\nnote=longtext\r\nsmall=varchar(255)\r\n");
}

}  // namespace
}  // namespace ferrox

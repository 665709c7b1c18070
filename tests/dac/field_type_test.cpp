/*
 * Checks TFieldType: every value from 0 to ftLargeUint has a name starting with "ft" that parses
 * back to the same value, each column definition in a table maps to its expected field type under
 * both UseUnicode settings, and expression columns map by their result type and carry the Binary
 * and Unsigned flags. Each mapping is read from TQuery.Fields after opening a SELECT on a newly
 * created table.
 */
#include "dac/field_type.h"

#include <gtest/gtest.h>

#include "dac/query.h"
#include "dac/test_database.h"

namespace ferrox {
namespace {

using enum TFieldType;
using testing::TestDatabase;

TEST(FieldType, NamesRoundTripForEveryType) {
  // The loop assumes the enumerators are numbered without gaps from 0 up to ftLargeUint.
  for (int i = 0; i <= static_cast<int>(ftLargeUint); ++i) {
    const auto type = static_cast<TFieldType>(i);
    const std::string name = FieldTypeName(type);
    EXPECT_EQ(name.rfind("ft", 0), 0u) << i;
    EXPECT_EQ(FieldTypeFromName(name), type) << name;
  }
  EXPECT_STREQ(FieldTypeName(ftWideString), "ftWideString");
  EXPECT_STREQ(FieldTypeName(ftFMTBcd), "ftFMTBcd");
  // An unknown name maps to ftUnknown.
  EXPECT_EQ(FieldTypeFromName("ftNothing"), ftUnknown);
}

// One row of the mapping table: a column definition and the type expected with UseUnicode on and
// off; in this table only the character types differ, wide against plain.
struct TMappingCase {
  const char* Definition;
  TFieldType Unicode;     // with UseUnicode on
  TFieldType NonUnicode;  // with UseUnicode off
};

// Only a signed INT auto-increment column becomes ftAutoInc, while BIGINT and INT UNSIGNED
// auto-increment columns stay ftLargeint; INT UNSIGNED widens to ftLargeint, but MEDIUMINT
// UNSIGNED stays ftInteger.
const TMappingCase kMappingCases[] = {
    {"TINYINT", ftSmallint, ftSmallint},
    {"TINYINT UNSIGNED", ftWord, ftWord},
    {"TINYINT(1)", ftBoolean, ftBoolean},
    {"BOOLEAN", ftBoolean, ftBoolean},
    {"SMALLINT", ftSmallint, ftSmallint},
    {"SMALLINT UNSIGNED", ftWord, ftWord},
    {"MEDIUMINT", ftInteger, ftInteger},
    {"MEDIUMINT UNSIGNED", ftInteger, ftInteger},
    {"INT", ftInteger, ftInteger},
    {"INT UNSIGNED", ftLargeint, ftLargeint},
    {"BIGINT", ftLargeint, ftLargeint},
    {"BIGINT UNSIGNED", ftLargeUint, ftLargeUint},
    {"INT NOT NULL AUTO_INCREMENT PRIMARY KEY", ftAutoInc, ftAutoInc},
    {"BIGINT NOT NULL AUTO_INCREMENT PRIMARY KEY", ftLargeint, ftLargeint},
    {"INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY", ftLargeint, ftLargeint},
    {"DECIMAL(10,2)", ftFMTBcd, ftFMTBcd},
    {"DECIMAL(65,30)", ftFMTBcd, ftFMTBcd},
    {"FLOAT", ftFloat, ftFloat},
    {"DOUBLE", ftFloat, ftFloat},
    {"BIT(1)", ftBytes, ftBytes},
    {"BIT(64)", ftBytes, ftBytes},
    {"YEAR", ftSmallint, ftSmallint},
    {"DATE", ftDate, ftDate},
    {"TIME(6)", ftTime, ftTime},
    {"DATETIME", ftDateTime, ftDateTime},
    {"TIMESTAMP(3) NULL", ftDateTime, ftDateTime},
    {"CHAR(10)", ftWideString, ftString},
    {"VARCHAR(100)", ftWideString, ftString},
    {"VARCHAR(100) COLLATE utf8mb4_bin", ftWideString, ftString},
    {"VARCHAR(100) CHARACTER SET latin1", ftWideString, ftString},
    {"TINYTEXT", ftWideMemo, ftMemo},
    {"TEXT", ftWideMemo, ftMemo},
    {"MEDIUMTEXT", ftWideMemo, ftMemo},
    {"LONGTEXT", ftWideMemo, ftMemo},
    {"JSON", ftWideMemo, ftMemo},
    {"ENUM('a','b')", ftWideString, ftString},
    {"SET('a','b')", ftWideString, ftString},
    {"BINARY(16)", ftBytes, ftBytes},
    {"VARBINARY(16)", ftVarBytes, ftVarBytes},
    {"TINYBLOB", ftBlob, ftBlob},
    {"BLOB", ftBlob, ftBlob},
    {"MEDIUMBLOB", ftBlob, ftBlob},
    {"LONGBLOB", ftBlob, ftBlob},
    {"GEOMETRY", ftBlob, ftBlob},
    {"POINT", ftBlob, ftBlob},
};

TEST(FieldType, EveryMysqlColumnTypeMapsToItsFieldType) {
  TestDatabase db("dac_types");
  for (bool useUnicode : {true, false}) {
    TConnectionParams params = db.Params();
    params.UseUnicode = useUnicode;
    TConnection connection;
    connection.Connect(params);
    for (size_t i = 0; i < std::size(kMappingCases); ++i) {
      const TMappingCase& c = kMappingCases[i];
      // The name joins the index with a suffix for the setting, for example m3u and m3a, so the
      // two passes do not collide in one schema.
      const std::string table = "m" + std::to_string(i) + (useUnicode ? "u" : "a");
      connection.ExecSQL("CREATE TABLE " + table + " (c " + c.Definition + ")");
      TQuery query(connection);
      query.Open("SELECT c FROM " + table);
      ASSERT_EQ(query.FieldCount(), 1);
      const TFieldType expected = useUnicode ? c.Unicode : c.NonUnicode;
      // Names are compared instead of enum values, so a failure prints readable type names.
      EXPECT_STREQ(FieldTypeName(query.Fields()[0].DataType), FieldTypeName(expected))
          << c.Definition << (useUnicode ? " (UseUnicode)" : "");
    }
  }
}

TEST(FieldType, ExpressionColumnsMapByTheirResultType) {
  TestDatabase db("dac_exprtypes");
  TQuery query(db.Connection());
  // The untyped NULL maps to ftWideString, the literal 1.5 is a decimal and maps to ftFMTBcd, 1e0
  // is a double and maps to ftFloat, and the largest unsigned 64-bit value maps to ftLargeUint.
  query.Open(
      "SELECT NULL, 'abc', CAST('a' AS BINARY), NOW(), 1.5, 1e0, CAST(18446744073709551615 AS "
      "UNSIGNED)");
  const TFieldType expected[] = {ftWideString, ftWideString, ftVarBytes, ftDateTime,
                                 ftFMTBcd,     ftFloat,      ftLargeUint};
  ASSERT_EQ(query.FieldCount(), static_cast<int>(std::size(expected)));
  for (int i = 0; i < query.FieldCount(); ++i) {
    EXPECT_STREQ(FieldTypeName(query.Fields()[i].DataType), FieldTypeName(expected[i])) << i;
  }
  // Binary is set for the CAST AS BINARY column but not for the text literal, and Unsigned is set
  // for the unsigned cast.
  EXPECT_TRUE(query.Fields()[2].Binary);
  EXPECT_FALSE(query.Fields()[1].Binary);
  EXPECT_TRUE(query.Fields()[6].Unsigned);
}

}  // namespace
}  // namespace ferrox

/*
 * Tests conversion of column type texts between database kinds. When source and destination are
 * both MySQL written as MySQL or Mysql, types pass through unchanged, except an enum given only as
 * a member count, which becomes a varchar of that length. With both kinds written as mysql, types
 * go through neutral types with length rules. Setting an unrecognised kind keeps the previous kind
 * and table, and a source whose table is empty falls back to the destination's other entry.
 */
#include "db/db_field_type_map.h"

#include <gtest/gtest.h>

namespace ferrox {
namespace {

struct TypeCase {
  const char* source;
  const char* target;
};

TEST(DBFieldTypeMap, SameKindCopiesMysqlTypesAndTurnsAnEnumOfUnknownMembersIntoVarchar) {
  TDBFieldTypeMap map;
  map.SetSourceDBType("MySQL");
  map.SetDestDBType("Mysql");
  const TypeCase cases[] = {
      {"int(10) unsigned", "int(10) unsigned"},
      {"bigint(20) unsigned zerofill", "bigint(20) unsigned zerofill"},
      {"decimal(65,30)", "decimal(65,30)"},
      {"binary(16)", "binary(16)"},
      {"varbinary(300)", "varbinary(300)"},
      {"bit(64)", "bit(64)"},
      {"enum(2)", "varchar(2)"},
      {"enum('G','PG-13','it''s')", "enum('G','PG-13','it''s')"},
      {"set('A','enum','it''s')", "set('A','enum','it''s')"},
      {"datetime(6)", "datetime(6)"},
      {"timestamp(6)", "timestamp(6)"},
      {"time(3)", "time(3)"},
      {"year(4)", "year(4)"},
      {"json", "json"},
      {"geometry", "geometry"},
      {"longtext", "longtext"},
      {"mediumblob", "mediumblob"},
      {"varchar(30000)", "varchar(30000)"},
  };
  TNameValueList types;
  // Name and type are the same text, and results are compared by position, so ConvertTypes must
  // keep the input order.
  for (const auto& c : cases) types.Set(c.source, c.source);
  const TNameValueList converted = map.ConvertTypes(types);
  ASSERT_EQ(converted.Count(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(converted.Items()[i].first, cases[i].source);
    EXPECT_EQ(converted.Items()[i].second, cases[i].target) << cases[i].source;
  }
}

// Examples of the neutral route: a missing size becomes 255, and a size that is not a number, or
// is zero, is also replaced by 255. Empty decimal sizes are dropped, varchar beyond the limit
// turns into text, and an unknown type becomes varchar keeping its size.
TEST(DBFieldTypeMap, CrossKindGoesThroughNeutralTypesWithLengthRules) {
  TDBFieldTypeMap map;
  map.SetSourceDBType("mysql");
  map.SetDestDBType("mysql");
  const TypeCase cases[] = {
      {"varchar(50)", "nvarchar(50)"},  // varchar -> nvarchar -> MySQL's nvarchar
      {"int(10) unsigned", "int(10) unsigned"},
      {"bool", "boolean"},
      {"blob", "longblob"},
      {"TEXT", "longtext"},
      {"enum", "nvarchar(255)"},  // no size: 255
      {"char", "char(255)"},
      {"varchar(30000)", "text"},         // beyond 21845 characters
      {"varchar(abc)", "nvarchar(255)"},  // size not a number: replaced
      {"decimal(,)", "decimal"},
      {"binary(0)", "binary(255)"},
      {"set", "int"},
      {"no_such_type(7)", "varchar(7)"},  // unknown -> other -> varchar, size kept
  };
  for (const auto& c : cases) EXPECT_EQ(map.ConvertType(c.source), c.target) << c.source;
}

TEST(DBFieldTypeMap, UnknownKindKeepsTheEarlierTable) {
  TDBFieldTypeMap map;
  map.SetSourceDBType("mysql");
  map.SetDestDBType("mysql");
  // An unrecognised kind is ignored; tinytext still mapping to longtext shows the mysql table is
  // still active.
  map.SetSourceDBType("Informix");
  map.SetDestDBType("Informix");
  EXPECT_EQ(map.SourceDBType(), "mysql");
  EXPECT_EQ(map.DestDBType(), "mysql");
  EXPECT_EQ(map.ConvertType("tinytext"), "longtext");
}

// Types unknown to the source's empty table become varchar: varchar2(40) keeps its size 40, while
// number(10,2) gets varchar(255).
TEST(DBFieldTypeMap, OtherKindSourceIntoMysqlUsesOtherEntry) {
  TDBFieldTypeMap map;
  map.SetSourceDBType("Oracle");  // a known kind whose table this product leaves empty
  map.SetDestDBType("MySQL");
  TNameValueList types;
  types.Set("a", "number(10,2)");
  types.Set("b", "varchar2(40)");
  const TNameValueList converted = map.ConvertTypes(types);
  EXPECT_EQ(converted.Get("a"), "varchar(255)");
  EXPECT_EQ(converted.Get("b"), "varchar(40)");
}

}  // namespace
}  // namespace ferrox

/*
 * Tests parsing of the server's CREATE TABLE text into columns, primary key, indexes, foreign
 * keys, checks and table options. It also tests rewrites for another server: renaming collations,
 * parenthesizing function-call defaults and picking the closest available collation. In the
 * statement below, commas, parentheses and quotes sit inside names, strings and comments, so a
 * parser that ignored quoting and nesting would split parts wrongly.
 */
#include "db/mysql_table_definition.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace ferrox {
namespace {

using ::testing::ElementsAre;

// As MariaDB writes it: names, comments and defaults that hold commas, parentheses and quotes
// must not split a part.
const char* const kStatement =
    "CREATE TABLE `od``d, (t)` (\n"
    "  `id` int(11) NOT NULL AUTO_INCREMENT,\n"
    "  `note` varchar(20) DEFAULT 'n/a (none), ''x''' COMMENT 'a, b)',\n"
    "  `g` int(11) GENERATED ALWAYS AS (`id` * 2) VIRTUAL,\n"
    "  `pid` int(11) DEFAULT NULL CHECK (`pid` > 0),\n"
    "  PRIMARY KEY (`pid`,`id`),\n"
    "  UNIQUE KEY `uq` (`note`(5) DESC,`id`),\n"
    "  KEY `ix_id` (`id`),\n"
    "  FULLTEXT KEY `ft` (`note`),\n"
    "  CONSTRAINT `fk, 1` FOREIGN KEY (`pid`) REFERENCES `other`.`par``ent` (`id`) ON DELETE "
    "CASCADE,\n"
    "  CONSTRAINT `fk2` FOREIGN KEY (`pid`) REFERENCES `same` (`id`),\n"
    "  CONSTRAINT `CONSTRAINT_1` CHECK (`note` <> ',')\n"
    ") ENGINE=InnoDB AUTO_INCREMENT=7 DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin "
    "COMMENT='t, (x)'";

// Backquoted names come back unquoted with doubled backquotes undone. The generated column and the
// column with an inline CHECK both count among the four columns, so only the named CONSTRAINT_1
// check is a table check. A foreign key without a schema gives an empty ReferencedSchema, and
// FirstIndexColumn drops prefix length and direction.
TEST(MysqlTableDefinitionTest, ParseSplitsTheServersStatementIntoItsParts) {
  const auto definition = TMysqlTableDefinition::Parse(kStatement);
  EXPECT_EQ(definition.TableName, "od`d, (t)");
  ASSERT_EQ(definition.Columns.size(), 4u);
  EXPECT_EQ(definition.Columns[1].Name, "note");
  EXPECT_EQ(definition.Columns[1].Text,
            "`note` varchar(20) DEFAULT 'n/a (none), ''x''' COMMENT 'a, b)'");
  EXPECT_EQ(definition.PrimaryKey, "PRIMARY KEY (`pid`,`id`)");
  ASSERT_EQ(definition.Indexes.size(), 3u);
  EXPECT_EQ(definition.Indexes[0].Text, "UNIQUE KEY `uq` (`note`(5) DESC,`id`)");
  EXPECT_EQ(FirstIndexColumn(definition.Indexes[0].Text), "note");
  EXPECT_EQ(definition.Indexes[2].Name, "ft");
  ASSERT_EQ(definition.ForeignKeys.size(), 2u);
  const auto& key = definition.ForeignKeys[0];
  EXPECT_EQ(key.Name, "fk, 1");
  EXPECT_EQ(key.Columns, "(`pid`)");
  EXPECT_EQ(key.ReferencedSchema, "other");
  EXPECT_EQ(key.ReferencedTable, "par`ent");
  EXPECT_EQ(key.Rest, "(`id`) ON DELETE CASCADE");
  EXPECT_EQ(definition.ForeignKeys[1].ReferencedSchema, "");
  EXPECT_EQ(definition.ForeignKeys[1].ReferencedTable, "same");
  ASSERT_EQ(definition.Checks.size(), 1u);
  EXPECT_EQ(definition.Checks[0].Name, "CONSTRAINT_1");
  EXPECT_EQ(definition.Options,
            "ENGINE=InnoDB AUTO_INCREMENT=7 DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_bin "
            "COMMENT='t, (x)'");
}

TEST(MysqlTableDefinitionTest, ReplaceCollationsChangesOnlyCollationNamesOutsideQuotes) {
  const std::string text =
      "`a` varchar(5) CHARACTER SET utf8mb4 COLLATE utf8mb4_0900_ai_ci COMMENT 'COLLATE x' "
      "/*!80023 COLLATE y */) COLLATE=latin1_bin";
  EXPECT_EQ(ReplaceCollations(text, [](const std::string& name) { return "<" + name + ">"; }),
            "`a` varchar(5) CHARACTER SET utf8mb4 COLLATE <utf8mb4_0900_ai_ci> COMMENT 'COLLATE x' "
            "/*!80023 COLLATE y */) COLLATE=<latin1_bin>");
}

// Only a default that is a bare function call gets parentheses. Literals, already-parenthesized
// expressions, NULL, bit literals and current_timestamp with a precision stay as they are, and a
// DEFAULT inside a comment is ignored.
TEST(MysqlTableDefinitionTest, ParenthesizedDefaultWrapsOnlyFunctionCalls) {
  const struct {
    const char* column;
    const char* forMysql;
  } cases[] = {
      {"`u` varchar(36) DEFAULT uuid()", "`u` varchar(36) DEFAULT (uuid())"},
      {"`d` date DEFAULT curdate() COMMENT 'DEFAULT x()'",
       "`d` date DEFAULT (curdate()) COMMENT 'DEFAULT x()'"},
      {"`n` int DEFAULT (1 + 1)", "`n` int DEFAULT (1 + 1)"},
      {"`t` varchar(9) DEFAULT 'f(x)'", "`t` varchar(9) DEFAULT 'f(x)'"},
      {"`ts` timestamp(3) DEFAULT current_timestamp(3) ON UPDATE current_timestamp(3)",
       "`ts` timestamp(3) DEFAULT current_timestamp(3) ON UPDATE current_timestamp(3)"},
      {"`b` bit(2) DEFAULT b'01'", "`b` bit(2) DEFAULT b'01'"},
      {"`x` int DEFAULT NULL", "`x` int DEFAULT NULL"},
  };
  for (const auto& c : cases) EXPECT_EQ(ParenthesizedDefault(c.column), c.forMysql) << c.column;
}

// The charset is always kept. A 0900 name takes the uca1400 collation with the same ai/as and
// ci/cs suffix, a language variant falls back to the plain uca1400_ai_ci, and a 0900 bin name maps
// to the charset's _bin. An unknown name takes a collation of the same charset and sensitivity:
// for _ci, the entry marked true. A charset with no entries gives empty text.
TEST(MysqlTableDefinitionTest, ClosestCollationKeepsCharsetSensitivityAndUnicodeGeneration) {
  // As MariaDB 10.11 offers them.
  const std::vector<TCollationEntry> mariaDb = {
      {"utf8mb4_general_ci", "utf8mb4", true},
      {"utf8mb4_bin", "utf8mb4", false},
      {"utf8mb4_unicode_ci", "utf8mb4", false},
      {"utf8mb4_uca1400_ai_ci", "utf8mb4", false},
      {"utf8mb4_uca1400_as_cs", "utf8mb4", false},
      {"utf8mb4_uca1400_swedish_ai_ci", "utf8mb4", false},
      {"latin1_swedish_ci", "latin1", true},
      {"latin1_general_cs", "latin1", false},
  };
  const struct {
    const char* missing;
    const char* closest;
  } cases[] = {
      {"utf8mb4_0900_ai_ci", "utf8mb4_uca1400_ai_ci"},
      {"utf8mb4_0900_as_cs", "utf8mb4_uca1400_as_cs"},
      {"utf8mb4_0900_bin", "utf8mb4_bin"},
      {"utf8mb4_de_pb_0900_ai_ci", "utf8mb4_uca1400_ai_ci"},
      {"utf8mb4_nonesuch_ci", "utf8mb4_general_ci"},
      {"latin1_nonesuch_cs", "latin1_general_cs"},
      {"koi8r_general_ci", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ClosestCollation(c.missing, mariaDb), c.closest) << c.missing;
}

}  // namespace
}  // namespace ferrox

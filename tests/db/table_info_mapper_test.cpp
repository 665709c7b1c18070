/*
 * Checks TTableInfoMapper's default-value simplifier and MysqlColumnTypeText on fixed strings.
 * Then a fixture maps a real table, created in a test database, through the MySQL dictionary onto
 * a new schema and table name.
 */
#include "db/table_info_mapper.h"

#include <gtest/gtest.h>

#include "dac/test_database.h"
#include "db/mysql_db_dictionary.h"
#include "db/register_db_classes.h"

namespace ferrox {
namespace {

using testing::TestDatabase;

// Parentheses are stripped in layers, quotes are removed and doubled quotes undone, and N prefixes
// and ::casts are dropped. A nextval sequence default becomes empty, while bit literals stay as
// written.
TEST(TableInfoMapper, SimplifyDefaultValue) {
  const std::pair<const char*, const char*> cases[] = {
      {"(0)", "0"},
      {"((1))", "1"},
      {"'abc'", "abc"},
      {"0", "0"},
      {"CURRENT_TIMESTAMP", "CURRENT_TIMESTAMP"},
      {"'it''s'", "it's"},
      {"N'abc'", "abc"},
      {"'x'::text", "x"},
      {"nextval('seq_x'::regclass)", ""},
      {"b'101'", "b'101'"},
      {"", ""},
  };
  for (const auto& [text, simple] : cases)
    EXPECT_EQ(TTableInfoMapper::SimplifyDefaultValue(text), simple) << text;
}

// Type text is lowercased and keeps its parameters. When the enum members are not given, maxLength
// supplies the width, so "enum" with "7" gives enum(7).
TEST(TableInfoMapper, MysqlColumnTypeTextKeepsWhatHoldsTheValues) {
  struct Case {
    const char* columnType;
    const char* dataType;
    const char* maxLength;
    const char* text;
  } cases[] = {
      {"int(10) unsigned", "int", "", "int(10) unsigned"},
      {"BIGINT(20) UNSIGNED ZEROFILL", "bigint", "", "bigint(20) unsigned zerofill"},
      {"binary(16)", "binary", "16", "binary(16)"},
      {"bit(64)", "bit", "", "bit(64)"},
      {"datetime(6)", "datetime", "", "datetime(6)"},
      {"enum('a','bc')", "enum", "2", "enum('a','bc')"},
      {"ENUM('G','PG-13')", "enum", "5", "enum('G','PG-13')"},
      {"enum", "enum", "7", "enum(7)"},  // members not given: only the width is known
      {"set('A','b','It''s')", "set", "10", "set('A','b','It''s')"},
      {"SET('X')", "set", "1", "set('X')"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MysqlColumnTypeText(c.columnType, c.dataType, c.maxLength), c.text) << c.columnType;
}

class TableInfoMapperTest : public ::testing::Test {
 protected:
  // Classes are registered and the dictionary is bound to the test connection before each test.
  void SetUp() override {
    RegisterDBClasses();
    dictionary_.SetConnection(&db_.Connection());
  }

  TestDatabase db_{"mapper"};
  TMysqlDBDictionary dictionary_;
};

// ix_note and ix_mix include the text column note, so only uq_id and ix_n remain. The
// auto-increment id joins k in the key. Defaults come back unquoted, with 'it''s' becoming it's.
TEST_F(TableInfoMapperTest, MapsSourceTableOntoTarget) {
  db_.Connection().ExecSQL(
      "CREATE TABLE src (k int NOT NULL, id bigint unsigned NOT NULL AUTO_INCREMENT, "
      "e enum('a','bc') DEFAULT 'bc', st set('A','b') DEFAULT 'A', b binary(16), "
      "note text, n varchar(20) DEFAULT 'it''s', t6 timestamp(6) NULL DEFAULT "
      "CURRENT_TIMESTAMP(6), "
      "PRIMARY KEY (k), UNIQUE KEY uq_id (id), KEY ix_note (note(10)), "
      "KEY ix_mix (n, note(5)), KEY ix_n (n))");
  TTableInfoMapper mapper(dictionary_);
  auto info = mapper.Map("MySQL", db_.Schema(), "dst", "target_schema", "Mysql", "src");
  EXPECT_EQ(info->Schema, "target_schema");
  EXPECT_EQ(info->TableName, "dst");
  EXPECT_EQ(info->FieldTypes.Text(),
            "k=int(11)\r\nid=bigint(20) unsigned\r\ne=enum('a','bc')\r\nst=set('A','b')\r\n"
            "b=binary(16)\r\nnote=text\r\nn=varchar(20)\r\nt6=timestamp(6)\r\n");
  EXPECT_EQ(info->DefaultValues.Get("e"), "bc");
  EXPECT_EQ(info->DefaultValues.Get("st"), "A");
  EXPECT_EQ(info->DefaultValues.Get("n"), "it's");
  // Indexes with a text column are left out; the auto-increment column joins the key.
  EXPECT_EQ(info->Indexes.Text(), "uq_id=id\r\nix_n=n\r\n");
  EXPECT_EQ(info->IndexKinds.Text(), "uq_id=UNIQUE\r\nix_n=NON_UNIQUE\r\n");
  EXPECT_EQ(info->PrimaryKeys.Text(), "k=-1\r\nid=-1\r\n");
}

}  // namespace
}  // namespace ferrox

/*
 * Builds hand-made table descriptions with MakeInfo and AddIndex, hands them to a
 * TMysqlTableCreator by pointer, and compares the create-table text, the index statements and the
 * full script with exact strings. Each creator gets SetTableInfo before BuildSql, and building can
 * rewrite the description's not-null flags, as one test shows. Other tests cover name cleaning and
 * checking, the dialect's type lists, the configured default type, creation by kind name, and the
 * errors raised when the description or executor is missing.
 */
#include "db/table_creator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/global_store.h"
#include "db/db_helper.h"
#include "db/register_db_classes.h"

namespace ferrox {
namespace {

using ::testing::ElementsAre;
using ::testing::MatchesRegex;

/// A column of a hand-made description.
struct Column {
  // The defaults give a nullable, non-key column with no default value and no auto-increment, so
  // most cases list only a name and a type.
  Column(std::string name, std::string type, bool key = false, bool autoIncrement = false,
         std::string defaultValue = "", bool notNull = false)
      : name(std::move(name)),
        type(std::move(type)),
        key(key),
        autoIncrement(autoIncrement),
        defaultValue(std::move(defaultValue)),
        notNull(notNull) {}
  std::string name;
  std::string type;
  bool key;
  bool autoIncrement;
  std::string defaultValue;
  bool notNull;
};

// Flags are stored as text, "-1" for true and "0" for false. Only key columns enter PrimaryKeys,
// so a description without key columns has no key at all. FieldNames keeps the given order, and
// the column lines and composite key list follow it.
TTableInfo MakeInfo(const std::string& schema, const std::string& table,
                    const std::vector<Column>& columns) {
  TTableInfo info;
  info.Schema = schema;
  info.TableName = table;
  for (const Column& c : columns) {
    info.FieldNames.push_back(c.name);
    info.FieldTypes.Set(c.name, c.type);
    info.NotNulls.Set(c.name, c.notNull ? "-1" : "0");
    if (c.key) info.PrimaryKeys.Set(c.name, "-1");
    info.AutoIncrements.Set(c.name, c.autoIncrement ? "-1" : "0");
    info.DefaultValues.Set(c.name, c.defaultValue);
  }
  return info;
}

// Indexes maps an index name to its comma-separated column list, and IndexKinds maps the same name
// to UNIQUE or NON_UNIQUE.
void AddIndex(TTableInfo& info, const std::string& name, const std::string& columns, bool unique) {
  info.Indexes.Set(name, columns);
  info.IndexKinds.Set(name, unique ? "UNIQUE" : "NON_UNIQUE");
}

// The key column gets not null and AUTO_INCREMENT, the constraint is named pk_ plus the table
// name, and lines end in \r\n. The double and trailing spaces are part of the produced text and
// are compared exactly.
TEST(MysqlTableCreator, CreateTableTextOfKeyedTable) {
  TTableInfo info = MakeInfo(
      "s", "t", {{"id", "int", true, true, ""}, {"name", "varchar(50)", false, false, "abc"}});
  TMysqlTableCreator creator;
  creator.SetTableInfo(&info);
  creator.BuildSql();
  // The full script is each statement followed by \r\n; with no indexes it is the table text
  // alone.
  EXPECT_EQ(creator.CreateTableSql(),
            "create table `s`.`t` (\r\n"
            "`id` int not null  AUTO_INCREMENT,\r\n"
            "`name` varchar(50) DEFAULT 'abc' ,\r\n"
            "CONSTRAINT `pk_t` PRIMARY KEY(`id`)\r\n"
            ") default charset utf8mb4 COLLATE utf8mb4_general_ci");
  EXPECT_TRUE(creator.CreateIndexSqls().empty());
  EXPECT_EQ(creator.GetFullSql(), creator.CreateTableSql() + "\r\n");
}

// Without a key the last column line carries no comma, and an empty schema leaves the table name
// unqualified.
TEST(MysqlTableCreator, TableWithoutKeyEndsLastColumnWithoutComma) {
  TTableInfo info = MakeInfo("", "plain", {{"a", "int"}, {"b", ""}});
  TMysqlTableCreator creator;
  creator.SetTableInfo(&info);
  creator.BuildSql();
  // A column without type takes the default type.
  EXPECT_EQ(creator.CreateTableSql(),
            "create table `plain` (\r\n`a` int,\r\n`b` varchar(255)\r\n) default charset utf8mb4 "
            "COLLATE utf8mb4_general_ci");
}

// Names are backquoted and an inner backquote is doubled. Key columns get not null although
// MakeInfo left notNull false. The constraint name drops the space and turns '-' into '_': "order
// lines-2024`x" becomes pk_orderlines_2024``x.
TEST(MysqlTableCreator, CompositeKeyAndNamesThatNeedQuoting) {
  TTableInfo info = MakeInfo("my shop", "order lines-2024`x",
                             {{"order id", "int unsigned", true}, {"line`no", "smallint", true}});
  TMysqlTableCreator creator;
  creator.SetTableInfo(&info);
  creator.BuildSql();
  EXPECT_EQ(creator.CreateTableSql(),
            "create table `my shop`.`order lines-2024``x` (\r\n"
            "`order id` int unsigned not null ,\r\n"
            "`line``no` smallint not null ,\r\n"
            "CONSTRAINT `pk_orderlines_2024``x` PRIMARY KEY(`order id`,`line``no`)\r\n"
            ") default charset utf8mb4 COLLATE utf8mb4_general_ci");
}

// ix_id_c, which holds the key column id, yields no statement, and "ix c.d" is cleaned to ixc_d.
// Before building, a, b and d are not null. a stays so because it is alone in uq_a. b shares uq_ab
// with a, and d is only in a non-unique index, so both lose the flag.
TEST(MysqlTableCreator, IndexTextsSkipKeyColumnsAndRebuildNotNulls) {
  TTableInfo info = MakeInfo("s", "t",
                             {{"id", "int", true},
                              {"a", "int", false, false, "", true},
                              {"b", "int", false, false, "", true},
                              {"c", "varchar(10)"},
                              {"d", "date", false, false, "", true}});
  AddIndex(info, "uq_ab", "a,b", true);
  AddIndex(info, "uq_a", "a", true);
  AddIndex(info, "uq_c", "c", true);
  AddIndex(info, "ix_id_c", "id,c", false);
  AddIndex(info, "ix c.d", "c,d", false);
  TMysqlTableCreator creator;
  creator.SetTableInfo(&info);
  creator.BuildSql();
  EXPECT_THAT(creator.CreateIndexSqls(),
              ElementsAre("create unique index `uq_ab` on `s`.`t` (`a`,`b`)",
                          "create unique index `uq_a` on `s`.`t` (`a`)",
                          "create unique index `uq_c` on `s`.`t` (`c`)",
                          "create index `ixc_d` on `s`.`t` (`c`,`d`)"));
  // Keys and not-null columns alone in a unique index are not null; a nullable unique column
  // stays nullable (it may hold many NULLs); other not-null flags are dropped.
  EXPECT_EQ(info.NotNulls.Text(), "id=-1\r\na=-1\r\n");
  EXPECT_THAT(creator.CreateTableSql(), ::testing::HasSubstr("`a` int not null ,"));
  EXPECT_THAT(creator.CreateTableSql(), ::testing::HasSubstr("`b` int,"));
  EXPECT_THAT(creator.CreateTableSql(), ::testing::HasSubstr("`c` varchar(10),"));
  // The script is the table text, then each index statement in the order the indexes were added,
  // each ending in \r\n.
  EXPECT_EQ(creator.GetFullSql(), creator.CreateTableSql() + "\r\n" + creator.CreateIndexSqls()[0] +
                                      "\r\n" + creator.CreateIndexSqls()[1] + "\r\n" +
                                      creator.CreateIndexSqls()[2] + "\r\n" +
                                      creator.CreateIndexSqls()[3] + "\r\n");
}

// "idx a" cleans to "idxa", so the second index collides with it and is renamed i_ plus one or two
// random digits. A regex is used because the digits vary.
TEST(MysqlTableCreator, RepeatedIndexNameGetsRandomSuffix) {
  TTableInfo info = MakeInfo("", "t", {{"a", "int"}, {"b", "int"}});
  AddIndex(info, "idx a", "a", false);
  AddIndex(info, "idxa", "b", false);
  TMysqlTableCreator creator;
  creator.SetTableInfo(&info);
  creator.BuildSql();
  ASSERT_EQ(creator.CreateIndexSqls().size(), 2u);
  EXPECT_EQ(creator.CreateIndexSqls()[0], "create index `idxa` on `t` (`a`)");
  EXPECT_THAT(creator.CreateIndexSqls()[1],
              MatchesRegex("create index `i_[0-9][0-9]?` on `t` \\(`b`\\)"));
}

// Timestamp defaults become CURRENT_TIMESTAMP with its precision plus null, and an empty default
// gives only null. Datetime and date defaults become NOW(), or NOW(6) for datetime(6). b'...' bit
// literals and the boolean 1 stay bare. Other bit text, numbers and strings are quoted, with quote
// and backslash escaped by a backslash.
TEST(MysqlTableCreator, DefaultClauseByBaseType) {
  struct Case {
    const char* type;
    const char* defaultValue;
    const char* line;
  } cases[] = {
      {"timestamp", "2000-01-01 00:00:00", "`c` timestamp DEFAULT CURRENT_TIMESTAMP  null,"},
      {"timestamp(6)", "CURRENT_TIMESTAMP(6)",
       "`c` timestamp(6) DEFAULT CURRENT_TIMESTAMP(6)  null,"},
      {"timestamp", "", "`c` timestamp null,"},
      {"datetime", "CURRENT_TIMESTAMP", "`c` datetime DEFAULT NOW() ,"},
      {"datetime(6)", "6", "`c` datetime(6) DEFAULT NOW(6) ,"},
      {"date", "2000-01-01", "`c` date DEFAULT NOW() ,"},
      {"bit(64)", "b'101'", "`c` bit(64) DEFAULT b'101' ,"},
      {"boolean", "1", "`c` boolean DEFAULT 1 ,"},
      {"bit", "1); drop table x; --", "`c` bit DEFAULT '1); drop table x; --' ,"},
      {"int unsigned", "5", "`c` int unsigned DEFAULT '5' ,"},
      {"varchar(20)", "it's \\ here", "`c` varchar(20) DEFAULT 'it\\'s \\\\ here' ,"},
      {"set('a','b')", "a,b", "`c` set('a','b') DEFAULT 'a,b' ,"},
  };
  for (const auto& c : cases) {
    // Column z follows c, so c's line is never last and always ends with a comma.
    TTableInfo info =
        MakeInfo("", "t", {{"c", c.type, false, false, c.defaultValue}, {"z", "int"}});
    TMysqlTableCreator creator;
    creator.SetTableInfo(&info);
    creator.BuildSql();
    // The surrounding \r\n make the match cover the whole column line.
    EXPECT_THAT(creator.CreateTableSql(),
                ::testing::HasSubstr(std::string("\r\n") + c.line + "\r\n"))
        << c.type << " " << c.defaultValue;
  }
}

// ASCII letters are lowercased and outer spaces trimmed. Brackets, double quotes, ASCII
// parentheses, '#', '$' and single quotes are removed, while inner spaces, other punctuation, tabs
// and full-width parentheses become '_'. The result is cut to 64 characters. Field and table
// cleaning agree on every case.
TEST(MysqlTableCreator, CleanNames) {
  TMysqlTableCreator creator;
  const std::pair<std::string, std::string> cases[] = {
      {"Order Date (EUR)", "order_date_eur"},
      {"  [My] \"Table\"  ", "my_table"},
      {"a.b,c;d:e-f+g|h/i\tj", "a_b_c_d_e_f_g_h_i_j"},
      {"x#$'y", "xy"},
      {"x\xEF\xBC\x88y\xEF\xBC\x89", "x_y_"},  // full-width parentheses
      {"Größe", "größe"},                      // only ASCII letters change case
      {std::string(70, 'A'), std::string(64, 'a')},
  };
  for (const auto& [name, cleaned] : cases) {
    EXPECT_EQ(creator.CleanFieldName(name), cleaned) << name;
    EXPECT_EQ(creator.CleanTableName(name), cleaned) << name;
  }
  // Cut in characters, never inside a UTF-8 sequence.
  std::string longName;
  // 70 two-byte characters (140 bytes) are cut to 64 characters, 128 bytes, so the last sequence
  // stays whole.
  for (int i = 0; i < 70; ++i) longName += "\xC3\xA9";
  std::string expected;
  for (int i = 0; i < 64; ++i) expected += "\xC3\xA9";
  EXPECT_EQ(creator.CleanTableName(longName), expected);
}

// 64 characters pass and 65 fail. The forbidden-character messages are compared as exact text.
// Brackets and double quotes pass the check because cleaning removes them.
TEST(MysqlTableCreator, CheckNamesReportLengthAndForbiddenCharacters) {
  TMysqlTableCreator creator;
  EXPECT_EQ(creator.CheckTableName(std::string(65, 't')), "Table Name length can not > 64.");
  EXPECT_EQ(creator.CheckTableName(std::string(64, 't')), "");
  EXPECT_EQ(creator.CheckFieldName(std::string(65, 'f')), "Field Name length can not > 64.");
  EXPECT_EQ(creator.CheckIndexName(std::string(65, 'i')), "Index Name length can not > 64.");
  EXPECT_EQ(creator.CheckTableName("a(b c#"), "Table Name can not contain char \" ( #    \".");
  EXPECT_EQ(creator.CheckFieldName("a-b"), "Field Name can not contain char \" -  \".");
  EXPECT_EQ(creator.CheckIndexName("ix<br>1"), "Index Name can not contain char \" <br>  \".");
  EXPECT_EQ(creator.CheckFieldName("order_date"), "");
  EXPECT_EQ(creator.CheckFieldName("[x]\"y\""), "");  // removed silently, not forbidden
}

TEST(MysqlTableCreator, DialectAnswers) {
  TMysqlTableCreator creator;
  EXPECT_EQ(creator.ColumnTypes().size(), 32u);
  EXPECT_EQ(creator.ColumnTypes().front(), "bigint");
  EXPECT_EQ(creator.ColumnTypes()[9], "decimal(18, 2)");
  EXPECT_EQ(creator.ColumnTypes().back(), "year");
  EXPECT_THAT(creator.LobTypes(),
              ElementsAre("binary", "blob", "tinyblob", "mediumblob", "longblob", "text",
                          "tinytext", "mediumtext", "longtext", "varbinary"));
  EXPECT_EQ(creator.DefaultColumnType(), "varchar(255)");
  EXPECT_EQ(creator.MaxTableNameLength(), 64);
  EXPECT_TRUE(creator.SupportsAutoIncrement());
  EXPECT_EQ(creator.Helper().QuoteName("a"), "`a`");
}

// The config is restored before the assertions, yet the creator still reports "text", so it reads
// the default type when it is constructed.
TEST(MysqlTableCreator, DefaultTypeComesFromConfigWhenSet) {
  const std::string saved = GlobalStore().Config.DefaultFieldType;
  GlobalStore().Config.DefaultFieldType = "text";
  TMysqlTableCreator creator;
  GlobalStore().Config.DefaultFieldType = saved;
  EXPECT_EQ(creator.DefaultColumnType(), "text");
  TTableInfo info = MakeInfo("", "t", {{"a", ""}});
  creator.SetTableInfo(&info);
  creator.BuildSql();
  EXPECT_THAT(creator.CreateTableSql(), ::testing::HasSubstr("`a` text\r\n"));
}

// RegisterDBClasses must run first. The kind name matches in either letter case, and an unknown
// kind throws Error.
TEST(MysqlTableCreator, CreatedByNameForTheKind) {
  RegisterDBClasses();
  EXPECT_EQ(NewTableCreator("MySQL")->ClassName(), "TMysqlTableCreator");
  EXPECT_EQ(NewTableCreator("Mysql")->ClassName(), "TMysqlTableCreator");
  EXPECT_THROW(NewTableCreator("Informix"), Error);
}

// BuildSql throws without a description, and CreateTable throws when a description is set but no
// executor is.
TEST(MysqlTableCreator, CreatingWithoutExecutorOrDescriptionRaises) {
  TMysqlTableCreator creator;
  EXPECT_THROW(creator.BuildSql(), Error);
  TTableInfo info = MakeInfo("", "t", {{"a", "int"}});
  creator.SetTableInfo(&info);
  EXPECT_THROW(creator.CreateTable(), Error);
}

}  // namespace
}  // namespace ferrox

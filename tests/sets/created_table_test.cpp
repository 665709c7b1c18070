// Tables a many-table session creates ("To Be Created") hold what their source tables hold and
// behave as they do: the built program runs a session file against the test server, and the
// copies are compared with their sources through INFORMATION_SCHEMA and by use.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sets/set_session_support.h"
#include "support/test_env.h"

namespace ferrox {
namespace {

using ::testing::HasSubstr;
using testing::QuoteIdentifier;
using testing::TempDir;
using testing::TestDatabase;

// Each table stands for a group of what a created table must keep.
const char* const kSourceTables[] = {
    "create table parent (id int primary key, name varchar(20))",
    // Collations (a case-sensitive key), character sets, comments, a foreign key into the set
    // and one out of it.
    "create table t_chars (k varchar(10) character set utf8mb4 collate utf8mb4_bin not null"
    " primary key comment 'case, (kept)', l varchar(10) character set latin1 collate"
    " latin1_german2_ci, pid int, oid int,"
    " constraint fk_parent foreign key (pid) references parent (id) on delete cascade,"
    " constraint fk_outside foreign key (oid) references outside (id))"
    " default charset=utf8mb4 collate=utf8mb4_unicode_ci comment='chars, (all)'",
    // Defaults of every form, NOT NULL, ON UPDATE, an AUTO_INCREMENT counter above the rows.
    "create table t_defaults (id int unsigned not null auto_increment primary key,"
    " note varchar(30) not null default 'n/a (none)', quoted varchar(30) default 'it''s \"x\"',"
    " day date not null default '2020-01-02', uid varchar(36) default (uuid()),"
    " n decimal(6,2) default (1 + 1), ts timestamp(3) not null default current_timestamp(3)"
    " on update current_timestamp(3), nl int null default null)",
    // Checks on a column and on the table.
    "create table t_checks (id int primary key, qty int not null check (qty >= 0), lo int,"
    " hi int, constraint lo_hi check (lo <= hi))",
    // Generated columns, virtual and stored, one of them indexed.
    "create table t_generated (id int primary key, a int not null, g int as (a * 2) virtual,"
    " s varchar(20) as (concat('s', a)) stored, key ix_s (s))",
    // Index kinds, prefixes, descending parts, the key's column order, a unique index holding a
    // key column, an AUTO_INCREMENT column that does not lead the key.
    "create table t_indexes (a int not null auto_increment, b int not null,"
    " c varchar(40) not null, tx text, geo point not null, primary key (b, a),"
    " unique key uq_a_c (a, c), key ix_prefix_desc (c(5) desc, tx(10)),"
    " fulltext key ft_tx (tx), spatial key sp_geo (geo))",
};

const char* const kSourceRows[] = {
    "insert into outside values (1)",
    "insert into parent values (1, 'one'), (2, 'two')",
    "insert into t_chars values ('a', 'ä', 1, null), ('A', 'Ä', 1, 1), ('b', 'ß', 2, null)",
    "insert into t_defaults (note, ts) values ('x', '2001-01-01'), ('y', '2001-01-01')",
    "alter table t_defaults auto_increment = 5000",
    "insert into t_checks values (1, 5, 1, 2)",
    "insert into t_generated (id, a) values (1, 3), (2, 4)",
    "insert into t_indexes (a, b, c, tx, geo) values (1, 2, 'x', 'hello world', point(1, 2)),"
    " (2, 1, 'y', 'other text', point(3, 4))",
};

// t_chars comes before its parent: foreign keys are added once all rows are in.
const char* const kCopied[] = {"t_chars",  "parent",      "t_defaults",
                               "t_checks", "t_generated", "t_indexes"};
const char* const kKeys[] = {"k", "id", "id", "id", "id", "b"};

class CreatedTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& c = source_.Connection();
    c.ExecSQL("create table outside (id int primary key)");
    for (const char* sql : kSourceTables) c.ExecSQL(sql);
    for (const char* sql : kSourceRows) c.ExecSQL(sql);
  }

  std::string WriteSession(const std::string& items, const std::string& tableMaps) {
    const std::string file = dir_.File("created.ula");
    testing::WriteFileText(file,
                           "[Load]\nConvertType=TableSetToTableSet\nSourceType=TableSet\n"
                           "DestType=TableSet\nSourceSchema=" +
                               source_.Schema() + "\nSelectedItems=" + items +
                               "\nDestSchema=" + target_.Schema() +
                               "\nLoadType=Append\nTableMaps=" + tableMaps + "\nErrorsToAllow=0\n" +
                               testing::LogonSections(source_.Schema(), target_.Schema()));
    return file;
  }

  /// The answer of a query about schema.table: "$S" and "$T" stand for their literals.
  std::string Describe(const std::string& query, const std::string& schema,
                       const std::string& table) {
    auto& c = source_.Connection();
    std::string sql = query;
    sql.replace(sql.find("$S"), 2, "'" + c.EscapeString(schema) + "'");
    sql.replace(sql.find("$T"), 2, "'" + c.EscapeString(table) + "'");
    return c.QueryScalar(sql);
  }

  TempDir dir_;
  TestDatabase source_{"crtsrc"};
  TestDatabase target_{"crtdst"};
};

TEST_F(CreatedTableTest, CreatedTablesKeepTheSourceStructureAndBehaveAlike) {
  std::string items, maps;
  for (const char* table : kCopied) {
    items += std::string(items.empty() ? "" : ",") + table;
    maps += std::string(maps.empty() ? "" : "|") + "-1;" + table + ";To Be Created";
  }
  std::string log;
  ASSERT_EQ(testing::RunProgram(WriteSession(items, maps), &log), 0) << log;
  EXPECT_THAT(log, HasSubstr("Foreign key fk_outside of " + target_.Schema() +
                             ".t_chars is not created: it references " + source_.Schema() +
                             ".outside, which is not among the copied tables."));

  auto& c = source_.Connection();
  c.ExecSQL("set session group_concat_max_len = 100000");
  // What INFORMATION_SCHEMA tells of each table, the same for source and copy.
  const char* const kStructure[] = {
      "select group_concat(concat_ws('|', column_name, column_type, is_nullable,"
      " ifnull(column_default, '-'), extra, ifnull(character_set_name, '-'),"
      " ifnull(collation_name, '-'), column_comment, ifnull(generation_expression, '-'))"
      " order by ordinal_position separator '\\n') from information_schema.columns"
      " where table_schema = $S and table_name = $T",
      "select group_concat(concat_ws('|', index_name, non_unique, seq_in_index, column_name,"
      " ifnull(sub_part, '-'), index_type, ifnull(collation, '-'))"
      " order by index_name, seq_in_index separator '\\n') from information_schema.statistics"
      " where table_schema = $S and table_name = $T",
      "select group_concat(concat(constraint_name, ':', check_clause) order by constraint_name)"
      " from information_schema.check_constraints where constraint_schema = $S and"
      " table_name = $T",
      "select concat_ws('|', engine, auto_increment, table_collation, table_comment)"
      " from information_schema.tables where table_schema = $S and table_name = $T",
  };
  // Every query describes something of some table, so an empty answer cannot pass for equal.
  std::vector<int> described(std::size(kStructure));
  for (std::size_t i = 0; i < std::size(kCopied); ++i) {
    EXPECT_TRUE(testing::SameRows(c, source_.Schema(), target_.Schema(), kCopied[i], kKeys[i]))
        << kCopied[i];
    for (std::size_t q = 0; q < std::size(kStructure); ++q) {
      const std::string expected = Describe(kStructure[q], source_.Schema(), kCopied[i]);
      described[q] += expected.empty() ? 0 : 1;
      EXPECT_EQ(Describe(kStructure[q], target_.Schema(), kCopied[i]), expected)
          << kCopied[i] << ": " << kStructure[q];
    }
  }
  EXPECT_THAT(described, ::testing::Each(::testing::Gt(0)));
  EXPECT_EQ(Describe("select group_concat(concat_ws(':', constraint_name, referenced_table_name,"
                     " delete_rule)) from information_schema.referential_constraints"
                     " where constraint_schema = $S and table_name = $T",
                     target_.Schema(), "t_chars"),
            "fk_parent:parent:CASCADE");

  // The copies at work, in order: each statement, then what a query answers ("error" when the
  // statement must be refused).
  auto& t = target_.Connection();
  const struct {
    const char* statement;
    const char* query;
    const char* answer;
  } uses[] = {
      {"insert into t_chars (k) values ('c'), ('C')",
       "select group_concat(k order by k)"
       " from t_chars",
       "A,C,a,b,c"},
      {"update t_defaults set note = 'z' where id = 1",
       "select ts > '2001-01-01' from t_defaults"
       " where id = 1",
       "1"},
      {"insert into t_defaults () values ()",
       "select concat_ws('|', id, note, quoted, day, length(uid), n, isnull(nl))"
       " from t_defaults where id = 5000",
       "5000|n/a (none)|it's \"x\"|2020-01-02|36|2.00|1"},
      {"insert into t_checks values (2, -1, 1, 2)", nullptr, "error"},
      {"insert into t_checks values (3, 1, 5, 2)", nullptr, "error"},
      {"insert into t_generated (id, a) values (3, 10)",
       "select concat(g, s) from t_generated"
       " where id = 3",
       "20s10"},
      {"insert into t_indexes (a, b, c, tx, geo) values (1, 9, 'x', '', point(0, 0))", nullptr,
       "error"},
      {"insert into t_indexes (b, c, tx, geo) values (7, 'z', 'hello again', point(5, 6))",
       "select group_concat(a order by a) from t_indexes where match(tx) against ('hello')", "1,3"},
      {"delete from parent where id = 1", "select group_concat(k order by k) from t_chars",
       "C,b,c"},
  };
  for (const auto& use : uses) {
    const std::string error = testing::ErrorOf([&] { t.ExecSQL(use.statement); });
    if (std::string(use.answer) == "error") {
      EXPECT_NE(error, "(no exception)") << use.statement;
    } else {
      EXPECT_EQ(error, "(no exception)") << use.statement;
      EXPECT_EQ(t.QueryScalar(use.query), use.answer) << use.statement;
    }
  }
}

TEST_F(CreatedTableTest, AForeignKeyTheCopiedRowsBreakIsLoggedAndFailsTheRun) {
  // The source holds a row its key would refuse (written while the server's checks were off).
  auto& c = source_.Connection();
  c.ExecSQL("set session foreign_key_checks = 0");
  c.ExecSQL(
      "create table orphans (id int primary key, pid int,"
      " constraint fk_orphan foreign key (pid) references parent (id))");
  c.ExecSQL("insert into orphans values (1, 99)");
  c.ExecSQL("set session foreign_key_checks = 1");
  std::string log;
  EXPECT_EQ(
      testing::RunProgram(
          WriteSession("orphans,parent", "-1;orphans;To Be Created|-1;parent;To Be Created"), &log),
      1);
  EXPECT_THAT(log, HasSubstr("Adding foreign key fk_orphan failed: "));
  EXPECT_THAT(log, HasSubstr("Statement: ALTER TABLE `" + target_.Schema() +
                             "`.`orphans` ADD CONSTRAINT `fk_orphan` FOREIGN KEY (`pid`)"));
  EXPECT_TRUE(testing::SameRows(c, source_.Schema(), target_.Schema(), "orphans", "id"));
}

TEST_F(CreatedTableTest, CopiesBesideTheirSourcesGetForeignKeysOfTheirOwn) {
  const std::string file = dir_.File("beside.ula");
  testing::WriteFileText(
      file,
      "[Load]\nConvertType=TableSetToTableSet\nSourceType=TableSet\nDestType=TableSet\n"
      "SourceSchema=" +
          source_.Schema() + "\nSelectedItems=t_chars,parent\nDestSchema=" + source_.Schema() +
          "\nLoadType=Append\nTableMaps=-1;t_chars;c_copy|-1;parent;p_copy\n"
          "ErrorsToAllow=0\n" +
          testing::LogonSections(source_.Schema(), source_.Schema()));
  std::string log;
  ASSERT_EQ(testing::RunProgram(file, &log), 0) << log;
  EXPECT_EQ(Describe("select group_concat(concat_ws(':', constraint_name, referenced_table_name))"
                     " from information_schema.referential_constraints"
                     " where constraint_schema = $S and table_name = $T",
                     source_.Schema(), "c_copy"),
            "c_copy_fk_parent:p_copy");
}

TEST_F(CreatedTableTest, ATableThatCannotBeCreatedLogsTheServersReasonAndTheStatement) {
  const std::string tooLong(70, 'x');
  std::string log;
  EXPECT_NE(testing::RunProgram(WriteSession("parent", "-1;parent;" + tooLong), &log), 0);
  EXPECT_THAT(log, HasSubstr("Creating table " + target_.Schema() + "." + tooLong + " failed: "));
  EXPECT_THAT(log, HasSubstr("Incorrect table name"));
  EXPECT_THAT(log, HasSubstr("Statement: CREATE TABLE `" + target_.Schema() + "`.`" + tooLong));
}

}  // namespace
}  // namespace ferrox

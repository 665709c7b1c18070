// Sessions of many tables run by the built program from their session files, against the test
// server: a schema copied into a schema ("TableSetToTableSet") and similar tables into one
// ("TableSetToTable").

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sets/set_session_support.h"
#include "support/test_env.h"

namespace ferrox {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::TempDir;
using testing::TestDatabase;

// Parallel arrays: kKeys[i] is the key column SameRows joins kTables[i] on, and "line no" is the
// key of the odd table.
const char* const kTables[] = {"t_keys", "t_types", "order items, 2024"};
const char* const kKeys[] = {"id", "id", "line no"};

// The program runs in a separate process, so each session file carries its own logon sections. The
// fixture only fills the source schema.
class TableSetToTableSetTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::CreateSourceTables(source_); }

  // A session copying the three source tables with the given load type; targets as given.
  std::string WriteSession(const std::string& loadType, const std::string& tableMaps) {
    const std::string file = dir_.File("tables.ula");
    testing::WriteFileText(file,
                           "[Load]\nConvertType=TableSetToTableSet\nSourceType=TableSet\n"
                           "DestType=TableSet\nSourceSchema=" +
                               source_.Schema() +
                               "\nSelectedItems=t_keys,t_types,\"order items, 2024\"\n"
                               "DestSchema=" +
                               target_.Schema() + "\nLoadType=" + loadType +
                               "\nTableMaps=" + tableMaps + "\nErrorsToAllow=0\n" +
                               testing::LogonSections(source_.Schema(), target_.Schema()));
    return file;
  }

  // The second entry writes the marker in lower case, so these runs also require it to be read
  // regardless of case.
  static std::string AllToBeCreated() {
    return "-1;t_keys;To Be Created|-1;t_types;to be created|-1;order items, 2024;To Be Created";
  }

  // Both schemas live on one server, so the source connection reaches the target through
  // schema-qualified names.
  void ExpectCopied() {
    auto& c = source_.Connection();
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_TRUE(testing::SameRows(c, source_.Schema(), target_.Schema(), kTables[i], kKeys[i]))
          << kTables[i];
      EXPECT_EQ(testing::IndexShapes(c, target_.Schema(), kTables[i]),
                testing::IndexShapes(c, source_.Schema(), kTables[i]))
          << kTables[i];
    }
  }

  TempDir dir_;
  TestDatabase source_{"setsrc"};
  TestDatabase target_{"setdst"};
};

TEST_F(TableSetToTableSetTest, MissingTargetsAreCreatedWithMappedTypesRowsAndIndexes) {
  std::string log;
  ASSERT_EQ(testing::RunProgram(WriteSession("Replace", AllToBeCreated()), &log), 0) << log;
  ExpectCopied();
  auto& c = source_.Connection();
  // The expected shapes show display widths as the server reports them, "-" for no default, the
  // enum default in quotes, and a trailing blank where extra is empty.
  EXPECT_THAT(testing::ColumnShapes(c, target_.Schema(), "t_types"),
              ElementsAre("id bigint(20) unsigned - ", "tx text NULL ", "bl blob NULL ",
                          "e enum('a','b','c') 'b' ", "st set('x','y','z') NULL ",
                          "u8 tinyint(3) unsigned NULL ", "u64 bigint(20) unsigned NULL ",
                          "bn binary(16) NULL ", "b64 bit(64) NULL ", "dt6 datetime(6) NULL ",
                          "nl varchar(10) NULL "));
  EXPECT_EQ(testing::ColumnShapes(c, target_.Schema(), "t_keys"),
            testing::ColumnShapes(c, source_.Schema(), "t_keys"));
}

// The first run creates and fills the targets. The changes then add a stale row, drop one row and
// alter every row of the odd table, so ExpectCopied passes only if the second run empties each
// target before copying.
TEST_F(TableSetToTableSetTest, ReplaceEmptiesExistingTargetsBeforeCopying) {
  ASSERT_EQ(testing::RunProgram(WriteSession("Replace", AllToBeCreated())), 0);
  auto& c = target_.Connection();
  c.ExecSQL("insert into t_keys (code) values ('stale')");
  c.ExecSQL("delete from t_types where id = 1");
  c.ExecSQL("update `order items, 2024` set `item name` = concat(`item name`, '!')");

  // The targets now exist: named explicitly, and once more as "To Be Created".
  std::string log;
  // This session uses the older form: "#" separators, LoadType 0, and T_TYPES in upper case for a
  // table that already exists.
  ASSERT_EQ(testing::RunProgram(WriteSession("0",
                                             "-1#t_keys#t_keys|-1#t_types#T_TYPES|"
                                             "-1#order items, 2024#To Be Created"),
                                &log),
            0)
      << log;
  ExpectCopied();
}

TEST_F(TableSetToTableSetTest, StructOnlyCreatesTablesAndIndexesWithoutRows) {
  std::string log;
  ASSERT_EQ(testing::RunProgram(WriteSession("Struct Only", AllToBeCreated()), &log), 0) << log;
  auto& c = source_.Connection();
  for (const char* table : kTables) {
    // Zero rows together with matching index shapes show the structure was made without data.
    EXPECT_EQ(testing::RowCount(c, target_.Schema(), table), 0) << table;
    EXPECT_EQ(testing::IndexShapes(c, target_.Schema(), table),
              testing::IndexShapes(c, source_.Schema(), table))
        << table;
  }
}

TEST_F(TableSetToTableSetTest, AChosenExistingTargetIsWrittenNotCreated) {
  // keys_copy gets the columns and indexes of t_keys, so the Append run can write into it. The 0
  // flag excludes t_types, so the target schema ends with exactly one table.
  target_.Connection().ExecSQL("create table keys_copy like " +
                               testing::QuoteIdentifier(source_.Schema()) + ".t_keys");
  std::string log;
  ASSERT_EQ(testing::RunProgram(WriteSession("Append", "-1;t_keys;keys_copy|0;t_types;x"), &log), 0)
      << log;
  auto& c = source_.Connection();
  // 3 is the number of rows CreateSourceTables inserts into t_keys.
  EXPECT_EQ(testing::RowCount(c, target_.Schema(), "keys_copy"), 3);
  EXPECT_EQ(c.QueryScalar("select count(*) from information_schema.tables where table_schema = '" +
                          target_.Schema() + "'"),
            "1")
      << "neither t_keys nor the excluded t_types is created";
}

// There is no SetUp: the test builds its own source and target tables.
class TableSetToTableTest : public ::testing::Test {
 protected:
  TempDir dir_;
  TestDatabase source_{"set1src"};
  TestDatabase target_{"set1dst"};
};

// Ids run on across the three tables, 0 to 5, each with amount id plus .25. The stale row 100 must
// be gone and all six rows present, so the target was emptied once before the first table and not
// again between tables.
TEST_F(TableSetToTableTest, SimilarTablesGoIntoOneTableTruncatedOnceForReplace) {
  auto& s = source_.Connection();
  int id = 0;
  for (const char* name : {"part_a", "part b", "part,c"}) {
    const std::string table = testing::QuoteIdentifier(name);
    s.ExecSQL("create table " + table +
              " (id int primary key, label varchar(20), amount "
              "decimal(10,2) unsigned)");
    for (int row = 0; row < 2; ++row, ++id) {
      s.ExecSQL("insert into " + table + " values (" + std::to_string(id) + ", '" + name + "', " +
                std::to_string(id) + ".25)");
    }
  }
  auto& t = target_.Connection();
  t.ExecSQL(
      "create table all_parts (id int primary key, label varchar(20), amount "
      "decimal(10,2) unsigned)");
  t.ExecSQL("insert into all_parts values (100, 'stale', 1)");

  const std::string file = dir_.File("parts.uls");
  testing::WriteFileText(
      file,
      "[Load]\nConvertType=TableSetToTable\nSourceType=TableSet\nDestType=Table\n"
      "SourceSchema=" +
          source_.Schema() +
          "\nSelectedItems=part_a,\"part b\",\"part,c\"\n"
          "DestSchema=" +
          target_.Schema() + "\nDestTable=all_parts\nLoadType=1\n" +
          testing::LogonSections(source_.Schema(), target_.Schema()));
  std::string log;
  ASSERT_EQ(testing::RunProgram(file, &log), 0) << log;
  EXPECT_EQ(t.QueryScalar("select group_concat(concat(id, ':', label, ':', amount) order by id)"
                          " from all_parts"),
            "0:part_a:0.25,1:part_a:1.25,2:part b:2.25,3:part b:3.25,4:part,c:4.25,5:part,c:5.25");
  // The log reports how many tables were copied.
  EXPECT_THAT(log, HasSubstr("Succeeded 3 tables"));
}

}  // namespace
}  // namespace ferrox

// Many-table sessions touch only the tables they were asked to write and lose no row: the built
// program runs session files against the test server.

#include <algorithm>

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

// A many-to-many session file: the source tables, the target schema and the map keys given.
std::string ManyToMany(const TestDatabase& source, const TestDatabase& target,
                       const std::string& selectedItems, const std::string& loadType,
                       const std::string& tableMaps, const std::string& fieldsMaps = "") {
  // Builds the [Load] section followed by logon sections for both schemas; TableMaps entries take
  // the form "-1;source;target" joined by "|", and the FieldsMaps key is written only when a field
  // map is given, so most cases leave it out entirely.
  return "[Load]\nConvertType=TableSetToTableSet\nSourceType=TableSet\nDestType=TableSet\n"
         "SourceSchema=" +
         source.Schema() + "\nSelectedItems=" + selectedItems + "\nDestSchema=" + target.Schema() +
         "\nLoadType=" + loadType + "\nTableMaps=" + tableMaps +
         (fieldsMaps.empty() ? "" : "\nFieldsMaps=" + fieldsMaps) + "\nErrorsToAllow=0\n" +
         testing::LogonSections(source.Schema(), target.Schema());
}

// Overwrites session.ula in the directory on every call, so a test that runs several sessions
// reuses one file; the result is whatever testing::RunProgram gives for it, which the tests
// compare with exit codes 0 and 1.
int RunSession(TempDir& dir, const std::string& text, std::string* log) {
  const std::string file = dir.File("session.ula");
  testing::WriteFileText(file, text);
  return testing::RunProgram(file, log);
}

// Each case gives the target a state the program must refuse; the run has to end with code 1, log
// the case's message and leave the target schema exactly as the setup made it.
TEST(SetTargetSafetyTest, ARefusedItemLeavesEveryTargetTableAsItWas) {
  // Column list for the target's own t_keys, shared by every case that creates that table
  // directly.
  const std::string keys =
      "(id int unsigned not null primary key, code varchar(20) not null, name varchar(100), qty "
      "int not null default 0, note text)";
  const struct {
    const char* name;
    std::vector<std::string> targetSetup;
    const char* loadType;
    const char* tableMaps;
    const char* fieldsMaps;
    // A substring the log must contain; it pins down which check refused the item.
    const char* message;
  } cases[] = {
      {"a view named like the source table",
       {"create table other (id int primary key, code varchar(20))",
        "insert into other values (7, 'kept'), (8, 'kept too')",
        "create view t_keys as select id, code from other"},
       "Replace",
       "-1;t_keys;t_keys",
       "",
       "is a view, not a table: nothing is written, cleared or deleted through it"},
      {"a table whose rows another table's foreign key deletes with its own",
       {"create table t_keys " + keys, "insert into t_keys values (1, 'old', null, 0, null)",
        "create table orders (id int primary key, k int unsigned,"
        " foreign key (k) references t_keys (id) on delete cascade)",
        "insert into orders values (1, 1)"},
       "Replace",
       "-1;t_keys;t_keys",
       "",
       ".orders (CASCADE). Nothing was cleared or written."},
      {"a field map naming a column the target no longer has",
       {"create table t_keys " + keys, "insert into t_keys values (1, 'old', null, 0, null)"},
       "Replace",
       "-1;t_keys;t_keys",
       "t_keys=-1;id;id;;0|-1;code;gone;;0",
       "The field map names the column \"gone\", which the target table"},
      {"a load type that does not exist",
       {"create table t_keys " + keys, "insert into t_keys values (1, 'old', null, 0, null)"},
       "Replcae",
       "-1;t_keys;t_keys",
       "",
       "Unknown load type \"Replcae\""},
      {"a map entry without a target",
       {"create table t_keys " + keys, "insert into t_keys values (1, 'old', null, 0, null)"},
       "Replace",
       "-1;t_keys;t_keys|-1;t_keys",
       "",
       "\"TableMaps\" entry 2 (\"-1;t_keys\")"},
      {"a map entry whose source is not a chosen table",
       {"create table t_keys " + keys, "insert into t_keys values (1, 'old', null, 0, null)"},
       "Replace",
       "-1;no_such;t_keys",
       "",
       "\"TableMaps\" entry 1: the source table \"no_such\" is not among the chosen"},
  };
  // Every case gets a fresh directory and fresh databases, so rows or tables left by one case
  // cannot satisfy or spoil the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    TestDatabase source{"safesrc"};
    TestDatabase target{"safedst"};
    testing::CreateSourceTables(source);
    for (const auto& sql : c.targetSetup) target.Connection().ExecSQL(sql);
    auto& connection = target.Connection();
    // Snapshot taken after setup and before the run; comparing it with the listing afterwards
    // catches any write, clear or delete made before the refusal.
    const auto before = testing::SchemaContents(connection, target.Schema());

    std::string log;
    EXPECT_EQ(
        RunSession(dir, ManyToMany(source, target, "t_keys", c.loadType, c.tableMaps, c.fieldsMaps),
                   &log),
        1)
        << log;
    EXPECT_THAT(log, HasSubstr(c.message));
    EXPECT_EQ(testing::SchemaContents(connection, target.Schema()), before);
  }
}

// Fixture whose directory and databases are built anew for each test; Rows always reads from
// target_.
class SetRowsTest : public ::testing::Test {
 protected:
  // Creates schema.table with the columns and rows given (values as SQL tuples).
  static void Table(TestDatabase& db, const std::string& table, const std::string& columns,
                    const std::string& rows = "") {
    // The name goes through QuoteIdentifier, so names such as x;y or b`q become tables of exactly
    // that name in the connection's schema, while columns are raw SQL.
    db.Connection().ExecSQL("create table " + QuoteIdentifier(table) + " " + columns);
    // With no rows the table stays empty, as all_parts does before its run.
    if (!rows.empty()) {
      db.Connection().ExecSQL("insert into " + QuoteIdentifier(table) + " values " + rows);
    }
  }

  // Joins each row's columns with ':' and the rows with ' ', ordered by the first column; two rows
  // (1,'one',10) and (2,'none',20) give "1:one:10 2:none:20".
  std::string Rows(const std::string& table, const std::string& columns) {
    return target_.Connection().QueryScalar(
        "select group_concat(concat_ws(':', " + columns + ") order by 1 separator ' ') from " +
        QuoteIdentifier(target_.Schema()) + "." + QuoteIdentifier(table));
  }

  TempDir dir_;
  TestDatabase source_{"rowsrc"};
  TestDatabase target_{"rowdst"};
};

TEST_F(SetRowsTest, NamesWithListSeparatorsCopyIntoTablesOfTheirOwnName) {
  // Each name holds a character that the session's list or map syntax could treat as a separator
  // or a quote.
  const std::string names[] = {"x;y", "a|b", "k=v", "h#1", "q\"t", "b`q", "s'q"};
  std::string selected;
  std::string maps;
  for (const auto& name : names) {
    Table(source_, name, "(id int primary key)", "(1), (2)");
    // Wraps the name in double quotes and doubles any inner double quote, so q"t is written as
    // "q""t".
    std::string quoted = "\"";
    for (char ch : name) quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    quoted += "\"";
    selected += (selected.empty() ? "" : ",") + quoted;
    maps += (maps.empty() ? "" : "|") + ("-1;" + quoted + ";To Be Created");
  }
  // The profile reader drops one pair of quotes round a whole value, as the program writes it.
  selected = "\"" + selected + "\"";
  // Tables named like the parts of those names hold rows no item may touch.
  const std::vector<std::string> partNames = {"x", "y", "a", "b", "k", "v",
                                              "h", "1", "q", "t", "s"};
  // Each part table gets one row, id 9; if an item were split at a separator and written to a
  // part, that row would change.
  for (const auto& part : partNames) Table(target_, part, "(id int primary key)", "(9)");
  const auto parts = testing::SchemaContents(target_.Connection(), target_.Schema());

  std::string log;
  ASSERT_EQ(RunSession(dir_, ManyToMany(source_, target_, selected, "Replace", maps), &log), 0)
      << log;
  // Each oddly named target table must hold exactly the two source rows, 1 and 2.
  for (const auto& name : names) EXPECT_EQ(Rows(name, "id"), "1 2") << name;
  // Keeps only the part tables' lines, taking the table name as the text before the first space,
  // so the newly created tables do not count against the snapshot.
  auto after = testing::SchemaContents(target_.Connection(), target_.Schema());
  std::erase_if(after, [&partNames](const std::string& line) {
    const std::string table = line.substr(0, line.find(' '));
    return std::find(partNames.begin(), partNames.end(), table) == partNames.end();
  });
  EXPECT_EQ(after, parts);
}

TEST_F(SetRowsTest, ManyToManyItemsLoseNoRow) {
  const struct {
    const char* name;
    // Each definition holds the column list, then " values " and the row tuples; the loop below
    // splits it there.
    std::vector<std::pair<std::string, std::string>> sourceTables;  // name, columns and rows
    std::vector<std::string> targetSetup;
    const char* loadType;
    const char* tableMaps;
    // Expected rows as "id:v" pairs joined by spaces in id order.
    std::vector<std::pair<std::string, std::string>> expected;  // table, rows
    const char* logLine;
  } cases[] = {
      {"two items into one target clear it once",
       {{"p1", "(id int primary key, v varchar(5)) values (1, 'a'), (2, 'b')"},
        {"p2", "(id int primary key, v varchar(5)) values (3, 'c'), (4, 'd'), (5, 'e')"}},
       {"create table everything (id int primary key, v varchar(5))",
        "insert into everything values (9, 'old')"},
       "Replace",
       "-1;p1;everything|-1;p2;everything",
       {{"everything", "1:a 2:b 3:c 4:d 5:e"}},
       "Total Convert Records: 5"},
      {"a target other tables refer to without cascading",
       {{"p1", "(id int primary key, v varchar(5)) values (1, 'a'), (2, 'b')"}},
       {"create table everything (id int primary key, v varchar(5))",
        "insert into everything values (9, 'old')",
        "create table refers (id int primary key, e int, foreign key (e) references everything "
        "(id))"},
       "Replace",
       "-1;p1;everything",
       {{"everything", "1:a 2:b"}},
       "emptied by DELETE (TRUNCATE was refused); no other table's rows were touched"},
      {"tables whose names differ only in letter case",
       {{"Mixed", "(id int primary key, v varchar(5)) values (1, 'upper')"},
        {"mixed", "(id int primary key, v varchar(5)) values (2, 'lower')"}},
       {},
       "Replace",
       "-1;Mixed;To Be Created|-1;mixed;To Be Created",
       {{"Mixed", "1:upper"}, {"mixed", "2:lower"}},
       "Total Convert Records: 2"},
      {"a child listed before its parent",
       {{"child", "(id int primary key, v int) values (1, 10), (2, 20)"},
        {"parent", "(id int primary key, v int) values (10, 0), (20, 0)"}},
       {"create table parent (id int primary key, v int)",
        "create table child (id int primary key, v int,"
        " foreign key (v) references parent (id))"},
       "Append",
       "-1;child;child|-1;parent;parent",
       {{"parent", "10:0 20:0"}, {"child", "1:10 2:20"}},
       "copied parents first: parent child"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    TestDatabase source{"rowsrc"};
    TestDatabase target{"rowdst"};
    std::string selected;
    for (const auto& [table, definition] : c.sourceTables) {
      // The second part starts with " values ", so the insert reads "insert into `p1` values (1,
      // 'a'), (2, 'b')".
      const auto values = definition.find(" values ");
      source.Connection().ExecSQL("create table " + QuoteIdentifier(table) + " " +
                                  definition.substr(0, values));
      source.Connection().ExecSQL("insert into " + QuoteIdentifier(table) +
                                  definition.substr(values));
      // Plain comma list without quotes; none of these names needs quoting in the session.
      selected += (selected.empty() ? "" : ",") + table;
    }
    for (const auto& sql : c.targetSetup) target.Connection().ExecSQL(sql);

    std::string log;
    EXPECT_EQ(RunSession(dir, ManyToMany(source, target, selected, c.loadType, c.tableMaps), &log),
              0)
        << log;
    // The log line shows which path the case took, for example DELETE after a refused TRUNCATE, or
    // parents copied first.
    EXPECT_THAT(log, HasSubstr(c.logLine));
    for (const auto& [table, rows] : c.expected) {
      EXPECT_EQ(target.Connection().QueryScalar(
                    "select group_concat(concat_ws(':', id, v) order by id separator ' ') from " +
                    QuoteIdentifier(target.Schema()) + "." + QuoteIdentifier(table)),
                rows)
          << table;
    }
  }
}

// Every table skips its first row. a_first has only one row, so "Skip rows (1) >= Total rows (1)"
// and its item fails. b_second copies (1,'one',10). c_third copies id 2 with amount 20, drops
// extra and takes label's default 'none'.
TEST_F(SetRowsTest, SimilarTablesPairTheirColumnsByNameAndAFailingOneStopsNoOther) {
  // Columns in another order, one the target lacks, one the target has that a table lacks.
  // Every item skips its first row: the first table has no other, so its item fails.
  Table(source_, "a_first", "(id int primary key)", "(7)");
  Table(source_, "b_second", "(id int primary key, label varchar(10), amount int)",
        "(0, 'skipped', 0), (1, 'one', 10)");
  Table(source_, "c_third", "(amount int, extra int, id int primary key)", "(0, 0, 0), (20, 5, 2)");
  Table(target_, "all_parts", "(id int primary key, label varchar(10) default 'none', amount int)");
  // A many-to-one session: the three source tables all load into the single DestTable all_parts.
  const std::string file = dir_.File("parts.uls");
  testing::WriteFileText(
      file,
      "[Load]\nConvertType=TableSetToTable\nSourceType=TableSet\nDestType=Table\n"
      "SourceSchema=" +
          source_.Schema() +
          "\nSelectedItems=a_first,b_second,c_third\nDestSchema=" + target_.Schema() +
          "\nDestTable=all_parts\nLoadType=1\nLoadRowsType=Part\nLoadRows=10\nSkipRows=1\n" +
          testing::LogonSections(source_.Schema(), target_.Schema()));
  std::string log;
  // Exit code 1 because a_first failed, even though the other two items succeeded.
  EXPECT_EQ(testing::RunProgram(file, &log), 1) << log;
  EXPECT_EQ(Rows("all_parts", "id, label, amount"), "1:one:10 2:none:20");
  EXPECT_THAT(log, HasSubstr("Skip rows (1) >= Total rows (1)"));
  EXPECT_THAT(log, HasSubstr("Source column \"extra\" has no target column of its name"));
  // c_third has no label column, so the log names the target column left to its default.
  EXPECT_THAT(log, HasSubstr("Target column \"label\" of"));
  // The failing item stopped neither of the two that follow it.
  EXPECT_THAT(log, HasSubstr("Succeeded 2 tables"));
}

}  // namespace
}  // namespace ferrox

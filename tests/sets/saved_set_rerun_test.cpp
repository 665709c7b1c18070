// A saved many-to-many session runs again and again: the built program runs the session file
// twice against the test server, and the target must equal the source after each run, linked
// tables, counters, member lists and letter case included.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dac/query.h"
#include "sets/set_session_support.h"
#include "support/test_env.h"

namespace ferrox {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::QuoteIdentifier;
using testing::TempDir;
using testing::TestDatabase;

// A many-to-many session file as the wizard writes it: the chosen source tables, the target
// schema, the load type and one "TableMaps" entry per table.
std::string SetSession(const TestDatabase& source, const TestDatabase& target,
                       const std::vector<std::string>& tables, const std::string& loadType,
                       const std::vector<std::string>& targets = {}) {
  std::string selected;
  std::string maps;
  // Each table goes into SelectedItems, comma-separated, and into TableMaps as "-1;source;target",
  // joined by '|'. With no targets every target is "To Be Created"; otherwise targets is indexed
  // by i and needs an entry per table. For tables {"a","b"} and no targets: "a,b" and "-1;a;To Be
  // Created|-1;b;To Be Created".
  for (std::size_t i = 0; i < tables.size(); ++i) {
    selected += (selected.empty() ? "" : ",") + tables[i];
    maps += (maps.empty() ? "" : "|") + ("-1;" + tables[i] + ";") +
            (targets.empty() ? std::string("To Be Created") : targets[i]);
  }
  // ErrorsToAllow=0, and the logon sections for both schemas follow the [Load] section.
  return "[Load]\nConvertType=TableSetToTableSet\nSourceType=TableSet\nDestType=TableSet\n"
         "SourceSchema=" +
         source.Schema() + "\nSelectedItems=" + selected + "\nDestSchema=" + target.Schema() +
         "\nLoadType=" + loadType + "\nTableMaps=" + maps + "\nErrorsToAllow=0\n" +
         testing::LogonSections(source.Schema(), target.Schema());
}

// Everything that makes two tables alike: columns (type, nullability, default, extra), the
// AUTO_INCREMENT counter, the foreign keys and the checksum of the rows.
std::string TableShape(TConnection& connection, const std::string& schema,
                       const std::string& table) {
  // This filter serves the columns and tables queries; referential_constraints names its schema
  // column constraint_schema, so the keys query builds its own.
  const std::string where = "table_schema = '" + connection.EscapeString(schema) +
                            "' and table_name = '" + connection.EscapeString(table) + "'";
  // A NULL default shows as '-', so it cannot match a column whose default is the empty string.
  std::string shape = connection.QueryScalar(
      "select group_concat(concat_ws(' ', column_name, column_type, is_nullable,"
      " ifnull(column_default, '-'), extra) order by ordinal_position separator ', ')"
      " from information_schema.columns where " +
      where);
  // A table without an AUTO_INCREMENT column gives '-'.
  shape += " | counter " + connection.QueryScalar(
                               "select ifnull(auto_increment, '-') from "
                               "information_schema.tables where " +
                               where);
  // The keys are ordered by referenced table so the server's row order cannot make equal tables
  // differ. group_concat over no rows is NULL, hence the '-'.
  shape += " | keys " + connection.QueryScalar(
                            "select ifnull(group_concat(concat(referenced_table_name, ' ',"
                            " delete_rule, ' ', update_rule) order by referenced_table_name), '-')"
                            " from information_schema.referential_constraints where "
                            "constraint_schema = '" +
                            connection.EscapeString(schema) + "' and table_name = '" +
                            connection.EscapeString(table) + "'");
  // CHECKSUM TABLE answers with one row per table; column 1 of that row is used, and "none" when
  // no row comes back.
  TQuery checksum(connection);
  checksum.Open("checksum table " + QuoteIdentifier(schema) + "." + QuoteIdentifier(table));
  shape += " | checksum " + (checksum.Next() ? std::string(checksum.Value(1)) : "none");
  return shape;
}

// The session is written to saved.ula in dir before each run, and the program's exit code is
// returned with its output in log.
int RunSession(TempDir& dir, const std::string& text, std::string* log) {
  const std::string file = dir.File("saved.ula");
  testing::WriteFileText(file, text);
  return testing::RunProgram(file, log);
}

// A small rental schema: store and staff refer to each other (a cycle), customers belong to a
// store, rentals to a customer (deleted with it), a film and a staff member. The film table's
// counter is above its rows (the last two were deleted); rating is an ENUM NOT NULL and
// features a SET.
const std::vector<std::string> kRentalSchema = {
    "set foreign_key_checks = 0",
    "create table store (store_id int not null auto_increment primary key, manager_staff_id int"
    " not null, name varchar(20) not null)",
    "create table staff (staff_id int not null auto_increment primary key, store_id int not null,"
    " name varchar(20) not null, foreign key (store_id) references store (store_id))",
    "alter table store add constraint fk_store_manager foreign key (manager_staff_id)"
    " references staff (staff_id)",
    "create table customer (customer_id int not null auto_increment primary key, store_id int not"
    " null, name varchar(30), foreign key (store_id) references store (store_id) on delete"
    " restrict on update cascade)",
    "create table film (film_id int unsigned not null auto_increment primary key, title"
    " varchar(50) not null, rating enum('G','PG','PG-13','R','NC-17') not null default 'G',"
    " features set('Trailers','Commentaries','Deleted Scenes'))",
    "create table rental (rental_id int not null auto_increment primary key, customer_id int not"
    " null, film_id int unsigned not null, staff_id int not null,"
    " foreign key (customer_id) references customer (customer_id) on delete cascade,"
    " foreign key (film_id) references film (film_id),"
    " foreign key (staff_id) references staff (staff_id))",
    "insert into store values (1, 1, 'north'), (2, 2, 'south')",
    "insert into staff values (1, 1, 'Mike'), (2, 2, 'Jon')",
    "insert into customer values (1, 1, 'Mary'), (2, 2, 'Pat'), (3, 1, 'Linda')",
    "insert into film values (1, 'Academy', 'PG', 'Trailers,Deleted Scenes'),"
    " (2, 'Ace', 'G', null), (3, 'Adaptation', 'NC-17', 'Commentaries'), (4, 'gone', 'R', null),"
    " (5, 'gone too', 'R', null)",
    "delete from film where film_id > 3",
    "insert into rental values (1, 1, 1, 1), (2, 2, 3, 2), (3, 3, 2, 1)",
    "set foreign_key_checks = 1",
};

// The list is alphabetical, not in dependency order: rental refers to customer, film and staff but
// comes before staff and store.
const std::vector<std::string> kRentalTables = {"customer", "film", "rental", "staff", "store"};

TEST(SavedSetRerunTest, ASavedSetRunsTwiceAndTheTargetEqualsTheSourceAfterEachRun) {
  TempDir dir;
  TestDatabase source{"rerunsrc"};
  TestDatabase target{"rerundst"};
  for (const auto& sql : kRentalSchema) source.Connection().ExecSQL(sql);
  // The same Replace session text serves both runs.
  const std::string session = SetSession(source, target, kRentalTables, "Replace");
  auto& connection = source.Connection();
  // The first run fills the target; the second meets tables that already hold rows and keys.
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    std::string log;
    ASSERT_EQ(RunSession(dir, session, &log), 0) << log;
    for (const auto& table : kRentalTables) {
      // Both shapes are read through the source connection, since INFORMATION_SCHEMA and CHECKSUM
      // TABLE take the schema by name.
      EXPECT_EQ(TableShape(connection, target.Schema(), table),
                TableShape(connection, source.Schema(), table))
          << table;
    }
    // Only the second run has rows to clear. The log must name the children emptied before their
    // parents, rental then customer, and report the store/staff cycle.
    if (run == 2) {
      EXPECT_THAT(log, HasSubstr("emptied children first: rental customer"));
      EXPECT_THAT(log, HasSubstr("form a cycle"));
    }
  }
  // The counter still hands out ids the source never used.
  connection.ExecSQL("insert into " + QuoteIdentifier(target.Schema()) +
                     ".film (title) values ('new')");
  // The source inserted films 1 to 5 and deleted 4 and 5, leaving its counter at 6. The copied
  // counter must hand out 6, not 4, a number the source already used.
  EXPECT_EQ(connection.QueryScalar("select max(film_id) from " + QuoteIdentifier(target.Schema()) +
                                   ".film"),
            "6");
}

// Existing linked target tables, filled from the source tables of the same names by "Replace".
TEST(SavedSetRerunTest, ReplaceOfLinkedTablesEmptiesChildrenFirstAndTouchesNoOtherTable) {
  // Source and target get the same parent and child tables in each case.
  const std::string parent = "(id int primary key, v int)";
  const struct {
    const char* name;
    // Statements run on the target once parent and child exist and hold rows.
    std::vector<std::string> extraTarget;  // after parent and child exist and hold rows
    const char* childKey;                  // the child's foreign key clause
    int exitCode;
    const char* logLine;
  } cases[] = {
      {"a child that restricts deletes", {}, "", 0, "emptied children first: child parent"},
      {"a child whose rows go with their parent's",
       {},
       " on delete cascade",
       0,
       "emptied children first: child parent"},
      {"a table outside the set that deletes with the parent",
       {"create table outsider (id int primary key, p int, foreign key (p) references parent (id)"
        " on delete cascade)",
        "insert into outsider values (1, 10)"},
       "",
       1,
       ".outsider (CASCADE). Nothing was cleared or written."},
      {"a table outside the set that refers to a parent row",
       {"create table outsider (id int primary key, p int, foreign key (p) references parent (id))",
        "insert into outsider values (1, 10)"},
       "",
       1,
       "a foreign key constraint fails"},
  };
  // Each case gets its own directory and databases, so no state carries over between cases.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    TestDatabase source{"linksrc"};
    TestDatabase target{"linkdst"};
    for (TestDatabase* db : {&source, &target}) {
      db->Connection().ExecSQL("create table parent " + parent);
      db->Connection().ExecSQL(
          "create table child (id int primary key, v int, foreign key (v) references parent (id)" +
          std::string(c.childKey) + ")");
    }
    source.Connection().ExecSQL("insert into parent values (10, 1), (20, 2)");
    source.Connection().ExecSQL("insert into child values (1, 10), (2, 20), (3, 20)");
    // Target parent 30 is not in the source, and child 8 refers to it, so Replace can only clear
    // parent after emptying child.
    target.Connection().ExecSQL("insert into parent values (10, 0), (30, 0)");
    target.Connection().ExecSQL("insert into child values (7, 10), (8, 30)");
    for (const auto& sql : c.extraTarget) target.Connection().ExecSQL(sql);
    auto& connection = target.Connection();
    // A snapshot of the outsider table, taken before the run, to show afterwards that it was left
    // alone.
    const std::string outsider =
        c.extraTarget.empty() ? "" : TableShape(connection, target.Schema(), "outsider");

    std::string log;
    // The targets are named explicitly, so both tables exist in the target before the run.
    EXPECT_EQ(
        RunSession(dir,
                   SetSession(source, target, {"child", "parent"}, "Replace", {"child", "parent"}),
                   &log),
        c.exitCode)
        << log;
    EXPECT_THAT(log, HasSubstr(c.logLine));
    // On success both tables must equal their sources.
    if (c.exitCode == 0) {
      for (const char* table : {"parent", "child"}) {
        EXPECT_TRUE(testing::SameRows(connection, source.Schema(), target.Schema(), table, "id"))
            << table;
      }
    } else {
      // On failure the outsider is unchanged and parent still holds its two target rows, 10 and
      // 30.
      EXPECT_EQ(TableShape(connection, target.Schema(), "outsider"), outsider);
      // Whether the run stopped before clearing (the CASCADE case) or on the server's refusal,
      // parent must not have been emptied.
      EXPECT_EQ(testing::RowCount(connection, target.Schema(), "parent"), 2);
    }
  }
}

// A table's AUTO_INCREMENT counter stays where it was when "Replace" empties the table.
TEST(SavedSetRerunTest, ReplaceKeepsTheAutoIncrementCounter) {
  const struct {
    const char* name;
    std::vector<std::string> targetSetup;
    const char* target;
    const char* counter;
  } cases[] = {
      {"a table created like its source", {}, "To Be Created", "6"},
      {"an existing table whose counter is above the source's",
       {"create table film (film_id int unsigned not null auto_increment primary key,"
        " title varchar(50) not null) auto_increment = 40"},
       "film",
       "40"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    TestDatabase source{"countsrc"};
    TestDatabase target{"countdst"};
    // The source counter ends at 6: five rows inserted, ids 4 and 5 deleted, three rows left.
    source.Connection().ExecSQL(
        "create table film (film_id int unsigned not null auto_increment primary key, title"
        " varchar(50) not null)");
    source.Connection().ExecSQL(
        "insert into film (title) values ('a'), ('b'), ('c'), ('d'), ('e')");
    source.Connection().ExecSQL("delete from film where film_id > 3");
    // Only the second case has a target table already, with its counter at 40.
    for (const auto& sql : c.targetSetup) target.Connection().ExecSQL(sql);
    std::string log;
    ASSERT_EQ(RunSession(dir, SetSession(source, target, {"film"}, "Replace", {c.target}), &log), 0)
        << log;
    // A created table must carry the source's 6; an existing table whose counter is higher keeps
    // its 40.
    EXPECT_EQ(target.Connection().QueryScalar(
                  "select auto_increment from information_schema.tables where table_schema = '" +
                  target.Schema() + "' and table_name = 'film'"),
              c.counter);
    // Emptying must not leave old rows behind: exactly the source's three rows.
    EXPECT_EQ(testing::RowCount(target.Connection(), target.Schema(), "film"), 3);
  }
}

// Target tables whose names differ only in letter case (the test server tells them apart) each
// receive the rows of the source table of their own name.
TEST(SavedSetRerunTest, TablesWhoseNamesDifferOnlyInLetterCaseEachGetTheirOwnRows) {
  const struct {
    const char* name;
    const char* loadType;
    std::vector<std::string> targets;
  } cases[] = {
      {"named targets, Replace", "Replace", {"Users", "users"}},
      {"named targets, Append", "Append", {"Users", "users"}},
      {"targets to be created that exist already", "Replace", {"To Be Created", "To Be Created"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    TestDatabase source{"casesrc"};
    TestDatabase target{"casedst"};
    // Both names are created in source and target, so the third case's "To Be Created" tables
    // already exist.
    for (TestDatabase* db : {&source, &target}) {
      db->Connection().ExecSQL("create table `Users` (id int primary key, who varchar(10))");
      db->Connection().ExecSQL("create table `users` (id int primary key, who varchar(10))");
    }
    // The ids differ between the two tables, so rows written into the wrong table show up in
    // SameRows.
    source.Connection().ExecSQL("insert into `Users` values (1, 'upper'), (2, 'upper')");
    source.Connection().ExecSQL("insert into `users` values (3, 'lower')");
    std::string log;
    // targets has one entry per table, in the order the tables are given.
    ASSERT_EQ(RunSession(dir, SetSession(source, target, {"Users", "users"}, c.loadType, c.targets),
                         &log),
              0)
        << log;
    auto& connection = target.Connection();
    for (const char* table : {"Users", "users"}) {
      EXPECT_TRUE(testing::SameRows(connection, source.Schema(), target.Schema(), table, "id"))
          << table;
    }
    // The server must report no duplicate key in any case.
    EXPECT_THAT(log, Not(HasSubstr("Duplicate entry")));
  }
}

}  // namespace
}  // namespace ferrox

/*
 * Tests the MySQL data dictionary in two layers. The first layer is pure functions that turn a
 * server's reported column default and EXTRA text into MySQL's form. The second is a fixture that
 * creates tables whose names hold quotes, backquotes, blanks and non-ASCII letters, inside a
 * schema whose own name holds a quote. It then checks table lists, column descriptions, keys,
 * generated statements, and that hostile names give empty answers rather than altered queries.
 * Before each test, SetUp registers the database classes and hands the test connection to the
 * dictionary; tests create their own tables through Exec, with names quoted by Table.
 */
#include "db/mysql_db_dictionary.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dac/query.h"
#include "dac/test_database.h"
#include "db/register_db_classes.h"

namespace ferrox {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::QuoteIdentifier;
using testing::TestDatabase;
using ::testing::UnorderedElementsAreArray;

// --- MariaDB's answers in MySQL's form -----------------------------------------------------

struct DefaultCase {
  // Default text as the server reports it in its column metadata.
  const char* reported;
  // True when the reported default is SQL NULL rather than text; with an empty text this describes
  // a column that has no default at all.
  bool isNull;
  // Selects MariaDB's rules, under which string defaults arrive quoted and a bare NULL means no
  // default; false takes the text in MySQL's raw form.
  bool mariaDB;
  const char* expected;
};

// Each row traces one branch. Under MariaDB a quoted literal is unquoted with doubled quotes and
// backslash escapes undone, so 'it''s' gives it's, and bare NULL gives empty. Also under MariaDB,
// current_timestamp() is upper-cased and loses empty parentheses but keeps a precision, while
// numbers, curdate() and bit literals pass unchanged. Under MySQL the text is taken as it stands.
TEST(MysqlFormOfColumnDefault, GivesMysqlFormFromEitherServer) {
  const DefaultCase cases[] = {
      {"", true, true, ""},                         // NOT NULL column without default
      {"NULL", false, true, ""},                    // MariaDB: nullable, no default
      {"'NULL'", false, true, "NULL"},              // MariaDB: the string 'NULL'
      {"'it''s'", false, true, "it's"},             // doubled quote
      {R"('a\\b\nc''')", false, true, "a\\b\nc'"},  // backslash escapes
      {"''", false, true, ""},                      // empty string default
      {"current_timestamp()", false, true, "CURRENT_TIMESTAMP"},
      {"current_timestamp(6)", false, true, "CURRENT_TIMESTAMP(6)"},
      {"5", false, true, "5"},
      {"1.50", false, true, "1.50"},
      {"curdate()", false, true, "curdate()"},
      {"b'101'", false, true, "b'101'"},
      {"NULL", false, false, "NULL"},  // MySQL: the string 'NULL' as MySQL writes it
      {"it's", false, false, "it's"},
      {"", true, false, ""},
  };
  for (const auto& c : cases) {
    // The message names the input and the server flag, so a failing row can be told apart from the
    // others.
    EXPECT_EQ(MysqlFormOfColumnDefault(c.reported, c.isNull, c.mariaDB), c.expected)
        << c.reported << " mariaDB=" << c.mariaDB;
  }
}

// The word must match whole and in any case, since EXTRA may add INVISIBLE after a comma or a
// blank; a word merely containing it, such as no_auto_increment, does not count.
TEST(MysqlFormOfColumnDefault, ExtraMarksAutoIncrementByWord) {
  const std::pair<const char*, bool> cases[] = {
      {"auto_increment", true},
      {"auto_increment, INVISIBLE", true},  // MariaDB
      {"auto_increment INVISIBLE", true},   // MySQL 8
      {"AUTO_INCREMENT", true},
      {"", false},
      {"on update CURRENT_TIMESTAMP", false},
      {"DEFAULT_GENERATED", false},
      {"VIRTUAL GENERATED", false},
      {"no_auto_increment", false},
  };
  for (const auto& [extra, marked] : cases)
    EXPECT_EQ(ExtraMarksAutoIncrement(extra), marked) << extra;
}

// --- Against the test server ------------------------------------------------------------------

// Table names that would break a statement if they were pasted into it unescaped.
const char* const kHostileTable = "it's a `tick` Größe 表";
// Used by the key-and-index test so index metadata lookups also meet a name with a quote in it.
const char* const kKeyTable = "keys'q";

class MysqlDBDictionaryTest : public ::testing::Test {
 protected:
  // Registration must come before the dictionary is used; the dictionary keeps a pointer to the
  // connection, and db_ is declared before dictionary_ so it is destroyed after it.
  void SetUp() override {
    RegisterDBClasses();
    dictionary_.SetConnection(&db_.Connection());
  }

  void Exec(const std::string& sql) { db_.Connection().ExecSQL(sql); }
  // Quotes both parts with the test's own quoting rather than the dictionary's, so table creation
  // does not depend on the code under test.
  std::string Table(const std::string& name) const {
    return QuoteIdentifier(db_.Schema()) + "." + QuoteIdentifier(name);
  }

  // The fourteen columns cover each default form that MysqlFormOfColumnDefault handles, plus a
  // column name with a quote, an invisible column and an auto-increment primary key. Two rows are
  // inserted so counting and ordering can be checked later.
  void CreateHostileTable() {
    Exec("CREATE TABLE " + Table(kHostileTable) +
         " (id int NOT NULL AUTO_INCREMENT PRIMARY KEY,"
         " price decimal(10,2) NOT NULL DEFAULT 1.50,"
         " code char(3), note text, kind enum('a','bc'), bin varbinary(16),"
         " `na'me` varchar(10), nuldef varchar(10) DEFAULT NULL,"
         " lit varchar(10) DEFAULT 'it''s', nulltext varchar(10) DEFAULT 'NULL',"
         " created timestamp NULL DEFAULT current_timestamp ON UPDATE current_timestamp,"
         " precise datetime(6) DEFAULT current_timestamp(6), num int DEFAULT 5,"
         " hidden int INVISIBLE DEFAULT 1)");
    Exec("INSERT INTO " + Table(kHostileTable) +
         " (code, `na'me`) VALUES ('abc', 'x'), ('d', 'y')");
  }

  // A schema name with a quote in it.
  TestDatabase db_{"dict'q"};
  // Declared after db_, so it is destroyed before the connection it points to.
  TMysqlDBDictionary dictionary_;
};

// Base tables of every awkward name must be listed apart from the view, and a system-versioned
// table must still count as a base table.
TEST_F(MysqlDBDictionaryTest, ListsHostileTablesAndViews) {
  const std::vector<std::string> tables = {kHostileTable, "plain", "back`quote", "with blank",
                                           "ünïcödé_名前"};
  for (const auto& table : tables) Exec("CREATE TABLE " + Table(table) + " (a int)");
  Exec("CREATE VIEW " + Table("v'iew") + " AS SELECT a FROM " + Table("plain"));
  // MariaDB's type for it is "SYSTEM VERSIONED"; it is a base table all the same.
  Exec("CREATE TABLE " + Table("versioned") + " (a int) WITH SYSTEM VERSIONING");
  auto allTables = tables;
  allTables.push_back("versioned");

  // Only membership is checked for tables, not order.
  EXPECT_THAT(dictionary_.GetTableNames(db_.Schema()), UnorderedElementsAreArray(allTables));
  EXPECT_THAT(dictionary_.GetViewNames(db_.Schema()), ElementsAre("v'iew"));
  // The server holds other schemas too, so the test schema only has to be among them.
  EXPECT_THAT(dictionary_.GetDatabases(), ::testing::Contains(db_.Schema()));
  EXPECT_EQ(dictionary_.GetCurrentDatabase(), db_.Schema());
  EXPECT_EQ(dictionary_.GetDatabaseName(), db_.Schema());
}

// Flags come as the texts -1 for true and 0 for false. FieldTypes gives a short form in which an
// enum shows only its member count, enum(2), and datetime(6) loses its precision. GetDBFieldTypes,
// checked below, returns the full declared type.
TEST_F(MysqlDBDictionaryTest, DescribesColumnsInMysqlForm) {
  CreateHostileTable();
  const auto info = dictionary_.GetTableInfo(db_.Schema(), kHostileTable);

  EXPECT_EQ(info->Schema, db_.Schema());
  EXPECT_EQ(info->TableName, kHostileTable);
  EXPECT_THAT(info->FieldNames,
              ElementsAre("id", "price", "code", "note", "kind", "bin", "na'me", "nuldef", "lit",
                          "nulltext", "created", "precise", "num", "hidden"));
  struct Expected {
    const char* column;
    const char* type;
    const char* notNull;
    const char* autoIncrement;
    const char* defaultValue;
  };
  const Expected expected[] = {
      {"id", "int", "-1", "-1", ""},
      {"price", "decimal(10,2)", "-1", "0", "1.50"},
      {"code", "char(3)", "0", "0", ""},
      {"note", "text", "0", "0", ""},
      {"kind", "enum(2)", "0", "0", ""},
      {"bin", "varbinary(16)", "0", "0", ""},
      {"na'me", "varchar(10)", "0", "0", ""},  // nullable without default: never 'NULL'
      {"nuldef", "varchar(10)", "0", "0", ""},
      {"lit", "varchar(10)", "0", "0", "it's"},
      {"nulltext", "varchar(10)", "0", "0", "NULL"},
      {"created", "timestamp", "0", "0", "CURRENT_TIMESTAMP"},
      {"precise", "datetime", "0", "0", "CURRENT_TIMESTAMP(6)"},
      {"num", "int", "0", "0", "5"},
      {"hidden", "int", "0", "0", "1"},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.column);
    EXPECT_EQ(info->FieldTypes.Get(e.column), e.type);
    EXPECT_EQ(info->NotNulls.Get(e.column), e.notNull);
    EXPECT_EQ(info->AutoIncrements.Get(e.column), e.autoIncrement);
    // Every column has an entry, even one with no default, where the value is empty text.
    EXPECT_TRUE(info->DefaultValues.Contains(e.column));
    EXPECT_EQ(info->DefaultValues.Get(e.column), e.defaultValue);
  }
  // The primary key uses the same name=value lines with CRLF endings and is not repeated among the
  // secondary indexes.
  EXPECT_EQ(info->PrimaryKeys.Text(), "id=-1\r\n");
  EXPECT_TRUE(info->Indexes.Empty());
  EXPECT_TRUE(info->IndexKinds.Empty());

  const TNameValueList types = dictionary_.GetDBFieldTypes(db_.Schema(), kHostileTable);
  // One entry per column, the invisible one included.
  EXPECT_EQ(types.Count(), 14u);
  EXPECT_EQ(types.Get("kind"), "enum('a','bc')");
  EXPECT_EQ(types.Get("price"), "decimal(10,2)");
  EXPECT_EQ(types.Get("precise"), "datetime(6)");
}

// Auto-increment must be found on an invisible column, whose EXTRA holds more than one word. KEY
// (x) is there because the server requires an auto-increment column to be indexed.
TEST_F(MysqlDBDictionaryTest, InvisibleAutoIncrementColumnIsMarked) {
  Exec("CREATE TABLE " + Table("inv") + " (x int AUTO_INCREMENT INVISIBLE, y int, KEY (x))");
  const auto info = dictionary_.GetTableInfo(db_.Schema(), "inv");
  EXPECT_EQ(info->AutoIncrements.Text(), "x=-1\r\ny=0\r\n");
}

// Indexes maps each secondary index name to its comma-joined columns, and IndexKinds maps it to
// UNIQUE or NON_UNIQUE. PRIMARY appears in neither map.
TEST_F(MysqlDBDictionaryTest, DescribesKeysAndIndexes) {
  Exec("CREATE TABLE " + Table(kKeyTable) +
       " (a int NOT NULL, b int NOT NULL, c int, d int, e int,"
       " PRIMARY KEY (a, b), UNIQUE KEY `u'c` (c), UNIQUE KEY u_cd (c, d), KEY k_d (d),"
       " UNIQUE KEY u_e (e))");
  const auto info = dictionary_.GetTableInfo(db_.Schema(), kKeyTable);

  EXPECT_EQ(info->PrimaryKeys.Text(), "a=-1\r\nb=-1\r\n");
  EXPECT_FALSE(info->Indexes.Contains("PRIMARY"));
  EXPECT_FALSE(info->IndexKinds.Contains("PRIMARY"));
  EXPECT_EQ(info->Indexes.Get("u'c"), "c");
  EXPECT_EQ(info->Indexes.Get("u_cd"), "c,d");
  EXPECT_EQ(info->Indexes.Get("k_d"), "d");
  EXPECT_EQ(info->IndexKinds.Get("u'c"), "UNIQUE");
  EXPECT_EQ(info->IndexKinds.Get("u_cd"), "UNIQUE");
  EXPECT_EQ(info->IndexKinds.Get("k_d"), "NON_UNIQUE");

  // Single-column unique indexes only; the two-column primary key and (c, d) are skipped.
  EXPECT_THAT(dictionary_.GetUniqueKeyColumns(db_.Schema(), kKeyTable),
              UnorderedElementsAreArray({"c", "e"}));
}

// A single-column primary key counts as unique, so id is the only column listed for this table.
TEST_F(MysqlDBDictionaryTest, SingleColumnPrimaryKeyIsAUniqueKeyColumn) {
  CreateHostileTable();
  EXPECT_THAT(dictionary_.GetUniqueKeyColumns(db_.Schema(), kHostileTable), ElementsAre("id"));
}

// Generated statements must run against the hostile table. Count gives 2 for the two inserted
// rows, and the first row by id has code abc. GetSelectColumnsSql names every column explicitly,
// invisible ones included. For a table with no columns it falls back to the plain select.
TEST_F(MysqlDBDictionaryTest, QueriesHostileTablesThroughItsStatements) {
  CreateHostileTable();
  TQuery query(db_.Connection());
  query.Open(dictionary_.GetCountSql(db_.Schema(), kHostileTable));
  ASSERT_TRUE(query.Next());
  EXPECT_EQ(query.Value(0), "2");
  query.Close();

  query.Open(dictionary_.GetSelectSql(db_.Schema(), kHostileTable) + " order by id");
  ASSERT_TRUE(query.Next());
  EXPECT_EQ(query.Value(query.FieldIndex("code")), "abc");
  query.Close();

  EXPECT_THAT(
      dictionary_.GetFieldNames(db_.Schema(), kHostileTable),
      ElementsAre("id", "price", "code", "note", "kind", "bin", "na'me", "nuldef", "lit",
                  "nulltext", "created", "precise", "num", "hidden"));  // invisible ones too
  EXPECT_EQ(dictionary_.GetSelectColumnsSql(db_.Schema(), kHostileTable),
            "select `id`,`price`,`code`,`note`,`kind`,`bin`,`na'me`,`nuldef`,`lit`,`nulltext`,"
            "`created`,`precise`,`num`,`hidden` from " +
                dictionary_.GetQualifiedName(db_.Schema(), kHostileTable));
  EXPECT_EQ(dictionary_.GetSelectColumnsSql(db_.Schema(), "nothing"),
            dictionary_.GetSelectSql(db_.Schema(), "nothing"));

  // Dropping the only table in the schema must leave the table list empty.
  db_.Connection().ExecSQL(dictionary_.GetDropTableSql(db_.Schema(), kHostileTable));
  EXPECT_THAT(dictionary_.GetTableNames(db_.Schema()), IsEmpty());
}

// An unknown table gives an info object with empty lists rather than an error.
TEST_F(MysqlDBDictionaryTest, MissingTableGivesEmptyAnswers) {
  const auto info = dictionary_.GetTableInfo(db_.Schema(), "nothing");
  EXPECT_THAT(info->FieldNames, IsEmpty());
  EXPECT_TRUE(info->PrimaryKeys.Empty());
  EXPECT_TRUE(dictionary_.GetDBFieldTypes(db_.Schema(), "nothing").Empty());
  EXPECT_THAT(dictionary_.GetFieldNames(db_.Schema(), "nothing"), IsEmpty());
  EXPECT_THAT(dictionary_.GetUniqueKeyColumns(db_.Schema(), "nothing"), IsEmpty());
}

// Each name holds quotes, comment markers or a UNION, which would match other tables or schemas if
// pasted unescaped into a metadata query. Every lookup must find nothing, and the victim table
// must survive all of them.
TEST_F(MysqlDBDictionaryTest, NamesCannotInjectIntoMetadataQueries) {
  Exec("CREATE TABLE " + Table("victim") + " (a int)");
  const std::vector<std::string> attacks = {
      "x' OR '1'='1",
      "x' OR 1=1 -- ",
      "x\\' OR 1=1 #",
      "'; DROP TABLE victim; -- ",
      "x' UNION SELECT SCHEMA_NAME, 1, 1, 1, 1, 1, 1, 1 FROM INFORMATION_SCHEMA.SCHEMATA -- ",
  };
  for (const auto& attack : attacks) {
    SCOPED_TRACE(attack);
    EXPECT_THAT(dictionary_.GetTableInfo(db_.Schema(), attack)->FieldNames, IsEmpty());
    EXPECT_TRUE(dictionary_.GetDBFieldTypes(attack, attack).Empty());
    EXPECT_THAT(dictionary_.GetTableNames(attack), IsEmpty());
    EXPECT_THAT(dictionary_.GetViewNames(attack), IsEmpty());
    EXPECT_THAT(dictionary_.GetUniqueKeyColumns(attack, attack), IsEmpty());
    EXPECT_THAT(dictionary_.GetFieldNames(db_.Schema(), attack), IsEmpty());
  }
  EXPECT_THAT(dictionary_.GetTableNames(db_.Schema()), ElementsAre("victim"));
}

// GetConnectionName is user@server:port:schema. Qualified names double inner backquotes and leave
// out a blank schema. CanCountRecords refuses a statement holding a sub-select.
TEST_F(MysqlDBDictionaryTest, DescribesItsConnection) {
  const auto& params = db_.Connection().Params();
  EXPECT_EQ(dictionary_.GetProviderName(), "MySQL");
  EXPECT_TRUE(dictionary_.HasSchemas());
  EXPECT_EQ(dictionary_.GetConnectionName(), params.UserName + "@" + params.Server + ":" +
                                                 std::to_string(params.Port) + ":" + db_.Schema());
  EXPECT_EQ(dictionary_.GetQualifiedName("s", "a`b"), "`s`.`a``b`");
  EXPECT_EQ(dictionary_.GetQualifiedName("  ", "t"), "`t`");
  EXPECT_EQ(dictionary_.GetSelectSql("s", "t"), "select * from `s`.`t`");
  EXPECT_EQ(dictionary_.GetCountSql("", "t"), "select count(1) from `t`");
  EXPECT_EQ(dictionary_.GetDropTableSql("s", "t"), "drop table `s`.`t`");
  EXPECT_TRUE(dictionary_.CanCountRecords("select * from t"));
  EXPECT_FALSE(dictionary_.CanCountRecords("select * from (select 1) x"));
}

}  // namespace
}  // namespace ferrox

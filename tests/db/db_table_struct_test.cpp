/*
 * Tests that a table structure filled through the MySQL dictionary maps each server column type to
 * a field type. It uses a table whose name holds a quote, backquotes and a non-ASCII letter. SetUp
 * registers classes, gives the dictionary its connection and gives the structure its dictionary,
 * in that order. FillStruct reads a named table and FillStructFromSql the columns of a query
 * result; both throw EDatabaseError when the table or query fails.
 */
#include "db/db_table_struct.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dac/database_error.h"
#include "dac/test_database.h"
#include "db/mysql_db_dictionary.h"
#include "db/register_db_classes.h"

namespace ferrox {
namespace {

using ::testing::ElementsAre;
using testing::QuoteIdentifier;
using testing::TestDatabase;

class DBTableStructTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterDBClasses();
    dictionary_.SetConnection(&db_.Connection());
    structure_.SetDictionary(&dictionary_);
  }

  TestDatabase db_{"dictts"};
  TMysqlDBDictionary dictionary_;
  TDBTableStruct structure_;
};

// An auto-increment int becomes ftAutoInc rather than ftInteger, decimal becomes ftFMTBcd, and
// character types and enum become wide types. DBFieldTypes keeps the server's full type text.
TEST_F(DBTableStructTest, FillStructReadsColumnsAndTypes) {
  const std::string table = "o'dd `name` ü";
  db_.Connection().ExecSQL(
      "CREATE TABLE " + QuoteIdentifier(table) +
      " (id int AUTO_INCREMENT PRIMARY KEY, big bigint, amount decimal(10,2), ratio double,"
      " name varchar(20), body text, born date, seen datetime, raw blob, kind enum('a','b'))");
  db_.Connection().ExecSQL("INSERT INTO " + QuoteIdentifier(table) + " (name) VALUES ('x')");
  structure_.Schema = db_.Schema();
  structure_.TableName = table;
  structure_.FillStruct();

  EXPECT_EQ(structure_.DBType, "Mysql");
  const std::vector<std::string> columns = {"id",   "big",  "amount", "ratio", "name",
                                            "body", "born", "seen",   "raw",   "kind"};
  EXPECT_EQ(structure_.FieldNames, columns);
  EXPECT_EQ(structure_.AllFieldNames, columns);
  EXPECT_EQ(structure_.GetFieldTypeNames().Text(),
            "id=ftAutoInc\r\nbig=ftLargeint\r\namount=ftFMTBcd\r\nratio=ftFloat\r\n"
            "name=ftWideString\r\nbody=ftWideMemo\r\nborn=ftDate\r\nseen=ftDateTime\r\n"
            "raw=ftBlob\r\nkind=ftWideString\r\n");
  EXPECT_EQ(structure_.DBFieldTypes.Get("amount"), "decimal(10,2)");
  EXPECT_EQ(structure_.DBFieldTypes.Get("kind"), "enum('a','b')");
  EXPECT_TRUE(structure_.IsDateTimeField("seen"));
}

TEST_F(DBTableStructTest, FillStructFromSqlReadsResultColumns) {
  // A stale name set first shows the result replaces the list rather than adding to it.
  structure_.FieldNames = {"stale"};
  structure_.FillStructFromSql("select 1 as one, 'x' as `t'xt`, cast('2024-01-01' as date) as d");
  EXPECT_THAT(structure_.FieldNames, ElementsAre("one", "t'xt", "d"));
  EXPECT_EQ(structure_.GetFieldTypeNames().Text(),
            "one=ftInteger\r\nt'xt=ftWideString\r\nd=ftDate\r\n");
}

TEST_F(DBTableStructTest, MissingTableFails) {
  structure_.Schema = db_.Schema();
  structure_.TableName = "missing";
  EXPECT_THROW(structure_.FillStruct(), EDatabaseError);
  EXPECT_THROW(structure_.FillStructFromSql("select * from nowhere"), EDatabaseError);
}

}  // namespace
}  // namespace ferrox

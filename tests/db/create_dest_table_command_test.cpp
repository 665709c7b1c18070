/*
 * Runs TCreateDestTableCommand between two freshly made schemas on the test server.
 * TMysqlDBDictionary reads the source through the source connection, and TUniSqlExecutor runs the
 * generated statements through the target connection. Each test creates the target table from a
 * source table (or from a field list), loads rows, then calls CreateIndexes. It then compares
 * column types, indexes and values through INFORMATION_SCHEMA queries and SELECTs. The helpers
 * read every value as server-formatted text with NULL kept as an empty optional, so whole result
 * sets compare with ==.
 */
#include "db/create_dest_table_command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dac/query.h"
#include "dac/test_database.h"
#include "db/mysql_db_dictionary.h"
#include "db/register_db_classes.h"
#include "db/sql_executor.h"
#include "db/table_creator.h"

namespace ferrox {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::QuoteIdentifier;
using testing::TestDatabase;
using ::testing::UnorderedElementsAre;

using Rows = std::vector<std::vector<std::optional<std::string>>>;

/// Every row of the statement, values as the server writes them (NULL kept apart).
Rows ReadRows(TConnection& connection, const std::string& sql) {
  // The text protocol returns each value as the server formats it, so rows from the two tables
  // compare without type conversion.
  TQuery query(connection);
  query.Open(sql, TQueryProtocol::Text);
  Rows rows;
  while (query.Next()) {
    auto& row = rows.emplace_back();
    for (int i = 0; i < query.FieldCount(); ++i) {
      // NULL becomes an empty optional, so it stays distinct from an empty string.
      if (query.IsNull(i)) {
        row.emplace_back();
      } else {
        row.emplace_back(std::string(query.Value(i)));
      }
    }
  }
  return rows;
}

// Escapes through the connection, so schema and table names holding quotes or backquotes still
// form a valid string literal.
std::string Literal(TConnection& connection, const std::string& text) {
  return "'" + connection.EscapeString(text) + "'";
}

/// Column name -> COLUMN_TYPE, in column order.
std::vector<std::pair<std::string, std::string>> ColumnTypes(TConnection& connection,
                                                             const std::string& schema,
                                                             const std::string& table) {
  std::vector<std::pair<std::string, std::string>> types;
  // Ordered by ORDINAL_POSITION, so two tables compare equal only if their columns also come in
  // the same order.
  for (const auto& row : ReadRows(connection,
                                  "SELECT COLUMN_NAME, COLUMN_TYPE FROM INFORMATION_SCHEMA.COLUMNS "
                                  "WHERE TABLE_SCHEMA=" +
                                      Literal(connection, schema) + " AND TABLE_NAME=" +
                                      Literal(connection, table) + " ORDER BY ORDINAL_POSITION"))
    types.emplace_back(*row[0], *row[1]);
  return types;
}

/// "index:UNIQUE|NON_UNIQUE:columns" of every index, by name.
std::vector<std::string> Indexes(TConnection& connection, const std::string& schema,
                                 const std::string& table) {
  std::vector<std::string> indexes;
  // One row per index: MIN(NON_UNIQUE) is 0 for a unique index, and GROUP_CONCAT lists its columns
  // in key order. For example, uq_pair gives "uq_pair:UNIQUE:name,c". A prefix index such as
  // tx(10) shows only its column name.
  for (const auto& row : ReadRows(
           connection,
           "SELECT INDEX_NAME, MIN(NON_UNIQUE), GROUP_CONCAT(COLUMN_NAME ORDER BY SEQ_IN_INDEX) "
           "FROM INFORMATION_SCHEMA.STATISTICS WHERE TABLE_SCHEMA=" +
               Literal(connection, schema) + " AND TABLE_NAME=" + Literal(connection, table) +
               " GROUP BY INDEX_NAME ORDER BY INDEX_NAME"))
    indexes.push_back(*row[0] + ":" + (*row[1] == "0" ? "UNIQUE" : "NON_UNIQUE") + ":" + *row[2]);
  return indexes;
}

// A source table holding every kind of column a copy must keep, under a name that needs quoting.
const char* const kSourceTable = "Order Lines-2024 `q`";
// Differs from the source name in case and by a suffix. Both names hold a space, a hyphen and
// backquotes, so every use must go through QuoteIdentifier, which turns "`q`" into "``q``".
const char* const kTargetTable = "order lines-2024 `q` copy";

// id is AUTO_INCREMENT and absent from kColumnList, so the server numbers the rows 1, 2 and 3 in
// both tables, and ORDER BY id lines them up.
const char* const kSourceColumns =
    "(id int unsigned NOT NULL AUTO_INCREMENT,"
    " ti tinyint unsigned DEFAULT 7, si smallint unsigned, mi mediumint unsigned,"
    " bi bigint unsigned NOT NULL DEFAULT 0, sbi bigint, dec65 decimal(65,30), fl float,"
    " db double, bin16 binary(16), vb varbinary(300), b64 bit(64) DEFAULT b'101',"
    " e enum('a','bc') DEFAULT 'a', st set('A','b','it''s'),"
    " dt6 datetime(6) DEFAULT CURRENT_TIMESTAMP(6), ts6 timestamp(6) NULL DEFAULT NULL,"
    " t3 time(3), y year, d date, j json, g geometry, tx text, mt mediumtext, lt longtext,"
    " bl blob, lb longblob, code varchar(20) NOT NULL, name varchar(50) DEFAULT 'it''s',"
    " c char(10), maybe varchar(10) NULL,"
    " PRIMARY KEY (id), UNIQUE KEY uq_code (code), UNIQUE KEY uq_maybe (maybe),"
    " UNIQUE KEY uq_pair (name, c), KEY ix_dt (dt6), KEY ix_tx (tx(10)),"
    " KEY `ix odd-name` (ti, si))";

// Must match, position by position, the tuples of kEdgeRows.
const char* const kColumnList =
    "(ti, si, mi, bi, sbi, dec65, fl, db, bin16, vb, b64, e, st, dt6, ts6, t3, y, d, j, g, tx, mt,"
    " lt, bl, lb, code, name, c, maybe)";

/// Edge values: limits of every integer, the widest decimal, every byte value, all 64 bits,
/// six fractional digits, 4-byte characters, NULLs, and two NULLs in one unique column.
const char* const kEdgeRows =
    " VALUES (255, 65535, 16777215, 18446744073709551615, -9223372036854775808,"
    " '-99999999999999999999999999999999999.999999999999999999999999999999', 1.17549e-38,"
    " -1.7976931348623157e308, 0x00FF102030405060708090A0B0C0D0EF, NULL, 0xFFFFFFFFFFFFFFFF,"
    " 'bc', 'A,it''s', '9999-12-31 23:59:59.999999', '2037-12-31 23:59:59.999999',"
    " '-838:59:59.000', 2155, '1000-01-01', '{\"a\": [1, 2]}', ST_GeomFromText('POINT(1 2)'),"
    " 'Grüße 😀', REPEAT('m', 70000), REPEAT('l', 100), 0x00FF, NULL, 'k1', NULL, NULL, NULL),"
    " (0, 0, 0, 0, 9223372036854775807,"
    " '99999999999999999999999999999999999.999999999999999999999999999999', 3.40282e38,"
    " 2.2250738585072014e-308, NULL, '', b'0', 'a', '', '1000-01-01 00:00:00.000001',"
    " '1970-01-02 00:00:00.000001', '838:59:59.000', 1901, '9999-12-31', NULL, NULL, '', '', '',"
    " '', '', 'k2', 'it''s', 'c ', NULL),"
    " (NULL, NULL, NULL, 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL,"
    " NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 'k3', NULL, NULL, 'only')";

// The member order matters: dictionary_ and executor_ are destroyed before the TestDatabase
// objects whose connections they point at.
class CreateDestTableCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterDBClasses();
    // The dictionary reads the source schema; the executor writes into the target schema.
    dictionary_.SetConnection(&source_.Connection());
    executor_.SetConnection(&target_.Connection());
  }

  std::unique_ptr<TCreateDestTableCommand> NewCommand() {
    return std::make_unique<TCreateDestTableCommand>(dictionary_, executor_,
                                                     NewTableCreator("Mysql"));
  }

  // Qualified with the schema, so one connection can reach both tables. The tests read and write
  // both through the source connection.
  std::string SourceName() const {
    return QuoteIdentifier(source_.Schema()) + "." + QuoteIdentifier(kSourceTable);
  }
  std::string TargetName() const {
    return QuoteIdentifier(target_.Schema()) + "." + QuoteIdentifier(kTargetTable);
  }

  TestDatabase source_{"create_src"};
  TestDatabase target_{"create_dst"};
  TMysqlDBDictionary dictionary_;
  TUniSqlExecutor executor_;
};

TEST_F(CreateDestTableCommandTest, CreatedTableHoldsEverySourceValue) {
  TConnection& connection = source_.Connection();
  connection.ExecSQL("CREATE TABLE " + SourceName() + kSourceColumns);
  // vb's edge value holds every byte value once.
  std::string allBytesHex;
  // Builds "000102…FEFF": 512 hex digits holding each of the 256 byte values once, which fits
  // varbinary(300).
  for (int i = 0; i < 256; ++i) {
    const char* digits = "0123456789ABCDEF";
    allBytesHex += digits[i / 16];
    allBytesHex += digits[i % 16];
  }
  std::string rows = kEdgeRows;
  // Only the first row has this text, so the replacement touches row 1's vb and leaves the other
  // rows as they are.
  const std::string bin16AndVb = "0x00FF102030405060708090A0B0C0D0EF, NULL";
  rows.replace(rows.find(bin16AndVb), bin16AndVb.size(),
               "0x00FF102030405060708090A0B0C0D0EF, X'" + allBytesHex + "'");

  auto command = NewCommand();
  // The returned name equals kTargetTable as given, uppercase-free but with its spaces and
  // backquotes, so this path keeps the name instead of cleaning it.
  const std::string created = command->CreateFromSource("MySQL", source_.Schema(), kTargetTable,
                                                        target_.Schema(), "MySQL", kSourceTable);
  EXPECT_EQ(created, kTargetTable);

  // The table exists with its key only; the other indexes wait for the rows.
  EXPECT_THAT(Indexes(connection, target_.Schema(), kTargetTable),
              ElementsAre("PRIMARY:UNIQUE:id"));

  // Column types as the source's, the members of enum and set included.
  auto sourceTypes = ColumnTypes(connection, source_.Schema(), kSourceTable);
  // Compares full COLUMN_TYPE text, so unsigned flags, precisions, fractional seconds and enum and
  // set members must all match.
  auto targetTypes = ColumnTypes(connection, target_.Schema(), kTargetTable);
  EXPECT_EQ(targetTypes, sourceTypes);

  // The same INSERT goes into both tables, so any difference in the stored values comes from the
  // created column types.
  const std::string insert = std::string(" ") + kColumnList + rows;
  connection.ExecSQL("INSERT INTO " + SourceName() + insert);
  connection.ExecSQL("INSERT INTO " + TargetName() + insert);
  // Called after the rows, so the unique indexes are built over loaded data. uq_maybe must accept
  // rows 1 and 2, which both hold NULL in maybe.
  command->CreateIndexes();

  EXPECT_THAT(
      Indexes(connection, target_.Schema(), kTargetTable),
      UnorderedElementsAre("PRIMARY:UNIQUE:id", "ix odd-name:NON_UNIQUE:ti,si",
                           "ix_dt:NON_UNIQUE:dt6", "ix_tx:NON_UNIQUE:tx", "uq_code:UNIQUE:code",
                           "uq_maybe:UNIQUE:maybe", "uq_pair:UNIQUE:name,c"));

  // HEX, MD5 and ST_AsText turn binary, the 70000-character mediumtext and geometry into short
  // text. An equal result then means equal stored bytes.
  const std::string select =
      "SELECT id, ti, si, mi, bi, sbi, dec65, fl, db, HEX(bin16), HEX(vb), HEX(b64), e, st, dt6,"
      " ts6, t3, y, d, j, ST_AsText(g), tx, MD5(mt), lt, HEX(bl), HEX(lb), code, name, c, maybe"
      " FROM ";
  const Rows sourceRows = ReadRows(connection, select + SourceName() + " ORDER BY id");
  const Rows targetRows = ReadRows(connection, select + TargetName() + " ORDER BY id");
  ASSERT_EQ(sourceRows.size(), 3u);
  EXPECT_EQ(targetRows, sourceRows);
  // Index 4 is bi, index 10 HEX(vb), index 11 HEX(b64) and index 14 dt6. These check that the edge
  // values really reached the source, so equality with the target is not trivially met.
  EXPECT_EQ(sourceRows[0][4], "18446744073709551615");
  EXPECT_EQ(sourceRows[0][10], allBytesHex);
  EXPECT_EQ(sourceRows[0][11], "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(sourceRows[0][14], "9999-12-31 23:59:59.999999");
}

TEST_F(CreateDestTableCommandTest, CopiesWhateverModesTheSessionsRunIn) {
  // A source made under no mode: a zero-date default, a backslash in a comment, a 0 key.
  TConnection& source = source_.Connection();
  // With no strict mode and no NO_ZERO_DATE, the zero-date default is accepted.
  // NO_AUTO_VALUE_ON_ZERO stores id 0 as 0 instead of drawing the next value.
  source.ExecSQL("set session sql_mode = 'NO_AUTO_VALUE_ON_ZERO'");
  // In SQL the comment is 'a\\b', which stores a\b under default escaping. Rebuilt under
  // NO_BACKSLASH_ESCAPES, it would keep both backslashes unless the command accounts for the mode.
  source.ExecSQL(
      "CREATE TABLE src (id int NOT NULL AUTO_INCREMENT PRIMARY KEY, d date NOT NULL DEFAULT"
      " '0000-00-00' COMMENT 'a\\\\b', tx text, FULLTEXT KEY ft (tx))");
  source.ExecSQL("INSERT INTO src VALUES (0, '2020-01-01', 'zero'), (5, '2020-01-02', 'five')");
  // The sessions the program finds: names quoted the ANSI way, zero dates refused.
  const std::string sourceMode = "ANSI_QUOTES,NO_TABLE_OPTIONS";
  const std::string targetMode = "NO_BACKSLASH_ESCAPES,STRICT_TRANS_TABLES,NO_ZERO_DATE";
  source.ExecSQL("set session sql_mode = '" + sourceMode + "'");
  TConnection& target = target_.Connection();
  target.ExecSQL("set session sql_mode = '" + targetMode + "'");

  TCreateDestTableCommand command(dictionary_, executor_, NewTableCreator("Mysql"), &target);
  command.CreateFromSource("MySQL", source_.Schema(), "dst", target_.Schema(), "MySQL", "src");
  // The copy runs under NO_AUTO_VALUE_ON_ZERO so the row with id 0 keeps it. The strict mode is
  // then restored so CreateIndexes runs under the session's own mode.
  target.ExecSQL("set session sql_mode = 'NO_AUTO_VALUE_ON_ZERO'");
  target.ExecSQL("INSERT INTO dst SELECT * FROM " + QuoteIdentifier(source_.Schema()) + ".src");
  target.ExecSQL("set session sql_mode = '" + targetMode + "'");
  command.CreateIndexes();

  // Both sessions must end in the exact modes they started with.
  EXPECT_EQ(source.QueryScalar("select @@session.sql_mode"), sourceMode);
  EXPECT_EQ(target.QueryScalar("select @@session.sql_mode"), targetMode);
  const std::string columns =
      "SELECT GROUP_CONCAT(CONCAT_WS('|', COLUMN_NAME, COLUMN_DEFAULT, COLUMN_COMMENT)) FROM"
      " INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = ";
  // CONCAT_WS joins name, default and comment with '|' and skips NULLs. Equal strings mean the
  // zero-date default and the backslash comment arrived unchanged.
  EXPECT_EQ(
      target.QueryScalar(columns + Literal(target, target_.Schema()) + " AND TABLE_NAME = 'dst'"),
      target.QueryScalar(columns + Literal(target, source_.Schema()) + " AND TABLE_NAME = 'src'"));
  // "0,5" shows that the row with key 0 kept its id through the copy.
  EXPECT_EQ(target.QueryScalar("SELECT GROUP_CONCAT(id ORDER BY id) FROM dst"), "0,5");
  // A FULLTEXT index reports NON_UNIQUE = 1, so it appears as "ft:NON_UNIQUE:tx".
  EXPECT_THAT(Indexes(target, target_.Schema(), "dst"),
              UnorderedElementsAre("PRIMARY:UNIQUE:id", "ft:NON_UNIQUE:tx"));
}

// Entries are "name" or "name=type". Names come back lowercased, with runs of other characters
// turned into "_" and trailing ones dropped: "Order Date (EUR)" becomes "order_date_eur". A bare
// "Amount" gets varchar(255).
TEST_F(CreateDestTableCommandTest, CreateFromFieldListCleansNamesAndCreates) {
  auto command = NewCommand();
  const std::string table = command->CreateFromFieldList(
      target_.Schema(), "My Orders", {"Order Date (EUR)=date", "Amount", "Note=text"});
  EXPECT_EQ(table, "my_orders");
  using Pair = std::pair<std::string, std::string>;
  EXPECT_THAT(ColumnTypes(target_.Connection(), target_.Schema(), "my_orders"),
              ElementsAre(Pair("order_date_eur", "date"), Pair("amount", "varchar(255)"),
                          Pair("note", "text")));
}

// The first call creates dst; the second must throw an Error carrying the server's "already
// exists" text.
TEST_F(CreateDestTableCommandTest, FailingCreateRaisesTheServerMessage) {
  source_.Connection().ExecSQL("CREATE TABLE src (id int PRIMARY KEY, v varchar(5))");
  auto command = NewCommand();
  command->CreateFromSource("MySQL", source_.Schema(), "dst", target_.Schema(), "MySQL", "src");
  try {
    command->CreateFromSource("MySQL", source_.Schema(), "dst", target_.Schema(), "MySQL", "src");
    FAIL() << "a second CREATE TABLE of the same name must fail";
  } catch (const Error& error) {
    EXPECT_THAT(error.what(), HasSubstr("already exists"));
  }
}

}  // namespace
}  // namespace ferrox

/*
 * Exercises TUniDBReader against a live test database, along with the row-range and column-subset
 * readers built over it. Each test registers the core classes and builds a reader for a table or a
 * query over the fixture's connection. It opens the reader with Open or OpenFirst, walks the rows
 * with HasNext, Value and Next, then closes it. Together the tests pin down the text each column
 * type reads as, how the session time zone is set aside and put back, how rows are counted before
 * streaming, how names are quoted, and which error each misuse raises.
 */
#include "engine/db_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/startup.h"
#include "dac/test_database.h"
#include "db/db_helper.h"
#include "engine/filter_data_reader.h"
#include "log/log.h"
#include "log/log_appender.h"
#include "support/test_env.h"

namespace ferrox {
namespace {

using testing::QuoteIdentifier;
using testing::TestDatabase;

using TRows = std::vector<std::vector<std::string>>;

/// Reads every row from the current one on, as texts.
TRows ReadRest(TDataReader& reader) {
  TRows rows;
  while (reader.HasNext()) {
    std::vector<std::string> row;
    // Value gives a NULL as the text "null", which is also how the varchar holding the string
    // 'null' reads, so only IsNull tells the two apart.
    for (int i = 0; i < reader.ColumnCount(); ++i) row.emplace_back(reader.Value(i));
    rows.push_back(std::move(row));
    reader.Next();
  }
  return rows;
}

// Builds the uppercase hex text of the bytes 0 through 255 in order, 512 characters long. For byte
// 171, 171 >> 4 is 10 and 171 & 15 is 11, giving "AB". The longblob case uses the result both as
// its literal and as the expected reading.
std::string HexOfAllBytes() {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (int byte = 0; byte < 256; ++byte) {
    hex += kDigits[byte >> 4];
    hex += kDigits[byte & 15];
  }
  return hex;
}

class DBReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterCoreClasses(); }

  /// A table reader over the test schema, not open yet.
  std::unique_ptr<TUniDBReader> TableReader(const std::string& table, const std::string& sql) {
    // The schema and table name feed Desc, BadFileName and the row count, while the SQL is what
    // Open actually runs.
    auto reader = std::make_unique<TUniDBReader>();
    reader->SetConnection(&db_.Connection());
    reader->SetSourceKind("Table");
    reader->SetSchemaName(db_.Schema());
    reader->SetTableName(table);
    reader->SetSQL(sql);
    return reader;
  }

  // A query source has no schema or table, and its SQL may hold several statements separated by
  // semicolons, the last of which gives the rows.
  std::unique_ptr<TUniDBReader> QueryReader(const std::string& sql) {
    auto reader = std::make_unique<TUniDBReader>();
    reader->SetConnection(&db_.Connection());
    reader->SetSourceKind("Query");
    reader->SetSQL(sql);
    return reader;
  }

  /// Table "numbers" with ids 1..count.
  void MakeNumbers(int count) {
    db_.Connection().ExecSQL("create table numbers (id int primary key)");
    std::string values;
    // For count 3 this builds "(1),(2),(3)": the comma goes before every value except the first.
    for (int i = 1; i <= count; ++i) values += (i > 1 ? "," : "") + ("(" + std::to_string(i) + ")");
    db_.Connection().ExecSQL("insert into numbers values " + values);
  }

  // Reads the zone on the same connection the readers use, so a test can see whether a reader put
  // it back.
  std::string SessionZone() { return db_.Connection().QueryScalar("select @@session.time_zone"); }

  TestDatabase db_{"reader"};
};

// One column of the types table: its SQL type, the literal inserted, and the exact text that Value
// and FilteredValue must return.
struct TTypeCase {
  std::string type;
  std::string literal;  // as written in the INSERT
  std::string expected;
};

// Each column type with a value at its edge and the text the reader must give for it.
std::vector<TTypeCase> TypeCases() {
  // A bit(10) value fills two bytes, so 1010101010 reads as 02AA. binary(3) pads 0AFF with a zero
  // byte to 0AFF00, while varbinary keeps 0AFF as it is. Strings come back byte for byte,
  // including a four-byte UTF-8 character, an empty string and the text 'null'.
  return {
      {"tinyint", "-128", "-128"},
      {"int unsigned", "4294967295", "4294967295"},
      {"bigint", "-9223372036854775808", "-9223372036854775808"},
      {"bigint unsigned", "18446744073709551615", "18446744073709551615"},
      {"decimal(65,30)", "'12345678901234567890123456789012345.123456789012345678901234567891'",
       "12345678901234567890123456789012345.123456789012345678901234567891"},
      {"double", "1.7976931348623157e308", "1.7976931348623157e308"},
      {"double", "0.1", "0.1"},
      {"bit(10)", "b'1010101010'", "02AA"},
      {"year", "2021", "2021"},
      {"date", "'2021-03-04'", "2021-03-04"},
      {"date", "'0000-00-00'", "0000-00-00"},
      {"time", "'-838:59:59'", "-838:59:59"},
      {"time(6)", "'25:00:00.000005'", "25:00:00.000005"},
      {"datetime", "'0000-00-00 00:00:00'", "0000-00-00 00:00:00"},
      {"datetime(6)", "'2021-03-04 05:06:07.000005'", "2021-03-04 05:06:07.000005"},
      {"timestamp", "'2021-03-04 05:06:07'", "2021-03-04 05:06:07"},
      {"timestamp(3)", "'2021-03-04 05:06:07.120'", "2021-03-04 05:06:07.120"},
      {"char(5)", "'ab'", "ab"},
      {"varchar(10)", "'\xF0\x9F\x98\x80x'", "\xF0\x9F\x98\x80x"},
      {"varchar(10)", "''", ""},
      {"varchar(10)", "'null'", "null"},
      {"text", "'line\\r\\nbreak \"q\"'", "line\r\nbreak \"q\""},
      {"binary(3)", "x'0AFF'", "0AFF00"},
      {"varbinary(10)", "x'0AFF'", "0AFF"},
      {"varbinary(10)", "x''", ""},
      {"longblob", "x'" + HexOfAllBytes() + "'", HexOfAllBytes()},
      {"enum('a','b')", "'b'", "b"},
      {"set('x','y')", "'x,y'", "x,y"},
      {"json", "'{\"a\": [1, \"\xC3\xA9\"]}'", "{\"a\": [1, \"\xC3\xA9\"]}"},
      {"geometry", "ST_GeomFromText('POINT(1 2)')",
       "000000000101000000000000000000F03F0000000000000040"},
  };
}

/// Creates table "types" with one column per case (c0, c1, ...) plus a FLOAT column "f", a
/// row of the cases' values and a row of NULLs.
void MakeTypesTable(TConnection& connection) {
  // Columns are named by position, c0 for the first case, so the test can select them in the same
  // order.
  const auto cases = TypeCases();
  std::string columns, values, nulls;
  for (size_t i = 0; i < cases.size(); ++i) {
    columns += "c" + std::to_string(i) + " " + cases[i].type + " null, ";
    values += cases[i].literal + ", ";
    nulls += "null, ";
  }
  // An empty sql_mode lets the zero date and zero datetime literals in, and zone +00:00 stores the
  // timestamp literals as written. Both settings go back to the server defaults once the rows are
  // in.
  connection.ExecSQL("set session sql_mode = '', time_zone = '+00:00'");
  connection.ExecSQL("create table types (" + columns + "f float null)");
  // 16777216 is 2^24, a whole number a FLOAT holds exactly, so its text can be compared as it is.
  connection.ExecSQL("insert into types values (" + values + "16777216)");
  connection.ExecSQL("insert into types values (" + nulls + "null)");
  connection.ExecSQL("set session sql_mode = default, time_zone = default");
}

TEST_F(DBReaderTest, EveryColumnTypeReadsAsItsLosslessText) {
  MakeTypesTable(db_.Connection());
  const auto cases = TypeCases();
  std::string columns;
  // Leaves a trailing comma, which the first select closes with f and the second strips off.
  for (size_t i = 0; i < cases.size(); ++i) columns += "c" + std::to_string(i) + ",";
  // With the FLOAT column the rows travel by the binary protocol, without it by the text
  // protocol: both must give the same texts.
  for (const std::string& select :
       std::vector<std::string>{columns + "f", columns.substr(0, columns.size() - 1)}) {
    SCOPED_TRACE(select);
    auto reader = TableReader("types", "select " + select + " from types");
    reader->Open();
    ASSERT_TRUE(reader->HasNext());
    for (size_t i = 0; i < cases.size(); ++i) {
      SCOPED_TRACE(cases[i].type + " " + cases[i].literal.substr(0, 40));
      EXPECT_EQ(reader->Value(static_cast<int>(i)), cases[i].expected);
      EXPECT_FALSE(reader->IsNull(static_cast<int>(i)));
      EXPECT_EQ(reader->FilteredValue(static_cast<int>(i)), cases[i].expected);
    }
    // Only the first select has the FLOAT column after the cases.
    if (reader->ColumnCount() > static_cast<int>(cases.size())) {
      EXPECT_EQ(reader->Value(static_cast<int>(cases.size())), "16777216");
    }
    reader->Next();
    ASSERT_TRUE(reader->HasNext());
    for (int i = 0; i < reader->ColumnCount(); ++i) {
      EXPECT_TRUE(reader->IsNull(i)) << i;
      // A NULL column reads as "null" whatever its type.
      EXPECT_EQ(reader->Value(i), "null") << i;
    }
    reader->Next();
    EXPECT_FALSE(reader->HasNext());
    // The index is 1 for the first row and has now moved past both rows, to 3.
    EXPECT_EQ(reader->CurrentIndex(), 3);
    reader->Close();
  }
}

// The row is stored under zone +00:00, and each pass then changes the session zone. Both Open and
// OpenFirst must still give the stored UTC text, and after Close the session must have its zone
// back.
TEST_F(DBReaderTest, TimestampsReadAsUtcWhateverTheSessionZoneAndTheZoneIsRestored) {
  auto& connection = db_.Connection();
  connection.ExecSQL("set time_zone = '+00:00'");
  connection.ExecSQL("create table stamps (t timestamp(6) null)");
  connection.ExecSQL("insert into stamps values ('2021-03-04 05:06:07.000005')");
  // SYSTEM names the server's own zone rather than an offset, and the session must report that
  // word again afterwards.
  for (const std::string zone : {"+05:00", "-03:30", "SYSTEM"}) {
    SCOPED_TRACE(zone);
    connection.ExecSQL("set time_zone = '" + zone + "'");
    auto reader = TableReader("stamps", "select t from stamps");
    reader->Open();
    EXPECT_EQ(reader->Value(0), "2021-03-04 05:06:07.000005");
    reader->Close();
    EXPECT_EQ(SessionZone(), zone);
    reader->OpenFirst(10);
    EXPECT_EQ(reader->Value(0), "2021-03-04 05:06:07.000005");
    reader->Close();
    EXPECT_EQ(SessionZone(), zone);
  }
}

TEST_F(DBReaderTest, AFailingOpenRaisesLogsAndRestoresTheZone) {
  TMemoryLogAppender cmdline;
  GetLogger("cmdline").AddAppender(&cmdline);
  db_.Connection().ExecSQL("set time_zone = '+02:00'");
  // The first statement succeeds and the second fails, so the log must name only the failing one.
  // The zone set before Open must survive the failure.
  auto reader = QueryReader("set @x = 1; select * from no_such_table");
  EXPECT_THROW(reader->Open(), EDatabaseError);
  EXPECT_EQ(SessionZone(), "+02:00");
  // Exactly one line reaches the cmdline logger for this failure.
  ASSERT_EQ(cmdline.Lines().size(), 1u);
  EXPECT_NE(cmdline.Lines()[0].find("Run sql error: select * from no_such_table\r\n"),
            std::string::npos);
  GetLogger("cmdline").RemoveAppender(&cmdline);
}

// Backticks, a semicolon, a comment marker and double quotes must all stay inside quoted
// identifiers. Each backtick is doubled, so we`ird becomes `we``ird...`, while double quotes are
// left as they are.
TEST_F(DBReaderTest, ATableWithHostileNamesReadsThroughQuotedNames) {
  const std::string table = "we`ird; drop table x;--";
  const std::string column = "co`l \"x\"";
  db_.Connection().ExecSQL("create table " + QuoteIdentifier(table) + " (" +
                           QuoteIdentifier(column) + " int, b varchar(3))");
  db_.Connection().ExecSQL("insert into " + QuoteIdentifier(table) + " values (7, 'z')");
  auto reader = TableReader(table, "");
  TDBHelper& helper = *reader->DBHelper();
  // GetQualifiedName quotes the schema and the table separately and joins them with a dot.
  const std::string qualified = helper.GetQualifiedName(db_.Schema(), table);
  reader->SetSQL("select " + helper.QuoteNameList({column, "b"}) + " from " + qualified);
  EXPECT_EQ(reader->SQL(),
            "select `co``l \"x\"`,`b` from `" + db_.Schema() + "`.`we``ird; drop table x;--`");
  reader->Open();
  EXPECT_EQ(reader->ColumnCount(), 2);
  // ColumnName gives the name unquoted, as the table holds it.
  EXPECT_EQ(reader->ColumnName(0), column);
  EXPECT_EQ(ReadRest(*reader), (TRows{{"7", "z"}}));
  reader->Close();
  // Close drops the column list, so ColumnCount falls to 0.
  EXPECT_EQ(reader->ColumnCount(), 0);

  // The same reader takes new SQL and opens again after Close.
  reader->SetSQL("select * from " + qualified);
  reader->Open();
  EXPECT_EQ(ReadRest(*reader), (TRows{{"7", "z"}}));
}

TEST_F(DBReaderTest, DescriptionNamesTheTableOrTheQuery) {
  TUniDBReader reader;
  reader.SetSourceKind("Table");
  reader.SetTableName("orders");
  EXPECT_EQ(reader.Desc(), "From Table: orders");
  reader.SetSchemaName("shop");
  EXPECT_EQ(reader.Desc(), "From Table: shop.orders");
  EXPECT_EQ(reader.Describe(), "DataReader class TUniDBReader\r\n Desc: From Table: shop.orders");
  reader.SetSourceKind("Query");
  reader.SetSQL("select 1");
  EXPECT_EQ(reader.Desc(), "From Query: select 1");
}

// The file name is the lower-cased schema.table followed by _bad.csv. The schema is dropped when
// empty, and "query" stands in when the table is empty. Each slash becomes an underscore, so "a/b"
// and "../../Up" join to "a/b.../../up" and then to "a_b..._.._up".
TEST_F(DBReaderTest, BadFileNameIsTheLowerCaseSchemaAndTableInTheDocumentsFolder) {
  testing::ScopedHome home;
  const std::string folder = (home.Path() / "Documents" / "MysqlFerrox").string() + "/";
  const struct {
    const char* schema;
    const char* table;
    std::string expected;
  } cases[] = {
      {"", "Orders", "orders_bad.csv"},
      {"Shop", "Orders", "shop.orders_bad.csv"},
      {"shop", "", "query_bad.csv"},
      {"a/b", "../../Up", "a_b..._.._up_bad.csv"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.schema) + "|" + c.table);
    TUniDBReader reader;
    reader.SetSchemaName(c.schema);
    reader.SetTableName(c.table);
    EXPECT_EQ(reader.BadFileName(), folder + c.expected);
  }
  // Naming the file makes no folder: that waits for a bad row.
  EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(DBReaderTest, QuerySourcesRunEveryStatementAndReadTheLast) {
  // The semicolon inside 'a;b' is not a statement break, and the trailing semicolon adds no
  // statement to run. The set runs first, so the select sees @x as 5.
  auto reader = QueryReader("set @x = 5; select @x + 1 as y, 'a;b' as z;");
  reader->Open();
  EXPECT_EQ(reader->ColumnName(0), "y");
  EXPECT_EQ(ReadRest(*reader), (TRows{{"6", "a;b"}}));
  // Counting would run the query once more, and what it does with it.
  EXPECT_EQ(reader->RowCount(), -1);
}

// A table source counts its rows on Open by wrapping its SQL in a count over a derived table, as
// CountSql shows. A statement that cannot be wrapped, such as show tables, reads with a count of
// -1.
TEST_F(DBReaderTest, RowsAreCountedBeforeStreaming) {
  MakeNumbers(12);
  const struct {
    std::string sql;
    long long count;
  } cases[] = {
      {"select id from numbers", 12},
      {"select id from numbers where id in (select id from numbers where id > 2)", 10},
      {"select id from numbers limit 3", 3},
      {"show tables", -1},  // no count statement can wrap it: unknown, yet readable
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    auto reader = TableReader("numbers", c.sql);
    // Each case must still stream its rows, counted or not, and Close resets the count to 0.
    reader->Open();
    EXPECT_EQ(reader->RowCount(), c.count);
    EXPECT_EQ(reader->IsRowCountUnknown(), c.count == -1);
    EXPECT_FALSE(ReadRest(*reader).empty());
    reader->Close();
    EXPECT_EQ(reader->RowCount(), 0);
  }
  auto reader = QueryReader("select id from numbers where id < 5");
  // A query source counts only when asked; CountRows here sees ids 1 to 4.
  reader->CountRows();
  EXPECT_EQ(reader->RowCount(), 4);
  EXPECT_EQ(TUniDBReader::CountSql("select 1"), "select count(1) from (select 1) a");
}

TEST_F(DBReaderTest, OpenFirstLimitsATableButNotItsStatement) {
  MakeNumbers(12);
  auto reader = TableReader("numbers", "select id from numbers order by id");
  // On a table, OpenFirst(5) gives exactly five rows and a count of 5, yet leaves the reader's SQL
  // untouched, so a later Open reads and counts all twelve.
  reader->OpenFirst(5);
  EXPECT_EQ(reader->RowCount(), 5);
  EXPECT_EQ(ReadRest(*reader).size(), 5u);
  reader->Close();
  EXPECT_EQ(reader->SQL(), "select id from numbers order by id");
  reader->Open();
  EXPECT_EQ(reader->RowCount(), 12);
  EXPECT_EQ(ReadRest(*reader).size(), 12u);
  reader->Close();

  // A query's sample reads only its first rows (closing it then has nothing large to drop);
  // one that cannot stand in a derived table has none, rather than run whole once more.
  auto query = QueryReader("select id from numbers order by id -- last line comment");
  query->OpenFirst(5);
  const auto sample = ReadRest(*query);
  ASSERT_EQ(sample.size(), 5u);
  EXPECT_EQ(sample.front(), std::vector<std::string>{"1"});
  query->Close();
  // Two columns both named id cannot form a derived table, so OpenFirst leaves this reader empty
  // without raising. Open still runs the statement as written and gives all 12 rows.
  auto duplicateNames = QueryReader("select id, id from numbers");
  EXPECT_NO_THROW(duplicateNames->OpenFirst(5));
  EXPECT_FALSE(duplicateNames->HasNext());
  duplicateNames->Close();
  duplicateNames->Open();
  EXPECT_EQ(ReadRest(*duplicateNames).size(), 12u);
}

TEST_F(DBReaderTest, OpenFirstOfAFailingTableLeavesAnEmptyReader) {
  auto reader = TableReader("missing", "select * from missing");
  // OpenFirst swallows the missing-table error and leaves no columns, no rows and an unknown count
  // of -1. Open on the same source raises EDatabaseError instead.
  EXPECT_NO_THROW(reader->OpenFirst(10));
  EXPECT_FALSE(reader->HasNext());
  EXPECT_EQ(reader->ColumnCount(), 0);
  EXPECT_EQ(reader->RowCount(), -1);
  reader->Close();
  EXPECT_THROW(reader->Open(), EDatabaseError);
}

// GotoIndex only moves forward. An index at or behind the current row does nothing while rows
// remain, and an index past the end leaves the reader at its end. The error text names the state:
// "Query is end" after the rows, "Query is not active" after Close, and "Query is nil" on a reader
// never set up.
TEST_F(DBReaderTest, GotoIndexMovesForwardAndRefusesToRewind) {
  MakeNumbers(12);
  auto reader = TableReader("numbers", "select id from numbers order by id");
  reader->Open();
  reader->GotoIndex(1);
  EXPECT_EQ(reader->Value(0), "1");
  reader->GotoIndex(4);
  EXPECT_EQ(reader->CurrentIndex(), 4);
  EXPECT_EQ(reader->Value(0), "4");
  EXPECT_NO_THROW(reader->GotoIndex(1));  // still rows left: stays where it is
  EXPECT_EQ(reader->Value(0), "4");
  reader->GotoIndex(100);
  EXPECT_FALSE(reader->HasNext());
  try {
    reader->GotoIndex(1);
    ADD_FAILURE() << "no exception";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "Query is end");
  }
  reader->Close();
  try {
    reader->GotoIndex(1);
    ADD_FAILURE() << "no exception";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "Query is not active");
  }
  TUniDBReader unconnected;
  try {
    unconnected.GotoIndex(1);
    ADD_FAILURE() << "no exception";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "Query is nil");
  }
}

// TPartRowDataReader takes a source, a row limit and the 1-based first row. Its RowCount is the
// number of rows from firstRow to the end, capped by the limit. With 12 rows, first row 6 leaves 7
// rows, under the limit of 10; first row 2 with limit 3 gives 3; limit 0 gives 0.
TEST_F(DBReaderTest, RowRangeOverARealTableTakesTheRowsAfterTheSkip) {
  MakeNumbers(12);
  const struct {
    long long limit, firstRow, count;
    std::vector<std::string> ids;
  } cases[] = {
      {10, 6, 7, {"6", "7", "8", "9", "10", "11", "12"}},
      {3, 2, 3, {"2", "3", "4"}},
      {0, 1, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.firstRow);
    auto reader = TableReader("numbers", "select id from numbers order by id");
    TPartRowDataReader range(reader.get(), c.limit, c.firstRow);
    range.Open();
    EXPECT_EQ(range.RowCount(), c.count);
    range.GotoIndex(1);
    // The converter's loop: stop when the source ends or the range is used up.
    std::vector<std::string> ids;
    // The range's CurrentIndex counts from 1 within the range, so with limit 0 the loop stops at
    // once even though the source still has rows.
    while (range.HasNext() && range.CurrentIndex() <= range.RowCount()) {
      ids.emplace_back(range.Value(0));
      range.Next();
    }
    EXPECT_EQ(ids, c.ids);
    range.Close();
  }
}

TEST_F(DBReaderTest, ColumnSubsetPassesNullsThrough) {
  db_.Connection().ExecSQL("create table pair (a int, b varchar(3), c int)");
  db_.Connection().ExecSQL("insert into pair values (1, null, 3)");
  auto reader = TableReader("pair", "select * from pair");
  // Column positions are zero-based and given as texts, in the order the subset returns them. Here
  // "2" then "1" maps to c then b, so Value(0) is 3 and Value(1) is b's NULL.
  TPartColumnDataReader subset(reader.get(), {"2", "1"});
  subset.Open();
  EXPECT_EQ(subset.Value(0), "3");
  EXPECT_FALSE(subset.IsNull(0));
  EXPECT_EQ(subset.Value(1), "null");
  EXPECT_TRUE(subset.IsNull(1));
  // A plain TFilterDataReader over the same source passes IsNull through at the source's own
  // column positions.
  TFilterDataReader plain(reader.get());
  EXPECT_TRUE(plain.IsNull(1));
}

TEST_F(DBReaderTest, FetchRowsIsKept) {
  TUniDBReader reader;
  // FetchRows starts at 50 and then keeps whatever SetFetchRows stores.
  EXPECT_EQ(reader.FetchRows(), 50);
  reader.SetFetchRows(500);
  EXPECT_EQ(reader.FetchRows(), 500);
}

}  // namespace
}  // namespace ferrox

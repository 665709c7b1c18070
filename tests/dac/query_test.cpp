/*
 * Tests TQuery, which runs a statement on a connection and gives each row's cells as strings. It
 * reads them through the text protocol, the binary (prepared) protocol, or a Compare mode that the
 * query reports as binary. CreateTypedTable fills a table with every column type and its edge
 * values, and ReadAll drains a query into rows of optional strings. This lets tests show that both
 * protocols write the same text, that FLOAT is read through the binary protocol to keep its
 * digits, and that Compare gives floating values as raw bytes. Other tests cover lookup of fields
 * by name, SameValue, streaming, Close and killed connections, Describe, and falling back to text.
 */
#include "dac/query.h"

#include <gtest/gtest.h>

#include <charconv>
#include <optional>

#include "dac/prepared_statement.h"
#include "dac/test_database.h"

namespace ferrox {
namespace {

using testing::QuoteIdentifier;
using testing::TestDatabase;

using TCell = std::optional<std::string>;
using TRows = std::vector<std::vector<TCell>>;

// Drains the query with Next and copies each cell into an owned string, with an empty optional for
// SQL NULL so that NULL and the empty string stay distinct in comparisons.
TRows ReadAll(TQuery& query) {
  TRows rows;
  while (query.Next()) {
    std::vector<TCell> row;
    for (int i = 0; i < query.FieldCount(); ++i) {
      row.push_back(query.IsNull(i) ? TCell() : TCell(std::string(query.Value(i))));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

/// Column definitions and four rows of edge values; a fifth row holds NULL everywhere.
struct TTypedColumn {
  const char* Name;
  const char* Definition;
  // Each entry is SQL pasted unquoted into an INSERT, not an expected result: string values carry
  // their own quotes, and some are expressions such as REPEAT or ST_GeomFromText.
  std::array<const char*, 4> Values;
};

// The columns follow id in this order, so result column i + 1 belongs to kTypedColumns[i]; the
// four values of each column mostly pair the type's range ends with zero, empty or small cases.
const TTypedColumn kTypedColumns[] = {
    {"c_tinyint", "TINYINT", {"-128", "127", "0", "-1"}},
    {"c_tinyint_u", "TINYINT UNSIGNED", {"0", "255", "1", "128"}},
    {"c_bool", "TINYINT(1)", {"1", "0", "-1", "127"}},
    {"c_smallint", "SMALLINT", {"-32768", "32767", "0", "-1"}},
    {"c_smallint_u", "SMALLINT UNSIGNED", {"0", "65535", "1", "7"}},
    {"c_mediumint", "MEDIUMINT", {"-8388608", "8388607", "0", "-1"}},
    {"c_mediumint_u", "MEDIUMINT UNSIGNED", {"0", "16777215", "1", "2"}},
    {"c_int", "INT", {"-2147483648", "2147483647", "0", "-1"}},
    {"c_int_u", "INT UNSIGNED", {"0", "4294967295", "1", "2"}},
    {"c_bigint", "BIGINT", {"-9223372036854775808", "9223372036854775807", "0", "-1"}},
    {"c_bigint_u", "BIGINT UNSIGNED", {"0", "18446744073709551615", "1", "9223372036854775808"}},
    {"c_zerofill", "INT(6) UNSIGNED ZEROFILL", {"42", "0", "4294967295", "123456"}},
    {"c_decimal",
     "DECIMAL(65,30)",
     {"-99999999999999999999999999999999999.999999999999999999999999999999",
      "0.000000000000000000000000000001", "0", "12.5"}},
    {"c_decimal0", "DECIMAL(10,0) UNSIGNED", {"9999999999", "0", "1", "42"}},
    {"c_double", "DOUBLE", {"1.7976931348623157e308", "-2.2250738585072014e-308", "0.1", "1e16"}},
    {"c_double2", "DOUBLE", {"5e-324", "123456789012345680000", "1e15", "-0.000123"}},
    {"c_double3", "DOUBLE", {"100", "-1.5", "0.30000000000000004", "1234567.8901234567"}},
    {"c_double_fixed", "DOUBLE(10,3)", {"1234567.125", "-0.5", "0", "3.14159"}},
    {"c_float", "FLOAT", {"16777216", "3.4028235e38", "1.17549435e-38", "0.1"}},
    {"c_bit1", "BIT(1)", {"b'1'", "b'0'", "b'1'", "b'0'"}},
    {"c_bit64",
     "BIT(64)",
     {"b'1000000000000000000000000000000000000000000000000000000000000001'", "0", "255", "65535"}},
    {"c_bit5", "BIT(5)", {"b'10101'", "0", "31", "1"}},
    {"c_year", "YEAR", {"1901", "2155", "0", "2024"}},
    {"c_date", "DATE", {"'1000-01-01'", "'9999-12-31'", "'0000-00-00'", "'2024-02-29'"}},
    {"c_time", "TIME", {"'-838:59:59'", "'838:59:59'", "'00:00:00'", "'-00:00:01'"}},
    {"c_time6",
     "TIME(6)",
     {"'-837:59:59.999999'", "'838:59:59'", "'00:00:00.000001'", "'24:00:00.5'"}},
    {"c_time3", "TIME(3)", {"'12:34:56.789'", "'-00:00:00.001'", "'100:00:00'", "'0:0:0'"}},
    {"c_datetime",
     "DATETIME",
     {"'1000-01-01 00:00:00'", "'9999-12-31 23:59:59'", "'0000-00-00 00:00:00'",
      "'2024-02-29 12:00:00'"}},
    {"c_datetime6",
     "DATETIME(6)",
     {"'9999-12-31 23:59:59.999999'", "'1000-01-01 00:00:00'", "'0000-00-00 00:00:00'",
      "'2021-03-04 05:06:07.000005'"}},
    {"c_timestamp",
     "TIMESTAMP NULL",
     {"'1970-01-01 00:00:01'", "'2038-01-19 03:14:07'", "'0000-00-00 00:00:00'",
      "'2021-03-04 05:06:07'"}},
    {"c_timestamp3",
     "TIMESTAMP(3) NULL",
     {"'2038-01-19 03:14:07.999'", "'1970-01-01 00:00:01.000'", "'0000-00-00 00:00:00'",
      "'2021-03-04 05:06:07.12'"}},
    {"c_char", "CHAR(4)", {"'a😀'", "''", "' x'", "'abcd'"}},
    {"c_varchar", "VARCHAR(20)", {"'naïve 名'", "''", "'it''s'", "'\\\\ \\''"}},
    {"c_text", "TEXT", {"'two\\nlines'", "''", "'😀😀'", "REPEAT('x', 1000)"}},
    {"c_longtext", "LONGTEXT", {"REPEAT('é', 100000)", "''", "'a'", "'\\0'"}},
    {"c_binary", "BINARY(4)", {"0x00FF0001", "0x00", "''", "0xFFFFFFFF"}},
    {"c_varbinary", "VARBINARY(8)", {"0x00", "''", "0xFF00FF", "0x0A0D"}},
    {"c_blob", "BLOB", {"0x000102FF", "''", "REPEAT(0xFE, 5000)", "'text'"}},
    {"c_enum", "ENUM('a','b c','')", {"'a'", "'b c'", "''", "'a'"}},
    {"c_set", "SET('x','y','z')", {"'x,y'", "''", "'z'", "'x,y,z'"}},
    {"c_json", "JSON", {"'{\"a\": [1, 2.5, \"é\"]}'", "'[]'", "'null'", "'\"x\"'"}},
    {"c_geometry",
     "GEOMETRY",
     {"ST_GeomFromText('POINT(1 2)')", "ST_GeomFromText('LINESTRING(0 0,1 1.5)')",
      "ST_GeomFromText('POLYGON((0 0,1 0,1 1,0 0))')", "ST_GeomFromText('POINT(-0.1 1e300)')"}},
};

/// Creates table t holding every column type and its edge values (ids 1-4, 5 all NULL).
void CreateTypedTable(TConnection& c) {
  // An empty sql_mode lets values such as '0000-00-00' be stored instead of rejected; with the
  // session zone at +00:00, the TIMESTAMP edge values, which are the type's limits in UTC, fit and
  // read back unchanged.
  c.ExecSQL("SET SESSION sql_mode = '', time_zone = '+00:00'");
  std::string create = "CREATE TABLE t (id INT PRIMARY KEY";
  for (const auto& column : kTypedColumns) {
    create += std::string(", ") + column.Name + " " + column.Definition;
  }
  c.ExecSQL(create + ")");
  // Row r + 1 takes Values[r] from every column, so ids 1 to 4 line up with the four array slots.
  for (int row = 0; row < 4; ++row) {
    std::string insert = "INSERT INTO t VALUES (" + std::to_string(row + 1);
    for (const auto& column : kTypedColumns) insert += std::string(", ") + column.Values[row];
    c.ExecSQL(insert + ")");
  }
  std::string nulls = "INSERT INTO t VALUES (5";
  // Row 5 has one NULL after the id for each column, so every typed column has one NULL row to
  // compare.
  for (size_t i = 0; i < std::size(kTypedColumns); ++i) nulls += ", NULL";
  c.ExecSQL(nulls + ")");
}

TEST(Query, TextAndBinaryProtocolsAgreeOnEveryColumnTypeExceptFloat) {
  TestDatabase db("dac_agree");
  CreateTypedTable(db.Connection());
  TQuery query(db.Connection());
  query.Open("SELECT * FROM t ORDER BY id", TQueryProtocol::Text);
  ASSERT_EQ(query.Protocol(), TQueryProtocol::Text);
  const TRows text = ReadAll(query);
  query.Open("SELECT * FROM t ORDER BY id", TQueryProtocol::Binary);
  ASSERT_EQ(query.Protocol(), TQueryProtocol::Binary);
  const TRows binary = ReadAll(query);
  ASSERT_EQ(text.size(), 5u);
  ASSERT_EQ(binary.size(), 5u);
  // FLOAT is skipped because the text protocol rounds it to six significant digits while the
  // binary protocol keeps its full value; the float tests below check that difference.
  const int floatColumn = query.FieldIndex("c_float");
  for (size_t row = 0; row < text.size(); ++row) {
    for (int col = 0; col < query.FieldCount(); ++col) {
      if (col == floatColumn) continue;
      EXPECT_EQ(text[row][col], binary[row][col])
          << query.Fields()[col].Name << " in row " << row + 1;
    }
    // Starting at 1 skips id; each typed column must be non-NULL in rows 1-4 (indexes 0-3) and
    // NULL in row 5.
    for (int col = 1; col < query.FieldCount(); ++col) {
      EXPECT_EQ(binary[row][col].has_value(), row < 4) << query.Fields()[col].Name;
    }
  }
}

TEST(Query, TextAndBinaryProtocolsAgreeOnExpressions) {
  TestDatabase db("dac_expr");
  // The expressions cover temporal functions with fractions, DECIMAL and DOUBLE results, negative
  // zero, NULL, negative and large TIME, byte strings, a boolean, both 64-bit integer ends, a
  // non-ASCII literal, a bit literal and YEAR, all in one row.
  const std::string sql =
      "SELECT NOW(6), CURDATE(), CURTIME(3), 1.5, 1e0/3, -0.0e0, 2e0*1e200, 'x', NULL, "
      "CAST('-1:00:00' AS TIME), X'00FF', 2 BETWEEN 1 AND 3, SEC_TO_TIME(3600*900), "
      "CAST(18446744073709551615 AS UNSIGNED), -9223372036854775807 - 1, 1/3, PI(), "
      "CAST('2021-01-01' AS DATE), CAST('2021-01-01 01:02:03.5' AS DATETIME(2)), "
      "_utf8mb4'名', CONVERT('abc' USING binary), b'101', YEAR('2024-01-01')";
  db.Connection().ExecSQL("SET TIMESTAMP = 1614834367.000005");  // NOW() holds still
  TQuery query(db.Connection());
  query.Open(sql, TQueryProtocol::Text);
  const TRows text = ReadAll(query);
  query.Open(sql, TQueryProtocol::Binary);
  ASSERT_EQ(query.Protocol(), TQueryProtocol::Binary);
  const TRows binary = ReadAll(query);
  ASSERT_EQ(text.size(), 1u);
  ASSERT_EQ(binary.size(), 1u);
  for (int col = 0; col < query.FieldCount(); ++col) {
    EXPECT_EQ(text[0][col], binary[0][col]) << query.Fields()[col].Name;
  }
}

TEST(Query, StreamsEdgeValuesAsTheServerWritesThem) {
  TestDatabase db("dac_edge");
  CreateTypedTable(db.Connection());
  struct TCase {
    const char* Column;
    int Row;
    std::string Expected;
  };
  const TCase cases[] = {
      {"c_tinyint", 1, "-128"},
      {"c_bigint", 1, "-9223372036854775808"},
      {"c_bigint_u", 2, "18446744073709551615"},
      {"c_zerofill", 1, "000042"},
      {"c_zerofill", 3, "4294967295"},
      {"c_decimal", 1, "-99999999999999999999999999999999999.999999999999999999999999999999"},
      {"c_decimal", 2, "0.000000000000000000000000000001"},
      {"c_double", 1, "1.7976931348623157e308"},
      {"c_double", 3, "0.1"},
      {"c_double_fixed", 2, "-0.500"},
      {"c_bit64", 1, std::string("\x80\0\0\0\0\0\0\x01", 8)},
      {"c_bit5", 1, "\x15"},
      {"c_year", 3, "0000"},
      {"c_date", 3, "0000-00-00"},
      {"c_time", 1, "-838:59:59"},
      {"c_time", 4, "-00:00:01"},
      {"c_time6", 1, "-837:59:59.999999"},
      {"c_time6", 4, "24:00:00.500000"},
      {"c_time3", 2, "-00:00:00.001"},
      {"c_datetime", 3, "0000-00-00 00:00:00"},
      {"c_datetime6", 1, "9999-12-31 23:59:59.999999"},
      {"c_datetime6", 4, "2021-03-04 05:06:07.000005"},
      {"c_timestamp", 2, "2038-01-19 03:14:07"},
      {"c_timestamp3", 4, "2021-03-04 05:06:07.120"},
      {"c_char", 1, "a😀"},
      {"c_char", 3, " x"},
      {"c_varchar", 1, "naïve 名"},
      {"c_varchar", 4, "\\ '"},
      {"c_longtext", 4, std::string(1, '\0')},
      {"c_binary", 2, std::string("\0\0\0\0", 4)},
      {"c_binary", 1, std::string("\x00\xFF\x00\x01", 4)},
      {"c_blob", 3, std::string(5000, '\xFE')},
      {"c_enum", 2, "b c"},
      {"c_set", 4, "x,y,z"},
  };
  // Both protocols must yield exactly the same strings for each case, so one expected value serves
  // them both.
  for (TQueryProtocol protocol : {TQueryProtocol::Text, TQueryProtocol::Binary}) {
    TQuery query(db.Connection());
    query.Open("SELECT * FROM t ORDER BY id", protocol);
    const TRows rows = ReadAll(query);
    ASSERT_EQ(rows.size(), 5u);
    for (const TCase& c : cases) {
      const int col = query.FieldIndex(c.Column);
      ASSERT_GE(col, 0) << c.Column;
      EXPECT_EQ(rows[c.Row - 1][col], c.Expected)
          << c.Column << " row " << c.Row << " protocol " << static_cast<int>(protocol);
    }
    const int longtext = query.FieldIndex("c_longtext");
    std::string many;
    // Row 1 of c_longtext is REPEAT('é', 100000), which is 200000 bytes in UTF-8; it checks that a
    // long value arrives whole.
    for (int i = 0; i < 100000; ++i) many += "é";
    EXPECT_EQ(rows[0][longtext], many);
  }
}

TEST(Query, FloatValuesReadExactlyThroughTheBinaryProtocol) {
  TestDatabase db("dac_float");
  TConnection& c = db.Connection();
  c.ExecSQL("CREATE TABLE f (id INT PRIMARY KEY, v FLOAT)");
  const float values[] = {16777216.0f, 3.4028235e38f, 1.17549435e-38f, 0.1f, -1.5f, 0.0f};
  TPreparedStatement insert(c);
  insert.Prepare("INSERT INTO f VALUES (?, ?)");
  for (size_t i = 0; i < std::size(values); ++i) {
    insert.SetInt64(0, static_cast<int64_t>(i));
    // Each float is widened to double for SetDouble; widening is exact, so the FLOAT the server
    // stores equals values[i].
    insert.SetDouble(1, values[i]);
    insert.Execute();
  }
  TQuery query(c);
  // No protocol is given, so the query uses Auto, and the FLOAT result is expected to switch it to
  // binary.
  query.Open("SELECT v FROM f ORDER BY id");
  EXPECT_EQ(query.Protocol(), TQueryProtocol::Binary);
  const TRows rows = ReadAll(query);
  // These are the shortest texts that parse back to the same float; for example, 1.17549435e-38 is
  // written as 1.1754944e-38.
  const std::string expected[] = {"16777216", "3.4028235e+38", "1.1754944e-38", "0.1", "-1.5", "0"};
  ASSERT_EQ(rows.size(), std::size(values));
  for (size_t i = 0; i < rows.size(); ++i) {
    ASSERT_TRUE(rows[i][0].has_value());
    EXPECT_EQ(*rows[i][0], expected[i]);
    float back = 0;
    // Parsing the text with from_chars and comparing it to the original float proves that the text
    // loses no bits.
    std::from_chars(rows[i][0]->data(), rows[i][0]->data() + rows[i][0]->size(), back);
    EXPECT_EQ(back, values[i]) << *rows[i][0];
  }
  // The text protocol keeps 6 significant digits; this is why FLOAT goes the other way.
  query.Open("SELECT v FROM f WHERE id = 0", TQueryProtocol::Text);
  ASSERT_TRUE(query.Next());
  // 16777216 rounded to six significant digits is 1.67772e7, written out as 16777200, so the text
  // protocol cannot give this value back.
  EXPECT_EQ(query.Value(0), "16777200");
}

/// The bytes of a floating-point value, as the Compare protocol gives them.
template <class TFloat>
std::string BytesOf(const std::string& text) {
  // If from_chars fails, value keeps its initial 0; the bytes returned are the value's in-memory
  // representation in host byte order.
  TFloat value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return std::string(reinterpret_cast<const char*>(&value), sizeof(value));
}

TEST(Query, ForComparingFloatingPointValuesAreTheirBytesAndEveryOtherValueItsText) {
  TestDatabase db("dac_compare");
  CreateTypedTable(db.Connection());
  TQuery query(db.Connection());
  query.Open("SELECT * FROM t ORDER BY id", TQueryProtocol::Text);
  const TRows text = ReadAll(query);
  query.Open("SELECT * FROM t ORDER BY id", TQueryProtocol::Binary);
  const TRows binary = ReadAll(query);
  query.Open("SELECT * FROM t ORDER BY id", TQueryProtocol::Compare);
  // Compare is reported as the binary protocol, since it reads rows the binary way.
  ASSERT_EQ(query.Protocol(), TQueryProtocol::Binary);
  const TRows compare = ReadAll(query);
  ASSERT_EQ(compare.size(), 5u);
  for (size_t row = 0; row < compare.size(); ++row) {
    for (int col = 0; col < query.FieldCount(); ++col) {
      const TFieldDef& field = query.Fields()[col];
      TCell expected = text[row][col];
      // The expected cell is the text-protocol value, with three exceptions: FLOAT becomes the
      // bytes of the binary-protocol text because the text protocol rounds it, other floating
      // columns become the bytes of their text, and the ZEROFILL column loses its padding. The
      // FLOAT branch must come first.
      if (expected && IsFloatColumn(field.MysqlType)) {
        expected = BytesOf<float>(*binary[row][col]);  // the text protocol rounds a FLOAT
      } else if (expected && IsFloatingColumn(field.MysqlType)) {
        expected = BytesOf<double>(*expected);
      } else if (expected && field.Name == "c_zerofill") {
        // "000042" goes through stoull to 42 and back to "42", the unpadded form that Compare is
        // expected to give.
        expected = std::to_string(std::stoull(*expected));  // no padding
      }
      EXPECT_EQ(compare[row][col], expected) << field.Name << " in row " << row + 1;
    }
  }
}

TEST(Query, SameValueAnswersAsComparingTheTextsWould) {
  TestDatabase db("dac_same");
  struct TCase {
    const char* First;
    const char* Second;
    bool Same;
  };
  // Same mirrors a comparison of the texts. -1 and 18446744073709551615 share a bit pattern but
  // differ, a DATE and a midnight DATETIME differ as texts, 12.50 differs from 12.5, 'a' differs
  // from 'A', and two NULLs count as the same, unlike SQL's =.
  const TCase cases[] = {
      {"CAST(-1 AS SIGNED)", "CAST(18446744073709551615 AS UNSIGNED)", false},  // the same bits
      {"CAST(-1 AS SIGNED)", "-1", true},
      {"5", "CAST(5 AS UNSIGNED)", true},
      {"CAST(7 AS UNSIGNED)", "CAST(8 AS UNSIGNED)", false},
      {"CAST('2024-02-29 12:00:00.5' AS DATETIME(3))",
       "CAST('2024-02-29 12:00:00.5' AS DATETIME(3))", true},
      {"CAST('2024-02-29 12:00:00.5' AS DATETIME(3))",
       "CAST('2024-02-29 12:00:00.6' AS DATETIME(3))", false},
      {"CAST('2024-02-29' AS DATE)", "CAST('2024-02-29 00:00:00' AS DATETIME)", false},
      {"CAST('-00:00:01' AS TIME)", "CAST('00:00:01' AS TIME)", false},
      {"CAST('838:59:59' AS TIME)", "CAST('838:59:59' AS TIME)", true},
      {"1e0/3", "1e0/3", true},
      {"0.1e0", "0.30000000000000004e0 - 0.2e0", false},
      {"CAST(0.1 AS FLOAT)", "CAST(0.1 AS FLOAT)", true},
      {"NULL", "NULL", true},
      {"NULL", "0", false},
      {"''", "NULL", false},
      {"'a'", "'A'", false},
      {"12.50", "12.5", false},
  };
  TQuery query(db.Connection());
  // A ZEROFILL column against a plain one: the same numbers, whatever the padding.
  db.Connection().ExecSQL("CREATE TABLE z (padded INT(6) ZEROFILL, plain INT UNSIGNED)");
  db.Connection().ExecSQL("INSERT INTO z VALUES (42, 42)");
  query.Open("SELECT padded, plain FROM z", TQueryProtocol::Compare);
  ASSERT_TRUE(query.Next());
  // The padded side reads "000042" and the plain side "42", yet the two must be the same value:
  // padding is the one difference the text comparison ignores.
  EXPECT_TRUE(query.SameValue(0, query, 1)) << query.Value(0) << " against " << query.Value(1);
  for (const TCase& c : cases) {
    // Each pair runs under Compare and under Text, and each direction, so SameValue has to agree
    // across protocols and be symmetric.
    for (const TQueryProtocol protocol : {TQueryProtocol::Compare, TQueryProtocol::Text}) {
      query.Open(std::string("SELECT ") + c.First + ", " + c.Second, protocol);
      ASSERT_TRUE(query.Next());
      EXPECT_EQ(query.SameValue(0, query, 1), c.Same)
          << c.First << " against " << c.Second
          << (protocol == TQueryProtocol::Text ? " (text)" : "");
      EXPECT_EQ(query.SameValue(1, query, 0), c.Same) << c.Second << " against " << c.First;
    }
  }
}

TEST(Query, AutoTakesTheTextProtocolUnlessTheResultHoldsAFloat) {
  TestDatabase db("dac_auto");
  TQuery query(db.Connection());
  // 1.5 is a DECIMAL and 2e0 a DOUBLE; neither is FLOAT, so Auto keeps the text protocol.
  query.Open("SELECT 1.5, 2e0, 'x'");
  EXPECT_EQ(query.Protocol(), TQueryProtocol::Text);
  query.Open("SELECT CAST(16777216 AS FLOAT), 'x'");
  EXPECT_EQ(query.Protocol(), TQueryProtocol::Binary);
  ASSERT_TRUE(query.Next());
  // Through the binary protocol the FLOAT gives its full "16777216" rather than the text
  // protocol's "16777200".
  EXPECT_EQ(query.Value(0), "16777216");
  EXPECT_EQ(query.Value(1), "x");
}

TEST(Query, NamesWithQuotesBlanksAndNonAsciiAreFoundWithoutRegardToCase) {
  TestDatabase db("dac_names");
  TConnection& c = db.Connection();
  // The table name holds a backquote, a blank, a single quote and a non-ASCII letter;
  // QuoteIdentifier makes such names usable in the CREATE, INSERT and SELECT.
  const std::string table = "t`a b'ç";
  c.ExecSQL("CREATE TABLE " + QuoteIdentifier(table) + " (" + QuoteIdentifier("col `x`") +
            " INT, " + QuoteIdentifier("it's") + " VARCHAR(5), " + QuoteIdentifier("naïve 名") +
            " TEXT, " + QuoteIdentifier("Blank Name") + " DATETIME(3))");
  c.ExecSQL("INSERT INTO " + QuoteIdentifier(table) +
            " VALUES (1, 'q', 'é', '2020-01-02 03:04:05.6')");
  TQuery query(c);
  query.Open("SELECT * FROM " + QuoteIdentifier(table) + " AS alias");
  ASSERT_EQ(query.FieldCount(), 4);
  // FieldIndex ignores case but must match the whole name: "blank name" finds column 3, "blank"
  // gives -1, and FindField gives nullptr for an unknown name.
  EXPECT_EQ(query.FieldIndex("col `x`"), 0);
  EXPECT_EQ(query.FieldIndex("IT'S"), 1);
  EXPECT_EQ(query.FieldIndex("naïve 名"), 2);
  EXPECT_EQ(query.FieldIndex("blank name"), 3);
  EXPECT_EQ(query.FieldIndex("blank"), -1);
  EXPECT_EQ(query.FindField("nothing"), nullptr);
  const TFieldDef* field = query.FindField("BLANK NAME");
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->Decimals, 3u);
  EXPECT_EQ(field->DataType, TFieldType::ftDateTime);
  // Table holds the alias from the SELECT, OrgTable the real table name and Schema the test
  // database.
  EXPECT_EQ(query.Fields()[2].Table, "alias");
  EXPECT_EQ(query.Fields()[2].OrgTable, table);
  EXPECT_EQ(query.Fields()[2].Schema, db.Schema());
  ASSERT_TRUE(query.Next());
  EXPECT_EQ(query.Value(2), "é");
  // DATETIME(3) pads the stored fraction .6 to three digits, ".600".
  EXPECT_EQ(query.Value(3), "2020-01-02 03:04:05.600");
  EXPECT_FALSE(query.Next());
  // RowsFetched counts the rows Next delivered, 1 here, and the final Next that returned false
  // adds none.
  EXPECT_EQ(query.RowsFetched(), 1u);
}

TEST(Query, BytesOfEveryValueRoundTripThroughPreparedStatements) {
  TestDatabase db("dac_bytes");
  TConnection& c = db.Connection();
  c.ExecSQL("CREATE TABLE b (id INT PRIMARY KEY, vb VARBINARY(256), bl BLOB, lb LONGBLOB)");
  std::string all;
  // all holds each byte value 0 to 255 once, in order; lb gets both copies, 512 bytes.
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  std::string reversed(all.rbegin(), all.rend());
  TPreparedStatement insert(c);
  insert.Prepare("INSERT INTO b VALUES (?, ?, ?, ?)");
  insert.SetInt64(0, 1);
  insert.SetBytes(1, all);
  insert.SetBytes(2, all);
  insert.SetBytes(3, all + all);
  EXPECT_EQ(insert.Execute(), 1u);
  insert.SetInt64(0, 2);
  insert.SetBytes(1, reversed);
  // Row 2 stores an empty BLOB and a NULL LONGBLOB, so the reads below can tell the empty value
  // from NULL.
  insert.SetBytes(2, "");
  insert.SetNull(3);
  EXPECT_EQ(insert.Execute(), 1u);

  std::string hex;
  // Builds the uppercase hex text HEX() gives for all; for example, i = 171 gives digits[10] = 'A'
  // and digits[11] = 'B'.
  for (int i = 0; i < 256; ++i) {
    static const char digits[] = "0123456789ABCDEF";
    hex += digits[i >> 4];
    hex += digits[i & 15];
  }
  EXPECT_EQ(c.QueryScalar("SELECT HEX(vb) FROM b WHERE id = 1"), hex);
  for (TQueryProtocol protocol : {TQueryProtocol::Text, TQueryProtocol::Binary}) {
    TQuery query(c);
    query.Open("SELECT vb, bl, lb FROM b ORDER BY id", protocol);
    // VARBINARY must be reported as binary with type ftVarBytes under both protocols.
    EXPECT_TRUE(query.Fields()[0].Binary);
    EXPECT_EQ(query.Fields()[0].DataType, TFieldType::ftVarBytes);
    ASSERT_TRUE(query.Next());
    EXPECT_EQ(query.Value(0), all);
    EXPECT_EQ(query.Value(1), all);
    EXPECT_EQ(query.Value(2), all + all);
    ASSERT_TRUE(query.Next());
    EXPECT_EQ(query.Value(0), reversed);
    EXPECT_FALSE(query.IsNull(1));
    EXPECT_EQ(query.Value(1), "");
    EXPECT_TRUE(query.IsNull(2));
    EXPECT_FALSE(query.Next());
  }
}

TEST(Query, GrowingValuesInTheBinaryProtocolArriveWhole) {
  TestDatabase db("dac_grow");
  TConnection& c = db.Connection();
  c.ExecSQL("CREATE TABLE g (id INT PRIMARY KEY, f FLOAT, v LONGTEXT)");
  // seq_1_to_40 yields 1 to 40; row n repeats the letter CHAR(64 + n % 26) n*n*100 times, so row 1
  // is 100 'A's and row 40 is 160000 'P's. The FLOAT column f makes Auto choose the binary
  // protocol.
  c.ExecSQL(
      "INSERT INTO g SELECT seq, seq, REPEAT(CHAR(64 + seq % 26), seq * seq * 100) "
      "FROM seq_1_to_40");
  TQuery query(c);
  // With the longest value first, every later, shorter value must come back at its own length and
  // contents, with nothing left over from the row before.
  query.Open("SELECT id, f, v FROM g ORDER BY id DESC");  // long first, then shorter
  ASSERT_EQ(query.Protocol(), TQueryProtocol::Binary);
  int seen = 0;
  while (query.Next()) {
    const int id = std::stoi(std::string(query.Value(0)));
    EXPECT_EQ(query.Value(2),
              std::string(static_cast<size_t>(id * id * 100), static_cast<char>(64 + id % 26)));
    ++seen;
  }
  EXPECT_EQ(seen, 40);
  // In ascending order each value is longer than the previous one, so every row checks that
  // growing values are read in full.
  query.Open("SELECT id, f, v FROM g ORDER BY id");  // short first, then longer
  while (query.Next()) {
    const int id = std::stoi(std::string(query.Value(0)));
    EXPECT_EQ(query.Value(2).size(), static_cast<size_t>(id * id * 100));
  }
}

TEST(Query, CloseMidStreamLeavesTheConnectionUsable) {
  TestDatabase db("dac_close");
  TConnection& c = db.Connection();
  for (TQueryProtocol protocol : {TQueryProtocol::Text, TQueryProtocol::Binary}) {
    TQuery query(c);
    // Only two of 200000 rows are read; Close has to deal with the unread rest so that the next
    // statement on the connection runs.
    query.Open("SELECT seq, 'some text' FROM seq_1_to_200000", protocol);
    ASSERT_EQ(query.Protocol(), protocol);
    ASSERT_TRUE(query.Next());
    ASSERT_TRUE(query.Next());
    EXPECT_EQ(query.Value(0), "2");
    EXPECT_EQ(query.RowsFetched(), 2u);
    query.Close();
    // A second Close on a closed query is expected to do nothing and not throw.
    query.Close();
    EXPECT_FALSE(query.Active());
    EXPECT_EQ(c.QueryScalar("SELECT 'after'"), "after");
  }
}

TEST(Query, OtherStatementsWaitUntilTheQueryIsClosed) {
  TestDatabase db("dac_busy");
  TConnection& c = db.Connection();
  TQuery query(c);
  query.Open("SELECT seq FROM seq_1_to_100000");
  ASSERT_TRUE(query.Next());
  // While rows of an open query remain unread, another statement on the same connection must fail
  // with client error 2014.
  try {
    c.ExecSQL("SELECT 1");
    FAIL() << "ran a statement while a result streamed";
  } catch (const EDatabaseError& error) {
    EXPECT_EQ(error.ErrorCode(), 2014u) << error.what();
  }
  query.Close();
  EXPECT_EQ(c.QueryScalar("SELECT 1"), "1");
}

TEST(Query, NextThrowsWhenTheConnectionIsKilledMidStream) {
  TestDatabase db("dac_kill");
  auto victim = db.NewConnection();
  for (TQueryProtocol protocol : {TQueryProtocol::Text, TQueryProtocol::Binary}) {
    // The KILL in the previous pass leaves victim dead, so a failed Ping brings a fresh connection
    // for the next protocol.
    if (!victim->Ping()) victim = db.NewConnection();
    TQuery query(*victim);
    query.Open("SELECT seq, REPEAT('x', 200) FROM seq_1_to_5000000", protocol);
    ASSERT_TRUE(query.Next());
    // The kill is sent from the other connection, db.Connection(), using the thread id of the
    // connection that is streaming.
    db.Connection().ExecSQL("KILL CONNECTION " + std::to_string(victim->ThreadId()));
    bool threw = false;
    try {
      // Next is called until the lost connection shows: it must throw an EDatabaseError with a
      // nonzero code and not simply end, and fewer than all 5000000 rows may have arrived.
      while (query.Next()) {
      }
    } catch (const EDatabaseError& error) {
      threw = true;
      EXPECT_NE(error.ErrorCode(), 0u)
          << error.what() << " protocol " << static_cast<int>(protocol);
    }
    EXPECT_TRUE(threw) << "rows fetched: " << query.RowsFetched();
    EXPECT_LT(query.RowsFetched(), 5000000u);
  }
}

TEST(Query, StatementWithoutResultHasNoFieldsAndNoRows) {
  TestDatabase db("dac_nores");
  TQuery query(db.Connection());
  // SET gives no result set, yet the query is expected to be active with zero fields and a Next
  // that returns false; reading @a afterwards proves that the SET ran.
  query.Open("SET @a = 5");
  EXPECT_TRUE(query.Active());
  EXPECT_EQ(query.FieldCount(), 0);
  EXPECT_FALSE(query.Next());
  query.Close();
  EXPECT_EQ(db.Connection().QueryScalar("SELECT @a"), "5");
}

TEST(Query, DescribeGivesTheColumnsWithoutRunningTheStatement) {
  TestDatabase db("dac_describe");
  auto& connection = db.Connection();
  connection.ExecSQL("CREATE TABLE t (id INT, name VARCHAR(5))");
  connection.ExecSQL("CREATE TABLE calls (n INT)");
  connection.ExecSQL(
      "CREATE FUNCTION noted(x INT) RETURNS INT MODIFIES SQL DATA "
      "BEGIN INSERT INTO calls VALUES (x); RETURN x; END");
  connection.ExecSQL("INSERT INTO t VALUES (1, 'a'), (2, 'b')");
  TQuery query(connection);

  // Running this would insert into calls through noted() and assign @v; the later checks that
  // calls is empty and @v is NULL show that Describe ran neither.
  query.Describe("SELECT id, noted(id) AS n, @v := name AS v FROM t");
  ASSERT_EQ(query.FieldCount(), 3);
  EXPECT_EQ(query.Fields()[0].Name, "id");
  EXPECT_EQ(query.Fields()[0].DataType, TFieldType::ftInteger);
  EXPECT_EQ(query.Fields()[1].Name, "n");
  EXPECT_EQ(query.Fields()[2].Name, "v");
  EXPECT_FALSE(query.Active());

  // Describing an INSERT gives zero fields and stores nothing, while a missing table still raises
  // the server's EDatabaseError.
  query.Describe("INSERT INTO calls VALUES (7)");
  EXPECT_EQ(query.FieldCount(), 0);
  EXPECT_EQ(connection.QueryScalar("SELECT COUNT(*) FROM calls"), "0");
  EXPECT_EQ(connection.QueryScalar("SELECT @v IS NULL"), "1");
  EXPECT_THROW(query.Describe("SELECT * FROM no_such_table"), EDatabaseError);
}

TEST(Query, OpenFailureThrowsTheServersError) {
  TestDatabase db("dac_openerr");
  TQuery query(db.Connection());
  // Under Auto and under Binary, a failed Open throws the server's error, leaves the query
  // inactive and keeps the connection usable.
  for (TQueryProtocol protocol : {TQueryProtocol::Auto, TQueryProtocol::Binary}) {
    try {
      query.Open("SELECT * FROM no_such_table", protocol);
      FAIL();
    } catch (const EDatabaseError& error) {
      EXPECT_EQ(error.ErrorCode(), 1146u);
      EXPECT_NE(std::string(error.what()).find("no_such_table' doesn't exist"), std::string::npos);
    }
    EXPECT_FALSE(query.Active());
  }
  EXPECT_EQ(db.Connection().QueryScalar("SELECT 1"), "1");
}

TEST(Query, StatementsTheBinaryProtocolCannotRunFallBackToText) {
  TestDatabase db("dac_fallback");
  TConnection& c = db.Connection();
  // A named statement s is prepared on the server, and the binary open of EXECUTE s below must
  // fall back to text.
  c.ExecSQL("PREPARE s FROM 'SELECT CAST(0.5 AS FLOAT), 7'");
  TQuery query(c);
  query.Open("EXECUTE s", TQueryProtocol::Binary);  // EXECUTE itself cannot be prepared
  // Protocol reports Text even though Binary was asked for; 0.5 is exact in six digits, so the
  // text protocol's FLOAT value is still "0.5".
  EXPECT_EQ(query.Protocol(), TQueryProtocol::Text);
  ASSERT_TRUE(query.Next());
  EXPECT_EQ(query.Value(0), "0.5");
  EXPECT_EQ(query.Value(1), "7");
  EXPECT_FALSE(query.Next());
}

}  // namespace
}  // namespace ferrox

/*
 * Exercises TPreparedStatement against a throwaway test database: SQL with ? placeholders is
 * prepared, each parameter is bound by its zero-based index through a typed setter, and Execute
 * runs the statement. The stored rows are then read back through TQuery or
 * TConnection::QueryScalar. Between runs, parameters can be bound again, and the tests check the
 * affected-row, insert-id and warning counts and the server errors that come back as
 * EDatabaseError.
 */
#include "dac/prepared_statement.h"

#include <gtest/gtest.h>

#include <limits>

#include "dac/query.h"
#include "dac/test_database.h"

namespace ferrox {
namespace {

using testing::TestDatabase;

TEST(PreparedStatement, TypedValuesArriveAndTheStatementRunsAgainWithNewOnes) {
  TestDatabase db("dac_prep");
  TConnection& c = db.Connection();
  c.ExecSQL(
      "CREATE TABLE p (id INT PRIMARY KEY, i BIGINT, u BIGINT UNSIGNED, d DOUBLE, "
      "t VARCHAR(20), b VARBINARY(4))");
  TPreparedStatement insert(c);
  insert.Prepare("INSERT INTO p VALUES (?, ?, ?, ?, ?, ?)");
  EXPECT_EQ(insert.ParamCount(), 6);
  insert.SetInt64(0, 1);
  // The signed minimum and the unsigned maximum are the ends of the two 64-bit ranges; reading
  // them back as exact decimal text shows that no sign or width is lost in binding.
  insert.SetInt64(1, std::numeric_limits<int64_t>::min());
  insert.SetUInt64(2, std::numeric_limits<uint64_t>::max());
  insert.SetDouble(3, 0.1);
  insert.SetText(4, "naïve 😀 'q'");
  // The explicit length 2 keeps the leading NUL byte, which a plain C-string literal would cut
  // off; HEX(b) later reads the bytes as 00FF.
  insert.SetBytes(5, std::string("\0\xFF", 2));
  EXPECT_EQ(insert.Execute(), 1u);
  insert.SetInt64(0, 2);
  insert.SetNull(1);
  insert.SetNull(2);
  insert.SetDouble(3, -1.7976931348623157e308);
  // An empty text must arrive as an empty string, not as NULL; the second row checks IsNull and
  // Value separately for this column.
  insert.SetText(4, "");
  EXPECT_EQ(insert.Execute(), 1u);  // the bytes keep their earlier value

  TQuery query(c);
  query.Open("SELECT i, u, d, t, HEX(b) FROM p ORDER BY id");
  ASSERT_TRUE(query.Next());
  EXPECT_EQ(query.Value(0), "-9223372036854775808");
  EXPECT_EQ(query.Value(1), "18446744073709551615");
  // 0.1 bound as a DOUBLE comes back as its shortest text "0.1", with no trailing digits.
  EXPECT_EQ(query.Value(2), "0.1");
  EXPECT_EQ(query.Value(3), "naïve 😀 'q'");
  EXPECT_EQ(query.Value(4), "00FF");
  ASSERT_TRUE(query.Next());
  EXPECT_TRUE(query.IsNull(0));
  EXPECT_TRUE(query.IsNull(1));
  EXPECT_EQ(query.Value(2), "-1.7976931348623157e308");
  EXPECT_FALSE(query.IsNull(3));
  EXPECT_EQ(query.Value(3), "");
  EXPECT_EQ(query.Value(4), "00FF");
}

TEST(PreparedStatement, ReportsAffectedRowsWarningsAndErrors) {
  TestDatabase db("dac_prep_err");
  TConnection& c = db.Connection();
  c.ExecSQL("CREATE TABLE p (id INT AUTO_INCREMENT PRIMARY KEY, k INT UNIQUE)");
  TPreparedStatement insert(c);
  insert.Prepare("INSERT INTO p (k) VALUES (?)");
  insert.SetInt64(0, 5);
  EXPECT_EQ(insert.Execute(), 1u);
  EXPECT_EQ(insert.InsertId(), 1u);
  EXPECT_EQ(insert.WarningCount(), 0u);
  // Executing again with the same bound value 5 breaks the UNIQUE key on k, so the test expects an
  // EDatabaseError carrying the server code, the SQL state and the message naming the value.
  try {
    insert.Execute();
    FAIL() << "duplicate accepted";
  } catch (const EDatabaseError& error) {
    EXPECT_EQ(error.ErrorCode(), 1062u);
    EXPECT_EQ(error.SqlState(), "23000");
    EXPECT_NE(std::string(error.what()).find("Duplicate entry '5'"), std::string::npos);
  }
  TPreparedStatement ignore(c);
  ignore.Prepare("INSERT IGNORE INTO p (k) VALUES (?)");
  ignore.SetInt64(0, 5);
  // INSERT IGNORE turns the same duplicate into 0 affected rows and one warning instead of an
  // error.
  EXPECT_EQ(ignore.Execute(), 0u);
  EXPECT_EQ(ignore.WarningCount(), 1u);

  TPreparedStatement update(c);
  update.Prepare("UPDATE p SET k = k + 1 WHERE k >= ?");
  update.SetInt64(0, 0);
  // Only the first insert stored a row (k = 5), so the update matches 1 row and k becomes 6, the
  // value QueryScalar reads below.
  EXPECT_EQ(update.Execute(), 1u);

  TPreparedStatement select(c);
  select.Prepare("SELECT * FROM p WHERE k > ?");
  select.SetInt64(0, 0);
  // The test never reads the SELECT's rows itself; the following QueryScalar can only succeed if
  // the connection is free for another statement after Execute.
  select.Execute();
  EXPECT_EQ(c.QueryScalar("SELECT k FROM p"), "6");  // the rows were read away

  TPreparedStatement broken(c);
  try {
    // Preparing against a missing table already fails in Prepare, before any parameter is bound.
    broken.Prepare("INSERT INTO nowhere VALUES (?)");
    FAIL();
  } catch (const EDatabaseError& error) {
    EXPECT_EQ(error.ErrorCode(), 1146u);
  }
  // Index 1 is past the single placeholder of insert, and broken never prepared successfully; both
  // calls are expected to throw the base Error type.
  EXPECT_THROW(insert.SetInt64(1, 0), Error);
  EXPECT_THROW(broken.Execute(), Error);
}

}  // namespace
}  // namespace ferrox

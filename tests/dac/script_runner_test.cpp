/*
 * Tests TScriptRunner. SplitStatements cuts a script into statements at the current delimiter; it
 * skips delimiters inside quotes and comments, drops comments other than executable ones, follows
 * DELIMITER lines at the start of a statement, and drops empty statements. Run executes the
 * statements in order on a connection and reports each one's zero-based index, text and affected
 * rows to a callback. On a server error it either throws, naming the 1-based statement number, or
 * asks an error callback whether to go on, and it returns how many failed statements were passed
 * over.
 */
#include "dac/script_runner.h"

#include <gtest/gtest.h>

#include "dac/test_database.h"

namespace ferrox {
namespace {

using testing::TestDatabase;
using TList = std::vector<std::string>;

// Name labels failures; Statements is the expected output, each statement trimmed and without its
// delimiter.
struct TSplitCase {
  const char* Name;
  std::string Script;
  TList Statements;
};

TEST(ScriptRunner, SplitsStatementsRespectingQuotesCommentsAndDelimiters) {
  const TSplitCase cases[] = {
      {"plain", "select 1; select 2;", {"select 1", "select 2"}},
      {"no final delimiter", "select 1;\nselect 2\n", {"select 1", "select 2"}},
      {"empty statements dropped", ";; select 1 ;\n;", {"select 1"}},
      {"single quotes", "select 'a;b'; select 2", {"select 'a;b'", "select 2"}},
      {"doubled single quote", "select 'it''s;'; x", {"select 'it''s;'", "x"}},
      {"backslash escape", R"(select 'a\';b'; x)", {R"(select 'a\';b')", "x"}},
      {"escaped backslash ends", R"(select 'a\\'; x)", {R"(select 'a\\')", "x"}},
      {"double quotes", R"(select "a;\"b""c"; x)", {R"(select "a;\"b""c")", "x"}},
      {"backquotes", "select `a;``b` from t; x", {"select `a;``b` from t", "x"}},
      {"backslash in backquotes", "select `a\\`; x", {"select `a\\`", "x"}},
      {"dash comment", "select 1 -- not; here\n; x", {"select 1", "x"}},
      {"dashes without blank", "select 1--1; x", {"select 1--1", "x"}},
      {"hash comment", "select 1 # c;\n, 2; x", {"select 1 \n, 2", "x"}},
      {"block comment", "select /* ; */ 1; x", {"select  1", "x"}},
      {"block comment joins words", "select/*;*/1; x", {"select 1", "x"}},
      {"executable comment kept", "/*!40101 SET @a=1 */; x", {"/*!40101 SET @a=1 */", "x"}},
      {"mariadb executable comment kept",
       "/*M!100000 SET @a=1 */; x",
       {"/*M!100000 SET @a=1 */", "x"}},
      {"comment only", "-- just a comment\n/* and another */", {}},
      {"quote in comment", "-- don't\nselect 1; x", {"select 1", "x"}},
      {"comment marks in strings", "select '-- #', \"/*\"; x", {"select '-- #', \"/*\"", "x"}},
      {"delimiter $$",
       "DELIMITER $$\nCREATE PROCEDURE p() BEGIN SELECT 1; SELECT 2; END$$\nDELIMITER ;\n"
       "select 3;",
       {"CREATE PROCEDURE p() BEGIN SELECT 1; SELECT 2; END", "select 3"}},
      {"delimiter //",
       "delimiter //\ncreate trigger t before insert on x for each row begin set @a=1; end//\n"
       "  delimiter ;\nselect 1;",
       {"create trigger t before insert on x for each row begin set @a=1; end", "select 1"}},
      {"delimiter word inside a statement",
       "select 1\ndelimiter $$\n;",
       {"select 1\ndelimiter $$"}},
      {"delimiter in quotes", "DELIMITER $$\nselect '$$' $$ x", {"select '$$'", "x"}},
      {"crlf lines",
       "DELIMITER $$\r\nselect 1$$\r\nDELIMITER ;\r\nselect 2;\r\n",
       {"select 1", "select 2"}},
      {"unclosed quote runs to end", "select 'abc; x", {"select 'abc; x"}},
  };
  for (const TSplitCase& c : cases) {
    EXPECT_EQ(TScriptRunner::SplitStatements(c.Script), c.Statements) << c.Name;
  }
}

TEST(ScriptRunner, RunsInOrderReportingAffectedRows) {
  TestDatabase db("dac_script");
  std::vector<std::tuple<int, std::string, uint64_t>> seen;
  // Run returns the number of failed statements passed over, 0 here, and calls the callback once
  // for each statement, with a zero-based index.
  const int passedOver = TScriptRunner::Run(
      db.Connection(),
      "CREATE TABLE s (id INT);\nINSERT INTO s VALUES (1),(2),(3);\n"
      "DELIMITER $$\nUPDATE s SET id = id + 10 WHERE id > 1$$\nDELIMITER ;\nSELECT * FROM s;",
      [&](int index, const std::string& statement, uint64_t affected) {
        seen.emplace_back(index, statement, affected);
      });
  EXPECT_EQ(passedOver, 0);
  ASSERT_EQ(seen.size(), 4u);
  // Index 1 is the INSERT, with the delimiter and line break stripped, and it reports 3 affected
  // rows.
  EXPECT_EQ(seen[1], std::make_tuple(1, std::string("INSERT INTO s VALUES (1),(2),(3)"), 3ull));
  // The UPDATE, ended by $$, changes ids 2 and 3 only, so it reports 2; the final table reads
  // 1,12,13.
  EXPECT_EQ(std::get<2>(seen[2]), 2u);
  EXPECT_EQ(std::get<1>(seen[3]), "SELECT * FROM s");
  EXPECT_EQ(db.Connection().QueryScalar("SELECT GROUP_CONCAT(id ORDER BY id) FROM s"), "1,12,13");
}

TEST(ScriptRunner, StopsAtTheFirstErrorNamingTheStatement) {
  TestDatabase db("dac_script_err");
  int ran = 0;
  const std::string script =
      "CREATE TABLE s (id INT PRIMARY KEY); INSERT INTO s VALUES (1); INSERT INTO s VALUES (1);"
      " INSERT INTO s VALUES (2);";
  try {
    // The second INSERT of id 1 is the third statement; the message names it 1-based as "Statement
    // 3", while the callback's own index would be 2.
    TScriptRunner::Run(db.Connection(), script, [&](int, const std::string&, uint64_t) { ++ran; });
    FAIL() << "the duplicate went through";
  } catch (const EDatabaseError& error) {
    EXPECT_EQ(std::string(error.what()), "Statement 3: Duplicate entry '1' for key 'PRIMARY'");
    EXPECT_EQ(error.ErrorCode(), 1062u);
  }
  // Only the two statements that succeeded reach the callback; the fourth never runs, so the table
  // keeps one row.
  EXPECT_EQ(ran, 2);
  EXPECT_EQ(db.Connection().QueryScalar("SELECT COUNT(*) FROM s"), "1");
}

TEST(ScriptRunner, ErrorCallbackMayGoOnOrStop) {
  TestDatabase db("dac_script_cb");
  TConnection& c = db.Connection();
  c.ExecSQL("CREATE TABLE s (id INT PRIMARY KEY)");
  const std::string script =
      "INSERT INTO s VALUES (1); BAD; INSERT INTO s VALUES (1); "
      "INSERT INTO s VALUES (2);";
  std::vector<int> failed;
  const int passedOver = TScriptRunner::Run(
      c, script, {}, [&](int index, const std::string& statement, const EDatabaseError& error) {
        failed.push_back(index);
        return true;
      });
  // BAD (index 1) and the duplicate INSERT (index 2) fail and are passed over; ids 1 and 2 remain,
  // so the count is 2.
  EXPECT_EQ(passedOver, 2);
  EXPECT_EQ(failed, (std::vector<int>{1, 2}));
  EXPECT_EQ(c.QueryScalar("SELECT COUNT(*) FROM s"), "2");

  std::string told;
  // Returning false stops the run and throws: 3 is stored, BAD is the statement handed to the
  // callback, and 4 never runs, so MAX(id) is 3.
  EXPECT_THROW(TScriptRunner::Run(c, "INSERT INTO s VALUES (3); BAD; INSERT INTO s VALUES (4)", {},
                                  [&](int, const std::string& statement, const EDatabaseError&) {
                                    told = statement;
                                    return false;
                                  }),
               EDatabaseError);
  EXPECT_EQ(told, "BAD");
  EXPECT_EQ(c.QueryScalar("SELECT MAX(id) FROM s"), "3");
}

}  // namespace
}  // namespace ferrox

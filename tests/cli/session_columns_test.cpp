// Which columns a session reads and writes, run through the built program: every column of a
// table (invisible ones too), columns paired by name when the session stores no field list,
// and a query source that is one query and runs once.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_fixture.h"

namespace ferrox::testing {
namespace {

class SessionColumns : public CliTest {
 protected:
  // Runs the query on the source connection and returns its single value as text.
  std::string Source(const std::string& sql) { return source_.Connection().QueryScalar(sql); }
  std::string Target(const std::string& sql) { return target_.Connection().QueryScalar(sql); }

  /// Writes a "QueryToTable" session (Append) of the query into the target table.
  std::string WriteQuerySession(const std::string& fileName, const std::string& sql,
                                const std::string& targetTable) {
    const std::string path = File(fileName);
    // LoadType=0 makes the session an Append load. The query text goes in the Sql key unchanged,
    // so line breaks must already be written as {<br>}.
    WriteFileText(path,
                  "[Load]\nConvertType=QueryToTable\nSourceType=Query\nDestType=Table\nSql=" + sql +
                      "\nDestSchema=" + target_.Schema() + "\nDestTable=" + targetTable +
                      "\nLoadType=0\n\n" + BothLogonSections());
    return path;
  }
};

TEST_F(SessionColumns, InvisibleColumnsAreReadAndWritten) {
  source_.Connection().ExecSQL(
      "CREATE TABLE inv (id INT PRIMARY KEY, secret VARCHAR(10) INVISIBLE, a INT)");
  source_.Connection().ExecSQL(
      "INSERT INTO inv (id, secret, a) VALUES (1, 'one', 10), (2, NULL, 20), (3, 'three', 30)");
  target_.Connection().ExecSQL(
      "CREATE TABLE inv (id INT PRIMARY KEY, secret VARCHAR(10) INVISIBLE, a INT)");
  const std::string session = WriteTableSession("inv.uld", "inv", "inv", BothLogonSections());

  const ProgramRun run = Run({"session=" + session, "logfile=" + LogFile()});
  ASSERT_EQ(run.ExitStatus, 0) << run.Output << LogText();
  // CONCAT_WS skips NULL arguments, so IFNULL turns NULL into 'null' and keeps every row at three
  // fields.
  const std::string rows =
      "SELECT GROUP_CONCAT(CONCAT_WS(',', id, IFNULL(secret, 'null'), a) ORDER BY id "
      "SEPARATOR '|') FROM inv";
  EXPECT_EQ(Target(rows), "1,one,10|2,null,20|3,three,30");
}

TEST_F(SessionColumns, WithoutAStoredFieldListColumnsPairByName) {
  source_.Connection().ExecSQL(
      "CREATE TABLE src (id INT PRIMARY KEY, name VARCHAR(10), `price.net` DECIMAL(6,2), "
      "extra INT)");
  source_.Connection().ExecSQL(
      "INSERT INTO src VALUES (1, 'a', 1.50, 7), (2, 'b', 2.25, 8), (3, 'c', NULL, 9)");
  // Each case creates a target table with different columns from "src", then checks the copied
  // rows and which source columns the log says were left out.
  const struct {
    const char* name;
    const char* columns;   // of the target table
    const char* values;    // what the target's rows read as
    const char* expected;  // their text, the rows joined by "|"
    std::vector<std::string> leftOut;
  } cases[] = {
      {"another order, other case, a made name and an extra column",
       "(note VARCHAR(5) DEFAULT 'n', price_net DECIMAL(6,2), NAME VARCHAR(10), extra INT, "
       "id INT PRIMARY KEY)",
       "CONCAT_WS(',', id, NAME, IFNULL(price_net, 'null'), extra, note)",
       "1,a,1.50,7,n|2,b,2.25,8,n|3,c,null,9,n",
       {}},
      {"source columns without a target are left out",
       "(extra INT, id INT PRIMARY KEY, label VARCHAR(10))",
       "CONCAT_WS(',', id, extra, IFNULL(label, 'null'))",
       "1,7,null|2,8,null|3,9,null",
       {"name", "price.net"}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    // Each case gets its own target table, dst0 or dst1, so the cases do not see each other's
    // rows.
    const std::string table = "dst" + std::to_string(i);
    target_.Connection().ExecSQL("CREATE TABLE " + table + " " + c.columns);
    const std::string session =
        WriteTableSession(table + ".uld", "src", table, BothLogonSections());
    // The log is removed first so the warnings checked belong to this case's run only.
    std::filesystem::remove(LogFile());

    const ProgramRun run = Run({"session=" + session, "logfile=" + LogFile()});
    ASSERT_EQ(run.ExitStatus, 0) << run.Output << LogText();
    EXPECT_EQ(Target("SELECT GROUP_CONCAT(" + std::string(c.values) +
                     " ORDER BY id SEPARATOR '|') FROM " + table),
              c.expected);
    const std::string log = LogText();
    for (const std::string& column : c.leftOut) {
      EXPECT_NE(log.find("[warn]\tSource column \"" + column + "\" has no target column"),
                std::string::npos)
          << log;
    }
    // Any "[warn]" line appears only when some source column was left out.
    EXPECT_EQ(log.find("[warn]") != std::string::npos, !c.leftOut.empty()) << log;
  }
}

// Every statement here must be refused before anything runs: "other" stays empty, "src" keeps its
// 2 rows and "dst" gets none.
TEST_F(SessionColumns, AQueryHoldingMoreThanOneQueryIsRefusedBeforeAnythingRuns) {
  source_.Connection().ExecSQL("CREATE TABLE src (id INT PRIMARY KEY)");
  source_.Connection().ExecSQL("INSERT INTO src VALUES (1), (2)");
  source_.Connection().ExecSQL("CREATE TABLE other (n INT)");
  target_.Connection().ExecSQL("CREATE TABLE dst (id INT PRIMARY KEY)");
  const struct {
    const char* sql;
    const char* message;
  } cases[] = {
      {"select * from src; insert into other values (1)", "holds 2 statements"},
      {"insert into other select * from src;", "is no query that returns rows"},
      {"delete from src", "is no query that returns rows"},
      {"select id into @kept from src limit 1", "returns no rows to copy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    std::filesystem::remove(LogFile());
    const std::string session = WriteQuerySession("refused.ulq", c.sql, "dst");
    const ProgramRun run = Run({"session=" + session, "logfile=" + LogFile()});
    EXPECT_EQ(run.ExitStatus, 1) << run.Output;
    EXPECT_NE(LogText().find(c.message), std::string::npos) << LogText();
    EXPECT_EQ(Source("SELECT COUNT(*) FROM other"), "0");
    EXPECT_EQ(Source("SELECT COUNT(*) FROM src"), "2");
    EXPECT_EQ(Target("SELECT COUNT(*) FROM dst"), "0");
  }
}

TEST_F(SessionColumns, AQueryRunsOncePerCopy) {
  auto& source = source_.Connection();
  source.ExecSQL("CREATE TABLE src (id INT PRIMARY KEY)");
  source.ExecSQL("INSERT INTO src SELECT seq FROM seq_1_to_25");
  source.ExecSQL("CREATE TABLE calls (n INT)");
  // Every call of noted() records its argument in "calls", so the rows in "calls" count how often
  // the query was evaluated.
  source.ExecSQL(
      "CREATE FUNCTION noted(x INT) RETURNS INT MODIFIES SQL DATA "
      "BEGIN INSERT INTO calls VALUES (x); RETURN x * 2; END");
  target_.Connection().ExecSQL("CREATE TABLE dst (id INT PRIMARY KEY, twice INT)");
  // Lines, a comment and a closing ";", as a user writes a query.
  const std::string session = WriteQuerySession(
      "once.ulq", "select id, noted(id) as twice{<br>}from src -- every row{<br>};", "dst");

  const ProgramRun run = Run({"session=" + session, "logfile=" + LogFile()});
  ASSERT_EQ(run.ExitStatus, 0) << run.Output << LogText();
  EXPECT_TRUE(HasOutputLine(LogText(), "Total Convert Records: 25")) << LogText();
  // SUM of the comparison counts the rows whose twice equals 2 * id; all 25 must match.
  EXPECT_EQ(Target("SELECT SUM(twice = 2 * id) FROM dst"), "25");
  EXPECT_EQ(Source("SELECT COUNT(*) FROM calls"), "25");
  // 25 calls with 25 distinct arguments means each row was computed exactly once, so the query ran
  // a single time.
  EXPECT_EQ(Source("SELECT COUNT(DISTINCT n) FROM calls"), "25");
}

}  // namespace
}  // namespace ferrox::testing

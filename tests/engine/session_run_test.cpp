// Sessions of the kinds "TableToTable" and "QueryToTable", built in code or saved by the
// program and loaded back, run to their end against the test server, as the command line runs
// them: the log file and the target table show what happened.

#include <gtest/gtest.h>

#include <filesystem>

#include "dac/script_runner.h"
#include "engine/session_test_support.h"
#include "platform/special_folders.h"

namespace ferrox {
namespace {

using testing::LogHasInOrder;
using testing::SessionRun;

// One run variant: the session kind and whether the session is saved to a file and loaded back.
struct Variant {
  const char* Kind;
  bool ThroughFile;
};

// Lets gtest print a variant readably in failure messages.
void PrintTo(const Variant& variant, std::ostream* out) {
  *out << variant.Kind << (variant.ThroughFile ? " from a file" : " built in code");
}

// Builds instance names such as "QueryToTableFromFile".
std::string VariantName(const ::testing::TestParamInfo<Variant>& info) {
  return std::string(info.param.Kind) + (info.param.ThroughFile ? "FromFile" : "InCode");
}

/// Ten source rows "id, name, qty"; qty is text so some rows can hold a value the target's
/// integer column refuses.
class SessionRunTest : public testing::SessionTestBase,
                       public ::testing::WithParamInterface<Variant> {
 protected:
  void SetUp() override {
    SessionTestBase::SetUp();
    auto& source = source_.Connection();
    source.ExecSQL("create table items (id int primary key, name varchar(30), qty varchar(10))");
    // Rows 1 to 10 get qty 10 to 100 as text, so the target's sum is 550.
    for (int id = 1; id <= 10; ++id) {
      source.ExecSQL("insert into items values (" + std::to_string(id) + ", 'name " +
                     std::to_string(id) + "', '" + std::to_string(id * 10) + "')");
    }
    // qty is int not null here, so a source qty of "x" is refused by the target.
    target_.Connection().ExecSQL(
        "create table items (id int primary key, name varchar(30), qty int not null)");
  }

  // Append is the default load type; the update tests pass "Update", "Upsert" or "Replace".
  std::unique_ptr<TConvertSession> Session(const std::string& loadType = "Append") {
    return NewSession(GetParam().Kind, "items", "items", loadType);
  }

  SessionRun RunStored(std::unique_ptr<TConvertSession> session) {
    // The stored session is kept in a member so it lives until the fixture ends.
    stored_ = Stored(std::move(session), GetParam().ThroughFile);
    return Run(*stored_);
  }

  /// "id:name:qty" of every target row in key order, joined by " ".
  std::string TargetRows() {
    // coalesce turns an empty table's NULL into an empty string.
    return Target(
        "select coalesce(group_concat(concat_ws(':', id, name, qty) order by id separator ' '),"
        " '') from items");
  }

  /// Makes the qty of the listed source rows a text the target's integer column refuses.
  void SpoilQty(const std::string& ids) {
    source_.Connection().ExecSQL("update items set qty = 'x' where id in (" + ids + ")");
  }

  std::unique_ptr<TConvertSession> stored_;
};

TEST_P(SessionRunTest, AllRowsArriveAndTheLogSaysSo) {
  const SessionRun run = RunStored(Session());
  EXPECT_TRUE(run.Result);
  EXPECT_EQ(Target("select count(*) from items"), "10");
  EXPECT_EQ(Target("select sum(qty) from items"), "550");
  EXPECT_TRUE(LogHasInOrder(run.Log, {"] Start Convert\r\n", "] 10 records    Elapsed: ",
                                      "] Total Convert Records: 10\r\n", "] End Convert\r\n"}));
  // A single table run must not log a file total.
  EXPECT_EQ(run.Log.find("Total 1 files"), std::string::npos);
  ASSERT_EQ(run.Items.size(), 1u);
  EXPECT_EQ(run.Items[0].Status, "Success");
  EXPECT_EQ(run.Items[0].Records, 10);
  EXPECT_EQ(run.Items[0].Dest, "items");
}

TEST_P(SessionRunTest, ARowRangeCopiesOnlyItsRows) {
  auto session = Session();
  // Skip 3 and load 4 of ids 1 to 10 gives ids 4 to 7.
  session->RowsSelectOptions().LoadRowsType = "Part";
  session->RowsSelectOptions().SkipRows = 3;
  session->RowsSelectOptions().LoadRows = 4;
  const SessionRun run = RunStored(std::move(session));
  EXPECT_TRUE(run.Result);
  EXPECT_EQ(TargetRows(), "4:name 4:40 5:name 5:50 6:name 6:60 7:name 7:70");
  EXPECT_TRUE(LogHasInOrder(run.Log, {"] 4 records", "] Total Convert Records: 4\r\n"}));
  EXPECT_EQ(run.Items.at(0).Status, "Success");
}

TEST_P(SessionRunTest, SkippingEveryRowFailsTheItem) {
  auto session = Session();
  session->RowsSelectOptions().LoadRowsType = "part";
  // Skipping all 10 rows makes the converter throw; the item fails and the log shows the exception
  // and the zero total.
  session->RowsSelectOptions().SkipRows = 10;
  session->RowsSelectOptions().LoadRows = 5;
  const SessionRun run = RunStored(std::move(session));
  EXPECT_TRUE(run.Result);  // a failed item does not fail the run
  EXPECT_EQ(Target("select count(*) from items"), "0");
  EXPECT_TRUE(LogHasInOrder(run.Log, {"] Start Convert\r\n", "] Convert Failed\r\n",
                                      "] ConvertSessionExecutor.Convert GridDataConverter.Execute"
                                      " Exception\r\n",
                                      "] Error: Skip rows (10) >= Total rows (10)\r\n",
                                      "] Total Convert Records: 0\r\n", "] End Convert\r\n"}));
  ASSERT_EQ(run.Items.size(), 1u);
  EXPECT_EQ(run.Items[0].Status, "Failed");
}

TEST_P(SessionRunTest, TheErrorLimitStopsTheRunAndTheItemIsPartly) {
  // Every row's qty is made "x", so every write fails.
  SpoilQty("1,2,3,4,5,6,7,8,9,10");
  auto session = Session();
  session->MiscOptions().ErrorsToAllow = 3;
  const SessionRun run = RunStored(std::move(session));
  EXPECT_TRUE(run.Result);
  EXPECT_EQ(run.ErrorRows, 4);  // rows 1 to 4 fail, the loop stops before row 5
  // The limit message comes first, then a progress line with 0 records, the failed-row count and
  // the zero total.
  EXPECT_TRUE(LogHasInOrder(run.Log, {"] Maximum error count (3) exceeded. \r\n",
                                      "] 0 records    Elapsed: ", "4 rows can not convert.",
                                      "] Total Convert Records: 0\r\n"}));
  ASSERT_EQ(run.Items.size(), 1u);
  // An item stopped by the error limit is reported as Partly, not Failed.
  EXPECT_EQ(run.Items[0].Status, "Partly");
  EXPECT_EQ(Target("select count(*) from items"), "0");
}

TEST_P(SessionRunTest, RowsThatFailGoToTheBadRowFile) {
  SpoilQty("2,5");
  // The bad file sits in the program's documents subfolder: "<schema>.items_bad.csv" for a table
  // source, "query_bad.csv" for a query source.
  const std::string badFile =
      GetDocumentsSubFolder("MysqlFerrox") + (GetParam().Kind == std::string("TableToTable")
                                                  ? source_.Schema() + ".items_bad.csv"
                                                  : std::string("query_bad.csv"));
  const SessionRun run = RunStored(Session());
  EXPECT_TRUE(run.Result);
  EXPECT_EQ(run.ErrorRows, 2);
  EXPECT_EQ(Target("select group_concat(id order by id) from items"), "1,3,4,6,7,8,9,10");
  // Each spoiled row logs its row, column index and name and value; after the rows comes the
  // bad-file notice with the expected path.
  EXPECT_TRUE(LogHasInOrder(
      run.Log, {"] Set Value Error, at  Row 2, Col: 2 [qty], Value: x\r\n",
                "] Set Value Error, at  Row 5, Col: 2 [qty], Value: x\r\n",
                "] On record index 11, Please see the Bad File: " + badFile + ".\r\n",
                "] 8 records", "2 rows can not convert.", "] Total Convert Records: 8\r\n"}));
  ASSERT_TRUE(std::filesystem::exists(badFile));
  const std::string bad = testing::ReadFileText(badFile);
  EXPECT_NE(bad.find("\"2\",\"name 2\",\"x\""), std::string::npos) << bad;
  EXPECT_NE(bad.find("\"5\",\"name 5\",\"x\""), std::string::npos) << bad;
  // Rows that arrived, such as id 3, do not appear in the bad file.
  EXPECT_EQ(bad.find("\"3\","), std::string::npos) << bad;
  EXPECT_EQ(run.Items.at(0).Status, "Partly");
  EXPECT_EQ(run.Items.at(0).Records, 8);
}

// Rows whose key is not in the target are reported as not matched, not counted as copied.
TEST_P(SessionRunTest, UpdateChangesOnlyTheRowsOfExistingKeys) {
  // Only keys 2 and 4 exist in the target, so Update changes those two and reports the other eight
  // as not matched.
  target_.Connection().ExecSQL("insert into items values (2, 'old', 1), (4, 'old', 1)");
  auto session = Session("Update");
  Dest(*session).SetUpdateKey("id");
  const SessionRun run = RunStored(std::move(session));
  EXPECT_TRUE(run.Result);
  EXPECT_EQ(TargetRows(), "2:name 2:20 4:name 4:40");
  EXPECT_TRUE(LogHasInOrder(run.Log, {"8 rows not matched (not updated).",
                                      "] Total Convert Records: 2\r\n", "] End Convert\r\n"}))
      << run.Log;
}

TEST_P(SessionRunTest, UpsertUpdatesExistingKeysAndAddsTheOthers) {
  // Upsert updates key 2, keeps the unrelated key 40 and adds nine new keys, giving 11 rows.
  target_.Connection().ExecSQL("insert into items values (2, 'old', 1), (40, 'other', 1)");
  auto session = Session("Upsert");
  Dest(*session).SetUpdateKey("id");
  const SessionRun run = RunStored(std::move(session));
  EXPECT_TRUE(run.Result);
  EXPECT_EQ(Target("select count(*) from items"), "11");
  EXPECT_EQ(Target("select concat(name, ':', qty) from items where id = 2"), "name 2:20");
  EXPECT_EQ(Target("select name from items where id = 40"), "other");
  EXPECT_TRUE(LogHasInOrder(run.Log, {"] 10 records", "] Total Convert Records: 10\r\n"}));
}

TEST_P(SessionRunTest, ReplaceEmptiesTheTableFirst) {
  // Replace removes every existing row, including key 40 and the "old" row, before the ten source
  // rows arrive.
  target_.Connection().ExecSQL("insert into items values (2, 'old', 1), (40, 'other', 1)");
  const SessionRun run = RunStored(Session("Replace"));
  EXPECT_TRUE(run.Result);
  EXPECT_EQ(Target("select count(*) from items"), "10");
  EXPECT_EQ(Target("select count(*) from items where id = 40 or name = 'old'"), "0");
  EXPECT_TRUE(LogHasInOrder(run.Log, {"] 10 records", "] Total Convert Records: 10\r\n"}));
}

TEST_P(SessionRunTest, ASqlFileTargetGetsTheStatementsAndTheTableNothing) {
  const std::string sqlFile = dir_.File("out.sql");
  auto session = Session();
  // With a SQL file target the statements go to the file in UTF-8 and the target table stays
  // empty.
  Dest(*session).SetSaveToSqlFile(sqlFile, "UTF-8");
  const SessionRun run = RunStored(std::move(session));
  EXPECT_TRUE(run.Result);
  EXPECT_EQ(Target("select count(*) from items"), "0");
  ASSERT_TRUE(std::filesystem::exists(sqlFile));
  const std::string sql = testing::ReadFileText(sqlFile);
  EXPECT_NE(sql.find("'name 1'"), std::string::npos) << sql;
  EXPECT_NE(sql.find("'name 10'"), std::string::npos) << sql;
  EXPECT_TRUE(LogHasInOrder(run.Log, {"] 10 records", "] Total Convert Records: 10\r\n"}));

  // The file's statements, run on the server, give the rows a direct copy gives.
  target_.Connection().ExecSQL("set session sql_mode=''");
  // Replaying the file's statements on the server must give the same 10 rows and qty sum of 550 as
  // a direct copy.
  for (const auto& statement : TScriptRunner::SplitStatements(sql))
    target_.Connection().ExecSQL(statement);
  EXPECT_EQ(Target("select count(*) from items"), "10");
  EXPECT_EQ(Target("select sum(qty) from items"), "550");
}

TEST_P(SessionRunTest, AStopFromThePumpEndsTheRunAfterTheCurrentRow) {
  auto session = Stored(Session(), GetParam().ThroughFile);
  TConvertSessionExecutor executor;
  // The pump stops the executor at once, so the run ends after the first row, which the target
  // keeps.
  executor.Converter().SetPump([&executor] { executor.Stop(); });
  const SessionRun run = Run(*session, &executor);
  EXPECT_TRUE(run.Result);
  EXPECT_EQ(Target("select count(*) from items"), "1");
  EXPECT_TRUE(LogHasInOrder(run.Log, {"] 1 records", "] Total Convert Records: 1\r\n",
                                      "] Stopped by the user after 1 rows; the target holds them."}))
      << run.Log;
  ASSERT_EQ(run.Items.size(), 1u);
  EXPECT_EQ(run.Items[0].Status, "Partly");

  // The same executor runs again normally (the pump now stops nothing).
  executor.Converter().SetPump(nullptr);
  target_.Connection().ExecSQL("delete from items");
  const SessionRun again = Run(*session, &executor);
  EXPECT_EQ(Target("select count(*) from items"), "10");
  EXPECT_EQ(again.Items.at(0).Status, "Success");
}

/// Stops the run from the row-done hook once three rows are done.
class StoppingOutputer : public TLogConvertOutputer {
 public:
  // Keeps a reference to the executor, which must outlive this outputer.
  explicit StoppingOutputer(TConvertSessionExecutor& executor) : executor_(executor) {}
  void OnRowDone(TConvertStatus& status) override {
    // Stops once three rows are converted; those three stay in the target.
    if (status.ConvertedRows == 3) executor_.Stop();
  }

 private:
  TConvertSessionExecutor& executor_;
};

TEST_P(SessionRunTest, AStopFromTheRowDoneHookKeepsTheRowsDone) {
  auto session = Stored(Session(), GetParam().ThroughFile);
  TConvertSessionExecutor executor;
  StoppingOutputer outputer(executor);
  const SessionRun run = Run(*session, &executor, &outputer);
  EXPECT_TRUE(run.Result);
  EXPECT_EQ(Target("select group_concat(id order by id) from items"), "1,2,3");
  EXPECT_TRUE(
      LogHasInOrder(run.Log, {"] 3 records", "] Total Convert Records: 3\r\n",
                              "] Stopped by the user after 3 rows; the target holds them."}));
  // A stopped run does not log "End Convert".
  EXPECT_EQ(run.Log.find("End Convert"), std::string::npos) << run.Log;
  EXPECT_EQ(run.Items.at(0).Status, "Partly");
}

// Four instances: each kind, built in code and through a file.
INSTANTIATE_TEST_SUITE_P(Kinds, SessionRunTest,
                         ::testing::Values(Variant{"TableToTable", false},
                                           Variant{"TableToTable", true},
                                           Variant{"QueryToTable", false},
                                           Variant{"QueryToTable", true}),
                         VariantName);

}  // namespace
}  // namespace ferrox

// Verifying a copy and resuming an interrupted one: the built program run on session files
// against the test server, with verify=1 and resume=1 on its command line.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "cli_fixture.h"
#include "engine/all_types_table.h"

namespace ferrox::testing {
namespace {

class VerifyResume : public CliTest {
 protected:
  /// A session between the two test schemas: "[Load]" keys given as text, logon sections after.
  std::string WriteSession(const std::string& fileName, const std::string& keys) {
    const std::string path = File(fileName);
    WriteFileText(path, "[Load]\n" + keys + "\nErrorsToAllow=0\n\n" + BothLogonSections());
    return path;
  }
  std::string TableKeys(const std::string& table, int loadType = 0,
                        const std::string& targetTable = "") {
    return "ConvertType=TableToTable\nSourceType=Table\nDestType=Table\nSourceSchema=" +
           source_.Schema() + "\nSourceTable=" + table + "\nDestSchema=" + target_.Schema() +
           "\nDestTable=" + (targetTable.empty() ? table : targetTable) +
           "\nLoadType=" + std::to_string(loadType);
  }
  ProgramRun RunWith(const std::string& session, std::vector<std::string> more) {
    more.insert(more.begin(), {"session=" + session, "logfile=" + LogFile()});
    return Run(more);
  }
  std::string Target(const std::string& sql) { return target_.Connection().QueryScalar(sql); }
  static bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }
};

TEST_F(VerifyResume, TheLosslessAllTypesTableIsVerifiedOverEveryColumn) {
  all_types::CreateFilledTable(source_.Connection(), "all_types");
  target_.Connection().ExecSQL(std::string("create table all_types ") + all_types::kColumns);
  const ProgramRun run = RunWith(WriteSession("types.uld", TableKeys("all_types")), {"verify=1"});
  const std::string log = LogText();
  EXPECT_EQ(run.ExitStatus, 0) << log;
  EXPECT_TRUE(Has(log, "verified (7 rows, 35 of 35 columns checksummed)")) << log;
  EXPECT_TRUE(Has(log, "by count only: none")) << log;
}

TEST_F(VerifyResume, ASetOfTwelveCreatedTablesIsVerifiedTableByTable) {
  std::string items, maps;
  for (int i = 1; i <= 12; ++i) {
    const std::string table = "t" + std::to_string(100 + i);
    CreateSourceTable(table, 20 * i);
    items += (i > 1 ? "," : "") + table;
    maps += (i > 1 ? "|" : "") + std::string("-1;") + table + ";To Be Created";
  }
  const std::string session = WriteSession(
      "set.ula",
      "ConvertType=TableSetToTableSet\nSourceType=TableSet\nDestType=TableSet\n"
      "SourceSchema=" +
          source_.Schema() + "\nSelectedItems=" + items + "\nDestSchema=" + target_.Schema() +
          "\nLoadType=Replace\nTableMaps=" + maps + "\nVerify=1");
  const ProgramRun run = RunWith(session, {});
  const std::string log = LogText();
  EXPECT_EQ(run.ExitStatus, 0) << log;
  EXPECT_TRUE(HasOutputLine(log, "Verified 12 tables")) << log;
  // A created table's date columns carry the detected date format: compared by count only.
  EXPECT_TRUE(Has(log, "verified (240 rows, 6 of 7 columns checksummed)")) << log;
  EXPECT_TRUE(Has(log, "by count only: created (converted)")) << log;
  EXPECT_FALSE(Has(log, "NOT verified")) << log;
}

TEST_F(VerifyResume, AppendBesideRowsAlreadyThereComparesTheCopiedKeyRangeOnly) {
  CreateSourceTable("t", 300);
  CreateTargetTable("t");
  target_.Connection().ExecSQL("INSERT INTO t (id, name) VALUES (5001, 'older'), (5002, 'x')");
  const ProgramRun run = RunWith(WriteSession("t.uld", TableKeys("t")), {"verify=1"});
  const std::string log = LogText();
  EXPECT_EQ(run.ExitStatus, 0) << log;
  EXPECT_TRUE(Has(log, "the target rows with keys `id` from 1 to 300")) << log;
  EXPECT_TRUE(Has(log, "verified (300 rows")) << log;
}

TEST_F(VerifyResume, TablesDefinedAlikeAreComparedByChecksumTableAndAChangeIsStillFound) {
  for (auto* database : {&source_, &target_}) {
    database->Connection().ExecSQL(
        "CREATE TABLE f (id INT PRIMARY KEY, ratio FLOAT, name VARCHAR(20) NOT NULL)");
  }
  source_.Connection().ExecSQL("INSERT INTO f SELECT seq, 1 + seq / 1e7, 'x' FROM seq_1_to_50");
  const std::string session = WriteSession("f.uld", TableKeys("f"));
  ProgramRun run = RunWith(session, {"verify=1"});
  EXPECT_EQ(run.ExitStatus, 0) << LogText();
  EXPECT_TRUE(Has(LogText(), "50 target rows by CHECKSUM TABLE")) << LogText();
  EXPECT_TRUE(Has(LogText(), "verified (50 rows, 3 of 3 columns checksummed)")) << LogText();

  // A FLOAT's SQL text keeps 6 digits, so this change reads the same as text; the row-by-row
  // comparison that CHECKSUM TABLE's different value leads to must still see it.
  target_.Connection().ExecSQL("UPDATE f SET ratio = 1.000004 WHERE id = 30");
  run = RunWith(session, {"verify=1", "resume=1"});
  const std::string log = LogText();
  EXPECT_EQ(run.ExitStatus, 1) << log;
  EXPECT_TRUE(Has(log, "CHECKSUM TABLE not used: its counts or checksums differ")) << log;
  EXPECT_TRUE(Has(log,
                  "NOT verified: checksums differ (50 rows each); first differing key range: "
                  "`id` from 30 to before 31"))
      << log;
}

TEST_F(VerifyResume, ATargetDefinedOtherwiseIsComparedRowByRow) {
  CreateSourceTable("t", 100);
  CreateTargetTable("t");
  target_.Connection().ExecSQL("ALTER TABLE t MODIFY name VARCHAR(40) NOT NULL");
  const ProgramRun run = RunWith(WriteSession("t.uld", TableKeys("t")), {"verify=1"});
  const std::string log = LogText();
  EXPECT_EQ(run.ExitStatus, 0) << log;
  EXPECT_TRUE(Has(log, "CHECKSUM TABLE not used: the column definitions differ")) << log;
  EXPECT_TRUE(Has(log, "verified (100 rows")) << log;
}

// A target that does not hold what the source holds is named, with the first differing key
// range, and fails the run. The change happens while the copy writes (a trigger) or after a
// complete copy (then a verified re-run with resume copies nothing and finds it).
struct DifferenceCase {
  const char* Name;
  bool CopyFirst;
  const char* TargetChange;
  const char* Finding;
};

class TargetChangedBehindTheProgram : public VerifyResume,
                                      public ::testing::WithParamInterface<DifferenceCase> {};

TEST_P(TargetChangedBehindTheProgram, IsReportedWithItsKeyRangeAndExitStatus1) {
  const DifferenceCase& c = GetParam();
  CreateSourceTable("t", 1000);
  CreateTargetTable("t");
  const std::string session = WriteSession("t.uld", TableKeys("t"));
  if (c.CopyFirst) {
    ASSERT_EQ(RunWith(session, {}).ExitStatus, 0) << LogText();
  }
  target_.Connection().ExecSQL(c.TargetChange);
  const ProgramRun run = RunWith(session, {"verify=1", "resume=1"});
  const std::string log = LogText();
  EXPECT_EQ(run.ExitStatus, 1) << log;
  EXPECT_TRUE(Has(log, c.Finding)) << log;
}

const DifferenceCase kDifferences[] = {
    {"RowDeleted", true, "DELETE FROM t WHERE id = 500",
     "NOT verified: row counts differ (source 1000, target 999); first differing key range: "
     "`id` from 500 to before 501"},
    {"ValueChanged", true, "UPDATE t SET name = 'changed' WHERE id = 700",
     "NOT verified: checksums differ (1000 rows each); first differing key range: `id` from 700 "
     "to before 701"},
    {"ValueChangedWhileWriting", false,
     "CREATE TRIGGER bump BEFORE INSERT ON t FOR EACH ROW "
     "SET NEW.amount = IF(NEW.id = 300, NEW.amount + 1, NEW.amount)",
     "NOT verified: checksums differ (1000 rows each); first differing key range: `id` from 300 "
     "to before 301"},
};

INSTANTIATE_TEST_SUITE_P(Cases, TargetChangedBehindTheProgram, ::testing::ValuesIn(kDifferences),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(VerifyResume, ACopyKilledMidwayIsResumedToAnExactCopy) {
  constexpr int kRows = 20000;
  // A BLOB column: rows go one by one and commit every 50 rows, so the kill finds some there.
  for (auto* database : {&source_, &target_}) {
    database->Connection().ExecSQL(
        "CREATE TABLE big (id INT PRIMARY KEY, name VARCHAR(40), payload BLOB)");
  }
  source_.Connection().ExecSQL(
      "INSERT INTO big SELECT seq, CONCAT('row ', seq), REPEAT(CHAR(seq % 256), 500) "
      "FROM seq_1_to_" +
      std::to_string(kRows));
  const std::string session = WriteSession("big.uld", TableKeys("big"));
  const StartedProgram started =
      StartProgram(FerroxExecutable(), {"session=" + session, "logfile=" + LogFile(), "resume=1"},
                   ProgramEnvironment(home_.Path()));
  long long arrived = 0;
  for (int wait = 0; wait < 600 && arrived < 200; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    arrived = CountRows(target_, "big");
  }
  ::kill(started.Pid, SIGKILL);
  const ProgramRun killed = WaitForProgram(started);
  const long long left = CountRows(target_, "big");
  ASSERT_NE(killed.ExitStatus, 0) << "the copy ended before it could be interrupted";
  ASSERT_GT(left, 0);
  ASSERT_LT(left, kRows);

  const ProgramRun resumed = RunWith(session, {"resume=1", "verify=1"});
  const std::string log = LogText();
  EXPECT_EQ(resumed.ExitStatus, 0) << log;
  EXPECT_TRUE(Has(log, std::to_string(left) + " rows were already in the target")) << log;
  EXPECT_TRUE(Has(log, "verified (" + std::to_string(kRows) + " rows, 3 of 3 columns")) << log;
  EXPECT_EQ(CountRows(target_, "big"), kRows);
  EXPECT_EQ(source_.Connection().QueryScalar(
                "SELECT COUNT(*) FROM big s JOIN " + QuoteIdentifier(target_.Schema()) +
                ".big d USING (id) WHERE s.name <=> d.name AND s.payload <=> d.payload"),
            std::to_string(kRows));
}

// Resume refuses, before anything is cleared or written, where continuing after the target's
// highest key would not give an exact copy.
struct RefusalCase {
  const char* Name;
  const char* SourceTable;
  const char* Keys;  ///< "[Load]" keys beside the table's (empty: a query source)
  int LoadType;
  const char* Reason;
};

class ResumeRefused : public VerifyResume, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ResumeRefused, NamesTheItemAndWhyAndLeavesTheTargetAsItWas) {
  const RefusalCase& c = GetParam();
  source_.Connection().ExecSQL("CREATE TABLE nokey (id INT, name VARCHAR(40))");
  source_.Connection().ExecSQL("INSERT INTO nokey VALUES (1, 'a')");
  CreateSourceTable("t", 20);
  CreateTargetTable("t");
  target_.Connection().ExecSQL("INSERT INTO t (id) VALUES (1), (2), (3)");
  std::string keys;
  if (std::string(c.SourceTable) == "query") {
    keys =
        "ConvertType=QueryToTable\nSourceType=Query\nDestType=Table\nSql=select * from t\n"
        "DestSchema=" +
        target_.Schema() + "\nDestTable=t\nLoadType=0";
  } else {
    keys = TableKeys(c.SourceTable, c.LoadType, "t") + "\n" + c.Keys;
  }
  const ProgramRun run = RunWith(WriteSession("refused.uld", keys), {"resume=1"});
  const std::string log = LogText();
  EXPECT_EQ(run.ExitStatus, 1) << log;
  EXPECT_TRUE(Has(log, "Cannot resume the copy of ")) << log;
  EXPECT_TRUE(Has(log, c.Reason)) << log;
  EXPECT_EQ(Target("SELECT GROUP_CONCAT(id ORDER BY id) FROM t"), "1,2,3");
}

const RefusalCase kRefusals[] = {
    {"NoPrimaryKey", "nokey", "", 0, "the table has no primary key."},
    {"QuerySource", "query", "", 0, "a query source has no key to continue after."},
    {"Replace", "t", "", 1, "it is copied in Replace mode"},
    {"RowRange", "t", "LoadRowsType=Part\nLoadRows=5\nSkipRows=2", 0, "it copies a row range"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ResumeRefused, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace ferrox::testing

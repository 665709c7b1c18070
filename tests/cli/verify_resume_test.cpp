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

// Helpers only; each test creates its own tables in the source_ and target_ schemas that CliTest
// provides.
class VerifyResume : public CliTest {
 protected:
  /// A session between the two test schemas: "[Load]" keys given as text, logon sections after.
  std::string WriteSession(const std::string& fileName, const std::string& keys) {
    const std::string path = File(fileName);
    // Every session written here allows no errors; the blank line ends the "[Load]" section before
    // the logon sections.
    WriteFileText(path, "[Load]\n" + keys + "\nErrorsToAllow=0\n\n" + BothLogonSections());
    return path;
  }
  // An empty targetTable gives the target the source table's name: TableKeys("f") yields
  // SourceTable=f, DestTable=f and LoadType=0. The refusal cases pass 1 to copy in Replace mode.
  std::string TableKeys(const std::string& table, int loadType = 0,
                        const std::string& targetTable = "") {
    return "ConvertType=TableToTable\nSourceType=Table\nDestType=Table\nSourceSchema=" +
           source_.Schema() + "\nSourceTable=" + table + "\nDestSchema=" + target_.Schema() +
           "\nDestTable=" + (targetTable.empty() ? table : targetTable) +
           "\nLoadType=" + std::to_string(loadType);
  }
  ProgramRun RunWith(const std::string& session, std::vector<std::string> more) {
    // The session and log file come first, then the caller's extra arguments such as "resume=1" or
    // "verify=1", in the order given.
    more.insert(more.begin(), {"session=" + session, "logfile=" + LogFile()});
    return Run(more);
  }
  // The result comes back as text, which is why the tests compare it with strings such as "1,2,3".
  std::string Target(const std::string& sql) { return target_.Connection().QueryScalar(sql); }
  static bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }
};

// The expected line has all 35 columns checksummed and none compared by count only, which is what
// makes the table's copy count as lossless.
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
  // Creates t101 to t112 with 20 × i rows each, so t112 holds 240 rows; items joins the names with
  // commas and maps joins "-1;tNNN;To Be Created" entries with "|".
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
  // The 240-row line checked below belongs to t112, the largest table.
  EXPECT_TRUE(HasOutputLine(log, "Verified 12 tables")) << log;
  // A created table's date columns carry the detected date format: compared by count only.
  EXPECT_TRUE(Has(log, "verified (240 rows, 6 of 7 columns checksummed)")) << log;
  EXPECT_TRUE(Has(log, "by count only: created (converted)")) << log;
  EXPECT_FALSE(Has(log, "NOT verified")) << log;
}

TEST_F(VerifyResume, AppendBesideRowsAlreadyThereComparesTheCopiedKeyRangeOnly) {
  CreateSourceTable("t", 300);
  CreateTargetTable("t");
  // Keys 5001 and 5002 lie outside the copied rows, so verification, bounded to the keys the log
  // names (1 to 300), still finds 300 equal rows.
  target_.Connection().ExecSQL("INSERT INTO t (id, name) VALUES (5001, 'older'), (5002, 'x')");
  const ProgramRun run = RunWith(WriteSession("t.uld", TableKeys("t")), {"verify=1"});
  const std::string log = LogText();
  EXPECT_EQ(run.ExitStatus, 0) << log;
  EXPECT_TRUE(Has(log, "the target rows with keys `id` from 1 to 300")) << log;
  EXPECT_TRUE(Has(log, "verified (300 rows")) << log;
}

// Both tables are created with the same definition, which lets the first run compare them by
// CHECKSUM TABLE.
TEST_F(VerifyResume, TablesDefinedAlikeAreComparedByChecksumTableAndAChangeIsStillFound) {
  for (auto* database : {&source_, &target_}) {
    database->Connection().ExecSQL(
        "CREATE TABLE f (id INT PRIMARY KEY, ratio FLOAT, name VARCHAR(20) NOT NULL)");
  }
  // seq_1_to_50 yields 1 to 50, so ratio runs from 1.0000001 to 1.000005; id 30 gets 1.000003.
  source_.Connection().ExecSQL("INSERT INTO f SELECT seq, 1 + seq / 1e7, 'x' FROM seq_1_to_50");
  const std::string session = WriteSession("f.uld", TableKeys("f"));
  ProgramRun run = RunWith(session, {"verify=1"});
  EXPECT_EQ(run.ExitStatus, 0) << LogText();
  EXPECT_TRUE(Has(LogText(), "50 target rows by CHECKSUM TABLE")) << LogText();
  EXPECT_TRUE(Has(LogText(), "verified (50 rows, 3 of 3 columns checksummed)")) << LogText();

  // A FLOAT's SQL text keeps 6 digits, so this change (made by a trigger while the copy
  // writes) reads the same as text; the row-by-row comparison that CHECKSUM TABLE's different
  // value leads to must still see it.
  target_.Connection().ExecSQL("TRUNCATE f");
  // Only id 30 is changed, to 1.000004, which is why the first differing key range expected is 30
  // to before 31.
  target_.Connection().ExecSQL(
      "CREATE TRIGGER nudge BEFORE INSERT ON f FOR EACH ROW "
      "SET NEW.ratio = IF(NEW.id = 30, 1.000004, NEW.ratio)");
  run = RunWith(session, {"verify=1"});
  const std::string log = LogText();
  EXPECT_EQ(run.ExitStatus, 1) << log;
  EXPECT_TRUE(Has(log, "CHECKSUM TABLE not used: its counts or checksums differ")) << log;
  EXPECT_TRUE(Has(log,
                  "NOT verified: checksums differ (50 rows each); first differing key range: "
                  "`id` from 30 to before 31"))
      << log;
}

// Making name NOT NULL on the target alone makes the column definitions differ, so CHECKSUM TABLE
// is skipped and the rows are compared one by one.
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
// complete copy (then a verified re-run in Append skips the rows already there and finds it).
struct DifferenceCase {
  // With CopyFirst, a plain copy runs before the changes and the verified run is a second Append
  // over a full target; SourceChange is left empty by cases that do not need it.
  const char* Name;
  bool CopyFirst;
  const char* TargetChange;
  const char* Finding;
  const char* SourceChange = "";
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
  // An empty statement has a first character of zero, so it is skipped rather than sent.
  if (*c.TargetChange) target_.Connection().ExecSQL(c.TargetChange);
  if (*c.SourceChange) source_.Connection().ExecSQL(c.SourceChange);
  const ProgramRun run = RunWith(session, {"verify=1"});
  const std::string log = LogText();
  EXPECT_EQ(run.ExitStatus, 1) << log;
  EXPECT_TRUE(Has(log, c.Finding)) << log;
}

// RowTheSourceLacks deletes source id 500 after the copy: 999 source rows against 1000, bounded by
// the neighbours 499 and 501. ValueChangedWhileWriting does no first copy; its trigger exists
// before the only run, so id 300's amount is written one higher.
const DifferenceCase kDifferences[] = {
    {"RowTheSourceLacks", true, "",
     "NOT verified: row counts differ (source 999, target 1000); first differing key range: "
     "`id` from 499 to before 501",
     "DELETE FROM t WHERE id = 500"},
    {"ValueChanged", true, "UPDATE t SET name = 'changed' WHERE id = 700",
     "NOT verified: checksums differ (1000 rows each); first differing key range: `id` from 700 "
     "to before 701"},
    {"ValueChangedWhileWriting", false,
     "CREATE TRIGGER bump BEFORE INSERT ON t FOR EACH ROW "
     "SET NEW.amount = IF(NEW.id = 300, NEW.amount + 1, NEW.amount)",
     "NOT verified: checksums differ (1000 rows each); first differing key range: `id` from 300 "
     "to before 301"},
};

// Each instance is named by its case's Name field.
INSTANTIATE_TEST_SUITE_P(Cases, TargetChangedBehindTheProgram, ::testing::ValuesIn(kDifferences),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(VerifyResume, ACopyKilledMidwayIsResumedToAnExactCopy) {
  // Many rows keep the copy running long enough for the loop below to find it part-way done.
  constexpr int kRows = 20000;
  // A BLOB column: rows go one by one and commit every 50 rows, so the kill finds some there.
  for (auto* database : {&source_, &target_}) {
    database->Connection().ExecSQL(
        "CREATE TABLE big (id INT PRIMARY KEY, name VARCHAR(40), payload BLOB)");
  }
  // Each payload is 500 copies of one byte chosen by seq % 256.
  source_.Connection().ExecSQL(
      "INSERT INTO big SELECT seq, CONCAT('row ', seq), REPEAT(CHAR(seq % 256), 500) "
      "FROM seq_1_to_" +
      std::to_string(kRows));
  const std::string session = WriteSession("big.uld", TableKeys("big"));
  // Started directly rather than through Run so that its Pid is at hand for the kill.
  const StartedProgram started =
      StartProgram(FerroxExecutable(), {"session=" + session, "logfile=" + LogFile(), "resume=1"},
                   ProgramEnvironment(home_.Path()));
  long long arrived = 0;
  // Polls every 50 ms, at most 600 times (about 30 seconds), until at least 200 rows have arrived.
  for (int wait = 0; wait < 600 && arrived < 200; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    arrived = CountRows(target_, "big");
  }
  ::kill(started.Pid, SIGKILL);
  const ProgramRun killed = WaitForProgram(started);
  const long long left = CountRows(target_, "big");
  // A non-zero status shows the kill came before the copy ended; the next two checks require a
  // target that holds between 1 and 19999 rows.
  ASSERT_NE(killed.ExitStatus, 0) << "the copy ended before it could be interrupted";
  ASSERT_GT(left, 0);
  ASSERT_LT(left, kRows);

  // The log must count exactly the rows the kill left, and verification must cover all 20000.
  const ProgramRun resumed = RunWith(session, {"resume=1", "verify=1"});
  const std::string log = LogText();
  EXPECT_EQ(resumed.ExitStatus, 0) << log;
  EXPECT_TRUE(Has(log, std::to_string(left) + " rows were already in the target")) << log;
  EXPECT_TRUE(Has(log, "verified (" + std::to_string(kRows) + " rows, 3 of 3 columns")) << log;
  EXPECT_EQ(CountRows(target_, "big"), kRows);
  // The join across the two schemas counts rows whose name and payload match by <=>, which treats
  // two NULLs as equal; all 20000 must match.
  EXPECT_EQ(source_.Connection().QueryScalar(
                "SELECT COUNT(*) FROM big s JOIN " + QuoteIdentifier(target_.Schema()) +
                ".big d USING (id) WHERE s.name <=> d.name AND s.payload <=> d.payload"),
            std::to_string(kRows));
}

// Resume refuses, before anything is cleared or written, where continuing after the target's
// highest key would not give an exact copy.
struct RefusalCase {
  // SourceTable "query" selects a query source, for which Keys and LoadType are not used.
  const char* Name;
  const char* SourceTable;
  const char* Keys;  ///< "[Load]" keys beside the table's (empty: a query source)
  int LoadType;
  const char* Reason;
};

class ResumeRefused : public VerifyResume, public ::testing::WithParamInterface<RefusalCase> {};

// Before the run the target holds ids 1, 2 and 3; the last check shows that a refusal neither
// removed nor added any of them.
TEST_P(ResumeRefused, NamesTheItemAndWhyAndLeavesTheTargetAsItWas) {
  const RefusalCase& c = GetParam();
  // No primary key, for the NoPrimaryKey case.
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
    // The case's extra keys follow the table's keys; RowRange uses this to ask for part of the
    // rows.
    keys = TableKeys(c.SourceTable, c.LoadType, "t") + "\n" + c.Keys;
  }
  const ProgramRun run = RunWith(WriteSession("refused.uld", keys), {"resume=1"});
  const std::string log = LogText();
  EXPECT_EQ(run.ExitStatus, 1) << log;
  EXPECT_TRUE(Has(log, "Cannot resume the copy of ")) << log;
  EXPECT_TRUE(Has(log, c.Reason)) << log;
  EXPECT_EQ(Target("SELECT GROUP_CONCAT(id ORDER BY id) FROM t"), "1,2,3");
}

// Replace sets LoadType to 1; each Reason is looked for as given in the log.
const RefusalCase kRefusals[] = {
    {"NoPrimaryKey", "nokey", "", 0, "the table has no primary key."},
    {"QuerySource", "query", "", 0, "a query source has no key to continue after."},
    {"Replace", "t", "", 1, "it is copied in Replace mode"},
    {"RowRange", "t", "LoadRowsType=Part\nLoadRows=5\nSkipRows=2", 0, "it copies a row range"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ResumeRefused, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.Name); });

// Resume reads the target's highest key and bounds the source with it in UTC on both sides: a
// TIMESTAMP key on a target in time zone +05:00 is the same instant on the source.
struct ZoneCase {
  const char* Name;
  // The key is the primary key either alone or with another column.
  const char* Key;     ///< the key columns' definitions and the PRIMARY KEY clause
  const char* Values;  ///< the select list that fills the key columns from seq
};

class ResumeAcrossTimeZones : public VerifyResume, public ::testing::WithParamInterface<ZoneCase> {
 protected:
  // A target schema on the server "mariadb-odd", a different server from the source's.
  TestDatabase odd_{"cli_odd", "mariadb-odd"};
};

TEST_P(ResumeAcrossTimeZones, CopiesEveryRowAfterTheTargetsHighestInstant) {
  const ZoneCase& c = GetParam();
  const std::string create = std::string("CREATE TABLE ev (") + c.Key + ", name VARCHAR(20))";
  const std::string fill =
      std::string("INSERT INTO ev SELECT ") + c.Values + ", CONCAT('row ', seq) FROM seq_1_to_100";
  // Both sessions use UTC before the table is created and filled, so the same literal timestamps
  // are stored as the same instants on both servers.
  for (TConnection* connection : {&source_.Connection(), &odd_.Connection()}) {
    connection->ExecSQL("SET time_zone = '+00:00'");
    connection->ExecSQL(create);
  }
  source_.Connection().ExecSQL(fill);
  // The target holds seq 1 to 50, hours 1 to 50; the resume must add hours 51 to 100.
  odd_.Connection().ExecSQL(fill + " WHERE seq <= 50");  // a copy cut off half-way
  const TestServer odd = GetTestServer("mariadb-odd");
  const std::string session = File("zone.uld");
  // Written by hand because the target logon names another server, built from the "mariadb-odd"
  // server's host, port, user and password.
  WriteFileText(
      session, "[Load]\nConvertType=TableToTable\nSourceType=Table\nDestType=Table\nSourceSchema=" +
                   source_.Schema() + "\nSourceTable=ev\nDestSchema=" + odd_.Schema() +
                   "\nDestTable=ev\nLoadType=0\nErrorsToAllow=0\n\n" +
                   LogonSection("SourceDB", source_.Schema(), server_.Password) +
                   "[TargetDB]\nServer=" + odd.Host + "\nPort=" + std::to_string(odd.Port) +
                   "\nUsername=" + odd.User + "\nPassword=" + odd.Password +
                   "\nDatabase=" + odd_.Schema() + "\n");
  const ProgramRun run = RunWith(session, {"resume=1", "verify=1"});
  const std::string log = LogText();
  EXPECT_EQ(run.ExitStatus, 0) << log;
  EXPECT_TRUE(Has(log, "50 rows were already in the target")) << log;
  EXPECT_TRUE(Has(log, "verified (100 rows, ")) << log;
  EXPECT_TRUE(Has(log, "by count only: none")) << log;
  EXPECT_EQ(odd_.Connection().QueryScalar("SELECT COUNT(*) FROM ev"), "100");
  // 100 distinct names show that each of the 100 rows arrived once, none twice.
  EXPECT_EQ(odd_.Connection().QueryScalar("SELECT COUNT(DISTINCT name) FROM ev"), "100");
}

// Keys are hourly instants from 2024-01-01 01:00 onward, one per seq; in the composite key grp is
// always 1, so ts alone decides the order.
const ZoneCase kZones[] = {
    {"TimestampKey", "ts TIMESTAMP NOT NULL PRIMARY KEY",
     "'2024-01-01 00:00:00' + INTERVAL seq HOUR"},
    {"TimestampInACompositeKey", "grp INT NOT NULL, ts TIMESTAMP NOT NULL, PRIMARY KEY (grp, ts)",
     "1, '2024-01-01 00:00:00' + INTERVAL seq HOUR"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ResumeAcrossTimeZones, ::testing::ValuesIn(kZones),
                         [](const auto& info) { return std::string(info.param.Name); });

// Before resuming, the target's rows up to its highest key are compared with the source's by
// key ranges. Rows an earlier run left out below that key (rows of several connections commit
// out of key order) are copied, the rows already there stay; a target row the source lacks or
// one that differs refuses the resume before anything is written.
struct PrefixCase {
  const char* Name;
  // Without it the only run is the resume itself, over a target holding just what TargetChange put
  // there.
  bool CopyFirst;  ///< a complete copy, then TargetChange
  const char* TargetChange;
  int ExitStatus;
  const char* Finding;
  const char* MoreChange = "";  ///< a second statement changing the target
};

class ResumeChecksTheTarget : public VerifyResume,
                              public ::testing::WithParamInterface<PrefixCase> {};

// The source holds 5000 rows; each case leaves the target with gaps, a differing row or an extra
// one before the resume.
TEST_P(ResumeChecksTheTarget, FillsWhatIsMissingOrRefusesNamingTheRow) {
  const PrefixCase& c = GetParam();
  constexpr int kRows = 5000;
  CreateSourceTable("t", kRows);
  CreateTargetTable("t");
  const std::string session = WriteSession("t.uld", TableKeys("t"));
  if (c.CopyFirst) {
    ASSERT_EQ(RunWith(session, {}).ExitStatus, 0) << LogText();
  }
  // The two statements run in this order; empty ones are skipped.
  for (const char* statement : {c.TargetChange, c.MoreChange}) {
    if (*statement) target_.Connection().ExecSQL(statement);
  }
  // The count and a CRC32 sum over the rows, taken before the run, show afterwards that a refused
  // resume changed nothing in the target.
  const std::string rowsBefore = Target("SELECT COUNT(*) FROM t");
  const std::string sumBefore = Target(
      "SELECT SUM(CRC32(CONCAT_WS(',', id, name, amount, ratio, created, note, flag))) FROM t");

  const ProgramRun run = RunWith(session, {"resume=1", "verify=1"});
  const std::string log = LogText();
  EXPECT_EQ(run.ExitStatus, c.ExitStatus) << log;
  EXPECT_TRUE(Has(log, c.Finding)) << log;
  // A successful resume must leave an exact copy: 5000 rows equal to the source's.
  if (c.ExitStatus == 0) {
    EXPECT_TRUE(Has(log, "verified (" + std::to_string(kRows) + " rows, 7 of 7 columns")) << log;
    EXPECT_EQ(CountRows(target_, "t"), kRows);
    EXPECT_TRUE(SameRows("t", "t"));
  } else {
    EXPECT_TRUE(Has(log, "Cannot resume the copy of ")) << log;
    EXPECT_EQ(Target("SELECT COUNT(*) FROM t"), rowsBefore);
    EXPECT_EQ(Target("SELECT SUM(CRC32(CONCAT_WS(',', id, name, amount, ratio, created, note, "
                     "flag))) FROM t"),
              sumBefore);
  }
}

// Gaps case: deleting above 3000 makes 3000 the highest key, and 100 + 50 rows are missing below
// it, in 2 ranges. Single rows case: key 5000 stays, so 3 are missing. The two refusals without a
// first copy hold one row: 4000 with another name, or 9000, above the source's highest key 5000.
// The last case's gap alone would be filled, but its changed row 4321 refuses.
const PrefixCase kPrefixes[] = {
    // Two connections' batches below the highest key never committed.
    {"GapsBelowTheHighestKey", true,
     "DELETE FROM t WHERE id > 3000 OR id BETWEEN 2001 AND 2100 OR id BETWEEN 2501 AND 2550", 0,
     "up to the key `id` = 3000 the target lacks 150 of the source's 3000 rows, in 2 key ranges "
     "(`id` from 2001 to 2100; `id` from 2501 to 2550), the rest equal"},
    {"SingleRowsMissing", true, "DELETE FROM t WHERE id IN (1, 777, 4999)", 0,
     "up to the key `id` = 5000 the target lacks 3 of the source's 5000 rows, in 3 key ranges "
     "(`id` from 1 to 1; `id` from 777 to 777; `id` from 4999 to 4999)"},
    {"OnlyARowThatDiffers", false, "INSERT INTO t (id, name) VALUES (4000, 'other')", 1,
     "the target's row with the key `id` = 4000 differs from the source's."},
    {"AnUnrelatedRowAboveTheSourcesKeys", false, "INSERT INTO t (id, name) VALUES (9000, 'x')", 1,
     "the target holds a row the source lacks, with the key `id` = 9000."},
    {"AValueChangedBesideAGap", true, "DELETE FROM t WHERE id BETWEEN 2001 AND 2100", 1,
     "the target's row with the key `id` = 4321 differs from the source's.",
     "UPDATE t SET note = 'changed' WHERE id = 4321"},
};

// Each instance is named by its case's Name field.
INSTANTIATE_TEST_SUITE_P(Cases, ResumeChecksTheTarget, ::testing::ValuesIn(kPrefixes),
                         [](const auto& info) { return std::string(info.param.Name); });

// Verify compares values across compatible column types through one expression on both sides:
// an exact copy is verified over every column, and a value a trigger changes while the copy
// writes is found.
struct TypeCase {
  // The source and target column types for v differ, but each pair is compatible.
  const char* Name;
  const char* SourceType;
  const char* TargetType;
  const char* Values;  ///< three values for ids 1, 2 and 3
  const char* Change;  ///< what the trigger sets NEW.v to for id 2
};

class VerifyAcrossTypes : public VerifyResume, public ::testing::WithParamInterface<TypeCase> {};

// The first run must checksum both columns of an exact copy; the second run, through the trigger,
// must find id 2.
TEST_P(VerifyAcrossTypes, ComparesByValueAndFindsAChangedValue) {
  const TypeCase& c = GetParam();
  source_.Connection().ExecSQL(std::string("CREATE TABLE v (id INT PRIMARY KEY, v ") +
                               c.SourceType + ")");
  source_.Connection().ExecSQL(std::string("INSERT INTO v VALUES ") + c.Values);
  target_.Connection().ExecSQL(std::string("CREATE TABLE v (id INT PRIMARY KEY, v ") +
                               c.TargetType + ")");
  const std::string session = WriteSession("v.uld", TableKeys("v"));
  ProgramRun run = RunWith(session, {"verify=1"});
  EXPECT_EQ(run.ExitStatus, 0) << LogText();
  EXPECT_TRUE(Has(LogText(), "verified (3 rows, 2 of 2 columns checksummed)")) << LogText();

  // The target is emptied so the second run writes all three rows again, this time through the
  // trigger.
  target_.Connection().ExecSQL("TRUNCATE v");
  // Only id 2 is changed, which gives the expected range 2 to before 3.
  target_.Connection().ExecSQL(std::string("CREATE TRIGGER bump BEFORE INSERT ON v FOR EACH ROW "
                                           "SET NEW.v = IF(NEW.id = 2, ") +
                               c.Change + ", NEW.v)");
  run = RunWith(session, {"verify=1"});
  const std::string log = LogText();
  EXPECT_EQ(run.ExitStatus, 1) << log;
  EXPECT_TRUE(Has(log,
                  "NOT verified: checksums differ (3 rows each); first differing key range: "
                  "`id` from 2 to before 3"))
      << log;
}

// Each change is small: 7 becomes 8 in a BIGINT, 20 becomes the text '21', and
// DecimalWithMoreScale adds 0.0001, a value only the target's four-digit scale can hold.
const TypeCase kTypes[] = {
    {"WiderVarchar", "VARCHAR(20)", "VARCHAR(40)", "(1, 'a'), (2, 'b ü😀'), (3, NULL)",
     "CONCAT(NEW.v, '!')"},
    {"VarcharIntoText", "VARCHAR(20)", "TEXT", "(1, 'a'), (2, 'b'), (3, '')", "UPPER(NEW.v)"},
    {"OtherCharacterSet", "VARCHAR(20) CHARACTER SET latin1", "VARCHAR(20)",
     "(1, 'a'), (2, 'é'), (3, 'z')", "'e'"},
    {"IntIntoBigint", "INT", "BIGINT", "(1, -5), (2, 7), (3, NULL)", "NEW.v + 1"},
    {"WiderDecimal", "DECIMAL(10,2)", "DECIMAL(12,2)", "(1, 1.5), (2, -2.25), (3, 0)",
     "NEW.v + 0.01"},
    {"DecimalWithMoreScale", "DECIMAL(10,2)", "DECIMAL(12,4)", "(1, 1.5), (2, 2.25), (3, 0)",
     "NEW.v + 0.0001"},
    {"IntIntoDecimal", "INT", "DECIMAL(12,2)", "(1, 1), (2, 2), (3, 3)", "NEW.v + 0.5"},
    {"DatetimeWithFraction", "DATETIME", "DATETIME(3)",
     "(1, '2024-02-29 10:00:00'), (2, '2024-03-01 00:00:01'), (3, NULL)",
     "NEW.v + INTERVAL 1 SECOND"},
    {"NumberIntoText", "INT", "VARCHAR(20)", "(1, 10), (2, 20), (3, 30)", "'21'"},
};

INSTANTIATE_TEST_SUITE_P(Cases, VerifyAcrossTypes, ::testing::ValuesIn(kTypes),
                         [](const auto& info) { return std::string(info.param.Name); });

// Only a real conversion is compared by count only, and the end line names the column and why.
struct CountOnlyCase {
  const char* Name;
  const char* TargetType;
  const char* Values;      ///< the source's rows
  // Each "|"-separated entry reads name;type;;null-if text, as in the UserSetNullIf case.
  const char* DestFields;  ///< "DestFields" of the session; empty: columns paired by name
  const char* Summary;
};

class VerifyByCountOnly : public VerifyResume,
                          public ::testing::WithParamInterface<CountOnlyCase> {};

TEST_P(VerifyByCountOnly, SaysWhichColumnAndWhy) {
  const CountOnlyCase& c = GetParam();
  source_.Connection().ExecSQL("CREATE TABLE c (id INT PRIMARY KEY, v VARCHAR(20))");
  source_.Connection().ExecSQL(std::string("INSERT INTO c VALUES ") + c.Values);
  target_.Connection().ExecSQL(std::string("CREATE TABLE c (id INT PRIMARY KEY, v ") +
                               c.TargetType + ")");
  std::string keys = TableKeys("c");
  // Columns=1|2 is added only with DestFields; without it the columns are paired by name.
  if (*c.DestFields) keys += std::string("\nColumns=1|2\nDestFields=") + c.DestFields;
  const ProgramRun run = RunWith(WriteSession("c.uld", keys), {"verify=1"});
  const std::string log = LogText();
  EXPECT_EQ(run.ExitStatus, 0) << log;
  EXPECT_TRUE(Has(log, c.Summary)) << log;
}

// UserSetNullIf turns 'N/A' into NULL through the null-if text at the end of v's entry;
// TextIntoDouble pairs by name, and its '3e2' is text in the source but a number in a DOUBLE
// target.
const CountOnlyCase kCountOnly[] = {
    {"UserSetNullIf", "VARCHAR(20)", "(1, 'a'), (2, 'N/A'), (3, NULL)",
     "id;int;;|v;varchar(20);;N/A",
     "verified (3 rows, 1 of 2 columns checksummed), by count only: v (converted) by its "
     "null-if text 'N/A'"},
    {"TextIntoDouble", "DOUBLE", "(1, '1'), (2, '2.5'), (3, '3e2')", "",
     "verified (3 rows, 1 of 2 columns checksummed), by count only: v (types differ) a text value "
     "in a floating-point column"},
};

INSTANTIATE_TEST_SUITE_P(Cases, VerifyByCountOnly, ::testing::ValuesIn(kCountOnly),
                         [](const auto& info) { return std::string(info.param.Name); });

// Key ranges are bounded and ordered by the key's bytes on both servers, so an Append beside
// rows already there is verified whatever collations the two keys have.
struct CollationCase {
  const char* Name;
  // Collation and character set clauses put into the key column's definition.
  const char* SourceKey;
  const char* TargetKey;
};

class VerifyAcrossCollations : public VerifyResume,
                               public ::testing::WithParamInterface<CollationCase> {};

TEST_P(VerifyAcrossCollations, AnExactAppendIsVerified) {
  const CollationCase& c = GetParam();
  source_.Connection().ExecSQL(std::string("CREATE TABLE k (code VARCHAR(10) ") + c.SourceKey +
                               " PRIMARY KEY, n INT)");
  // Collations order these keys differently: in binary order 'B' comes before 'a', while a
  // case-insensitive collation puts 'a' first. '×' is the highest key by bytes, the upper bound
  // the log must show.
  source_.Connection().ExecSQL("INSERT INTO k VALUES ('B', 1), ('a', 2), ('c', 3), ('×', 4)");
  target_.Connection().ExecSQL(std::string("CREATE TABLE k (code VARCHAR(10) ") + c.TargetKey +
                               " PRIMARY KEY, n INT)");
  // '0' lies below every source key by bytes, so this row sits outside the copied range and
  // verification counts just the 4 copied rows.
  target_.Connection().ExecSQL("INSERT INTO k VALUES ('0', 9)");
  const ProgramRun run = RunWith(WriteSession("k.uld", TableKeys("k")), {"verify=1"});
  const std::string log = LogText();
  EXPECT_EQ(run.ExitStatus, 0) << log;
  EXPECT_TRUE(Has(log, "verified (4 rows, 2 of 2 columns checksummed)")) << log;
  EXPECT_TRUE(Has(log, "the target rows with keys `code` from ")) << log;
  EXPECT_TRUE(Has(log, " to '×'")) << log;
}

// Each case pairs a binary collation with a case-insensitive one, one way round or the other, and
// the last also differs in character set.
const CollationCase kCollations[] = {
    {"BinarySourceCaseInsensitiveTarget", "COLLATE utf8mb4_bin", "COLLATE utf8mb4_general_ci"},
    {"CaseInsensitiveSourceBinaryTarget", "COLLATE utf8mb4_general_ci", "COLLATE utf8mb4_bin"},
    {"Latin1SourceBinaryTarget", "CHARACTER SET latin1 COLLATE latin1_swedish_ci",
     "COLLATE utf8mb4_bin"},
};

// Each instance is named by its case's Name field.
INSTANTIATE_TEST_SUITE_P(Cases, VerifyAcrossCollations, ::testing::ValuesIn(kCollations),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace ferrox::testing

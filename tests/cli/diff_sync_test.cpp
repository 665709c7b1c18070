// Copying only the differences (diff=1, DifferencesOnly=1) and comparing only (compare=1,
// CompareOnly=1): the built program run on session files against the test server. The target
// starts as an exact copy of the source, then one side changes; triggers on the target count
// every row written, so a run that rewrites equal rows cannot pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "cli_fixture.h"

namespace ferrox::testing {
namespace {

class DiffSync : public CliTest {
 protected:
  std::string WriteSession(const std::string& fileName, const std::string& keys) {
    const std::string path = File(fileName);
    WriteFileText(path, "[Load]\n" + keys + "\nErrorsToAllow=0\n\n" + BothLogonSections());
    return path;
  }
  std::string TableKeys(const std::string& table, const std::string& loadType) {
    return "ConvertType=TableToTable\nSourceType=Table\nDestType=Table\nSourceSchema=" +
           source_.Schema() + "\nSourceTable=" + table + "\nDestSchema=" + target_.Schema() +
           "\nDestTable=" + table + "\nLoadType=" + (loadType == "Upsert" ? "3" : "1");
  }
  ProgramRun RunWith(const std::string& session, std::vector<std::string> more) {
    more.insert(more.begin(), {"session=" + session, "logfile=" + LogFile()});
    return Run(more);
  }
  static bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }
  std::string SourceName(const std::string& table) const {
    return QuoteIdentifier(source_.Schema()) + "." + QuoteIdentifier(table);
  }
  std::string TargetName(const std::string& table) const {
    return QuoteIdentifier(target_.Schema()) + "." + QuoteIdentifier(table);
  }
  /// The target table made an exact copy of the source table, with triggers that count each
  /// row inserted, updated or deleted in the target's table `writes`.
  void CopyToTargetAndCountWrites(const std::string& table) {
    TConnection& target = target_.Connection();
    target.ExecSQL("CREATE TABLE " + TargetName(table) + " LIKE " + SourceName(table));
    target.ExecSQL("INSERT INTO " + TargetName(table) + " SELECT * FROM " + SourceName(table));
    CountWrites(table);
  }
  /// Triggers on the target's table that count each row inserted, updated or deleted.
  void CountWrites(const std::string& table) {
    TConnection& target = target_.Connection();
    target.ExecSQL("CREATE TABLE IF NOT EXISTS writes (n INT NOT NULL)");
    if (target.QueryScalar("SELECT COUNT(*) FROM writes") == "0") {
      target.ExecSQL("INSERT INTO writes VALUES (0)");
    }
    for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
      target.ExecSQL("CREATE TRIGGER " + table + "_" + event + " AFTER " + event + " ON " +
                     QuoteIdentifier(table) + " FOR EACH ROW UPDATE writes SET n = n + 1");
    }
  }
  /// Runs each of the statements separated by "; ".
  static void ExecEach(TestDatabase& database, const std::string& statements) {
    std::size_t from = 0;
    while (from < statements.size()) {
      const std::size_t end = std::min(statements.find("; ", from), statements.size());
      database.Connection().ExecSQL(statements.substr(from, end - from));
      from = end + 2;
    }
  }
  long long Writes() {
    return std::stoll(target_.Connection().QueryScalar("SELECT n FROM writes"));
  }
  /// Every row of a table as the bytes of its values, in order: equal exactly when the two
  /// tables hold the same rows, letter case, NULLs and all.
  std::string Rows(TestDatabase& database, const std::string& table) {
    TConnection& connection = database.Connection();
    const std::string parts = connection.QueryScalar(
        "SELECT GROUP_CONCAT(CONCAT('IFNULL(HEX(CAST(`', COLUMN_NAME, '` AS BINARY)), ''N'')') "
        "ORDER BY ORDINAL_POSITION) FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = '" +
        database.Schema() + "' AND TABLE_NAME = '" + table + "'");
    connection.ExecSQL("SET SESSION group_concat_max_len = 1073741824");
    return connection.QueryScalar(
        "SELECT GROUP_CONCAT(r ORDER BY r SEPARATOR '\\n') FROM (SELECT "
        "CONCAT_WS('|', " +
        parts + ") AS r FROM " + QuoteIdentifier(database.Schema()) + "." + QuoteIdentifier(table) +
        ") x");
  }
};

// One change of the source or the target after an exact copy, and what a sync must write.
struct SyncCase {
  const char* Name;
  const char* Table;  ///< "t": the fixture's table of 25,000 rows; else this table's DDL
  const char* Fill;   ///< rows of a table of its own
  const char* LoadType;
  const char* SourceChange;
  const char* TargetChange;
  long long Inserted;
  long long Updated;
  long long Deleted;
  /// After the sync the target holds exactly the source's rows (an Upsert keeps its own).
  bool Equal = true;
};

/// MYSQLFERROX_SYNC_COMPARE set for the life of the object: which way the ranges after the
/// first are compared, so each case runs both ways whatever the timing would choose.
class ScopedCompareWay {
 public:
  explicit ScopedCompareWay(const char* way) { setenv(kName, way, 1); }
  ~ScopedCompareWay() { unsetenv(kName); }
  ScopedCompareWay(const ScopedCompareWay&) = delete;
  ScopedCompareWay& operator=(const ScopedCompareWay&) = delete;

 private:
  static constexpr const char* kName = "MYSQLFERROX_SYNC_COMPARE";
};

class SyncCases : public DiffSync,
                  public ::testing::WithParamInterface<std::tuple<SyncCase, const char*>> {};

TEST_P(SyncCases, WritesExactlyTheDifferingRowsAndIsVerified) {
  const SyncCase& c = std::get<0>(GetParam());
  const ScopedCompareWay way(std::get<1>(GetParam()));
  std::string table = "t";
  if (std::string(c.Table) == "t") {
    CreateSourceTable("t", 25000);
  } else {
    table = "k";
    source_.Connection().ExecSQL(c.Table);
    source_.Connection().ExecSQL(c.Fill);
  }
  CopyToTargetAndCountWrites(table);
  if (*c.SourceChange) ExecEach(source_, c.SourceChange);
  if (*c.TargetChange) {
    ExecEach(target_, c.TargetChange);
    target_.Connection().ExecSQL("UPDATE writes SET n = 0");
  }
  const std::string keys = TableKeys(table, c.LoadType) + "\nDifferencesOnly=1" +
                           (std::string(c.LoadType) == "Upsert" ? "\nUpdateKey=id" : "");
  const ProgramRun run = RunWith(WriteSession("s.uld", keys), {"verify=1"});
  const std::string log = LogText();
  ASSERT_EQ(run.ExitStatus, 0) << log;
  const std::string deleted = std::string(c.LoadType) == "Replace"
                                  ? std::to_string(c.Deleted) + " deleted"
                                  : std::to_string(c.Deleted) + " in the target only kept";
  EXPECT_TRUE(Has(log, std::to_string(c.Inserted) + " rows inserted, " + std::to_string(c.Updated) +
                           " updated, " + deleted))
      << log;
  EXPECT_TRUE(Has(log, "verified (")) << log;
  EXPECT_FALSE(Has(log, "NOT verified")) << log;
  const long long removed = std::string(c.LoadType) == "Replace" ? c.Deleted : 0;
  EXPECT_EQ(Writes(), c.Inserted + c.Updated + removed);
  if (c.Equal) {
    EXPECT_EQ(Rows(source_, table), Rows(target_, table));
  }
}

constexpr const char* kCaseInsensitiveKeys =
    "CREATE TABLE k (region VARCHAR(20) COLLATE utf8mb4_general_ci NOT NULL, code VARCHAR(20) "
    "COLLATE utf8mb4_general_ci NOT NULL, val INT, note VARCHAR(20), PRIMARY KEY (region, code))";
constexpr const char* kCaseInsensitiveRows =
    "INSERT INTO k SELECT CONCAT('r', seq % 7), CONCAT(IF(seq % 2, 'c', 'C'), seq), seq, "
    "IF(seq % 5 = 0, NULL, 'x') FROM seq_1_to_3000";

// Seven ranges of 10,000 rows with changes every few hundred rows: once most ranges differ, the
// later ones are compared by merging both sides' rows without their checksums.
constexpr const char* kManyRangesTable =
    "CREATE TABLE k (id INT NOT NULL PRIMARY KEY, name VARCHAR(20), amount DECIMAL(10,2))";
constexpr const char* kManyRangesRows =
    "INSERT INTO k SELECT seq, CONCAT('n', seq), seq / 7 FROM seq_1_to_65000";

const SyncCase kSyncCases[] = {
    {"EqualTablesWriteNothing", "t", "", "Replace", "", "", 0, 0, 0},
    {"ScatteredUpdates", "t", "", "Replace", "UPDATE t SET name = 'new' WHERE id % 997 = 0", "", 0,
     25, 0},
    {"InsertsAtBothEnds", "t", "", "Replace",
     "INSERT INTO t (id, name) VALUES (-2, 'a'), (0, 'b'), (25001, 'c'), (25002, 'd')", "", 4, 0,
     0},
    {"DeletesScatteredOverTheTable", "t", "", "Replace", "DELETE FROM t WHERE id % 1999 = 3", "", 0,
     0, 13},
    {"ChangesAtTheVeryFirstAndLastKey", "t", "", "Replace", "",
     "UPDATE t SET amount = amount + 1 WHERE id IN (1, 25000)", 0, 2, 0},
    {"TargetRowsGoneAndAddedAtTheEnds", "t", "", "Replace", "",
     "DELETE FROM t WHERE id IN (1, 2, 25000)", 3, 0, 0},
    // Whole stretches missing on one side go by their bounds, not key by key.
    {"AnEmptyTargetIsFilled", "t", "", "Replace", "", "DELETE FROM t", 25000, 0, 0},
    {"ALongStretchGoneFromTheSourceIsDeleted", "t", "", "Replace",
     "DELETE FROM t WHERE id > 4000 AND id <= 24000", "", 0, 0, 20000},
    {"TargetOnlyRowsAreDeletedByReplace", "t", "", "Replace", "",
     "INSERT INTO t (id, name) VALUES (12345678, 'extra'), (-5, 'extra')", 0, 0, 2},
    {"UpsertKeepsTargetOnlyRows", "t", "", "Upsert", "UPDATE t SET note = 'u' WHERE id = 20000",
     "INSERT INTO t (id, name) VALUES (30001, 'extra'), (30002, 'extra')", 0, 1, 2, false},
    {"NullsInNonKeyColumns", "t", "", "Replace", "UPDATE t SET note = '' WHERE id = 3",
     "UPDATE t SET note = NULL WHERE id = 4", 0, 2, 0},
    {"CompositeStringKeysUnderACaseInsensitiveCollation", kCaseInsensitiveKeys,
     kCaseInsensitiveRows, "Replace",
     "UPDATE k SET code = UPPER(code), val = -val WHERE val = 1501", "", 1, 0, 1},
    {"CompositeStringKeyValueChange", kCaseInsensitiveKeys, kCaseInsensitiveRows, "Replace",
     "UPDATE k SET note = 'changed' WHERE val IN (7, 2999)", "", 0, 2, 0},
    {"ChangesInEveryRangeOfManyRanges", kManyRangesTable, kManyRangesRows, "Replace",
     "UPDATE k SET amount = amount + 1 WHERE id % 400 = 0; DELETE FROM k WHERE id % 1000 = 7",
     "DELETE FROM k WHERE id % 1000 = 501", 65, 162, 65},
    // In the part merged in one pass, hundreds of rows in a row differ: still only they are
    // written, none of the equal rows around them.
    {"ManyRowsInARowDifferInTheMergedRest", kManyRangesTable, kManyRangesRows, "Replace",
     "UPDATE k SET amount = amount + 1 WHERE id % 400 = 0; "
     "UPDATE k SET name = 'bulk' WHERE id BETWEEN 40001 AND 40600",
     "DELETE FROM k WHERE id % 1000 = 501", 65, 760, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, SyncCases,
                         ::testing::Combine(::testing::ValuesIn(kSyncCases),
                                            ::testing::Values("checksums", "rows")),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).Name) + "_by_" +
                                  std::get<1>(info.param);
                         });

TEST_F(DiffSync, CompareOnlyListsTheDifferencesChangesNothingAndExits1) {
  CreateSourceTable("t", 5000);
  CopyToTargetAndCountWrites("t");
  source_.Connection().ExecSQL("UPDATE t SET name = 'new' WHERE id IN (10, 4000)");
  source_.Connection().ExecSQL("INSERT INTO t (id, name) VALUES (9000, 'added')");
  source_.Connection().ExecSQL("DELETE FROM t WHERE id = 77");
  const std::string before = Rows(target_, "t");
  const std::string session = WriteSession("c.uld", TableKeys("t", "Replace"));
  ProgramRun run = RunWith(session, {"compare=1"});
  std::string log = LogText();
  EXPECT_EQ(run.ExitStatus, 1) << log;
  EXPECT_TRUE(Has(log,
                  "Rows to insert: 1 (`id` 9000); rows to update: 2 (`id` 10, 4000); rows "
                  "to delete (in the target only): 1 (`id` 77)"))
      << log;
  EXPECT_TRUE(Has(log, "1 rows to insert, 2 to update, 1 to delete")) << log;
  EXPECT_EQ(Writes(), 0);
  EXPECT_EQ(Rows(target_, "t"), before);

  // The same comparison once the tables are equal: exit status 0.
  ASSERT_EQ(RunWith(session, {"diff=1"}).ExitStatus, 0) << LogText();
  run = RunWith(session, {"compare=1"});
  log = LogText();
  EXPECT_EQ(run.ExitStatus, 0) << log;
  EXPECT_TRUE(Has(log, "The tables are equal.")) << log;
}

// Tables defined alike whose first key range is equal are compared whole by CHECKSUM TABLE: an
// equal answer ends the comparison, a different one leaves it to the ranges.
TEST_F(DiffSync, TablesDefinedAlikeAreComparedWholeOnceTheFirstRangeIsEqual) {
  CreateSourceTable("t", 25000);
  CopyToTargetAndCountWrites("t");
  const std::string session = WriteSession("w.uld", TableKeys("t", "Replace"));
  ASSERT_EQ(RunWith(session, {"diff=1"}).ExitStatus, 0) << LogText();
  std::string log = LogText();
  EXPECT_TRUE(Has(log, "1 key ranges compared, 0 differ (whole tables compared by CHECKSUM TABLE"))
      << log;
  EXPECT_TRUE(Has(log, "0 rows inserted, 0 updated, 0 deleted")) << log;
  EXPECT_EQ(Writes(), 0);

  for (const char* id : {"24000", "5"}) {  // a change in the last range, then in the first
    source_.Connection().ExecSQL(std::string("UPDATE t SET name = 'new' WHERE id = ") + id);
    const std::size_t before = LogText().size();  // the log file gathers every run's lines
    ASSERT_EQ(RunWith(session, {"diff=1"}).ExitStatus, 0) << LogText();
    log = LogText().substr(before);
    EXPECT_TRUE(Has(log, "3 key ranges compared, 1 differed; 0 rows inserted, 1 updated")) << log;
    EXPECT_FALSE(Has(log, "CHECKSUM TABLE")) << log;
  }
  EXPECT_EQ(Writes(), 2);
}

// A target whose columns are defined otherwise (wider types, another character set) cannot be
// compared by CHECKSUM TABLE: equal tables are told by their ranges' checksums, and where most
// ranges differ the rows are compared value by value across the two definitions.
TEST_F(DiffSync, ATargetDefinedOtherwiseIsComparedByValue) {
  source_.Connection().ExecSQL(
      "CREATE TABLE k (id INT NOT NULL PRIMARY KEY, name VARCHAR(20), amount DECIMAL(10,2), "
      "at DATETIME, note TEXT)");
  source_.Connection().ExecSQL(
      "INSERT INTO k SELECT seq, CONCAT('n', seq, IF(seq % 3, 'é', '')), seq / 7, "
      "'2020-01-01' + INTERVAL seq MINUTE, IF(seq % 5, REPEAT('x', seq % 40), NULL) "
      "FROM seq_1_to_45000");
  target_.Connection().ExecSQL(
      "CREATE TABLE k (id BIGINT NOT NULL PRIMARY KEY, name VARCHAR(40) CHARACTER SET latin1, "
      "amount DECIMAL(12,3), at DATETIME(3), note MEDIUMTEXT)");
  target_.Connection().ExecSQL("INSERT INTO k SELECT * FROM " + SourceName("k"));
  CountWrites("k");
  const std::string session = WriteSession("o.uld", TableKeys("k", "Replace"));

  ASSERT_EQ(RunWith(session, {"diff=1"}).ExitStatus, 0) << LogText();
  std::string log = LogText();
  EXPECT_TRUE(Has(log, "5 key ranges compared, 0 differed; 0 rows inserted, 0 updated, 0 deleted"))
      << log;
  EXPECT_FALSE(Has(log, "CHECKSUM TABLE")) << log;
  EXPECT_EQ(Writes(), 0);

  // Changes in every range: a letter of another accent (other bytes in latin1 too), an amount
  // whose difference shows only at the target's wider scale, NULL against '' and a longer text
  // in a TEXT column (compared by a digest), a row gone.
  ExecEach(source_,
           "UPDATE k SET name = REPLACE(name, 'é', 'è') WHERE id % 2000 = 1; "
           "UPDATE k SET note = '' WHERE id % 2000 = 5; "
           "UPDATE k SET note = CONCAT(note, 'y') WHERE id % 2000 = 9; "
           "DELETE FROM k WHERE id % 3000 = 7");
  ExecEach(target_,
           "UPDATE k SET amount = amount + 0.001 WHERE id % 2500 = 3; UPDATE writes SET n = 0");
  ASSERT_EQ(RunWith(session, {"diff=1"}).ExitStatus, 0) << LogText();
  log = LogText();
  EXPECT_TRUE(Has(log, "0 rows inserted, 79 updated, 15 deleted")) << log;
  EXPECT_EQ(Writes(), 79 + 15);
  ASSERT_EQ(RunWith(session, {"compare=1"}).ExitStatus, 0) << LogText();
}

TEST_F(DiffSync, ReplaceWithoutTheOptionStillEmptiesAndRefills) {
  CreateSourceTable("t", 200);
  CopyToTargetAndCountWrites("t");
  ASSERT_EQ(RunWith(WriteSession("r.uld", TableKeys("t", "Replace")), {}).ExitStatus, 0)
      << LogText();
  EXPECT_FALSE(Has(LogText(), "key ranges compared")) << LogText();
  EXPECT_GE(Writes(), 200);
}

TEST_F(DiffSync, CompareOnlyOfATableWithoutAKeyFailsWritingNothing) {
  source_.Connection().ExecSQL("CREATE TABLE nokey (a INT, b VARCHAR(10))");
  source_.Connection().ExecSQL("INSERT INTO nokey VALUES (1, 'x'), (2, 'y')");
  target_.Connection().ExecSQL("CREATE TABLE nokey (a INT, b VARCHAR(10))");
  const ProgramRun run =
      RunWith(WriteSession("n.uld", TableKeys("nokey", "Replace")), {"compare=1"});
  const std::string log = LogText();
  EXPECT_EQ(run.ExitStatus, 1) << log;
  EXPECT_TRUE(Has(log,
                  "the source table has no primary key or unique key of NOT NULL columns. "
                  "Nothing was written."))
      << log;
  EXPECT_EQ(CountRows(target_, "nokey"), 0);
}

TEST_F(DiffSync, DeletesThatWouldCascadeIntoAnotherTableAreNotMade) {
  CreateSourceTable("t", 100);
  CopyToTargetAndCountWrites("t");
  source_.Connection().ExecSQL("DELETE FROM t WHERE id = 50");
  target_.Connection().ExecSQL(
      "CREATE TABLE child (id INT PRIMARY KEY, parent INT, FOREIGN KEY (parent) REFERENCES t (id) "
      "ON DELETE CASCADE)");
  target_.Connection().ExecSQL("INSERT INTO child VALUES (1, 50)");
  const ProgramRun run =
      RunWith(WriteSession("c.uld", TableKeys("t", "Replace") + "\nDifferencesOnly=1"), {});
  const std::string log = LogText();
  EXPECT_TRUE(Has(log,
                  "in full, not only the differences: deleting the target rows the source "
                  "lacks would delete or change rows of " +
                      target_.Schema() + ".child through their foreign keys."))
      << log;
  EXPECT_EQ(CountRows(target_, "child"), 1) << log;
  EXPECT_EQ(run.ExitStatus, 1) << log;
}

TEST_F(DiffSync, ATableSetSyncsTheItemsThatQualifyAndCopiesTheOtherInFull) {
  std::string items, maps;
  for (const char* table : {"a1", "a2", "a3"}) {
    CreateSourceTable(table, 3000);
    CopyToTargetAndCountWrites(table);
    items += (items.empty() ? "" : ",") + std::string(table);
    maps += (maps.empty() ? "" : "|") + std::string("-1;") + table + ";" + table;
  }
  // A unique key of NOT NULL columns serves as well as a primary key.
  source_.Connection().ExecSQL("ALTER TABLE a3 DROP PRIMARY KEY, ADD UNIQUE KEY u (id)");
  target_.Connection().ExecSQL("ALTER TABLE a3 DROP PRIMARY KEY, ADD UNIQUE KEY u (id)");
  source_.Connection().ExecSQL("CREATE TABLE plain (a INT, b VARCHAR(10))");
  source_.Connection().ExecSQL("INSERT INTO plain VALUES (1, 'x'), (2, 'y'), (3, 'z')");
  target_.Connection().ExecSQL("CREATE TABLE plain (a INT, b VARCHAR(10))");
  target_.Connection().ExecSQL("INSERT INTO plain VALUES (9, 'old')");
  items += ",plain";
  maps += "|-1;plain;plain";
  source_.Connection().ExecSQL("UPDATE a2 SET name = 'changed' WHERE id = 1234");
  source_.Connection().ExecSQL("DELETE FROM a3 WHERE id = 2000");
  target_.Connection().ExecSQL("UPDATE writes SET n = 0");
  const std::string session = WriteSession(
      "set.ula",
      "ConvertType=TableSetToTableSet\nSourceType=TableSet\nDestType=TableSet\n"
      "SourceSchema=" +
          source_.Schema() + "\nSelectedItems=" + items + "\nDestSchema=" + target_.Schema() +
          "\nLoadType=Replace\nTableMaps=" + maps + "\nDifferencesOnly=1\nVerify=1");
  const ProgramRun run = RunWith(session, {});
  const std::string log = LogText();
  EXPECT_EQ(run.ExitStatus, 0) << log;
  EXPECT_TRUE(Has(log, "0 rows inserted, 0 updated, 0 deleted")) << log;
  EXPECT_TRUE(Has(log, "0 rows inserted, 1 updated, 0 deleted")) << log;
  EXPECT_TRUE(Has(log, "0 rows inserted, 0 updated, 1 deleted")) << log;
  EXPECT_TRUE(Has(log,
                  "in full, not only the differences: the source table has no primary key "
                  "or unique key of NOT NULL columns."))
      << log;
  EXPECT_TRUE(HasOutputLine(log, "Verified 4 tables")) << log;
  EXPECT_EQ(Writes(), 2);
  for (const char* table : {"a1", "a2", "a3", "plain"}) {
    EXPECT_EQ(Rows(source_, table), Rows(target_, table)) << table;
  }
}

}  // namespace
}  // namespace ferrox::testing

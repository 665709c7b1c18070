// Every write path stores each good row once, unchanged, and names every row it refuses: the
// built program run on session files against the test servers, with LOAD DATA chunks (the
// default), INSERT statements only (bulk=0), one row at a time (a BLOB column) and several
// connections (threads=3).
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "cli_fixture.h"

namespace ferrox::testing {
namespace {

/// One way the program writes rows: the extra arguments, and whether the tables get a BLOB
/// column (which sends rows one at a time).
struct WritePath {
  const char* Name;
  std::vector<std::string> Arguments;
  bool Blob;
};

void PrintTo(const WritePath& path, std::ostream* out) { *out << path.Name; }

const WritePath kWritePaths[] = {
    {"Bulk", {}, false},
    {"Inserts", {"bulk=0"}, false},
    {"OneByOne", {}, true},
    {"Threads", {"threads=3"}, false},
};

/// A session copying table t into table t between two schemas, and the run of the program on
/// it.
class WriteSafety : public CliTest {
 protected:
  std::string Session(const TestDatabase& source, const TestDatabase& target,
                      const std::string& logon, const std::string& more = "") {
    const std::string path = File("copy.uld");
    WriteFileText(path,
                  "[Load]\nConvertType=TableToTable\nSourceType=Table\nDestType=Table\n"
                  "SourceSchema=" +
                      source.Schema() + "\nSourceTable=t\nDestSchema=" + target.Schema() +
                      "\nDestTable=t\nLoadType=0\n" + more + "\n" + logon);
    return path;
  }

  ProgramRun RunPath(const WritePath& path, const std::string& session,
                     const std::vector<std::string>& more = {}) {
    std::vector<std::string> arguments{"session=" + session, "logfile=" + LogFile()};
    arguments.insert(arguments.end(), path.Arguments.begin(), path.Arguments.end());
    arguments.insert(arguments.end(), more.begin(), more.end());
    return Run(arguments);
  }

  /// Runs the copy of t between the main test schemas on the path.
  ProgramRun Copy(const WritePath& path, const std::vector<std::string>& more = {}) {
    return RunPath(path, Session(source_, target_, BothLogonSections()), more);
  }

  static std::string BlobColumn(const WritePath& path) { return path.Blob ? ", b LONGBLOB" : ""; }
  static std::string BlobValue(const WritePath& path) { return path.Blob ? ", x'00ff'" : ""; }

  /// Tables t (id, v) of the two column types on the path, the source holding the values (SQL
  /// literals) as rows 1, 2, ...
  void CreateValueTables(const WritePath& path, const std::string& sourceType,
                         const std::string& targetType, const std::vector<std::string>& values) {
    const std::string blob = BlobColumn(path);
    source_.Connection().ExecSQL("CREATE TABLE t (id INT PRIMARY KEY, v " + sourceType + blob +
                                 ")");
    target_.Connection().ExecSQL("CREATE TABLE t (id INT PRIMARY KEY, v " + targetType + blob +
                                 ")");
    std::string rows;
    for (size_t i = 0; i < values.size(); ++i) {
      rows +=
          (i > 0 ? ", (" : "(") + std::to_string(i + 1) + ", " + values[i] + BlobValue(path) + ")";
    }
    source_.Connection().ExecSQL("INSERT INTO t VALUES " + rows);
  }

  std::string Target(const std::string& sql) { return target_.Connection().QueryScalar(sql); }
};

template <typename Case>
class WriteSafetyCases : public WriteSafety,
                         public ::testing::WithParamInterface<std::tuple<Case, WritePath>> {};

template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<std::tuple<Case, WritePath>>& info) {
  return std::string(std::get<0>(info.param).Name) + std::get<1>(info.param).Name;
}

// Bytes stay bytes between binary and text columns: text made of hexadecimal digits is never
// decoded on its way into a bytes column, and bytes never arrive spelled in hexadecimal in a
// text column; bytes that are no valid text make the row a rejected row.
struct BytesCase {
  const char* Name;
  friend void PrintTo(const BytesCase& c, std::ostream* out) { *out << c.Name; }
  const char* SourceType;
  const char* TargetType;
  const char* Value;      ///< SQL literal
  const char* StoredHex;  ///< HEX() of what the target must hold; empty: the row is rejected
};

using BytesBetweenTextAndBinary = WriteSafetyCases<BytesCase>;

TEST_P(BytesBetweenTextAndBinary, KeepTheirBytes) {
  const auto& [column, path] = GetParam();
  CreateValueTables(path, column.SourceType, column.TargetType, {column.Value, "'ok'"});

  const ProgramRun run = Copy(path);
  const std::string log = LogText();
  EXPECT_EQ(Target("SELECT HEX(v) FROM t WHERE id = 2"), "6F6B") << log;
  if (std::string(column.StoredHex).empty()) {
    EXPECT_EQ(run.ExitStatus, 1) << log;
    EXPECT_EQ(Target("SELECT COUNT(*) FROM t WHERE id = 1"), "0") << log;
    EXPECT_NE(log.find("1 rows can not convert."), std::string::npos) << log;
  } else {
    EXPECT_EQ(run.ExitStatus, 0) << log;
    EXPECT_EQ(Target("SELECT HEX(v) FROM t WHERE id = 1"), column.StoredHex) << log;
  }
}

const BytesCase kBytesCases[] = {
    {"HexDigitTextIntoVarbinary", "VARCHAR(10)", "VARBINARY(10)", "'CAFE'", "43414645"},
    {"ZeroTextIntoBlob", "VARCHAR(10)", "BLOB", "'00'", "3030"},
    {"BytesIntoVarchar", "VARBINARY(10)", "VARCHAR(10)", "'hello'", "68656C6C6F"},
    {"BytesIntoText", "BLOB", "TEXT", "x'C3A9'", "C3A9"},
    {"InvalidTextBytesIntoVarchar", "VARBINARY(10)", "VARCHAR(10)", "x'FF41'", ""},
};

INSTANTIATE_TEST_SUITE_P(Columns, BytesBetweenTextAndBinary,
                         ::testing::Combine(::testing::ValuesIn(kBytesCases),
                                            ::testing::ValuesIn(kWritePaths)),
                         CaseName<BytesCase>);

// A row the target refuses for any reason (a foreign key, a partition, a CHECK) is a rejected
// row on every path, never counted as already present; a row whose key exists still is.
struct RefusalCase {
  const char* Name;
  friend void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.Name; }
  const char* TargetTable;  ///< CREATE TABLE t ...; pid 3 is refused
};

using RefusedRows = WriteSafetyCases<RefusalCase>;

TEST_P(RefusedRows, AreRejectedNotSkipped) {
  const auto& [refusal, path] = GetParam();
  const std::string blob = BlobColumn(path);
  source_.Connection().ExecSQL("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(20), pid INT" + blob +
                               ")");
  source_.Connection().ExecSQL("INSERT INTO t VALUES (1, 'a', 1" + BlobValue(path) +
                               "), (2, 'b', 2" + BlobValue(path) + "), (3, 'c', 3" +
                               BlobValue(path) + "), (4, 'd', 1" + BlobValue(path) + ")");
  target_.Connection().ExecSQL("CREATE TABLE p (id INT PRIMARY KEY)");
  target_.Connection().ExecSQL("INSERT INTO p VALUES (1), (2)");
  std::string table = refusal.TargetTable;
  if (path.Blob) table.insert(table.find("pid INT") + 7, blob);
  target_.Connection().ExecSQL(table);
  target_.Connection().ExecSQL("INSERT INTO t (id, v, pid) VALUES (4, 'old', 1)");

  const ProgramRun run = Copy(path);
  const std::string log = LogText();
  EXPECT_EQ(run.ExitStatus, 1) << log;
  EXPECT_EQ(Target("SELECT GROUP_CONCAT(id ORDER BY id) FROM t"), "1,2,4") << log;
  EXPECT_EQ(Target("SELECT v FROM t WHERE id = 4"), "old");
  EXPECT_NE(log.find("1 rows can not convert."), std::string::npos) << log;
  EXPECT_NE(log.find("1 rows skipped (already present)."), std::string::npos) << log;
  EXPECT_NE(log.find("Please see the Bad File"), std::string::npos) << log;
}

const RefusalCase kRefusals[] = {
    {"ForeignKey",
     "CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(20), pid INT, FOREIGN KEY (pid) "
     "REFERENCES p (id))"},
    {"Partition",
     "CREATE TABLE t (id INT, v VARCHAR(20), pid INT, PRIMARY KEY (id, pid)) PARTITION BY "
     "LIST (pid) (PARTITION known VALUES IN (1, 2))"},
    {"Check", "CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(20), pid INT, CHECK (pid < 3))"},
};

INSTANTIATE_TEST_SUITE_P(Targets, RefusedRows,
                         ::testing::Combine(::testing::ValuesIn(kRefusals),
                                            ::testing::ValuesIn(kWritePaths)),
                         CaseName<RefusalCase>);

// A LOAD DATA chunk that skips tens of thousands of existing keys still shows a value the
// server would cut: the warnings are read, never inferred from their capped count.
class ManySkippedKeys : public WriteSafety, public ::testing::WithParamInterface<WritePath> {};

TEST_P(ManySkippedKeys, DoNotHideAValueTheServerWouldCut) {
  constexpr int kExisting = 70000;
  source_.Connection().ExecSQL("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(20))");
  source_.Connection().ExecSQL("INSERT INTO t SELECT seq, 'abc' FROM seq_1_to_" +
                               std::to_string(kExisting));
  source_.Connection().ExecSQL("INSERT INTO t VALUES (" + std::to_string(kExisting + 1) +
                               ", 'abcdefghijkl'), (" + std::to_string(kExisting + 2) + ", 'ok')");
  target_.Connection().ExecSQL("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(5))");
  target_.Connection().ExecSQL("INSERT INTO t SELECT seq, 'abc' FROM seq_1_to_" +
                               std::to_string(kExisting));

  const ProgramRun run = Copy(GetParam());
  const std::string log = LogText();
  EXPECT_EQ(run.ExitStatus, 1) << log;
  EXPECT_EQ(Target("SELECT COUNT(*) FROM t"), std::to_string(kExisting + 1)) << log;
  EXPECT_EQ(Target("SELECT COUNT(*) FROM t WHERE id = " + std::to_string(kExisting + 1)), "0");
  EXPECT_NE(log.find(std::to_string(kExisting) + " rows skipped (already present)."),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("1 rows can not convert."), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Paths, ManySkippedKeys, ::testing::Values(kWritePaths[0], kWritePaths[3]),
                         [](const auto& info) { return std::string(info.param.Name); });

// A target that cannot roll back (MyISAM, Aria) gets every good row once, with or without a
// key, and its trigger sees each stored row once, however the refused row fell in a statement.
struct EngineCase {
  const char* Name;
  friend void PrintTo(const EngineCase& c, std::ostream* out) { *out << c.Name; }
  const char* Engine;
  bool Keyed;
};

using NonTransactionalTarget = WriteSafetyCases<EngineCase>;

TEST_P(NonTransactionalTarget, StoresEachGoodRowOnce) {
  const auto& [engine, path] = GetParam();
  const std::string blob = BlobColumn(path);
  source_.Connection().ExecSQL("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(20)" + blob + ")");
  source_.Connection().ExecSQL("INSERT INTO t SELECT seq, IF(seq = 500, 'toolongvalue', 'ok')" +
                               std::string(path.Blob ? ", x'00ff'" : "") + " FROM seq_1_to_999");
  const std::string key = engine.Keyed ? " PRIMARY KEY" : "";
  target_.Connection().ExecSQL("CREATE TABLE t (id INT" + key + ", v VARCHAR(5)" + blob +
                               ") ENGINE=" + engine.Engine);
  target_.Connection().ExecSQL(std::string("CREATE TABLE audit (id INT) ENGINE=") + engine.Engine);
  target_.Connection().ExecSQL(
      "CREATE TRIGGER t_audit AFTER INSERT ON t FOR EACH ROW INSERT INTO audit VALUES (NEW.id)");

  const ProgramRun run = Copy(path);
  const std::string log = LogText();
  EXPECT_EQ(run.ExitStatus, 1) << log;
  EXPECT_EQ(Target("SELECT COUNT(*) FROM t"), "998") << log;
  EXPECT_EQ(Target("SELECT COUNT(DISTINCT id) FROM t"), "998") << log;
  EXPECT_EQ(Target("SELECT COUNT(*) FROM t WHERE id = 500"), "0") << log;
  EXPECT_EQ(Target("SELECT COUNT(*) FROM audit"), "998") << log;
  EXPECT_TRUE(HasOutputLine(log, "Total Convert Records: 998")) << log;
  EXPECT_NE(log.find("1 rows can not convert."), std::string::npos) << log;
  EXPECT_EQ(log.find("already present"), std::string::npos) << log;
}

const EngineCase kEngines[] = {
    {"MyIsamKeyless", "MyISAM", false},
    {"MyIsamKeyed", "MyISAM", true},
    {"AriaKeyless", "Aria", false},
};

INSTANTIATE_TEST_SUITE_P(Engines, NonTransactionalTarget,
                         ::testing::Combine(::testing::ValuesIn(kEngines),
                                            ::testing::ValuesIn(kWritePaths)),
                         CaseName<EngineCase>);

// A value the target column would round, cut or pad makes a rejected row unless the session
// accepts such changes; then the row is stored and the log counts the changed values.
struct RoundingCase {
  const char* Name;
  friend void PrintTo(const RoundingCase& c, std::ostream* out) { *out << c.Name; }
  const char* SourceType;
  const char* TargetType;
  const char* GoodValue;
  const char* ChangedValue;
};

using ChangedValues = WriteSafetyCases<RoundingCase>;

TEST_P(ChangedValues, AreRejectedUnlessAccepted) {
  const auto& [column, path] = GetParam();
  CreateValueTables(path, column.SourceType, column.TargetType,
                    {column.GoodValue, column.ChangedValue, column.GoodValue});

  const ProgramRun refused = Copy(path);
  std::string log = LogText();
  EXPECT_EQ(refused.ExitStatus, 1) << log;
  EXPECT_EQ(Target("SELECT GROUP_CONCAT(id ORDER BY id) FROM t"), "1,3") << log;
  EXPECT_NE(log.find("1 rows can not convert."), std::string::npos) << log;

  target_.Connection().ExecSQL("DELETE FROM t");
  const ProgramRun accepted = Copy(path, {"accept_rounding=1"});
  log = LogText();
  EXPECT_EQ(accepted.ExitStatus, 0) << log;
  EXPECT_EQ(Target("SELECT GROUP_CONCAT(id ORDER BY id) FROM t"), "1,2,3") << log;
  EXPECT_NE(log.find("1 values stored rounded or cut (AcceptRounding)."), std::string::npos) << log;
}

const RoundingCase kRoundings[] = {
    {"DecimalPlaces", "DECIMAL(10,3)", "DECIMAL(10,2)", "1.250", "1.005"},
    {"DateTimeFraction", "DATETIME(6)", "DATETIME", "'2024-01-01 10:00:00'",
     "'2024-01-01 10:00:00.123456'"},
    {"TimeFraction", "TIME(3)", "TIME", "'10:00:00'", "'10:00:00.500'"},
    {"TrailingSpaces", "VARCHAR(10)", "VARCHAR(5)", "'abc'", "'abcde   '"},
    {"DoubleIntoFloat", "DOUBLE", "FLOAT", "0.5", "1.2345678901"},
};

INSTANTIATE_TEST_SUITE_P(Columns, ChangedValues,
                         ::testing::Combine(::testing::ValuesIn(kRoundings),
                                            ::testing::ValuesIn(kWritePaths)),
                         CaseName<RoundingCase>);

// Several connections store exactly the rows one connection stores: where source rows compete
// for a secondary unique key of the target, the first in the source's order wins either way.
TEST_F(WriteSafety, SeveralConnectionsKeepTheRowsOneConnectionKeeps) {
  source_.Connection().ExecSQL("CREATE TABLE t (id INT PRIMARY KEY, email VARCHAR(20))");
  source_.Connection().ExecSQL(
      "INSERT INTO t SELECT seq, CONCAT('e', seq % 30000) FROM seq_1_to_40000");
  target_.Connection().ExecSQL(
      "CREATE TABLE t (id INT PRIMARY KEY, email VARCHAR(20), UNIQUE KEY (email))");

  const ProgramRun run = Copy(kWritePaths[3], {"threads=4"});
  const std::string log = LogText();
  EXPECT_EQ(run.ExitStatus, 0) << log;
  EXPECT_EQ(Target("SELECT CONCAT(COUNT(*), ' ', MIN(id), ' ', MAX(id)) FROM t"), "30000 1 30000")
      << log;
  EXPECT_NE(log.find("10000 rows skipped (already present)."), std::string::npos) << log;
}

/// Both schemas on the server whose own settings must not reach the copy: a time zone of
/// +05:00, sql_mode flags that change values, and lock waits that end after 2 seconds.
class OddServer : public WriteSafety, public ::testing::WithParamInterface<WritePath> {
 protected:
  OddServer() : odd_(GetTestServer("mariadb-odd")) {
    // The tests' own statements run in the plain mode.
    oddSource_.Connection().ExecSQL("SET SESSION sql_mode = 'STRICT_ALL_TABLES'");
    oddTarget_.Connection().ExecSQL("SET SESSION sql_mode = 'STRICT_ALL_TABLES'");
  }

  std::string OddLogon(const std::string& section, const std::string& schema) const {
    return "[" + section + "]\nServer=" + odd_.Host + "\nPort=" + std::to_string(odd_.Port) +
           "\nUsername=" + odd_.User + "\nPassword=" + odd_.Password + "\nDatabase=" + schema +
           "\n\n";
  }

  ProgramRun CopyOnOddServer(const WritePath& path) {
    return RunPath(path, Session(oddSource_, oddTarget_,
                                 OddLogon("SourceDB", oddSource_.Schema()) +
                                     OddLogon("TargetDB", oddTarget_.Schema())));
  }

  std::string OddTarget(const std::string& sql) { return oddTarget_.Connection().QueryScalar(sql); }

  TestServer odd_;
  TestDatabase oddSource_{"odd_src", "mariadb-odd"};
  TestDatabase oddTarget_{"odd_dst", "mariadb-odd"};
};

// The server's sql_mode does not change values in transit: an empty text stays empty (not
// NULL), a CHAR value is not padded, a backslash stays one backslash.
TEST_P(OddServer, ServerSqlModeChangesNoValue) {
  const WritePath& path = GetParam();
  const std::string blob = BlobColumn(path);
  oddSource_.Connection().ExecSQL(
      "CREATE TABLE t (id INT PRIMARY KEY, e VARCHAR(10), c CHAR(5), "
      "s VARCHAR(10)" +
      blob + ")");
  oddSource_.Connection().ExecSQL("INSERT INTO t VALUES (1, '', 'ab', 'a\\\\b'" + BlobValue(path) +
                                  ")");
  oddTarget_.Connection().ExecSQL(
      "CREATE TABLE t (id INT PRIMARY KEY, e VARCHAR(10), "
      "c VARCHAR(5), s VARCHAR(10)" +
      blob + ")");

  const ProgramRun run = CopyOnOddServer(path);
  const std::string log = LogText();
  EXPECT_EQ(run.ExitStatus, 0) << log;
  EXPECT_EQ(OddTarget("SELECT CONCAT(e IS NULL, '|', e, '|', HEX(c), '|', HEX(s)) FROM t"),
            "0||6162|615C62")
      << log;
}

// A row locked by another session holds the copy up until its lock wait ends: the rows since
// the last commit are sent again after a pause, and every row arrives once.
TEST_P(OddServer, LockWaitTimeoutIsRetried) {
  const WritePath& path = GetParam();
  const std::string blob = BlobColumn(path);
  oddSource_.Connection().ExecSQL("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(20)" + blob + ")");
  oddSource_.Connection().ExecSQL("INSERT INTO t SELECT seq, CONCAT('v', seq)" +
                                  std::string(path.Blob ? ", x'00ff'" : "") +
                                  " FROM seq_1_to_2000");
  oddTarget_.Connection().ExecSQL("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(20)" + blob + ")");
  auto blocker = oddTarget_.NewConnection();
  blocker->ExecSQL("SET SESSION sql_mode = 'STRICT_ALL_TABLES'");
  blocker->StartTransaction();
  blocker->ExecSQL("INSERT INTO t (id, v) VALUES (1500, 'blocker')");
  // The lock goes once the program has said it sends the rows again (or after a minute).
  std::thread release([this, &blocker] {
    for (int wait = 0; wait < 600 && LogText().find("are sent again") == std::string::npos;
         ++wait) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    blocker->Rollback();
  });

  const ProgramRun run = CopyOnOddServer(path);
  release.join();
  const std::string log = LogText();
  EXPECT_EQ(run.ExitStatus, 0) << log;
  EXPECT_EQ(OddTarget("SELECT CONCAT(COUNT(*), ' ', COUNT(DISTINCT id), ' ', SUM(v = "
                      "CONCAT('v', id))) FROM t"),
            "2000 2000 2000")
      << log;
  EXPECT_NE(log.find("rows are sent again"), std::string::npos) << log;
  EXPECT_NE(log.find("Lock wait timeout"), std::string::npos) << log;
  EXPECT_EQ(log.find("can not convert"), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Paths, OddServer, ::testing::ValuesIn(kWritePaths),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace ferrox::testing

// The copy never stores a value changed, never reports rows it did not write, and never writes
// into the table it reads: the built program run on session files against the test server.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "cli_fixture.h"

namespace ferrox::testing {
namespace {

const char* const kLoadTypes[] = {"Append", "Replace", "Update", "Upsert"};

int LoadTypeCode(const std::string& loadType) {
  for (int code = 0; code < 4; ++code) {
    if (loadType == kLoadTypes[code]) return code;
  }
  return 0;
}

class DataSafety : public CliTest {
 protected:
  /// A "TableToTable" session of the load type between the two test schemas.
  std::string WriteSession(const std::string& sourceTable, const std::string& targetTable,
                           const std::string& loadType, const std::string& logon,
                           const std::string& more = "") {
    const std::string path = File("copy.uld");
    WriteFileText(path,
                  "[Load]\nConvertType=TableToTable\nSourceType=Table\nDestType=Table\n"
                  "SourceSchema=" +
                      source_.Schema() + "\nSourceTable=" + sourceTable +
                      "\nDestSchema=" + target_.Schema() + "\nDestTable=" + targetTable +
                      "\nLoadType=" + std::to_string(LoadTypeCode(loadType)) + "\n" + more + "\n" +
                      logon);
    return path;
  }

  ProgramRun RunSession(const std::string& session) {
    return Run({"session=" + session, "logfile=" + LogFile()});
  }

  std::string Target(const std::string& sql) { return target_.Connection().QueryScalar(sql); }
  std::string Source(const std::string& sql) { return source_.Connection().QueryScalar(sql); }
};

// Append into narrower columns: the row whose value the column cannot hold exactly is rejected
// like any failed row, the others arrive unchanged, and a row whose key exists is skipped and
// reported. Both write paths: multi-row statements, and one row at a time (a BLOB column).
struct NarrowColumnCase {
  const char* Name;
  const char* SourceType;
  const char* TargetType;
  const char* GoodValue;
  const char* BadValue;
};

// Readable test names: the case's own name.
void PrintTo(const NarrowColumnCase& c, std::ostream* out) { *out << c.Name; }

class AppendIntoNarrowColumns
    : public DataSafety,
      public ::testing::WithParamInterface<std::tuple<NarrowColumnCase, bool>> {};

TEST_P(AppendIntoNarrowColumns, RejectsTheRowInsteadOfStoringItChanged) {
  const auto& [column, withBlob] = GetParam();
  const std::string blob = withBlob ? ", b LONGBLOB" : "";
  source_.Connection().ExecSQL(std::string("CREATE TABLE t (id INT PRIMARY KEY, v ") +
                               column.SourceType + blob + ")");
  target_.Connection().ExecSQL(std::string("CREATE TABLE t (id INT PRIMARY KEY, v ") +
                               column.TargetType + blob + ")");
  const std::string good = std::string("'") + column.GoodValue + "'";
  const std::string blobValue = withBlob ? ", x'00ff10'" : "";
  source_.Connection().ExecSQL("INSERT INTO t VALUES (1, " + good + blobValue + "), (2, '" +
                               column.BadValue + "'" + blobValue + "), (3, " + good + blobValue +
                               "), (4, " + good + blobValue + ")");
  target_.Connection().ExecSQL("INSERT INTO t (id, v) VALUES (3, NULL)");

  const ProgramRun run = RunSession(WriteSession("t", "t", "Append", BothLogonSections()));
  const std::string log = LogText();
  EXPECT_EQ(run.ExitStatus, 1) << log;
  EXPECT_EQ(Target("SELECT GROUP_CONCAT(id ORDER BY id) FROM t"), "1,3,4") << log;
  EXPECT_EQ(Target("SELECT COUNT(*) FROM t WHERE id IN (1, 4) AND v = " + good), "2") << log;
  // The existing row is left as it was.
  EXPECT_EQ(Target("SELECT v IS NULL FROM t WHERE id = 3"), "1");
  if (withBlob) {
    EXPECT_EQ(Target("SELECT HEX(b) FROM t WHERE id = 4"), "00FF10");
  }
  EXPECT_NE(log.find("1 rows can not convert."), std::string::npos) << log;
  EXPECT_NE(log.find("1 rows skipped (already present)."), std::string::npos) << log;
  EXPECT_TRUE(HasOutputLine(log, "Total Convert Records: 2")) << log;
}

const NarrowColumnCase kNarrowColumns[] = {
    {"TextTooLong", "VARCHAR(20)", "VARCHAR(5)", "abc", "abcdefghijkl"},
    {"IntegerOutOfRange", "INT", "TINYINT", "12", "300"},
    {"DecimalOverflow", "DECIMAL(10,2)", "DECIMAL(5,2)", "123.45", "12345.67"},
    {"FourByteCharacter", "VARCHAR(10) CHARACTER SET utf8mb4", "VARCHAR(10) CHARACTER SET utf8mb3",
     "äöü", "x😀y"},
    {"InvalidDate", "VARCHAR(10)", "DATE", "2024-02-29", "2021-02-30"},
};

INSTANTIATE_TEST_SUITE_P(Columns, AppendIntoNarrowColumns,
                         ::testing::Combine(::testing::ValuesIn(kNarrowColumns), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).Name) +
                                  (std::get<1>(info.param) ? "OneByOne" : "MultiRow");
                         });

// A table is never copied onto itself, however the two logons name the server: nothing is
// cleared or written.
class OwnTarget : public DataSafety, public ::testing::WithParamInterface<const char*> {};

TEST_P(OwnTarget, IsRefusedBeforeAnythingIsTouched) {
  CreateSourceTable("t", 5);
  // "127.1" is another spelling of 127.0.0.1: the host texts differ, the server is the same.
  std::string targetLogon = LogonSection("TargetDB", source_.Schema(), server_.Password);
  const std::string host = "Server=" + server_.Host + "\n";
  targetLogon.replace(targetLogon.find(host), host.size(), "Server=127.1\n");
  const std::string session = File("self.uld");
  WriteFileText(session,
                "[Load]\nConvertType=TableToTable\nSourceType=Table\nDestType=Table\n"
                "SourceSchema=" +
                    source_.Schema() + "\nSourceTable=t\nDestSchema=" + source_.Schema() +
                    "\nDestTable=t\nLoadType=" + std::to_string(LoadTypeCode(GetParam())) +
                    "\nUpdateKey=id\n\n" +
                    LogonSection("SourceDB", source_.Schema(), server_.Password) + targetLogon);

  const ProgramRun run = RunSession(session);
  const std::string log = LogText();
  EXPECT_EQ(run.ExitStatus, 1) << log;
  EXPECT_NE(log.find("is the source table itself"), std::string::npos) << log;
  EXPECT_EQ(Source("SELECT COUNT(*) FROM t"), "5");
}

INSTANTIATE_TEST_SUITE_P(LoadTypes, OwnTarget,
                         ::testing::Values("Append", "Replace", "Update", "Upsert"));

// Rows of an update whose key is not in the target are reported as not matched, not as copied;
// a row that matches but already holds the values counts as matched.
TEST_F(DataSafety, UpdateReportsRowsThatMatchNothing) {
  CreateSourceTable("t", 5);
  CreateTargetTable("t");
  target_.Connection().ExecSQL("INSERT INTO t (id, name) SELECT id, 'old' FROM " +
                               QuoteIdentifier(source_.Schema()) + ".t WHERE id IN (2, 4)");
  target_.Connection().ExecSQL("UPDATE t JOIN " + QuoteIdentifier(source_.Schema()) +
                               ".t s USING (id) SET t.name = s.name, t.amount = s.amount, "
                               "t.ratio = s.ratio, t.created = s.created, t.note = s.note, "
                               "t.flag = s.flag WHERE t.id = 4");

  const ProgramRun run =
      RunSession(WriteSession("t", "t", "Update", BothLogonSections(), "UpdateKey=id\n"));
  const std::string log = LogText();
  EXPECT_EQ(run.ExitStatus, 0) << log;
  EXPECT_EQ(Target("SELECT COUNT(*) FROM t"), "2");
  EXPECT_EQ(Target("SELECT name = 'old' FROM t WHERE id = 2"), "0");
  EXPECT_TRUE(HasOutputLine(log, "Total Convert Records: 2")) << log;
  EXPECT_NE(log.find("3 rows not matched (not updated)."), std::string::npos) << log;
}

// The source's session dies while rows stream: the rows read before are written and committed
// before the item's counts are taken, so the log's count is what the target holds.
TEST_F(DataSafety, LostSourceCountsWhatTheTargetHolds) {
  CreateSourceTable("t", 300000);
  CreateTargetTable("t");
  std::atomic<bool> done{false};
  std::thread killer([&] {
    TConnection admin;
    admin.Connect(TestConnectionParams());
    const auto processOf = [&](const std::string& schema, const std::string& condition) {
      return admin.QueryScalar("SELECT ID FROM information_schema.PROCESSLIST WHERE DB = '" +
                               schema + "' AND " + condition + " LIMIT 1");
    };
    while (!done) {
      // Once the target stores rows, the source is in the middle of its stream.
      if (!processOf(target_.Schema(), "(INFO LIKE 'LOAD DATA%' OR INFO LIKE 'insert%')").empty()) {
        const std::string reader =
            processOf(source_.Schema(), "INFO LIKE 'select%' AND INFO NOT LIKE 'select count%'");
        if (!reader.empty()) {
          admin.ExecSQL("KILL CONNECTION " + reader);
          return;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  });
  const ProgramRun run = RunSession(WriteSession("t", "t", "Append", BothLogonSections()));
  done = true;
  killer.join();

  const std::string log = LogText();
  const long long written = CountRows(target_, "t");
  EXPECT_EQ(run.ExitStatus, 1) << log;
  EXPECT_GT(written, 0) << log;
  EXPECT_LT(written, 300000) << log;
  EXPECT_TRUE(HasOutputLine(log, "Total Convert Records: " + std::to_string(written))) << log;
}

// The target's session dies while the program waits on a statement: the item stops at once
// with the rows written so far, says how many were and were not written, and fails the run.
class LostTarget : public DataSafety,
                   public ::testing::WithParamInterface<std::tuple<int, std::string>> {};

TEST_P(LostTarget, StopsTheItemAndCountsOnlyWrittenRows) {
  const auto [slowRow, threads] = GetParam();
  CreateSourceTable("t", 1200);
  CreateTargetTable("t");
  target_.Connection().ExecSQL("CREATE TRIGGER slow BEFORE INSERT ON t FOR EACH ROW IF NEW.id = " +
                               std::to_string(slowRow) + " THEN DO SLEEP(30); END IF");

  std::atomic<bool> done{false};
  std::thread killer([&] {
    TConnection admin;
    admin.Connect(TestConnectionParams());
    while (!done) {
      const std::string id = admin.QueryScalar(
          "SELECT ID FROM information_schema.PROCESSLIST WHERE STATE = 'User sleep' AND DB = '" +
          target_.Schema() + "' LIMIT 1");
      if (!id.empty()) {
        admin.ExecSQL("KILL CONNECTION " + id);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  const ProgramRun run = Run({"session=" + WriteSession("t", "t", "Append", BothLogonSections()),
                              "logfile=" + LogFile(), threads});
  done = true;
  killer.join();

  const std::string log = LogText();
  // Rows count once their transaction committed: the count is what the target holds.
  const long long written = CountRows(target_, "t");
  EXPECT_EQ(run.ExitStatus, 1) << log;
  EXPECT_LT(written, slowRow);
  EXPECT_TRUE(HasOutputLine(log, "Total Convert Records: " + std::to_string(written))) << log;
  EXPECT_NE(log.find("after " + std::to_string(written) + " rows were written to the target"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("The connection to the target is lost."), std::string::npos) << log;
  // Stopped at once: no further statement was tried on the dead session.
  EXPECT_EQ(log.find("rows can not convert"), std::string::npos) << log;
}

// The server stalls on a row in the middle of the copy (600) or near its end (1100), with one
// connection writing or two.
INSTANTIATE_TEST_SUITE_P(Statements, LostTarget,
                         ::testing::Combine(::testing::Values(600, 1100),
                                            ::testing::Values(std::string("threads=1"),
                                                              std::string("threads=2"))),
                         [](const auto& info) {
                           return "Row" + std::to_string(std::get<0>(info.param)) + "_" +
                                  (std::get<1>(info.param) == "threads=1" ? "One" : "Two") +
                                  "Connection";
                         });

}  // namespace
}  // namespace ferrox::testing

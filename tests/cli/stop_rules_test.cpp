// When a copy stops early: at the rejected row past the error limit, or when the process gets
// SIGTERM or SIGINT. The built program run on session files against the test server; in every
// case the log's counts are what the target holds.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "cli_fixture.h"

namespace ferrox::testing {
namespace {

constexpr int kSourceRows = 300000;

class StopRules : public CliTest {
 protected:
  std::string WriteSession(const std::string& table, const std::string& loadKeys) {
    return WriteTableSession("copy.uld", table, table, loadKeys + "\n" + BothLogonSections());
  }
  std::string Target(const std::string& sql) { return target_.Connection().QueryScalar(sql); }
  static bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }
};

// Rows whose name the target's VARCHAR(10) cannot hold are rejected; with ErrorsToAllow=3 the
// fourth of them stops the copy. Rows before it arrive (also those in the same statement),
// none after it, whatever the write path and wherever that row lies.
struct ErrorLimitCase {
  const char* Name;
  bool Bulk;
  std::vector<int> RejectedIds;
};

void PrintTo(const ErrorLimitCase& c, std::ostream* out) { *out << c.Name; }

std::vector<int> EveryThousandth() {
  std::vector<int> ids;
  for (int id = 1000; id <= kSourceRows; id += 1000) ids.push_back(id);
  return ids;
}

const ErrorLimitCase kErrorLimitCases[] = {
    {"InsertsInTheFirstChunk", false, EveryThousandth()},
    {"LoadDataInTheFirstChunk", true, EveryThousandth()},
    {"InsertsAfterManyCommittedChunks", false, {100000, 150000, 200000, 250000, 260000, 270000}},
    {"LoadDataAfterManyCommittedChunks", true, {100000, 150000, 200000, 250000, 260000, 270000}},
};

class ErrorLimit : public StopRules, public ::testing::WithParamInterface<ErrorLimitCase> {};

TEST_P(ErrorLimit, StopsAtTheFirstRejectedRowPastTheLimitAndWritesNothingAfterIt) {
  const ErrorLimitCase& c = GetParam();
  std::string rejected;
  for (const int id : c.RejectedIds) rejected += (rejected.empty() ? "" : ",") + std::to_string(id);
  source_.Connection().ExecSQL("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20))");
  source_.Connection().ExecSQL("INSERT INTO t SELECT seq, IF(seq IN (" + rejected +
                               "), REPEAT('x', 15), CONCAT('n', seq)) FROM seq_1_to_" +
                               std::to_string(kSourceRows));
  target_.Connection().ExecSQL("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(10))");

  const std::string session =
      WriteSession("t", std::string("ErrorsToAllow=3\nBulkLoad=") + (c.Bulk ? "1" : "0"));
  const ProgramRun run = Run({"session=" + session, "logfile=" + LogFile()});
  const std::string log = LogText();

  // The fourth rejected row stops the copy: the rows before it, less the three rejected.
  const int offending = c.RejectedIds[3];
  const long long expected = offending - 4;
  EXPECT_EQ(run.ExitStatus, 1) << log.substr(0, 4000);
  EXPECT_EQ(CountRows(target_, "t"), expected);
  EXPECT_EQ(Target("SELECT MAX(id) FROM t"), std::to_string(offending - 1));
  EXPECT_TRUE(Has(log, "] Maximum error count (3) exceeded. \r\n")) << log.substr(0, 4000);
  EXPECT_TRUE(Has(log, "] " + std::to_string(expected) + " records    Elapsed: ")) << log;
  EXPECT_TRUE(Has(log, ".  4 rows can not convert.")) << log;
  EXPECT_TRUE(HasOutputLine(log, "Total Convert Records: " + std::to_string(expected))) << log;
  EXPECT_TRUE(Has(log, "] The error limit stopped the item after " + std::to_string(expected) +
                           " rows were written to the target; "))
      << log;
}

INSTANTIATE_TEST_SUITE_P(Cases, ErrorLimit, ::testing::ValuesIn(kErrorLimitCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// SIGTERM or SIGINT while rows stream: the run stops as Stop stops it. The rows sent so far are
// committed, the end lines count them, the last lines say the signal stopped the run, and the
// exit status is 1. Both write paths: chunks of rows, and one row at a time (a BLOB column).
struct SignalCase {
  const char* Name;
  int Signal;
  bool WithBlob;
  int Rows;
};

void PrintTo(const SignalCase& c, std::ostream* out) { *out << c.Name; }

// Chunked rows commit every 16 MB: 150,000 rows of 350 bytes commit a few times on the way.
const SignalCase kSignalCases[] = {
    {"TermWhileChunksStream", SIGTERM, false, 150000},
    {"IntWhileChunksStream", SIGINT, false, 150000},
    {"TermWhileRowsGoOneByOne", SIGTERM, true, 20000},
};

class StopSignal : public StopRules, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(StopSignal, StopsLikeStopAndTheLogCountsWhatTheTargetHolds) {
  const SignalCase& c = GetParam();
  const std::string columns = std::string("(id INT PRIMARY KEY, name VARCHAR(400)") +
                              (c.WithBlob ? ", payload BLOB)" : ")");
  source_.Connection().ExecSQL("CREATE TABLE t " + columns);
  source_.Connection().ExecSQL(
      std::string("INSERT INTO t SELECT seq, CONCAT('row ', seq, ") +
      (c.WithBlob ? "''), REPEAT(CHAR(seq % 256), 500)" : "REPEAT('-', 340))") + " FROM seq_1_to_" +
      std::to_string(c.Rows));
  target_.Connection().ExecSQL("CREATE TABLE t " + columns);
  // The target takes its time, so the signal comes while rows still stream.
  target_.Connection().ExecSQL("CREATE TRIGGER slow BEFORE INSERT ON t FOR EACH ROW IF NEW.id % " +
                               std::to_string(c.Rows / 50) + " = 0 THEN DO SLEEP(0.1); END IF");

  const StartedProgram started =
      StartProgram(FerroxExecutable(), {"session=" + WriteSession("t", ""), "logfile=" + LogFile()},
                   ProgramEnvironment(home_.Path()));
  long long arrived = 0;
  for (int wait = 0; wait < 1200 && arrived == 0; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    arrived = CountRows(target_, "t");
  }
  ::kill(started.Pid, c.Signal);
  const ProgramRun run = WaitForProgram(started);
  const std::string log = LogText();
  const long long held = CountRows(target_, "t");
  ASSERT_GT(arrived, 0) << "no row arrived in time\n" << log;

  EXPECT_EQ(run.ExitStatus, 1) << run.Output << log;
  EXPECT_GE(held, arrived);
  EXPECT_LT(held, c.Rows) << "the copy ended before the signal stopped it";
  const std::string count = std::to_string(held);
  const std::string name = c.Signal == SIGTERM ? "SIGTERM" : "SIGINT";
  EXPECT_TRUE(Has(log, "] " + count + " records    Elapsed: ")) << log;
  EXPECT_TRUE(HasOutputLine(log, "Total Convert Records: " + count)) << log;
  EXPECT_TRUE(HasOutputLine(
      log, "Stopped by " + name + " after " + count + " rows; the target holds them."))
      << log;
  const std::string last = "The run ended early: " + name + " asked it to stop.\r\n";
  ASSERT_GE(log.size(), last.size());
  EXPECT_EQ(log.substr(log.size() - last.size()), last) << log;
}

INSTANTIATE_TEST_SUITE_P(Cases, StopSignal, ::testing::ValuesIn(kSignalCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace ferrox::testing

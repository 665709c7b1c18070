// The JSON report of an unattended run and the servers a run names in its log: the built program
// run on session files against the test server, its report parsed and checked field by field.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "cli_fixture.h"

namespace ferrox::testing {
namespace {

using nlohmann::json;

// Adds report helpers to the CLI fixture. The using-declarations make the protected fixture
// members public, so the free PlainSession and the Prepare lambdas of the case table can reach
// them through a RunReport&.
class RunReport : public CliTest {
 public:
  // The table of cases below prepares each run through these.
  using CliTest::BothLogonSections;
  using CliTest::CreateSourceTable;
  using CliTest::CreateTargetTable;
  using CliTest::File;
  using CliTest::LogonSection;
  using CliTest::server_;
  using CliTest::source_;
  using CliTest::target_;
  using CliTest::WriteTableSession;

 protected:
  // PlainSession writes this same path into the session's ReportFile= line.
  std::string ReportFile() const { return File("report.json"); }

  json ReadReport() const {
    const std::string text = ReadFileText(ReportFile());
    // json::parse throws on text that is not whole JSON, so a cut-off or half-written report fails
    // the test.
    return json::parse(text);
  }

  /// The side as the test server reports itself, seen through the test's own connection.
  void ExpectSide(const json& side, TestDatabase& database) {
    ASSERT_TRUE(side.is_object()) << side.dump();
    auto& connection = database.Connection();
    // Each field is compared with what the server says of itself over the test's own connection,
    // so the report has to carry the server's view rather than the logon settings.
    EXPECT_EQ(side["hostname"], connection.QueryScalar("SELECT @@hostname"));
    // @@port comes back as text; converting it with stoi lets it match the JSON number.
    EXPECT_EQ(side["port"], std::stoi(connection.QueryScalar("SELECT @@port")));
    EXPECT_EQ(side["server_id"], std::stoll(connection.QueryScalar("SELECT @@server_id")));
    // MariaDB has no server_uuid.
    EXPECT_TRUE(side["server_uuid"].is_null()) << side.dump();
    EXPECT_EQ(side["version"], connection.QueryScalar("SELECT VERSION()"));
    EXPECT_EQ(side["schema"], database.Schema());
    EXPECT_EQ(side["user"], connection.QueryScalar("SELECT CURRENT_USER()"));
    EXPECT_EQ(side["ssh"], false);
    EXPECT_TRUE(side["ssh_server"].is_null());
    // An empty TLS version on the test's connection means no TLS, so "tls" must be false exactly
    // then.
    EXPECT_EQ(side["tls"], !connection.TlsVersion().empty());
  }

  /// The common frame: version, times in ISO 8601 UTC within the run, the exit status.
  static void ExpectFrame(const json& report, int exitStatus,
                          std::chrono::system_clock::time_point before) {
    EXPECT_EQ(report["program"], "mysqlferrox");
    EXPECT_EQ(report["version"], FERROX_VERSION);
    EXPECT_EQ(report["exit_status"], exitStatus);
    // Only whole-second UTC times ending in "Z" match; fractions or offsets fail.
    const std::regex iso(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)");
    const std::string started = report["started"];
    const std::string ended = report["ended"];
    EXPECT_TRUE(std::regex_match(started, iso)) << started;
    EXPECT_TRUE(std::regex_match(ended, iso)) << ended;
    // The fixed-width ISO form sorts in time order, so a plain string comparison checks that the
    // run did not end before it started.
    EXPECT_LE(started, ended);
    // "before" is formatted the same way, which truncates it to whole seconds. A before of
    // 12:00:00.700 becomes "...12:00:00Z", so a start in that same second still passes.
    const std::time_t then = std::chrono::system_clock::to_time_t(before);
    std::tm parts{};
    gmtime_r(&then, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    EXPECT_GE(started, std::string(text));
  }
};

// What one item of the report must say.
struct ExpectedItem {
  // Expected values for the report fields rows_read, rows_written, rows_skipped_present,
  // rows_rejected and rows_not_matched, in that order.
  long long Read, Written, SkippedPresent, Rejected, NotMatched;
  const char* Result;
  bool HasBadFile;
  const char* Verify;  // "match", "differ" or nullptr (not verified)
};

struct ReportCase {
  const char* Name;
  /// Prepares the schemas and returns the session file.
  std::function<std::string(RunReport&)> Prepare;
  int ExitStatus;
  // Whether the run logs on to the target. When false, the report's "target" must be null and the
  // log must have no "Target server" line.
  bool TargetReached;
  std::vector<ExpectedItem> Items;
};

// Lets gtest print a case by its Name rather than by its bytes.
void PrintTo(const ReportCase& c, std::ostream* out) { *out << c.Name; }

std::string PlainSession(RunReport& test, const std::string& extra) {
  // The session copies table t to t. It holds a ReportFile= line, one extra setting line (such as
  // "Verify=1", "FailOnEmpty=1" or empty), then both logon sections.
  return test.WriteTableSession(
      "copy.uld", "t", "t",
      "ReportFile=" + test.File("report.json") + "\n" + extra + "\n" + test.BothLogonSections());
}

const ReportCase kReportCases[] = {
    {"SuccessfulVerifiedCopy",
     [](RunReport& t) {
       t.CreateSourceTable("t", 25);
       t.CreateTargetTable("t");
       return PlainSession(t, "Verify=1");
     },
     0,
     true,
     {{25, 25, 0, 0, 0, "Success", false, "match"}}},
    {"RowsSkippedAsPresent",
     [](RunReport& t) {
       t.CreateSourceTable("t", 10);
       t.CreateTargetTable("t");
       // Ids 1 and 2 already exist on the target, so of 10 rows read, 8 are written and 2 are
       // skipped as present.
       t.target_.Connection().ExecSQL("INSERT INTO t (id, name) VALUES (1, 'a'), (2, 'b')");
       return PlainSession(t, "");
     },
     0,
     true,
     {{10, 8, 2, 0, 0, "Success", false, nullptr}}},
    {"RejectedRows",
     [](RunReport& t) {
       t.source_.Connection().ExecSQL("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20))");
       // Every fourth of ids 1 to 20 gets 15 x's, too long for the target's VARCHAR(10). That
       // gives 5 rejected rows, 15 written, a "Partly" result, a bad file and exit 1.
       t.source_.Connection().ExecSQL(
           "INSERT INTO t SELECT seq, IF(seq % 4 = 0, REPEAT('x', 15), 'ok') FROM seq_1_to_20");
       t.target_.Connection().ExecSQL("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(10))");
       return PlainSession(t, "");
     },
     1,
     true,
     {{20, 15, 0, 5, 0, "Partly", true, nullptr}}},
    {"FailedLogonOfTheTarget",
     [](RunReport& t) {
       t.CreateSourceTable("t", 5);
       t.CreateTargetTable("t");
       // Only the target logon carries a wrong password. The run fails with no items but still
       // reports its source side.
       return t.WriteTableSession(
           "copy.uld", "t", "t",
           "ReportFile=" + t.File("report.json") + "\n\n" +
               t.LogonSection("SourceDB", t.source_.Schema(), t.server_.Password) +
               t.LogonSection("TargetDB", t.target_.Schema(), "wrong-password"));
     },
     1,
     false,
     {}},
};

class ReportCases : public RunReport, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(ReportCases, TheReportSaysWhatTheRunDid) {
  const ReportCase& c = GetParam();
  const std::string session = c.Prepare(*this);
  // Taken after Prepare, so setup time falls before the window that "started" must lie in.
  const auto before = std::chrono::system_clock::now();
  const ProgramRun run = Run({"session=" + session, "logfile=" + LogFile()});
  ASSERT_EQ(run.ExitStatus, c.ExitStatus) << run.Output << LogText();

  const json report = ReadReport();
  ExpectFrame(report, c.ExitStatus, before);
  ExpectSide(report["source"], source_);
  if (c.TargetReached) {
    ExpectSide(report["target"], target_);
  } else {
    EXPECT_TRUE(report["target"].is_null()) << report.dump(2);
  }
  ASSERT_TRUE(report["items"].is_array());
  // The exact item count must match, so a failed logon must leave the array empty rather than
  // absent.
  ASSERT_EQ(report["items"].size(), c.Items.size()) << report.dump(2);
  for (std::size_t i = 0; i < c.Items.size(); ++i) {
    const json& item = report["items"][i];
    const ExpectedItem& expected = c.Items[i];
    EXPECT_EQ(item["source"], "t");
    EXPECT_EQ(item["target"], "t");
    EXPECT_EQ(item["load_type"], "Append");
    EXPECT_EQ(item["result"], expected.Result);
    EXPECT_EQ(item["rows_read"], expected.Read);
    EXPECT_EQ(item["rows_written"], expected.Written);
    EXPECT_EQ(item["rows_skipped_present"], expected.SkippedPresent);
    EXPECT_EQ(item["rows_rejected"], expected.Rejected);
    EXPECT_EQ(item["rows_not_matched"], expected.NotMatched);
    // Written rows are the target's rows less those already there. In RowsSkippedAsPresent that is
    // 10 - 2 = 8.
    EXPECT_EQ(item["rows_written"], CountRows(target_, "t") - expected.SkippedPresent);
    if (expected.HasBadFile) {
      ASSERT_TRUE(item["bad_file"].is_string()) << item.dump();
      EXPECT_TRUE(std::filesystem::exists(item["bad_file"].get<std::string>()));
    } else {
      EXPECT_TRUE(item["bad_file"].is_null()) << item.dump();
    }
    if (expected.Verify) {
      EXPECT_EQ(item["verify"], expected.Verify);
      EXPECT_TRUE(item["verify_text"].is_string());
    } else {
      EXPECT_TRUE(item["verify"].is_null()) << item.dump();
    }
    // Each item's duration must be a non-negative number of seconds below ten minutes.
    EXPECT_GE(item["seconds"].get<double>(), 0.0);
    EXPECT_LT(item["seconds"].get<double>(), 600.0);
  }
  // The same run names both servers it reached in its log, one line per side.
  EXPECT_NE(LogText().find("] [info]\tSource server: "), std::string::npos) << LogText();
  // The "Target server" line must appear exactly when the case reaches the target.
  EXPECT_EQ(LogText().find("] [info]\tTarget server: ") != std::string::npos, c.TargetReached)
      << LogText();
}

// Each instance is named after its Name field, so those names must stay valid gtest test names.
INSTANTIATE_TEST_SUITE_P(Cases, ReportCases, ::testing::ValuesIn(kReportCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(RunReport, ReportOnTheCommandLineWinsOverTheSessionsAndNoTemporaryFileStays) {
  CreateSourceTable("t", 3);
  CreateTargetTable("t");
  const std::string session = PlainSession(*this, "");
  const std::string other = File("other.json");
  // report= on the command line must override the session's ReportFile: the session's path stays
  // absent and the other file gets the report.
  const ProgramRun run = Run({"session=" + session, "logfile=" + LogFile(), "report=" + other});
  ASSERT_EQ(run.ExitStatus, 0) << run.Output << LogText();
  EXPECT_FALSE(std::filesystem::exists(ReportFile()));
  EXPECT_EQ(json::parse(ReadFileText(other))["items"][0]["rows_written"], 3);
  // No file whose name contains ".tmp" may be left in the test folder after the report is written.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.Path())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
  }
}

TEST_F(RunReport, AReportThatCannotBeWrittenFailsTheRunAndSaysSo) {
  CreateSourceTable("t", 3);
  CreateTargetTable("t");
  const std::string session = PlainSession(*this, "");
  // The parent folder does not exist, so the report cannot be created.
  const std::string unwritable = File("no-such-folder/report.json");
  const ProgramRun run =
      Run({"session=" + session, "logfile=" + LogFile(), "report=" + unwritable});
  EXPECT_EQ(run.ExitStatus, 1) << run.Output << LogText();
  // The copy itself still completes all 3 rows; only the report failure turns the exit status to
  // 1.
  EXPECT_EQ(CountRows(target_, "t"), 3);
  EXPECT_NE(LogText().find("] [error]\tCannot write the run report: "), std::string::npos)
      << LogText();
  EXPECT_NE(LogText().find(unwritable), std::string::npos) << LogText();
}

// SIGTERM while rows stream: the report is still written, whole, with the rows the target holds.
TEST_F(RunReport, AStoppedRunStillWritesItsReport) {
  // 150000 rows of 340 characters each. With the trigger below sleeping 0.1 s on every 3000th id,
  // the target spends at least about 5 s inserting, so the signal lands mid-stream.
  constexpr int kRows = 150000;
  source_.Connection().ExecSQL("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(400))");
  source_.Connection().ExecSQL("INSERT INTO t SELECT seq, REPEAT('-', 340) FROM seq_1_to_" +
                               std::to_string(kRows));
  target_.Connection().ExecSQL("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(400))");
  // The target takes its time, so the signal comes while rows still stream.
  target_.Connection().ExecSQL(
      "CREATE TRIGGER slow BEFORE INSERT ON t FOR EACH ROW IF NEW.id % 3000 = 0 THEN "
      "DO SLEEP(0.1); END IF");
  const std::string session = PlainSession(*this, "");
  const auto before = std::chrono::system_clock::now();
  const StartedProgram started =
      StartProgram(FerroxExecutable(), {"session=" + session, "logfile=" + LogFile()},
                   ProgramEnvironment(home_.Path()));
  long long arrived = 0;
  // Polls every 25 ms, up to 1200 times (about 30 s), until the first row shows on the target.
  for (int wait = 0; wait < 1200 && arrived == 0; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    arrived = CountRows(target_, "t");
  }
  ::kill(started.Pid, SIGTERM);
  const ProgramRun run = WaitForProgram(started);
  ASSERT_GT(arrived, 0) << "no row arrived in time\n" << LogText();
  ASSERT_EQ(run.ExitStatus, 1) << run.Output << LogText();

  const json report = ReadReport();
  ExpectFrame(report, 1, before);
  ExpectSide(report["source"], source_);
  ExpectSide(report["target"], target_);
  ASSERT_EQ(report["items"].size(), 1u) << report.dump(2);
  const json& item = report["items"][0];
  // Counted after the program ended, so rows_written must equal what the target really kept.
  const long long held = CountRows(target_, "t");
  EXPECT_LT(held, kRows);
  EXPECT_EQ(item["result"], "Partly");
  EXPECT_EQ(item["rows_written"], held);
  EXPECT_EQ(item["rows_rejected"], 0);
  // The program read at least what it wrote and stopped before reading all 150000 rows.
  EXPECT_GE(item["rows_read"].get<long long>(), held);
  EXPECT_LT(item["rows_read"].get<long long>(), kRows);
}

// FailOnEmpty: an item that read rows but wrote none fails the run; an empty source does not.
struct EmptyCase {
  const char* Name;
  int SourceRows;
  // When true, every source row is copied into the target beforehand, so the run skips them all
  // and writes none.
  bool AllPresent;     // the target already holds every source row: nothing is written
  const char* Switch;  // how FailOnEmpty is set: in the session or on the command line
  int ExitStatus;
};

void PrintTo(const EmptyCase& c, std::ostream* out) { *out << c.Name; }

const EmptyCase kEmptyCases[] = {
    {"EmptySourceIsNoError", 0, false, "session", 0},
    {"RowsReadNoneWrittenFails", 6, true, "session", 1},
    {"RowsReadNoneWrittenFailsFromTheCommandLine", 6, true, "command line", 1},
    {"RowsWrittenPasses", 6, false, "session", 0},
    {"OffByDefault", 6, true, "", 0},
};

class FailOnEmpty : public RunReport, public ::testing::WithParamInterface<EmptyCase> {};

TEST_P(FailOnEmpty, FailsOnlyAnItemThatReadRowsButWroteNone) {
  const EmptyCase& c = GetParam();
  CreateSourceTable("t", c.SourceRows);
  CreateTargetTable("t");
  if (c.AllPresent) {
    target_.Connection().ExecSQL("INSERT INTO t SELECT * FROM " + source_.Schema() + ".t");
  }
  const std::string session =
      PlainSession(*this, std::string(c.Switch) == "session" ? "FailOnEmpty=1" : "");
  std::vector<std::string> arguments{"session=" + session, "logfile=" + LogFile()};
  if (std::string(c.Switch) == "command line") arguments.push_back("fail_on_empty=1");
  const ProgramRun run = Run(arguments);
  EXPECT_EQ(run.ExitStatus, c.ExitStatus) << run.Output << LogText();
  // The message names the rows read, e.g. "wrote no row although 6 rows were read from its
  // source". It must appear exactly when the run fails.
  const bool saysWhy = LogText().find("wrote no row although " + std::to_string(c.SourceRows) +
                                      " rows were read from its source") != std::string::npos;
  EXPECT_EQ(saysWhy, c.ExitStatus == 1) << LogText();
  const json report = ReadReport();
  EXPECT_EQ(report["exit_status"], c.ExitStatus);
  // An item failed by FailOnEmpty is reported as "Partly"; a passing one as "Success".
  EXPECT_EQ(report["items"][0]["result"], c.ExitStatus == 1 ? "Partly" : "Success");
}

INSTANTIATE_TEST_SUITE_P(Cases, FailOnEmpty, ::testing::ValuesIn(kEmptyCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace ferrox::testing

// Two copies run at the same time by two processes of the built program, every logon through an
// SSH tunnel of its own to the same SSH server, towards two database servers behind it. The
// schema and table names are the same on both servers, so a tunnel that reached the other
// server (a local port taken by, or shared with, the other copy's tunnel) would not fail: it
// would put rows on the wrong server. Each server is checked for exactly the rows meant for it.

#include <gtest/gtest.h>

#include <signal.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>

#include "dac/test_database.h"
#include "logon/ssh_test_server.h"
#include "program_runner.h"
#include "support/test_env.h"

namespace ferrox::testing {
namespace {

constexpr int kRows = 3000;
constexpr std::array<const char*, 2> kServers = {"mariadb", "mariadb-odd"};

/// The first id of server s's source rows: the servers' rows never share an id.
int FirstId(int server) { return (server + 1) * 100000; }

/// A schema of one name on both database servers, holding a source table "src" of kRows rows
/// with ids of that server's own range and empty target tables "dst0" and "dst1".
class SchemaOnBothServers {
 public:
  SchemaOnBothServers() : name_(UniqueName("ssh_two")) {
    for (int s = 0; s < 2; ++s) {
      TConnection& c = connections_[s];
      c.Connect(TestConnectionParams("", kServers[s]));
      const std::string schema = QuoteIdentifier(name_);
      c.ExecSQL("CREATE DATABASE " + schema);
      c.ExecSQL("USE " + schema);
      for (const char* table : {"src", "dst0", "dst1"}) {
        c.ExecSQL("CREATE TABLE " + schema + "." + table +
                  " (id INT PRIMARY KEY, name VARCHAR(40) NOT NULL)");
      }
      c.ExecSQL("INSERT INTO " + schema + ".src SELECT seq + " + std::to_string(FirstId(s)) +
                ", CONCAT('" + kServers[s] + " row ', seq) FROM seq_1_to_" + std::to_string(kRows));
    }
  }
  ~SchemaOnBothServers() {
    for (TConnection& c : connections_) {
      try {
        c.ExecSQL("DROP DATABASE IF EXISTS " + QuoteIdentifier(name_));
      } catch (const std::exception& error) {
        ADD_FAILURE() << "dropping " << name_ << ": " << error.what();
      }
    }
  }
  SchemaOnBothServers(const SchemaOnBothServers&) = delete;
  SchemaOnBothServers& operator=(const SchemaOnBothServers&) = delete;

  const std::string& Name() const { return name_; }

  /// "N rows, ids A..B, names of SERVER" for table on server s: which source the rows came
  /// from; "0 rows" when empty.
  std::string Contents(int s, const std::string& table) {
    const std::string t = QuoteIdentifier(name_) + "." + table;
    const std::string count = connections_[s].QueryScalar("SELECT COUNT(*) FROM " + t);
    if (count == "0") return "0 rows";
    return count + " rows, ids " + connections_[s].QueryScalar("SELECT MIN(id) FROM " + t) + ".." +
           connections_[s].QueryScalar("SELECT MAX(id) FROM " + t) + ", names of " +
           connections_[s].QueryScalar(
               "SELECT GROUP_CONCAT(DISTINCT SUBSTRING_INDEX(name, ' row', 1)) FROM " + t);
  }

 private:
  std::string name_;
  std::array<TConnection, 2> connections_;
};

/// What the rows of server s's source look like once copied.
std::string SourceRowsOf(int s) {
  return std::to_string(kRows) + " rows, ids " + std::to_string(FirstId(s) + 1) + ".." +
         std::to_string(FirstId(s) + kRows) + ", names of " + kServers[s];
}

/// Copy k reads "src" on server SourceServer[k] and writes "dst<k>" on server TargetServer[k].
struct TwoCopiesCase {
  const char* Name;
  std::array<int, 2> SourceServer;
  std::array<int, 2> TargetServer;
};

void PrintTo(const TwoCopiesCase& c, std::ostream* out) { *out << c.Name; }

class SshTwoServers : public ::testing::TestWithParam<TwoCopiesCase> {
 protected:
  /// A logon section that reaches server s through its own tunnel; the database server is
  /// named as the SSH host sees it.
  std::string LogonSection(const std::string& section, int s) const {
    const TestServer db = GetTestServer(kServers[s]);
    return "[" + section + "]\nServer=127.0.0.1\nPort=" + std::to_string(db.Port) +
           "\nUsername=" + db.User + "\nPassword=" + db.Password +
           "\nPasswordEncrypted=0\nDatabase=" + schemas_.Name() +
           "\nUseSSH=1\nSSHHost=" + ssh_.Host + "\nSSHPort=" + std::to_string(ssh_.Port) +
           "\nSSHUserName=" + ssh_.User + "\nSSHPassword=" + ssh_.Password +
           "\nSSHPasswordEncrypted=0\n\n";
  }

  std::string WriteSession(int copy, int sourceServer, int targetServer) const {
    const std::string path = dir_.File("copy" + std::to_string(copy) + ".uld");
    WriteFileText(path,
                  "[Load]\nConvertType=TableToTable\nSourceType=Table\nDestType=Table\n"
                  "SourceSchema=" +
                      schemas_.Name() + "\nSourceTable=src\nDestSchema=" + schemas_.Name() +
                      "\nDestTable=dst" + std::to_string(copy) + "\nLoadType=0\n\n" +
                      LogonSection("SourceDB", sourceServer) +
                      LogonSection("TargetDB", targetServer));
    return path;
  }

  /// A home of its own for copy k whose OpenSSH already trusts the SSH server's key.
  std::filesystem::path Home(int copy) const {
    const std::filesystem::path home = homes_[copy].Path();
    std::filesystem::create_directories(home / ".ssh");
    const TServerKey key = ReadPublicKey(ssh_.HostKeyFile);
    WriteFileText((home / ".ssh" / "known_hosts").string(),
                  "[" + ssh_.Host + "]:" + std::to_string(ssh_.Port) + " " + key.Type + " " +
                      key.Base64 + "\n");
    return home;
  }

  std::string LogFile(int copy) const { return dir_.File("copy" + std::to_string(copy) + ".log"); }

  SshServer ssh_ = GetSshServer();
  LocalPortsLock portsLock_;
  SchemaOnBothServers schemas_;
  TempDir dir_;
  std::array<TempDir, 2> homes_;
};

/// Waits for the program; one still running after the limit is killed, so a hang fails the
/// test instead of stalling the suite.
ProgramRun WaitAtMost(const StartedProgram& started, std::chrono::seconds limit) {
  std::atomic<bool> ended{false};
  std::thread watchdog([&ended, pid = started.Pid, limit] {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!ended) kill(pid, SIGKILL);
  });
  ProgramRun run = WaitForProgram(started);
  ended = true;
  watchdog.join();
  return run;
}

TEST_P(SshTwoServers, EachCopyReachesTheServersItsSessionNames) {
  const TwoCopiesCase& c = GetParam();
  std::array<StartedProgram, 2> started;
  // Both start before either is waited for: their tunnels choose local ports at the same time.
  for (int k = 0; k < 2; ++k) {
    const std::string session = WriteSession(k, c.SourceServer[k], c.TargetServer[k]);
    started[k] = StartProgram(FerroxExecutable(), {"session=" + session, "logfile=" + LogFile(k)},
                              ProgramEnvironment(Home(k)));
  }
  std::array<ProgramRun, 2> runs;
  for (int k = 0; k < 2; ++k) runs[k] = WaitAtMost(started[k], std::chrono::minutes(3));
  for (int k = 0; k < 2; ++k) {
    const std::string log = std::filesystem::exists(LogFile(k)) ? ReadFileText(LogFile(k)) : "";
    EXPECT_EQ(runs[k].ExitStatus, 0) << "copy " << k << ": " << runs[k].Output << log;
  }
  for (int s = 0; s < 2; ++s) {
    for (int k = 0; k < 2; ++k) {
      const std::string expected =
          c.TargetServer[k] == s ? SourceRowsOf(c.SourceServer[k]) : std::string("0 rows");
      EXPECT_EQ(schemas_.Contents(s, "dst" + std::to_string(k)), expected)
          << "table dst" << k << " on " << kServers[s];
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SshTwoServers,
                         ::testing::Values(
                             // Each copy within one server: source and target tunnels of one copy
                             // lead to the same server, the other copy's to the other one.
                             TwoCopiesCase{"EachCopyOnOneServer", {0, 1}, {0, 1}},
                             // Each copy from one server to the other: the source and target
                             // tunnels of one session lead to different servers.
                             TwoCopiesCase{"CopiesCrossTheServers", {0, 1}, {1, 0}}),
                         [](const ::testing::TestParamInfo<TwoCopiesCase>& info) {
                           return info.param.Name;
                         });

}  // namespace
}  // namespace ferrox::testing

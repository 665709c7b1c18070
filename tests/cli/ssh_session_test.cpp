// A copy session whose logon sections go through SSH tunnels, run by the built program as a
// batch file or cron job would run it.

#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <tuple>

#include <nlohmann/json.hpp>

#include "cli_fixture.h"
#include "logon/mysql_db_logon_option.h"
#include "logon/ssh_test_server.h"
#include "platform/config_ini.h"

namespace ferrox::testing {
namespace {

class SshSessionRun : public CliTest {
 protected:
  SshSessionRun() {
    CreateSourceTable("t", 40);
    CreateTargetTable("t");
  }

  /// Logon sections that reach each schema through its own tunnel (the source's only when
  /// sourceThroughSsh); the database server is named as the SSH host sees it.
  std::string WriteSession(const std::string& sshPassword, const std::string& table = "t",
                           bool sourceThroughSsh = true) {
    const std::string session = WriteTableSession("tunnel.uld", table, table, "");
    TMysqlDBLogonOption source(kDefaultPassPhrase), target(kDefaultPassPhrase);
    for (const auto& [options, schema] :
         {std::pair{&source, source_.Schema()}, std::pair{&target, target_.Schema()}}) {
      options->Server = "127.0.0.1";
      options->Port = std::to_string(server_.Port);
      options->Username = server_.User;
      options->Password = server_.Password;
      options->Database = schema;
      options->UseSSH = true;
      options->SSHOptions.SSHHost = ssh_.Host;
      options->SSHOptions.SSHPort = ssh_.Port;
      options->SSHOptions.SSHUserName = ssh_.User;
      options->SSHOptions.SSHPassword = sshPassword;
    }
    source.UseSSH = sourceThroughSsh;
    source.SaveToIni(session, "SourceDB");
    target.SaveToIni(session, "TargetDB");
    return session;
  }

  /// The user's OpenSSH already trusts the server's key.
  void TrustServerKeyInUsersKnownHosts() const {
    const std::filesystem::path sshDir = home_.Path() / ".ssh";
    std::filesystem::create_directories(sshDir);
    const TServerKey key = ReadPublicKey(ssh_.HostKeyFile);
    WriteFileText((sshDir / "known_hosts").string(), "[" + ssh_.Host +
                                                         "]:" + std::to_string(ssh_.Port) + " " +
                                                         key.Type + " " + key.Base64 + "\n");
  }

  /// config.ini of the program's home with the text.
  void WriteConfig(const std::string& text) const {
    const std::filesystem::path folder = home_.Path() / ".config" / "MysqlFerrox";
    std::filesystem::create_directories(folder);
    WriteFileText((folder / "config.ini").string(), text);
  }

  /// Starts the program on the session and waits until the copy has written rows to table;
  /// returns the sshd processes the program's tunnels caused.
  std::set<pid_t> StartCopy(const std::string& session, const std::string& table) {
    const std::set<pid_t> before = SshdSessionProcesses();
    started_ = StartProgram(FerroxExecutable(), {"session=" + session, "logfile=" + LogFile()},
                            ProgramEnvironment(home_.Path()));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (CountRows(target_, table) == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::set<pid_t> caused;
    for (const pid_t pid : SshdSessionProcesses()) {
      if (!before.count(pid)) caused.insert(pid);
    }
    return caused;
  }

  /// Waits for the started program; one that has not ended after the limit is killed, so a
  /// hang fails the test instead of stalling the suite.
  ProgramRun WaitForCopy(std::chrono::seconds limit) {
    std::atomic<bool> ended{false};
    const pid_t pid = started_.Pid;
    std::thread watchdog([&ended, pid, limit] {
      const auto deadline = std::chrono::steady_clock::now() + limit;
      while (!ended && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      if (!ended) kill(pid, SIGKILL);
    });
    ProgramRun run = WaitForProgram(started_);
    ended = true;
    watchdog.join();
    return run;
  }

  /// "The item stopped after N rows were written to the target" of the log: N, or -1.
  static long long RowsWrittenBeforeStop(const std::string& log) {
    const std::string prefix = "The item stopped after ";
    const auto at = log.find(prefix);
    if (at == std::string::npos) return -1;
    return std::atoll(log.c_str() + at + prefix.size());
  }

  SshServer ssh_ = GetSshServer();
  LocalPortsLock portsLock_;
  StartedProgram started_;
};

TEST_F(SshSessionRun, SessionLogsBothSidesOnThroughTunnelsAndCopies) {
  TrustServerKeyInUsersKnownHosts();
  const std::string session = WriteSession(ssh_.Password);
  ASSERT_EQ(ReadFileText(session).find(ssh_.Password), std::string::npos)
      << "the SSH password is stored ciphered";

  const ProgramRun run = Run({"session=" + session, "logfile=" + LogFile()});
  ASSERT_EQ(run.ExitStatus, 0) << run.Output << LogText();
  EXPECT_TRUE(SameRows("t", "t"));
  EXPECT_TRUE(HasOutputLine(LogText(), "Total Convert Records: 40")) << LogText();

  // More connections to the target go through the same tunnel.
  target_.Connection().ExecSQL("TRUNCATE TABLE t");
  const ProgramRun twoConnections =
      Run({"session=" + session, "logfile=" + LogFile(), "threads=2"});
  ASSERT_EQ(twoConnections.ExitStatus, 0) << twoConnections.Output << LogText();
  EXPECT_TRUE(SameRows("t", "t"));
}

// Each side is named as the server reports itself, with the way there: the source direct, the
// target through its tunnel; the report says the same.
TEST_F(SshSessionRun, LogAndReportNameTheServerEachSideReachedAndHow) {
  TrustServerKeyInUsersKnownHosts();
  const std::string session = WriteSession(ssh_.Password, "t", /*sourceThroughSsh=*/false);
  const std::string report = File("report.json");
  const ProgramRun run = Run({"session=" + session, "logfile=" + LogFile(), "report=" + report});
  ASSERT_EQ(run.ExitStatus, 0) << run.Output << LogText();

  auto& connection = source_.Connection();
  const std::string host = connection.QueryScalar("SELECT @@hostname");
  const std::string port = connection.QueryScalar("SELECT @@port");
  const std::string serverId = connection.QueryScalar("SELECT @@server_id");
  const std::string version = connection.QueryScalar("SELECT VERSION()");
  const std::string user = connection.QueryScalar("SELECT CURRENT_USER()");
  const std::string tls = connection.TlsVersion().empty() ? ", no TLS" : ", TLS ";
  const std::string sshServer = ssh_.Host + ":" + std::to_string(ssh_.Port);
  const std::string log = LogText();
  for (const auto& [side, schema, way] :
       {std::tuple{std::string("Source"), source_.Schema(), std::string(", direct")},
        std::tuple{std::string("Target"), target_.Schema(), ", through SSH " + sshServer}}) {
    const std::string line = "] [info]\t" + side + " server: " + host + ":" + port +
                             ", server_id " + serverId + ", version " + version + ", schema " +
                             schema + ", user " + user + way + tls;
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  }

  const auto document = nlohmann::json::parse(ReadFileText(report));
  EXPECT_EQ(document["source"]["ssh"], false);
  EXPECT_TRUE(document["source"]["ssh_server"].is_null());
  EXPECT_EQ(document["target"]["ssh"], true);
  EXPECT_EQ(document["target"]["ssh_server"], sshServer);
  for (const char* side : {"source", "target"}) {
    EXPECT_EQ(document[side]["hostname"], host);
    EXPECT_EQ(document[side]["port"], std::stoi(port));
  }
  EXPECT_EQ(document["items"][0]["rows_written"], 40);
}

TEST_F(SshSessionRun, UnknownServerKeyIsRefusedOnTheCommandLine) {
  const std::string session = WriteSession(ssh_.Password);
  const ProgramRun run = Run({"session=" + session, "logfile=" + LogFile()});
  EXPECT_EQ(run.ExitStatus, 1) << run.Output << LogText();
  const std::string log = LogText();
  EXPECT_NE(log.find("Can not via ini login database " + source_.Schema() + ". At SSH connect: "),
            std::string::npos)
      << log;
  EXPECT_EQ(CountRows(target_, "t"), 0);
}

TEST_F(SshSessionRun, WrongSshPasswordFailsTheLogonAndCopiesNothing) {
  TrustServerKeyInUsersKnownHosts();
  const std::string session = WriteSession(ssh_.Password + "-wrong");
  const ProgramRun run = Run({"session=" + session, "logfile=" + LogFile()});
  EXPECT_EQ(run.ExitStatus, 1) << run.Output << LogText();
  EXPECT_NE(LogText().find("At SSH connect: "), std::string::npos) << LogText();
  // Both sides may name the same database: the log says which side failed. The sides log on
  // at the same time, so each failure is named.
  EXPECT_TRUE(HasLogLine(LogText(), "error", "The logon of the source side failed.")) << LogText();
  EXPECT_TRUE(HasLogLine(LogText(), "error", "The logon of the target side failed.")) << LogText();
  EXPECT_EQ(CountRows(target_, "t"), 0);
}

TEST_F(SshSessionRun, SilentSshServerEndsTheRunNamingTheSideAndTheReason) {
  // A server that stops answering without closing the connection (frozen, or cut off by a
  // firewall) used to leave the run waiting for ever.
  TrustServerKeyInUsersKnownHosts();
  WriteConfig("[SSH]\nKeepAliveSeconds=1\nKeepAliveCountMax=3\n");
  CreateSourceTable("big", 300000);
  CreateTargetTable("big");
  const std::string session = WriteSession(ssh_.Password, "big");
  const std::set<pid_t> caused = StartCopy(session, "big");
  ASSERT_FALSE(caused.empty());
  ProgramRun run;
  std::chrono::steady_clock::duration waited{};
  {
    const StoppedProcesses frozen(caused);
    const auto start = std::chrono::steady_clock::now();
    run = WaitForCopy(std::chrono::minutes(2));
    waited = std::chrono::steady_clock::now() - start;
  }
  const std::string log = LogText();
  EXPECT_EQ(run.ExitStatus, 1) << run.Output << log;
  // Three silent intervals of a second, then the tunnel gives up; the margin is for a slow
  // machine, far below the database read time-out that would end it otherwise.
  EXPECT_LT(waited, std::chrono::seconds(30));
  EXPECT_NE(log.find("is lost: the SSH server did not answer for 3 seconds"), std::string::npos)
      << log;
  EXPECT_TRUE(log.find("The SSH tunnel of the source to " + ssh_.Host) != std::string::npos ||
              log.find("The SSH tunnel of the target to " + ssh_.Host) != std::string::npos)
      << log;
  EXPECT_LT(CountRows(target_, "big"), 300000);
}

TEST_F(SshSessionRun, LostTargetTunnelStopsTheItemWithTheRowsTheServerConfirmed) {
  TrustServerKeyInUsersKnownHosts();
  CreateSourceTable("big", 300000);
  CreateTargetTable("big");
  // Only the target goes through the tunnel, so every sshd process the run causes is its.
  const std::string session = WriteSession(ssh_.Password, "big", false);
  const std::set<pid_t> caused = StartCopy(session, "big");
  ASSERT_FALSE(caused.empty());
  for (const pid_t pid : caused) kill(pid, SIGKILL);
  const ProgramRun run = WaitForCopy(std::chrono::minutes(2));
  const std::string log = LogText();
  EXPECT_EQ(run.ExitStatus, 1) << run.Output << log;
  EXPECT_NE(log.find("The connection to the target is lost."), std::string::npos) << log;
  EXPECT_NE(log.find("The SSH tunnel of the target to " + ssh_.Host + ":" +
                     std::to_string(ssh_.Port) + " is lost: the SSH server closed the connection."),
            std::string::npos)
      << log;
  // Rows are counted once the server confirmed them: the target holds at least those (a
  // confirmation the tunnel lost may leave a few more), and none is called rejected.
  const long long written = RowsWrittenBeforeStop(log);
  EXPECT_GE(written, 0) << log;
  EXPECT_GE(CountRows(target_, "big"), written);
  EXPECT_LT(CountRows(target_, "big"), 300000);
  EXPECT_EQ(log.find("Write Data Error"), std::string::npos) << log;
  EXPECT_EQ(log.find("Bad File"), std::string::npos) << log;
}

}  // namespace
}  // namespace ferrox::testing

// The logon handler through the SSH tunnel, against the test sshd and the test database
// server behind it.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "dac/connection.h"
#include "log/log.h"
#include "log/log_appender.h"
#include "logon/db_logon.h"
#include "logon/known_hosts.h"
#include "logon/mysql_db_logon_option.h"
#include "logon/packet_size_turn.h"
#include "logon/register_logon_classes.h"
#include "logon/ssh_connection.h"
#include "logon/ssh_test_server.h"
#include "platform/settings_store.h"
#include "support/test_env.h"

namespace ferrox {
namespace {

using testing::GetTestServer;
using testing::LocalPortsLock;
using testing::ScopedHome;
using testing::SshServer;
using testing::TempDir;
using testing::TestServer;

using testing::ErrorOf;

// Each test gets the sshd's address, a home of its own, the cross-process lock on tunnel local
// ports, and a schema handed out by the packet-size turn, which SetUp begins and TearDown ends.
class DBLogonSSHTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterLogonClasses();
    db_ = GetTestServer();
    ssh_ = testing::GetSshServer();
    // An empty host means the server's address could not be read (GetSshServer then returns an
    // empty SshServer after adding a failure), so the test stops here instead of connecting
    // nowhere.
    ASSERT_FALSE(db_.Host.empty());
    ASSERT_FALSE(ssh_.Host.empty());
    TConnectionParams admin;
    admin.Server = db_.Host;
    admin.Port = db_.Port;
    admin.UserName = db_.User;
    admin.Password = db_.Password;
    // Begin takes the admin credentials and the name "sshlogon"; when it fails, its Error text is
    // printed with the assertion.
    ASSERT_TRUE(turn_.Begin(admin, "sshlogon")) << turn_.Error;
    schema_ = turn_.Schema();
  }

  // gtest runs TearDown after a failed test body too, so the turn is ended in every case.
  void TearDown() override { turn_.End(); }

  // The known-hosts entry name for the sshd's host and port; the unknown-key case expects its
  // message to contain this name.
  std::string KeyName() const { return TKnownHosts::EntryName(ssh_.Host, ssh_.Port); }

  /// The server's key as accepted in an earlier run.
  void TrustServerKey(TDBLogon& logon) const {
    // Stores the sshd's own ed25519 public key under KeyName(), so the host-key check finds a
    // match; the unknown-key case leaves this call out.
    logon.GetSSHConnection().KeyStorage().Store(KeyName(),
                                                testing::ReadPublicKey(ssh_.HostKeyFile));
  }

  /// Options that reach the test schema through the tunnel. The server name is one the test
  /// machine cannot resolve: the tunnel reaches the database as the SSH host sees itself.
  void Fill(TMysqlDBLogonOption& option, const std::string& sshPassword) const {
    option.Username = db_.User;
    option.Password = db_.Password;
    option.Server = "db.invalid";
    // The database's own port, as text; the tunnel's local port is never entered here.
    option.Port = std::to_string(db_.Port);
    option.Database = schema_;
    option.UseUnicode = "True";
    option.UseSSH = true;
    option.SSHOptions.SSHHost = ssh_.Host;
    option.SSHOptions.SSHPort = ssh_.Port;
    option.SSHOptions.SSHUserName = ssh_.User;
    option.SSHOptions.SSHPassword = sshPassword;
  }

  /// A session file whose SourceDB section logs on through the tunnel.
  std::string SessionFile(const std::string& sshPassword) const {
    TMysqlDBLogonOption option;
    Fill(option, sshPassword);
    // Every call writes the same copy.uld, so a second call overwrites the first.
    const std::string file = dir_.File("copy.uld");
    option.SaveToIni(file, "SourceDB");
    return file;
  }

  // Members are built in declaration order and destroyed in reverse, so the home and the port lock
  // are taken before anything connects and are released last.
  ScopedHome home_;
  LocalPortsLock portsLock_;
  TempDir dir_;
  TestServer db_;
  SshServer ssh_;
  testing::PacketSizeTurn turn_;
  // Refers into turn_, declared just above; moving this member above turn_ would call Admin() on
  // an object not yet built. It reaches the database directly, not through the tunnel.
  TConnection& admin_ = turn_.Admin();
  std::string schema_;
};

TEST_F(DBLogonSSHTest, LogonFromIniGoesThroughTheTunnel) {
  TDBLogon logon("Mysql");
  TrustServerKey(logon);
  ASSERT_TRUE(logon.LogonFromIni(SessionFile(ssh_.Password), "SourceDB"));
  const TSSHConnection& tunnel = logon.GetSSHConnection();
  EXPECT_TRUE(tunnel.Active());
  EXPECT_EQ(tunnel.DestPort, db_.Port);
  EXPECT_EQ(logon.GetConnectionParams().Server, "127.0.0.1");
  EXPECT_EQ(logon.GetConnectionParams().Port, tunnel.LocalPort);

  TConnection& connection = logon.GetConnection();
  EXPECT_EQ(connection.QueryScalar("SELECT DATABASE()"), schema_);
  connection.ExecSQL("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(20))");
  connection.ExecSQL("INSERT INTO t VALUES (1, 'through ssh')");
  // Reading the row over the admin connection, outside the tunnel, shows the insert reached the
  // same server.
  EXPECT_EQ(admin_.QueryScalar("SELECT name FROM `" + schema_ + "`.t WHERE id = 1"), "through ssh");
  // The tunneled session's max_allowed_packet must equal the server's global value, compared as
  // text.
  EXPECT_EQ(std::to_string(connection.MaxAllowedPacket()),
            admin_.QueryScalar("SELECT @@global.max_allowed_packet"));

  // With user u, SSH host h, database port 3306 and schema s, the name is "SSH u@h:3306:s": it
  // names the SSH host, not db.invalid.
  EXPECT_EQ(logon.GetLogonName(),
            "SSH " + db_.User + "@" + ssh_.Host + ":" + std::to_string(db_.Port) + ":" + schema_);

  // Reading the options back gives the database's own port, not the tunnel's local end.
  TMysqlDBLogonOption reread;
  reread.AssignFromConnections(logon.GetConnectionParams(), tunnel);
  EXPECT_TRUE(reread.UseSSH);
  EXPECT_EQ(reread.Port, std::to_string(db_.Port));
  EXPECT_EQ(reread.Server, "127.0.0.1");
  EXPECT_EQ(reread.SSHOptions.SSHHost, ssh_.Host);
  EXPECT_EQ(reread.SSHOptions.SSHPort, ssh_.Port);
  EXPECT_EQ(reread.SSHOptions.SSHUserName, ssh_.User);
  EXPECT_EQ(reread.SSHOptions.SSHPassword, ssh_.Password);

  // Disconnect is expected to close the session and the tunnel and to free the local port, so a
  // TCP connect there fails afterwards.
  logon.Disconnect();
  EXPECT_FALSE(connection.Connected());
  EXPECT_FALSE(tunnel.Active());
  EXPECT_FALSE(testing::Reachable("127.0.0.1", tunnel.LocalPort));
}

TEST_F(DBLogonSSHTest, SeveralSessionsMoveLargeValuesThroughOneTunnel) {
  TDBLogon logon("Mysql");
  TrustServerKey(logon);
  ASSERT_TRUE(logon.LogonFromIni(SessionFile(ssh_.Password), "SourceDB"));
  std::vector<std::unique_ptr<TConnection>> sessions;
  for (int i = 0; i < 3; ++i) {
    sessions.push_back(std::make_unique<TConnection>());
    // Connect's result is not checked; a session that failed shows up below as error text in
    // received.
    sessions.back()->Connect(logon.GetConnectionParams());
  }
  std::vector<std::string> sent, received(sessions.size());
  // A fixed seed gives the same payload on every run, so a failure repeats.
  std::mt19937 random(7);
  for (size_t i = 0; i < sessions.size(); ++i) {
    // Lengths 2097152, 2097153 and 2097154 differ, so results swapped between sessions fail the
    // size check.
    std::string value(2 * 1024 * 1024 + i, 'a');
    // Only lowercase letters, so the value needs no escaping inside the quoted SQL literal.
    for (char& c : value) c = static_cast<char>('a' + random() % 26);
    sent.push_back(std::move(value));
  }
  // Each statement carries megabytes to the server and the same back, on all sessions at once.
  std::vector<std::thread> threads;
  for (size_t i = 0; i < sessions.size(); ++i) {
    // Only i is captured by value; each thread writes only its own slot of received, which was
    // sized before any thread started, so no lock is needed.
    threads.emplace_back([&, i] {
      try {
        received[i] = sessions[i]->QueryScalar("SELECT '" + sent[i] + "'");
      } catch (const std::exception& error) {
        // Catching keeps an exception from ending the process; its text then fails the checks
        // below.
        received[i] = error.what();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  for (size_t i = 0; i < sessions.size(); ++i) {
    EXPECT_EQ(received[i].size(), sent[i].size()) << i;
    // Compared with == so that a mismatch does not print two multi-megabyte strings.
    EXPECT_TRUE(received[i] == sent[i]) << i;
  }
  // With the extra sessions closed, the logon's own connection must still answer through the
  // tunnel.
  sessions.clear();
  EXPECT_EQ(logon.GetConnection().QueryScalar("SELECT 1"), "1");
}

TEST_F(DBLogonSSHTest, BothSidesOfASessionGetTunnelsOfTheirOwn) {
  const std::string file = SessionFile(ssh_.Password);
  TMysqlDBLogonOption target;
  target.LoadFromIni(file, "SourceDB");
  // The file now holds two identical logon sections.
  target.SaveToIni(file, "TargetDB");
  TDBLogon source("Mysql"), dest("Mysql");
  // Only source stores the key, yet dest is expected to log on as well, so the stored key is seen
  // by both logons.
  TrustServerKey(source);
  ASSERT_TRUE(source.LogonFromIni(file, "SourceDB"));
  ASSERT_TRUE(dest.LogonFromIni(file, "TargetDB"));
  // The second tunnel finds the first one's port taken and moves on.
  EXPECT_NE(source.GetSSHConnection().LocalPort, dest.GetSSHConnection().LocalPort);
  source.GetConnection().ExecSQL("CREATE TABLE t (v INT)");
  source.GetConnection().ExecSQL("INSERT INTO t VALUES (42)");
  // A row written through one tunnel is read through the other, so both reach the same schema.
  EXPECT_EQ(dest.GetConnection().QueryScalar("SELECT v FROM t"), "42");
  source.Disconnect();
  // Closing source's tunnel leaves dest's tunnel and session working.
  EXPECT_EQ(dest.GetConnection().QueryScalar("SELECT COUNT(*) FROM t"), "1");
}

TEST_F(DBLogonSSHTest, TunnelFailuresAreWrappedWithTheDatabaseName) {
  // Each failure message is expected to start with this prefix, which names the schema.
  const std::string prefix = "Can not via ini login database " + schema_ + ". At SSH connect: ";
  {
    TDBLogon logon("Mysql");
    TrustServerKey(logon);
    EXPECT_EQ(ErrorOf([&] { logon.LogonFromIni(SessionFile("wrong"), "SourceDB"); }),
              prefix + "SSH login to " + ssh_.Host + ":" + std::to_string(ssh_.Port) +
                  " failed: the server refused the password of user \"" + ssh_.User + "\".");
    // After the refused password, neither the database connection nor the tunnel is left open.
    EXPECT_FALSE(logon.GetConnection().Connected());
    EXPECT_FALSE(logon.GetSSHConnection().Active());
  }
  {
    // On the command line nobody can confirm an unknown server key.
    ScopedHome freshHome;
    TMemoryLogAppender log;
    GetLogger("Global").AddAppender(&log);
    TDBLogon logon("Mysql");
    const std::string message =
        ErrorOf([&] { logon.LogonFromIni(SessionFile(ssh_.Password), "SourceDB"); });
    // The appender is removed before log goes out of scope at the end of this block, so the logger
    // keeps no pointer to it.
    GetLogger("Global").RemoveAppender(&log);
    // rfind with position 0 is a starts-with test; the text after KeyName() is not checked.
    EXPECT_EQ(message.rfind(prefix + "The SSH server key of " + KeyName(), 0), 0u) << message;
    EXPECT_NE(log.GetText().find("is not known"), std::string::npos);
    EXPECT_FALSE(logon.GetConnection().Connected());
  }
}

TEST_F(DBLogonSSHTest, WindowLogonThroughTheTunnelIsSavedUnderItsSSHName) {
  TDBLogon logon("Mysql");
  TrustServerKey(logon);
  // The option object the logon owns is filled in place; the cast throws std::bad_cast if the
  // "Mysql" logon holds another option type.
  auto& option = dynamic_cast<TMysqlDBLogonOption&>(logon.GetLogonOption());
  Fill(option, ssh_.Password);
  // Set so that the password is expected back in the saved entry.
  option.SSHOptions.SSHSavePassword = true;
  ASSERT_TRUE(logon.LogonFromOptions(""));
  const std::string name =
      "SSH " + db_.User + "@" + ssh_.Host + ":" + std::to_string(db_.Port) + ":" + schema_;
  EXPECT_EQ(logon.GetLogonName(), name);

  TMysqlDBLogonOption saved;
  // The entry is looked up by the logon name; unlike the reread in the first test, it keeps Server
  // as entered, db.invalid, not 127.0.0.1.
  saved.LoadFromRegistry(name);
  EXPECT_TRUE(saved.UseSSH);
  EXPECT_EQ(saved.Port, std::to_string(db_.Port));
  EXPECT_EQ(saved.Server, "db.invalid");
  EXPECT_EQ(saved.SSHOptions.SSHHost, ssh_.Host);
  EXPECT_EQ(saved.SSHOptions.SSHPort, ssh_.Port);
  EXPECT_EQ(saved.SSHOptions.SSHPassword, ssh_.Password);
}

TEST_F(DBLogonSSHTest, ReconnectAfterALostTunnelOpensANewTunnel) {
  TDBLogon logon("Mysql");
  TrustServerKey(logon);
  // Snapshot of the existing session processes, so only this logon's processes are killed below.
  const std::set<pid_t> before = testing::SshdSessionProcesses();
  ASSERT_TRUE(logon.LogonFromIni(SessionFile(ssh_.Password), "SourceDB"));
  for (const pid_t pid : testing::SshdSessionProcesses()) {
    // Killing the sshd side drops the tunnel without the client closing it.
    if (!before.count(pid)) kill(pid, SIGKILL);
  }
  // Polls every 20 ms for up to 30 s until the client notices the loss; the assertion after the
  // loop stops the test if it never does.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (logon.GetSSHConnection().Active() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_FALSE(logon.GetSSHConnection().Active());

  // The lost tunnel still holds its port (no other tunnel can take it) but takes no client
  // there: reconnecting needs a tunnel of its own again.
  std::string failure;
  // When this returns false, failure holds the reason, which the next check prints.
  const bool connected = logon.EnsureConnected(&failure);

  EXPECT_TRUE(connected) << failure;
  EXPECT_TRUE(logon.GetSSHConnection().Active());
  // The params must follow the new tunnel's local port.
  EXPECT_EQ(logon.GetConnectionParams().Port, logon.GetSSHConnection().LocalPort);
  EXPECT_EQ(logon.GetConnection().QueryScalar("SELECT DATABASE()"), schema_);
}

}  // namespace
}  // namespace ferrox

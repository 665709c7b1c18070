/*
 * Exercises TSSHConnection against the test sshd that GetSshServer describes. A tunnel listens on
 * a local port from 4217 upward and forwards each accepted connection through the SSH server to
 * DestPort. Tests drive the local end with raw sockets, using EchoServer and StreamServer as
 * destinations. They check data integrity, CPU use while stalled, keep-alive loss, choice and
 * release of the local port, login failures, and host-key checks against the program's own
 * known_hosts, OpenSSH's user file and an optional prompt. The fixture gives each test its own
 * home directory and holds LocalPortsLock.
 */
#include "logon/ssh_connection.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "log/log.h"
#include "log/log_appender.h"
#include "logon/known_hosts.h"
#include "logon/ssh_test_server.h"
#include "platform/error.h"
#include "support/test_env.h"

namespace ferrox {
namespace {

using testing::EchoServer;
using testing::Listener;
using testing::LocalPortsLock;
using testing::ReadFileText;
using testing::ScopedHome;
using testing::SshServer;
using testing::StreamServer;
using testing::WriteFileText;

using testing::ErrorOf;

/// Sends data on a fresh connection through the tunnel while reading what comes back, then
/// closes the sending side and reads until the far end closes; returns what came back.
std::string RoundTrip(int localPort, const std::string& data) {
  const int fd = testing::ConnectLocal(localPort);
  // The returned text then fails any equality check rather than ending the test.
  if (fd < 0) return "(no connection)";
  // Sending runs on its own thread so that a large payload cannot deadlock against unread replies
  // filling the buffers. Shutting down the write side tells the far end that no more data is
  // coming.
  std::thread writer([&] {
    size_t done = 0;
    while (done < data.size()) {
      const ssize_t sent = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
      if (sent <= 0) break;
      done += static_cast<size_t>(sent);
    }
    shutdown(fd, SHUT_WR);
  });
  std::string received;
  std::vector<char> buffer(65536);
  for (;;) {
    const ssize_t got = recv(fd, buffer.data(), buffer.size(), 0);
    // Zero means the far end closed, and a negative value is an error; both end the read.
    if (got <= 0) break;
    received.append(buffer.data(), static_cast<size_t>(got));
  }
  // The writer uses fd and data by reference, so it is joined before fd is closed and the function
  // returns.
  writer.join();
  close(fd);
  return received;
}

/// CPU seconds this process has used so far, all its threads together.
double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // User and system time are summed; microseconds become fractions of a second, so 1 s plus 250000
  // us gives 1.25.
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

/// Reads size bytes of a StreamServer's flood and checks they continue its numbering from
/// position on; returns the position after them, or -1 when the stream broke or went wrong.
long long ReadFlood(int fd, long long position, size_t size) {
  std::vector<char> buffer(65536);
  size_t done = 0;
  while (done < size) {
    // The read never asks for more than is still wanted, so bytes past size stay queued for the
    // next call.
    const ssize_t got = recv(fd, buffer.data(), std::min(buffer.size(), size - done), 0);
    if (got <= 0) return -1;
    for (ssize_t i = 0; i < got; ++i) {
      // Byte n of the flood must equal n mod 251: position 251 expects 0 and position 252 expects
      // 1.
      if (static_cast<unsigned char>(buffer[i]) != position++ % 251) return -1;
    }
    done += static_cast<size_t>(got);
  }
  return position;
}

/// Sends on fd until nothing more is taken for half a second; returns the bytes sent.
size_t SendUntilStalled(int fd) {
  const std::string chunk(65536, 'x');
  size_t total = 0;
  auto lastProgress = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - lastProgress < std::chrono::milliseconds(500)) {
    // MSG_DONTWAIT returns at once when the buffers are full, so the half-second clock can run
    // out. MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE.
    const ssize_t sent = send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      total += static_cast<size_t>(sent);
      lastProgress = std::chrono::steady_clock::now();
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  return total;
}

std::string RandomBytes(size_t size, unsigned seed) {
  // A fixed seed makes each payload repeatable, and different seeds keep the payloads distinct.
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

class SSHConnectionTest : public ::testing::Test {
 protected:
  // A missing server or an unreadable host key stops every test in the fixture at this point.
  void SetUp() override {
    server_ = testing::GetSshServer();
    ASSERT_FALSE(server_.Host.empty());
    hostKey_ = testing::ReadPublicKey(server_.HostKeyFile);
    ASSERT_FALSE(hostKey_.Base64.empty());
  }

  // The host and port in the form that known_hosts files use to name the server.
  std::string KeyName() const { return TKnownHosts::EntryName(server_.Host, server_.Port); }

  /// The server's key as accepted in an earlier run.
  void TrustServerKey(TSSHConnection& tunnel) const {
    // Writing the key into the program's own store means no prompt is needed and no unknown-key
    // error occurs.
    tunnel.KeyStorage().Store(KeyName(), hostKey_);
  }

  /// A tunnel to the test sshd forwarding to destPort.
  void Configure(TSSHConnection& tunnel, int destPort) const {
    tunnel.Host = server_.Host;
    tunnel.Port = server_.Port;
    tunnel.User = server_.User;
    tunnel.Password = server_.Password;
    tunnel.DestPort = destPort;
  }

  // Each test gets its own home directory, so known_hosts files from other tests or from the user
  // are never seen.
  ScopedHome home_;
  LocalPortsLock portsLock_;
  SshServer server_;
  TServerKey hostKey_;
};

TEST_F(SSHConnectionTest, NewTunnelIsClosedStartsAt4217AndKeepsKeysInTheAppDataFolder) {
  TSSHConnection tunnel;
  EXPECT_FALSE(tunnel.Active());
  EXPECT_EQ(tunnel.LocalPort, 4217);
  EXPECT_EQ(tunnel.AuthenticationKind, "Password");
  EXPECT_EQ(tunnel.Port, 0);
  // The key folder lives under the home's configuration directory.
  const auto folder = home_.ConfigDir() / "MysqlFerrox";
  // The folder is made only when a key is kept, so an unusable home does not stop a logon.
  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_EQ(tunnel.KeyStorage().StoreFile(), (folder / "known_hosts").string());
  EXPECT_EQ(tunnel.KeyStorage().UserFile(), (home_.Path() / ".ssh/known_hosts").string());
  tunnel.Disconnect();
  EXPECT_FALSE(tunnel.Active());
}

TEST_F(SSHConnectionTest, KeyFolderThatCannotBeCreatedFailsOnlyKeepingAKey) {
  const std::string blocker = (home_.Path() / "blocker").string();
  WriteFileText(blocker, "a file where the folder should be");
  // The configuration directory is pointed at a regular file, so the folder below it cannot be
  // made.
  setenv("XDG_CONFIG_HOME", blocker.c_str(), 1);
  TSSHConnection tunnel;
  // Building the tunnel still works; the failure appears only when a key has to be stored.
  EXPECT_EQ(ErrorOf([&] { tunnel.KeyStorage().Store(KeyName(), hostKey_); }),
            "Cannot create \"" + blocker + "/MysqlFerrox\"");
}

TEST_F(SSHConnectionTest, ForwardsSeveralConnectionsWithLargeTransfersBothWays) {
  EchoServer echo;
  TSSHConnection tunnel;
  Configure(tunnel, echo.Port());
  TrustServerKey(tunnel);
  tunnel.Connect();
  ASSERT_TRUE(tunnel.Active());

  // Each client sends while it receives, so neither direction may wait for the other.
  const size_t sizes[] = {1, 100000, 3 * 1024 * 1024, 5 * 1024 * 1024};
  // received is sized beforehand, so each client thread writes only its own slot.
  std::vector<std::string> sent, received(std::size(sizes));
  for (size_t i = 0; i < std::size(sizes); ++i) sent.push_back(RandomBytes(sizes[i], i + 1));
  std::vector<std::thread> clients;
  for (size_t i = 0; i < sent.size(); ++i) {
    // i is captured by value, so each thread keeps its own index after the loop moves on.
    clients.emplace_back([&, i] { received[i] = RoundTrip(tunnel.LocalPort, sent[i]); });
  }
  for (auto& client : clients) client.join();
  for (size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(received[i].size(), sent[i].size()) << i;
    // EXPECT_TRUE is used so that a mismatch does not print megabytes of both payloads.
    EXPECT_TRUE(received[i] == sent[i]) << i;
  }
  // The tunnel goes on serving after those connections have ended.
  EXPECT_EQ(RoundTrip(tunnel.LocalPort, "again"), "again");
  EXPECT_TRUE(tunnel.Active());
}

TEST_F(SSHConnectionTest, IdleOrStalledConnectionCostsNoCpu) {
  // A forwarding thread that polled for what it cannot deliver would burn a core for as long
  // as a reader stalls: the source's reader does whenever the target is slow.
  enum class Traffic { None, LocalReaderStalls, FarReaderStalls };
  const struct {
    const char* name;
    Traffic traffic;
  } cases[] = {{"idle connection", Traffic::None},
               {"local client stops reading a flood", Traffic::LocalReaderStalls},
               {"far end stops reading what the client sends", Traffic::FarReaderStalls}};
  for (const auto& c : cases) {
    // A flood lets the local reader fall behind. A silent server never reads, which stalls data
    // sent toward it.
    StreamServer server(c.traffic == Traffic::LocalReaderStalls ? StreamServer::Mode::Flood
                                                                : StreamServer::Mode::Silent);
    TSSHConnection tunnel;
    Configure(tunnel, server.Port());
    TrustServerKey(tunnel);
    tunnel.Connect();
    const int fd = testing::ConnectLocal(tunnel.LocalPort);
    ASSERT_GE(fd, 0) << c.name;
    long long position = 0;
    if (c.traffic == Traffic::LocalReaderStalls) {
      // Reads 4 MiB (4 << 20 bytes) to prove the flood is flowing before the reader stops.
      position = ReadFlood(fd, 0, 4 << 20);
      ASSERT_GT(position, 0) << c.name;
    } else if (c.traffic == Traffic::FarReaderStalls) {
      EXPECT_GT(SendUntilStalled(fd), 0u) << c.name;
    }
    // Every buffer on the way fills up, then nothing can move.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const double before = ProcessCpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double used = ProcessCpuSeconds() - before;
    // 0.2 CPU seconds over 2 s is 10% of one core for the whole process.
    EXPECT_LT(used, 0.2) << c.name << ": CPU seconds over a 2 s stall";
    EXPECT_TRUE(tunnel.Active()) << c.name;
    if (c.traffic == Traffic::LocalReaderStalls) {
      // Once the client reads again the stream goes on where it stopped, nothing lost.
      EXPECT_GT(ReadFlood(fd, position, 4 << 20), position) << c.name;
    }
    close(fd);
  }
}

TEST_F(SSHConnectionTest, QuietHealthyServerKeepsTheTunnel) {
  // Nothing moves while the client stalls, but the server answers the keep-alives: the tunnel
  // must not take a quiet server for a gone one.
  StreamServer server(StreamServer::Mode::Flood);
  TSSHConnection tunnel;
  Configure(tunnel, server.Port());
  TrustServerKey(tunnel);
  // With 1 s intervals and at most 2 missed answers, a dead server would be noticed after about 2
  // s. The 5 s wait below is well past that.
  tunnel.KeepAliveSeconds = 1;
  tunnel.KeepAliveCountMax = 2;
  tunnel.Connect();
  const int fd = testing::ConnectLocal(tunnel.LocalPort);
  ASSERT_GE(fd, 0);
  const long long position = ReadFlood(fd, 0, 1 << 20);
  ASSERT_GT(position, 0);
  std::this_thread::sleep_for(std::chrono::seconds(5));
  EXPECT_TRUE(tunnel.Active()) << tunnel.LostReason();
  EXPECT_EQ(tunnel.LostReason(), "");
  EXPECT_GT(ReadFlood(fd, position, 1 << 20), position);
  close(fd);
}

TEST_F(SSHConnectionTest, SilentServerEndsTheTunnelAndItsConnectionsWithTheReason) {
  EchoServer echo;
  // Session processes that already exist are recorded, so only those started by this tunnel are
  // stopped later.
  const std::set<pid_t> before = testing::SshdSessionProcesses();
  TSSHConnection tunnel;
  Configure(tunnel, echo.Port());
  TrustServerKey(tunnel);
  tunnel.Side = "source";
  tunnel.KeepAliveSeconds = 1;
  tunnel.KeepAliveCountMax = 2;
  tunnel.Connect();
  const int fd = testing::ConnectLocal(tunnel.LocalPort);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(send(fd, "ping", 4, MSG_NOSIGNAL), 4);
  char reply[4] = {};
  // One echo round trip proves the tunnel and its sshd session are up before they are frozen.
  ASSERT_EQ(recv(fd, reply, sizeof reply, MSG_WAITALL), 4);
  std::set<pid_t> caused;
  for (const pid_t pid : testing::SshdSessionProcesses()) {
    if (!before.count(pid)) caused.insert(pid);
  }
  ASSERT_FALSE(caused.empty());
  // The new sessions stay stopped while frozen lives, so the server falls silent without closing
  // the connection.
  const testing::StoppedProcesses frozen(caused);
  // The client, waiting for an answer, sees its connection end once the tunnel gives up.
  ASSERT_EQ(send(fd, "more", 4, MSG_NOSIGNAL), 4);
  pollfd wait{fd, POLLIN, 0};
  // The wait is bounded at 20 s; the tunnel should give up after two 1 s keep-alive intervals.
  ASSERT_EQ(poll(&wait, 1, 20000), 1);
  EXPECT_LE(recv(fd, reply, sizeof reply, 0), 0);
  close(fd);
  EXPECT_FALSE(tunnel.Active());
  // Side names the tunnel in the reason. The 2 seconds are KeepAliveSeconds 1 times
  // KeepAliveCountMax 2.
  EXPECT_EQ(tunnel.LostReason(), "The SSH tunnel of the source to " + server_.Host + ":" +
                                     std::to_string(server_.Port) +
                                     " is lost: the SSH server did not answer for 2 seconds (2 "
                                     "keep-alive intervals).");
}

TEST_F(SSHConnectionTest, DisconnectEndsForwardedConnectionsAndFreesThePort) {
  EchoServer echo;
  TSSHConnection tunnel;
  Configure(tunnel, echo.Port());
  TrustServerKey(tunnel);
  tunnel.Connect();
  const int fd = testing::ConnectLocal(tunnel.LocalPort);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(send(fd, "ping", 4, MSG_NOSIGNAL), 4);
  char reply[4] = {};
  ASSERT_EQ(recv(fd, reply, sizeof reply, MSG_WAITALL), 4);

  // Disconnect must end the forwarded connection too, which the poll for end-of-stream below
  // checks.
  tunnel.Disconnect();
  EXPECT_FALSE(tunnel.Active());
  pollfd wait{fd, POLLIN, 0};
  ASSERT_EQ(poll(&wait, 1, 5000), 1);
  EXPECT_LE(recv(fd, reply, sizeof reply, 0), 0);
  close(fd);
  EXPECT_FALSE(testing::Reachable("127.0.0.1", tunnel.LocalPort));
  // The port is free for the next tunnel.
  TSSHConnection next;
  Configure(next, echo.Port());
  // The new tunnel asks for the same port and must get exactly that one.
  next.LocalPort = tunnel.LocalPort;
  next.Connect();
  EXPECT_EQ(next.LocalPort, tunnel.LocalPort);
  EXPECT_EQ(RoundTrip(next.LocalPort, "pong"), "pong");
}

TEST_F(SSHConnectionTest, LostTunnelHoldsItsLocalPortUntilClosed) {
  // A client of a lost tunnel that connects again (a window reconnecting) must be refused, not
  // reach another tunnel, to another server, that took the port the lost one let go.
  EchoServer echo;
  const std::set<pid_t> before = testing::SshdSessionProcesses();
  TSSHConnection lost;
  Configure(lost, echo.Port());
  TrustServerKey(lost);
  lost.Connect();
  ASSERT_EQ(RoundTrip(lost.LocalPort, "ping"), "ping");
  for (const pid_t pid : testing::SshdSessionProcesses()) {
    // Only sessions this tunnel caused are killed, which cuts the server side without touching
    // others.
    if (!before.count(pid)) kill(pid, SIGKILL);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The tunnel is polled for up to 30 s until it notices the loss.
  while (lost.Active() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_FALSE(lost.Active());
  const int port = lost.LocalPort;
  EXPECT_FALSE(testing::Reachable("127.0.0.1", port));
  // Another tunnel starting its search there, as another program's does, moves on; so does any
  // other listener.
  TSSHConnection next;
  Configure(next, echo.Port());
  next.LocalPort = port;
  next.Connect();
  EXPECT_NE(next.LocalPort, port);
  // A Port of 0 means the listener could not bind, because the lost tunnel still holds the port.
  EXPECT_EQ(Listener(port).Port(), 0);
  EXPECT_FALSE(testing::Reachable("127.0.0.1", port));

  // Only an explicit Disconnect lets the port go, after which a new listener binds it.
  lost.Disconnect();
  const Listener freed(port);
  EXPECT_EQ(freed.Port(), port);
}

TEST_F(SSHConnectionTest, RefusedDestinationEndsOnlyThatConnection) {
  Listener closedPort(0);
  // Binding to port 0 yields a free port; closing it leaves a port on which nothing listens.
  const int unused = closedPort.Port();
  closedPort.Close();
  TSSHConnection tunnel;
  Configure(tunnel, unused);
  TrustServerKey(tunnel);
  tunnel.Connect();
  // The refused destination closes only this forwarded connection, so nothing comes back.
  EXPECT_EQ(RoundTrip(tunnel.LocalPort, "nobody listens"), "");
  EXPECT_TRUE(tunnel.Active());
}

TEST_F(SSHConnectionTest, BusyLocalPortMovesTheTunnelToTheNext) {
  // Two neighbouring free ports in the range, so other programs' ports do not disturb the test.
  int first = 0;
  // Stopping before 4236 keeps port+1 within the range of twenty ports. The listeners are released
  // at the end of each pass.
  for (int port = TSSHConnection::kFirstLocalPort; port < 4236 && first == 0; ++port) {
    Listener a(port), b(port + 1);
    if (a.Port() && b.Port()) first = port;
  }
  ASSERT_NE(first, 0);
  EchoServer echo;
  TSSHConnection tunnel;
  Configure(tunnel, echo.Port());
  TrustServerKey(tunnel);
  tunnel.LocalPort = first;
  {
    Listener busy(first);
    ASSERT_EQ(busy.Port(), first);
    tunnel.Connect();
    // The busy first port is skipped and the tunnel takes the next one.
    EXPECT_EQ(tunnel.LocalPort, first + 1);
    EXPECT_EQ(RoundTrip(tunnel.LocalPort, "moved"), "moved");
  }
  // A later connect starts from the port chosen last, even though the first one is free again.
  tunnel.Disconnect();
  tunnel.Connect();
  // LocalPort keeps the port chosen last, so a new connect starts its search there.
  EXPECT_EQ(tunnel.LocalPort, first + 1);
}

TEST_F(SSHConnectionTest, TwentyBusyPortsGiveThePortMessage) {
  std::vector<std::unique_ptr<Listener>> busy;
  // Occupies all twenty ports of the range, 4217 to 4236.
  for (int port = 4217; port <= 4236; ++port) busy.push_back(std::make_unique<Listener>(port));
  // A port 4237 that is free must not be used: only twenty ports are tried.
  Listener next(4237);
  next.Close();
  TSSHConnection tunnel;
  Configure(tunnel, 3306);
  TrustServerKey(tunnel);
  tunnel.Side = "target";
  TMemoryLogAppender log;
  // The appender captures what the tunnel logs; it is removed before the checks.
  GetLogger("Global").AddAppender(&log);
  EXPECT_EQ(ErrorOf([&] { tunnel.Connect(); }),
            "Can not use SSH tunneling: bing listen port error.");
  GetLogger("Global").RemoveAppender(&log);
  // The message keeps its words; the log says which side and which ports were tried.
  EXPECT_NE(log.GetText().find("No free local port for the SSH tunnel of the target: ports "
                               "4217 to 4236 of 127.0.0.1 are all in use."),
            std::string::npos)
      << log.GetText();
  EXPECT_FALSE(tunnel.Active());
  // After a failed search, LocalPort stays at its starting value.
  EXPECT_EQ(tunnel.LocalPort, 4217);
}

TEST_F(SSHConnectionTest, WrongPasswordFailsClearly) {
  TSSHConnection tunnel;
  Configure(tunnel, 3306);
  TrustServerKey(tunnel);
  tunnel.Password = "not the password";
  EXPECT_EQ(ErrorOf([&] { tunnel.Connect(); }),
            "SSH login to " + server_.Host + ":" + std::to_string(server_.Port) +
                " failed: the server refused the password of user \"" + server_.User + "\".");
  EXPECT_FALSE(tunnel.Active());
  // A failed login must leave nothing listening on the local port.
  EXPECT_FALSE(testing::Reachable("127.0.0.1", tunnel.LocalPort));
}

TEST_F(SSHConnectionTest, UnreachableServerFailsWithTheReason) {
  Listener closedPort(0);
  const int unused = closedPort.Port();
  closedPort.Close();
  TSSHConnection tunnel;
  Configure(tunnel, 3306);
  // Only the SSH port points at the closed port; the host stays the test server's.
  tunnel.Port = unused;
  const std::string message = ErrorOf([&] { tunnel.Connect(); });
  // rfind with 0 as its start tests that the message begins with this prefix. The system's reason
  // follows it.
  EXPECT_EQ(message.rfind(
                "Cannot connect to the SSH server 127.0.0.1:" + std::to_string(unused) + ": ", 0),
            0u)
      << message;
  EXPECT_NE(message.find("refused"), std::string::npos) << message;
}

TEST_F(SSHConnectionTest, UnknownKeyIsRefusedWithoutAPromptAndLogged) {
  TMemoryLogAppender log;
  GetLogger("Global").AddAppender(&log);
  TSSHConnection tunnel;
  Configure(tunnel, 3306);
  // With no stored key and no prompt, Connect must refuse instead of asking.
  const std::string message = ErrorOf([&] { tunnel.Connect(); });
  GetLogger("Global").RemoveAppender(&log);

  const std::string expected = "The SSH server key of " + KeyName() + " (fingerprint " +
                               KeyFingerprint(hostKey_) + ") is not known";
  EXPECT_EQ(message.rfind(expected, 0), 0u) << message;
  EXPECT_NE(log.GetText().find(expected), std::string::npos) << log.GetText();
  EXPECT_FALSE(tunnel.Active());
  // A refused key must not create the program's own key file.
  EXPECT_FALSE(std::filesystem::exists(tunnel.KeyStorage().StoreFile()));
}

TEST_F(SSHConnectionTest, KeyTrustedByOpenSSHIsAccepted) {
  const struct {
    const char* name;
    bool hashed;
  } cases[] = {{"plain host name", false}, {"hashed host name", true}};
  for (const auto& c : cases) {
    const auto sshDir = home_.Path() / ".ssh";
    std::filesystem::create_directories(sshDir);
    const std::string file = (sshDir / "known_hosts").string();
    WriteFileText(file, KeyName() + " " + hostKey_.Type + " " + hostKey_.Base64 + "\n");
    if (c.hashed) {
      // ssh-keygen -H rewrites the host names in hashed form, which then start with "|1|".
      ASSERT_EQ(std::system(("ssh-keygen -q -H -f " + file + " >/dev/null 2>&1").c_str()), 0);
      ASSERT_EQ(ReadFileText(file).rfind("|1|", 0), 0u);
    }
    TSSHConnection tunnel;
    Configure(tunnel, 3306);
    // ErrorOf returns "(no exception)" when the call throws nothing.
    EXPECT_EQ(ErrorOf([&] { tunnel.Connect(); }), "(no exception)") << c.name;
    EXPECT_TRUE(tunnel.Active()) << c.name;
    // Trusting what OpenSSH trusts adds nothing to the program's own file.
    EXPECT_FALSE(std::filesystem::exists(tunnel.KeyStorage().StoreFile())) << c.name;
  }
}

TEST_F(SSHConnectionTest, ServerPresentsTheKeyTypeOnFile) {
  // The server has an Ed25519 and an RSA key; OpenSSH's file knows it by the RSA key only.
  const TServerKey rsa = testing::ReadPublicKey(server_.HostRsaKeyFile);
  ASSERT_EQ(rsa.Type, "ssh-rsa");
  const auto sshDir = home_.Path() / ".ssh";
  std::filesystem::create_directories(sshDir);
  // The user file names only the RSA key, so the connection must still succeed.
  WriteFileText((sshDir / "known_hosts").string(),
                KeyName() + " " + rsa.Type + " " + rsa.Base64 + "\n");
  TSSHConnection tunnel;
  Configure(tunnel, 3306);
  EXPECT_EQ(ErrorOf([&] { tunnel.Connect(); }), "(no exception)");
  EXPECT_TRUE(tunnel.Active());
}

TEST_F(SSHConnectionTest, KeyAcceptedByThePromptIsStoredAndNotAskedAgain) {
  std::vector<TServerKeyQuestion> questions;
  {
    TSSHConnection tunnel;
    Configure(tunnel, 3306);
    tunnel.SetServerKeyPrompt([&](const TServerKeyQuestion& question) {
      questions.push_back(question);
      return true;
    });
    tunnel.Connect();
    EXPECT_TRUE(tunnel.Active());
  }
  ASSERT_EQ(questions.size(), 1u);
  const std::string fingerprint = KeyFingerprint(hostKey_);
  EXPECT_EQ(questions[0].KeyName, KeyName());
  EXPECT_EQ(questions[0].Fingerprint, fingerprint);
  // 256 is the size of the host key read in SetUp.
  EXPECT_EQ(questions[0].Bits, 256);
  EXPECT_EQ(questions[0].Text,
            "The authenticity of server can not be verified.\r\n"
            "Fingerprint for the key received from server: " +
                fingerprint +
                ".\r\nKey length: 256 bits.\r\nAre you sure you want to continue connecting?");

  // The next run trusts the stored key, with or without anyone to ask.
  TSSHConnection later;
  Configure(later, 3306);
  // The accepted key is stored as one known_hosts line of name, type and base64.
  EXPECT_EQ(ReadFileText(later.KeyStorage().StoreFile()),
            KeyName() + " " + hostKey_.Type + " " + hostKey_.Base64 + "\n");
  later.Connect();
  EXPECT_TRUE(later.Active());
  later.SetServerKeyPrompt([&](const TServerKeyQuestion& question) {
    questions.push_back(question);
    return true;
  });
  later.Connect();
  // The stored key is trusted even with a prompt set, so no second question is asked.
  EXPECT_EQ(questions.size(), 1u);
}

TEST_F(SSHConnectionTest, KeyRefusedByThePromptLeavesTheTunnelClosed) {
  TSSHConnection tunnel;
  Configure(tunnel, 3306);
  tunnel.SetServerKeyPrompt([](const TServerKeyQuestion&) { return false; });
  EXPECT_EQ(ErrorOf([&] { tunnel.Connect(); }), "The SSH server key of " + KeyName() +
                                                    " (fingerprint " + KeyFingerprint(hostKey_) +
                                                    ") was not accepted.");
  EXPECT_FALSE(tunnel.Active());
  EXPECT_FALSE(std::filesystem::exists(tunnel.KeyStorage().StoreFile()));
}

TEST_F(SSHConnectionTest, ChangedKeyIsRefusedEverywhereNamingBothFingerprints) {
  const TServerKey other = testing::ReadPublicKey(server_.OtherKeyFile);
  const std::string line = KeyName() + " " + other.Type + " " + other.Base64 + "\n";
  const struct {
    const char* name;
    bool inUserFile;
  } cases[] = {{"accepted earlier", false}, {"in OpenSSH's file", true}};
  for (const auto& c : cases) {
    // A fresh home for each case keeps one case's file out of the other. The tunnel is built after
    // it, so StoreFile and UserFile point into that home.
    ScopedHome home;
    TSSHConnection tunnel;
    std::string file = tunnel.KeyStorage().StoreFile();
    if (c.inUserFile) file = tunnel.KeyStorage().UserFile();
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    WriteFileText(file, line);
    Configure(tunnel, 3306);
    bool asked = false;
    // Setting asked records any question; a changed key must be refused before the prompt is
    // reached.
    tunnel.SetServerKeyPrompt([&](const TServerKeyQuestion&) { return asked = true; });
    TMemoryLogAppender log;
    GetLogger("Global").AddAppender(&log);
    const std::string message = ErrorOf([&] { tunnel.Connect(); });
    GetLogger("Global").RemoveAppender(&log);

    EXPECT_EQ(message.rfind("WARNING: the SSH server key of " + KeyName() + " has changed", 0), 0u)
        << message;
    EXPECT_NE(message.find(KeyFingerprint(other)), std::string::npos) << c.name;
    EXPECT_NE(message.find(KeyFingerprint(hostKey_)), std::string::npos) << c.name;
    EXPECT_NE(message.find(file), std::string::npos) << c.name;
    EXPECT_NE(log.GetText().find(message), std::string::npos) << c.name;
    EXPECT_FALSE(asked) << c.name;
    EXPECT_FALSE(tunnel.Active()) << c.name;
    // The old line is left as it was, and the changed key is not written.
    EXPECT_EQ(ReadFileText(file), line) << c.name;
  }
}

TEST_F(SSHConnectionTest, LocalEndIsReachableOn127001Only) {
  EchoServer echo;
  TSSHConnection tunnel;
  Configure(tunnel, echo.Port());
  TrustServerKey(tunnel);
  tunnel.Connect();
  const int port = tunnel.LocalPort;
  EXPECT_TRUE(testing::Reachable("127.0.0.1", port));

  // The listening socket is bound to 127.0.0.1 itself, not to every address.
  char hexPort[8];
  // The port as four upper-case hex digits, as /proc/net/tcp shows it; for example 4217 is "1079".
  std::snprintf(hexPort, sizeof hexPort, "%04X", port);
  int listening = 0;
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    std::ifstream in(table);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream fields(line);
      std::string slot, local, remote, state;
      fields >> slot >> local >> remote >> state;
      // State "0A" is a listening socket in /proc/net/tcp. The last four hex digits of the local
      // address are the port.
      if (state != "0A" || local.substr(local.size() - 4) != hexPort) continue;
      ++listening;
      EXPECT_EQ(local, std::string("0100007F:") + hexPort) << table;
    }
  }
  // Exactly one listener across IPv4 and IPv6 rules out a second, wildcard socket on that port.
  EXPECT_EQ(listening, 1);

  // No other address of this machine answers on that port.
  std::vector<std::string> others = {"127.0.0.2", "::1"};
  ifaddrs* addresses = nullptr;
  if (getifaddrs(&addresses) == 0) {
    for (ifaddrs* a = addresses; a; a = a->ifa_next) {
      if (!a->ifa_addr) continue;
      char text[INET6_ADDRSTRLEN] = {};
      if (a->ifa_addr->sa_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr, text,
                  sizeof text);
      } else if (a->ifa_addr->sa_family == AF_INET6 &&
                 !IN6_IS_ADDR_LINKLOCAL(&reinterpret_cast<sockaddr_in6*>(a->ifa_addr)->sin6_addr)) {
        inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(a->ifa_addr)->sin6_addr, text,
                  sizeof text);
      }
      if (*text && std::string(text) != "127.0.0.1") others.push_back(text);
    }
    freeifaddrs(addresses);
  }
  for (const auto& address : others) {
    EXPECT_FALSE(testing::Reachable(address, port)) << address;
  }
}

}  // namespace
}  // namespace ferrox

#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "logon/known_hosts.h"
#include "logon/ssh_connection.h"

namespace ferrox::testing {

/// Where the test sshd started by the test command listens (scripts/test-sshd.sh).
struct SshServer {
  std::string Host;
  int Port = 0;
  std::string User;
  std::string Password;
  /// The server's host public key files (ed25519, rsa), and an ed25519 key it does not use.
  std::string HostKeyFile;
  std::string HostRsaKeyFile;
  std::string OtherKeyFile;
};

/// Reads the sshd's address; fails the calling test when it is not running.
inline SshServer GetSshServer() {
  std::ifstream in(FERROX_TEST_SSHD_ENV);
  if (!in) {
    ADD_FAILURE() << "The test sshd is not running (no " << FERROX_TEST_SSHD_ENV
                  << "); run the tests through ctest, which starts it.";
    return {};
  }
  std::map<std::string, std::string> values;
  std::string line;
  while (std::getline(in, line)) {
    const auto eq = line.find('=');
    if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  SshServer server;
  server.Host = values["FERROX_TEST_SSH_HOST"];
  server.Port = std::atoi(values["FERROX_TEST_SSH_PORT"].c_str());
  server.User = values["FERROX_TEST_SSH_USER"];
  server.Password = values["FERROX_TEST_SSH_PASSWORD"];
  server.HostKeyFile = values["FERROX_TEST_SSH_HOST_KEY"];
  server.HostRsaKeyFile = values["FERROX_TEST_SSH_HOST_RSA_KEY"];
  server.OtherKeyFile = values["FERROX_TEST_SSH_OTHER_KEY"];
  return server;
}

/// The key of an OpenSSH public key file ("type base64 comment").
inline TServerKey ReadPublicKey(const std::string& file) {
  std::ifstream in(file);
  TServerKey key;
  in >> key.Type >> key.Base64;
  return key;
}

/// Holds the tunnel's local port range for one test, across processes too (other build
/// folders may run the same tests at the same time).
class LocalPortsLock {
 public:
  LocalPortsLock() : fd_(open("/tmp/ferrox-ssh-local-ports.lock", O_CREAT | O_RDWR, 0666)) {
    if (fd_ >= 0) flock(fd_, LOCK_EX);
  }
  ~LocalPortsLock() {
    if (fd_ >= 0) close(fd_);
  }
  LocalPortsLock(const LocalPortsLock&) = delete;
  LocalPortsLock& operator=(const LocalPortsLock&) = delete;

 private:
  int fd_;
};

/// A listening socket on address:port (port 0: one the system picks); Port() is 0 when the
/// port could not be taken.
class Listener {
 public:
  explicit Listener(int port, const char* address = "127.0.0.1") {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // As servers do, so a port whose last connections linger in TIME_WAIT can be taken.
    const int on = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address, &a.sin_addr);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd_, 64) != 0) {
      close(fd_);
      fd_ = -1;
      return;
    }
    socklen_t length = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length);
    port_ = ntohs(a.sin_port);
  }
  ~Listener() { Close(); }
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  int Port() const { return port_; }
  int Fd() const { return fd_; }
  void Close() {
    if (fd_ >= 0) {
      shutdown(fd_, SHUT_RDWR);
      close(fd_);
    }
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

/// Whether something accepts TCP connections on address:port (IPv4 or IPv6 text).
inline bool Reachable(const std::string& address, int port) {
  sockaddr_storage storage{};
  socklen_t length = 0;
  int family = AF_INET;
  if (address.find(':') != std::string::npos) {
    auto* a6 = reinterpret_cast<sockaddr_in6*>(&storage);
    a6->sin6_family = family = AF_INET6;
    a6->sin6_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET6, address.c_str(), &a6->sin6_addr) != 1) return false;
    length = sizeof *a6;
  } else {
    auto* a4 = reinterpret_cast<sockaddr_in*>(&storage);
    a4->sin_family = AF_INET;
    a4->sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, address.c_str(), &a4->sin_addr) != 1) return false;
    length = sizeof *a4;
  }
  const int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&storage), length) == 0;
  close(fd);
  return ok;
}

/// A connected TCP socket to 127.0.0.1:port, or -1.
inline int ConnectLocal(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

/// A TCP server on 127.0.0.1 that sends back everything it receives and closes a connection
/// once the client has closed its sending side and all was echoed.
class EchoServer {
 public:
  EchoServer() : listener_(0) {
    thread_ = std::thread([this] { Serve(); });
  }
  ~EchoServer() {
    stop_ = true;
    listener_.Close();
    thread_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& worker : workers_) worker.join();
  }
  EchoServer(const EchoServer&) = delete;
  EchoServer& operator=(const EchoServer&) = delete;

  int Port() const { return listener_.Port(); }

 private:
  void Serve() {
    while (!stop_) {
      const int client = accept4(listener_.Fd(), nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) return;
      std::lock_guard<std::mutex> lock(mutex_);
      workers_.emplace_back([client] {
        std::vector<char> buffer(65536);
        for (;;) {
          const ssize_t got = recv(client, buffer.data(), buffer.size(), 0);
          if (got <= 0) break;
          ssize_t done = 0;
          while (done < got) {
            const ssize_t sent = send(client, buffer.data() + done, got - done, MSG_NOSIGNAL);
            if (sent <= 0) break;
            done += sent;
          }
        }
        close(client);
      });
    }
  }

  Listener listener_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<std::thread> workers_;
  std::thread thread_;
};

/// A TCP server on 127.0.0.1 that sends each client an endless, numbered byte stream (byte i is
/// i % 251) for as long as the client takes it, or that never reads from its clients nor sends
/// anything (Mode::Silent), so a test can stall either end of a forwarded connection.
class StreamServer {
 public:
  enum class Mode { Flood, Silent };

  explicit StreamServer(Mode mode) : mode_(mode), listener_(0) {
    thread_ = std::thread([this] { Serve(); });
  }
  ~StreamServer() {
    stop_ = true;
    listener_.Close();
    thread_.join();
    std::lock_guard<std::mutex> lock(mutex_);
    for (const int client : clients_) shutdown(client, SHUT_RDWR);
    for (auto& worker : workers_) worker.join();
    for (const int client : clients_) close(client);
  }
  StreamServer(const StreamServer&) = delete;
  StreamServer& operator=(const StreamServer&) = delete;

  int Port() const { return listener_.Port(); }

 private:
  void Serve() {
    while (!stop_) {
      const int client = accept4(listener_.Fd(), nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) return;
      std::lock_guard<std::mutex> lock(mutex_);
      clients_.push_back(client);
      if (mode_ == Mode::Silent) continue;
      workers_.emplace_back([this, client] {
        std::vector<char> chunk(65536);
        size_t position = 0;
        while (!stop_) {
          for (char& c : chunk) c = static_cast<char>(position++ % 251);
          size_t done = 0;
          while (done < chunk.size()) {
            const ssize_t sent =
                send(client, chunk.data() + done, chunk.size() - done, MSG_NOSIGNAL);
            if (sent <= 0) return;
            done += static_cast<size_t>(sent);
          }
        }
      });
    }
  }

  Mode mode_;
  Listener listener_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<int> clients_;
  std::vector<std::thread> workers_;
  std::thread thread_;
};

/// The processes below the test sshd's listener (one per SSH connection and its children), by
/// the listener's PID file; a test tells its own from the set before it connected.
inline std::set<pid_t> SshdSessionProcesses() {
  const std::filesystem::path pidFile =
      std::filesystem::path(FERROX_TEST_SSHD_ENV).parent_path() / "sshd.pid";
  pid_t listener = 0;
  std::ifstream(pidFile) >> listener;
  std::map<pid_t, pid_t> parents;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::string stat;
    std::getline(in, stat);
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    std::string state;
    pid_t parent = 0;
    rest >> state >> parent;
    parents[std::atoi(name.c_str())] = parent;
  }
  std::set<pid_t> below;
  if (listener <= 0) return below;
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [pid, parent] : parents) {
      if ((parent == listener || below.count(parent)) && below.insert(pid).second) grew = true;
    }
  }
  return below;
}

/// sshd session processes a test stopped (SIGSTOP); they go on (SIGCONT) when it ends, so the
/// server can tidy up.
class StoppedProcesses {
 public:
  explicit StoppedProcesses(std::set<pid_t> pids) : pids_(std::move(pids)) {
    for (const pid_t pid : pids_) kill(pid, SIGSTOP);
  }
  ~StoppedProcesses() {
    for (const pid_t pid : pids_) kill(pid, SIGCONT);
  }
  StoppedProcesses(const StoppedProcesses&) = delete;
  StoppedProcesses& operator=(const StoppedProcesses&) = delete;

 private:
  std::set<pid_t> pids_;
};

}  // namespace ferrox::testing

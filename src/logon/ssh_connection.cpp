#include "logon/ssh_connection.h"

#include <arpa/inet.h>
#include <libssh/libssh.h>
#include <libssh/server.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "log/log.h"
#include "logon/known_hosts.h"
#include "platform/error.h"
#include "platform/special_folders.h"

namespace ferrox {
namespace {

constexpr const char* kLocalAddress = "127.0.0.1";
constexpr int kOn = 1;
/// Bytes held per direction of one forwarded connection; reading stops while it is full, so a
/// slow reader on either end slows the writer instead of filling memory.
constexpr size_t kBufferSize = 64 * 1024;

struct SessionDeleter {
  void operator()(ssh_session session) const {
    if (ssh_is_connected(session)) ssh_disconnect(session);
    ssh_free(session);
  }
};
using SessionPtr = std::unique_ptr<ssh_session_struct, SessionDeleter>;

struct ChannelDeleter {
  void operator()(ssh_channel channel) const {
    if (!ssh_channel_is_closed(channel)) ssh_channel_close(channel);
    ssh_channel_free(channel);
  }
};
using ChannelPtr = std::unique_ptr<ssh_channel_struct, ChannelDeleter>;

struct KeyDeleter {
  void operator()(ssh_key key) const { ssh_key_free(key); }
};
using KeyPtr = std::unique_ptr<ssh_key_struct, KeyDeleter>;

/// An owned file descriptor.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  void Reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

/// A listening socket on 127.0.0.1:port; invalid when the port cannot be bound, which is how a
/// port already in use shows. Only the loopback address is bound: the tunnel carries a database
/// logon, and no other machine may reach it through this one.
Fd ListenOn(int port) {
  if (port <= 0 || port > 65535) return Fd();
  Fd fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.Valid()) throw Error(std::string("Cannot create a socket: ") + std::strerror(errno));
  // Lets a port whose earlier connections linger in TIME_WAIT be reused; a port another socket
  // listens on still refuses the bind.
  const int on = 1;
  setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  inet_pton(AF_INET, kLocalAddress, &address.sin_addr);
  if (bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(fd.Get(), SOMAXCONN) != 0) {
    return Fd();
  }
  return fd;
}

/// " of the target" for side "target"; empty without a side.
std::string SideText(const std::string& side) { return side.empty() ? "" : " of the " + side; }

std::string ServerName(const std::string& host, int port) {
  return host + ":" + std::to_string(port > 0 ? port : 22);
}

TServerKey PresentedKey(ssh_session session) {
  ssh_key raw = nullptr;
  if (ssh_get_server_publickey(session, &raw) != SSH_OK) {
    throw Error(std::string("Cannot read the SSH server's key: ") + ssh_get_error(session));
  }
  const KeyPtr key(raw);
  char* base64 = nullptr;
  if (ssh_pki_export_pubkey_base64(key.get(), &base64) != SSH_OK) {
    throw Error("Cannot read the SSH server's key");
  }
  TServerKey result{ssh_key_type_to_char(ssh_key_type(key.get())), base64};
  ssh_string_free_char(base64);
  return result;
}

/// Lets the session go on only with a server key the known-hosts files vouch for, or one the
/// prompt accepts (which is then stored). A key that differs from the one on file is refused
/// whoever asks: that is what a man in the middle looks like.
void VerifyServerKey(ssh_session session, const std::string& keyName, const TKnownHosts& storage,
                     const TServerKeyPrompt& prompt) {
  const TServerKey key = PresentedKey(session);
  const std::string fingerprint = KeyFingerprint(key);
  const TKnownHostMatch match = storage.Check(keyName, key);
  if (match.State == TKnownHostState::Trusted) return;
  if (match.State == TKnownHostState::Changed) {
    const std::string message =
        "WARNING: the SSH server key of " + keyName + " has changed: the key on file (" +
        match.StoredIn + ") has fingerprint " + match.StoredFingerprint +
        ", the server presented fingerprint " + fingerprint +
        ". The connection is refused: someone may be intercepting it. If the server's key was "
        "replaced on purpose, remove the old key from that file.";
    GetLogger("Global").Log(TLogLevel::Warn, message);
    throw Error(message);
  }
  if (!prompt) {
    const std::string message =
        "The SSH server key of " + keyName + " (fingerprint " + fingerprint +
        ") is not known, and on the command line there is no one to confirm it, so the "
        "connection is refused. Log on once through the logon window to accept the key, or add "
        "it to " +
        storage.UserFile() + ".";
    GetLogger("Global").Error(message);
    throw Error(message);
  }
  TServerKeyQuestion question;
  question.KeyName = keyName;
  question.Fingerprint = fingerprint;
  question.Bits = KeyBits(key);
  question.Text =
      "The authenticity of server can not be verified.\r\n"
      "Fingerprint for the key received from server: " +
      fingerprint + ".\r\nKey length: " + std::to_string(question.Bits) +
      " bits.\r\nAre you sure you want to continue connecting?";
  if (!prompt(question)) {
    throw Error("The SSH server key of " + keyName + " (fingerprint " + fingerprint +
                ") was not accepted.");
  }
  storage.Store(keyName, key);
}

}  // namespace

/// When the forwarding thread asks a silent server for a sign of life, and when it gives up.
struct TKeepAlive {
  int IntervalSeconds = TSSHConnection::kKeepAliveSeconds;
  int CountMax = TSSHConnection::kKeepAliveCountMax;
};

/// The open tunnel: the SSH session, the local listener, and a thread that accepts connections
/// on the listener and pumps each through its own direct-tcpip channel. Every libssh call on
/// the session happens on that thread while it runs, since a session is not thread-safe.
///
/// The thread sleeps in poll() until a socket can move data: it watches a client for input
/// only while there is room to take it, for output only while something waits for it, and the
/// SSH socket always, through libssh's own event loop, which takes in whatever arrived (data
/// for any channel, window changes, keep-alive answers) even while a channel's reader stalls.
/// So its CPU time follows the bytes it moves, and an idle or stalled tunnel costs nothing.
class TSSHConnection::TTunnel {
 public:
  TTunnel(SessionPtr session, Fd listener, std::string destHost, int destPort, TKeepAlive keepAlive,
          std::string name)
      : session_(std::move(session)),
        listener_(std::move(listener)),
        wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
        destHost_(std::move(destHost)),
        destPort_(destPort),
        keepAlive_(keepAlive),
        name_(std::move(name)),
        buffer_(kBufferSize) {
    if (!wake_.Valid()) throw Error(std::string("Cannot create an event: ") + std::strerror(errno));
    event_ = ssh_event_new();
    if (!event_ || ssh_event_add_session(event_, session_.get()) != SSH_OK) {
      if (event_) ssh_event_free(event_);
      throw Error("Cannot watch the SSH session");
    }
    ssh_set_counters(session_.get(), &received_, nullptr);
    // No call may wait for the server: a server that stops answering would hold the thread
    // (and with it every forwarded connection and the keep-alive check) for the session's
    // time-out on every write. Unsent bytes stay with libssh until the socket takes them.
    ssh_set_blocking(session_.get(), 0);
    thread_ = std::thread([this] { Run(); });
  }

  ~TTunnel() {
    stop_ = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(wake_.Get(), &one, sizeof one);
    if (thread_.joinable()) thread_.join();
    // Channels belong to the session: they go before it does.
    forwards_.clear();
    listener_.Reset();
    ssh_set_counters(session_.get(), nullptr, nullptr);
    ssh_event_remove_session(event_, session_.get());
    ssh_event_free(event_);
    session_.reset();
  }

  TTunnel(const TTunnel&) = delete;
  TTunnel& operator=(const TTunnel&) = delete;

  bool Alive() const { return alive_; }

  std::string LostReason() const {
    std::lock_guard<std::mutex> lock(reasonMutex_);
    return lostReason_;
  }

 private:
  using Clock = std::chrono::steady_clock;

  /// One accepted connection and its channel, with what is on its way in each direction.
  struct Forward {
    Fd client;
    ChannelPtr channel;
    std::string toChannel;
    std::string toClient;
    bool clientEof = false;
    bool eofSent = false;
    bool channelEof = false;
    bool clientShut = false;
    bool failed = false;
    /// Whether the server has opened the channel; until then the client's bytes wait.
    bool opened = false;
    int peerPort = 0;
  };

  void Run() {
    const auto interval = std::chrono::seconds(std::max(1, keepAlive_.IntervalSeconds));
    auto nextCheck = Clock::now() + interval;
    std::uint64_t bytesSeen = received_.in_bytes;
    int silentIntervals = 0;
    while (!stop_) {
      // Checked before any channel is pumped: a channel failing with its session would close
      // its client before the reason is noted.
      if (!ssh_is_connected(session_.get())) {
        Lose("the SSH server closed the connection");
        break;
      }
      PumpAll();
      std::vector<pollfd> fds;
      fds.push_back({wake_.Get(), POLLIN, 0});
      fds.push_back({listener_.Get(), POLLIN, 0});
      short sshEvents = POLLIN;
      if (ssh_get_poll_flags(session_.get()) & SSH_WRITE_PENDING) sshEvents |= POLLOUT;
      fds.push_back({ssh_get_fd(session_.get()), sshEvents, 0});
      for (const auto& forward : forwards_) {
        short events = 0;
        if (!forward->clientEof && forward->toChannel.size() < kBufferSize) events |= POLLIN;
        if (!forward->toClient.empty()) events |= POLLOUT;
        // A client watched for nothing is left out: poll reports a hang-up whatever it is
        // asked, and a client that closed while its server still answers would wake it
        // without end.
        fds.push_back({events != 0 ? forward->client.Get() : -1, events, 0});
      }
      // The server's side of the SSH socket may hold a small packet (a statement's answer)
      // until our last segment is acknowledged (Nagle; OpenSSH's sshd leaves it on for
      // sessions without a terminal), and the kernel delays that acknowledgement up to 40 ms
      // once the connection looks interactive: acknowledging at once ends that wait on every
      // round trip. The kernel drops the mode again by itself, so it is set before each wait.
      setsockopt(fds[2].fd, IPPROTO_TCP, TCP_QUICKACK, &kOn, sizeof kOn);
      const auto wait =
          std::chrono::duration_cast<std::chrono::milliseconds>(nextCheck - Clock::now());
      if (poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(0, wait.count()))) <
          0) {
        if (errno == EINTR) continue;
        Lose(std::string("the tunnel cannot wait for its sockets: ") + std::strerror(errno));
        break;
      }
      if (fds[0].revents & POLLIN) {
        std::uint64_t count = 0;
        [[maybe_unused]] const ssize_t got = read(wake_.Get(), &count, sizeof count);
      }
      if (fds[2].revents != 0) {
        // Takes in and handles what the server sent (channel data, window changes, answers,
        // closes) and sends what libssh still holds, without waiting.
        ssh_event_dopoll(event_, 0);
      }
      for (size_t i = 0; i < forwards_.size(); ++i) {
        if (fds[3 + i].revents & (POLLIN | POLLHUP | POLLERR)) ReadClient(*forwards_[i]);
      }
      if (fds[1].revents & POLLIN) AcceptAll();
      if (Clock::now() < nextCheck) continue;
      // Anything from the server in the last interval shows it alive; an interval of silence
      // is answered with a keep-alive request, which a live server answers.
      nextCheck = Clock::now() + interval;
      if (received_.in_bytes != bytesSeen) {
        bytesSeen = received_.in_bytes;
        silentIntervals = 0;
        continue;
      }
      if (++silentIntervals >= keepAlive_.CountMax) {
        Lose("the SSH server did not answer for " +
             std::to_string(silentIntervals * interval.count()) + " seconds (" +
             std::to_string(silentIntervals) + " keep-alive intervals)");
        break;
      }
      // libssh keeps one request outstanding: while the last one waits for its answer a call
      // sends nothing, and the first call after the answer only takes it in. So a second
      // call makes sure a request is on its way.
      ssh_send_keepalive(session_.get());
      ssh_send_keepalive(session_.get());
    }
    alive_ = false;
    DeliverWhatArrived();
    forwards_.clear();
    HoldLocalPort();
  }

  /// Stops taking connections but keeps the local port until the tunnel is closed. A client
  /// of the lost tunnel that connects again (a window reconnecting) is refused; with the port
  /// let go it could reach another tunnel that took it, leading to another server. Without
  /// SO_REUSEADDR no other socket may bind the port while this one holds it, listening or not.
  void HoldLocalPort() {
    const int off = 0;
    setsockopt(listener_.Get(), SOL_SOCKET, SO_REUSEADDR, &off, sizeof off);
    // A listening socket shut down stops listening (new connections are refused) and stays
    // bound to its address and port.
    shutdown(listener_.Get(), SHUT_RDWR);
  }

  /// Notes why the tunnel ends, before any forwarded connection is closed, so a database
  /// client that fails on the close finds the reason already there.
  void Lose(const std::string& why) {
    std::lock_guard<std::mutex> lock(reasonMutex_);
    if (lostReason_.empty()) lostReason_ = "The SSH tunnel" + name_ + " is lost: " + why + ".";
  }

  /// Hands each client what already came from the server for it (a statement's answer may
  /// be among it), for at most a second, before the connections are closed.
  void DeliverWhatArrived() {
    if (stop_) return;
    const auto deadline = Clock::now() + std::chrono::seconds(1);
    for (auto& forward : forwards_) {
      Forward& f = *forward;
      while (!f.failed && f.opened && f.toClient.size() < kBufferSize) {
        const int got = ssh_channel_read_nonblocking(
            f.channel.get(), buffer_.data(),
            static_cast<std::uint32_t>(kBufferSize - f.toClient.size()), 0);
        if (got <= 0) break;
        f.toClient.append(buffer_.data(), static_cast<size_t>(got));
      }
      while (!f.failed && !f.toClient.empty() && Clock::now() < deadline) {
        const ssize_t sent =
            send(f.client.Get(), f.toClient.data(), f.toClient.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
          f.toClient.erase(0, static_cast<size_t>(sent));
        } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
          pollfd out{f.client.Get(), POLLOUT, 0};
          poll(&out, 1, 50);
        } else {
          break;
        }
      }
    }
  }

  /// Moves data until no connection makes progress, so nothing libssh has taken in waits for
  /// the next wake-up; then drops the connections that are done.
  void PumpAll() {
    bool progress = true;
    while (progress && !stop_) {
      progress = false;
      for (auto& forward : forwards_) progress |= Pump(*forward);
    }
    std::erase_if(forwards_, [](const std::unique_ptr<Forward>& forward) {
      return forward->failed || (forward->clientShut && forward->eofSent) ||
             (forward->opened && ssh_channel_is_closed(forward->channel.get()) &&
              forward->toClient.empty());
    });
  }

  /// One round for one connection; returns whether anything moved or changed.
  bool Pump(Forward& f) {
    if (f.failed) return false;
    if (!f.opened) {
      if (!Open(f)) return f.failed;
    }
    bool progress = false;
    ssh_channel channel = f.channel.get();
    // Client to server: never more than the server's window, so the write does not wait.
    if (!f.toChannel.empty()) {
      const size_t room = std::min<size_t>(f.toChannel.size(), ssh_channel_window_size(channel));
      if (room > 0) {
        const int written = ssh_channel_write(channel, f.toChannel.data(), room);
        if (written < 0) return Fail(f);
        f.toChannel.erase(0, static_cast<size_t>(written));
        progress |= written > 0;
      }
    }
    if (f.clientEof && f.toChannel.empty() && !f.eofSent) {
      ssh_channel_send_eof(channel);
      f.eofSent = true;
      progress = true;
    }
    // Server to client, as far as the client takes it.
    while (!f.channelEof && f.toClient.size() < kBufferSize) {
      const int got = ssh_channel_read_nonblocking(
          channel, buffer_.data(), static_cast<std::uint32_t>(kBufferSize - f.toClient.size()), 0);
      if (got > 0) {
        f.toClient.append(buffer_.data(), static_cast<size_t>(got));
        progress = true;
      } else if (got == SSH_EOF || (got == 0 && ssh_channel_is_eof(channel))) {
        f.channelEof = true;
        progress = true;
      } else if (got == 0) {
        break;
      } else {
        return Fail(f);
      }
    }
    while (!f.toClient.empty()) {
      const ssize_t sent =
          send(f.client.Get(), f.toClient.data(), f.toClient.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (sent > 0) {
        f.toClient.erase(0, static_cast<size_t>(sent));
        progress = true;
      } else if (sent < 0 && errno == EINTR) {
        continue;
      } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        break;
      } else {
        return Fail(f);
      }
    }
    if (f.channelEof && f.toClient.empty() && !f.clientShut) {
      shutdown(f.client.Get(), SHUT_WR);
      f.clientShut = true;
      progress = true;
    }
    return progress;
  }

  static bool Fail(Forward& f) {
    f.failed = true;
    return true;
  }

  void ReadClient(Forward& f) {
    if (f.clientEof || f.failed) return;
    const size_t room = kBufferSize - f.toChannel.size();
    if (room == 0) return;
    const ssize_t got = recv(f.client.Get(), buffer_.data(), room, MSG_DONTWAIT);
    if (got > 0) {
      f.toChannel.append(buffer_.data(), static_cast<size_t>(got));
    } else if (got == 0) {
      f.clientEof = true;
    } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      f.failed = true;
    }
  }

  void AcceptAll() {
    while (!stop_) {
      sockaddr_in peer{};
      socklen_t length = sizeof peer;
      Fd client(accept4(listener_.Get(), reinterpret_cast<sockaddr*>(&peer), &length,
                        SOCK_CLOEXEC | SOCK_NONBLOCK));
      if (!client.Valid()) return;
      const int on = 1;
      setsockopt(client.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      ChannelPtr channel(ssh_channel_new(session_.get()));
      if (!channel) continue;
      auto forward = std::make_unique<Forward>();
      forward->client = std::move(client);
      forward->channel = std::move(channel);
      forward->peerPort = ntohs(peer.sin_port);
      Open(*forward);
      if (!forward->failed) forwards_.push_back(std::move(forward));
    }
  }

  /// Asks the server for the connection's channel, or asks whether it has answered; returns
  /// whether the channel is now open. The database is reached as the SSH host sees it; a
  /// refusal there closes this connection only, and the client sees it end.
  bool Open(Forward& f) {
    const int rc = ssh_channel_open_forward(f.channel.get(), destHost_.c_str(), destPort_,
                                            kLocalAddress, f.peerPort);
    if (rc == SSH_OK) f.opened = true;
    if (rc == SSH_ERROR) f.failed = true;
    return f.opened;
  }

  SessionPtr session_;
  Fd listener_;
  Fd wake_;
  std::string destHost_;
  int destPort_;
  TKeepAlive keepAlive_;
  /// " of the target to host:port": the side and the server, for the lost-tunnel message.
  std::string name_;
  std::vector<char> buffer_;
  ssh_event event_ = nullptr;
  /// The bytes the session's socket has received; only the forwarding thread reads it.
  ssh_counter_struct received_{};
  std::vector<std::unique_ptr<Forward>> forwards_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> alive_{true};
  mutable std::mutex reasonMutex_;
  std::string lostReason_;
  std::thread thread_;
};

TSSHConnection::TSSHConnection()
    : keyStorage_(std::make_unique<TKnownHosts>(AppDataRoot() + "/MysqlFerrox/known_hosts",
                                                TKnownHosts::DefaultUserFile())) {}

TSSHConnection::~TSSHConnection() { Disconnect(); }

void TSSHConnection::Connect() {
  Disconnect();
  SessionPtr session(ssh_new());
  if (!session) throw Error("Cannot create an SSH session");
  ssh_session s = session.get();
  const std::string where = ServerName(Host, Port);
  const int port = Port;
  const long timeout = kTimeoutSeconds;
  const int noDelay = 1;
  const bool processConfig = false;
  ssh_options_set(s, SSH_OPTIONS_HOST, Host.c_str());
  if (Port > 0) ssh_options_set(s, SSH_OPTIONS_PORT, &port);
  if (!User.empty()) ssh_options_set(s, SSH_OPTIONS_USER, User.c_str());
  ssh_options_set(s, SSH_OPTIONS_TIMEOUT, &timeout);
  ssh_options_set(s, SSH_OPTIONS_NODELAY, &noDelay);
  // The logon carries every setting; ~/.ssh/config must not send it elsewhere.
  ssh_options_set(s, SSH_OPTIONS_PROCESS_CONFIG, &processConfig);
  // libssh prefers the host key types these files hold for the server, so a server known by
  // one of several keys presents that one.
  ssh_options_set(s, SSH_OPTIONS_KNOWNHOSTS, keyStorage_->StoreFile().c_str());
  ssh_options_set(s, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, keyStorage_->UserFile().c_str());
  if (ssh_connect(s) != SSH_OK) {
    throw Error("Cannot connect to the SSH server " + where + ": " + ssh_get_error(s));
  }

  VerifyServerKey(s, TKnownHosts::EntryName(Host, Port), *keyStorage_, prompt_);

  const bool byPassword = AuthenticationKind == "Password";
  const int auth = byPassword ? ssh_userauth_password(s, nullptr, Password.c_str())
                              : ssh_userauth_publickey_auto(s, nullptr, nullptr);
  if (auth == SSH_AUTH_ERROR) {
    throw Error("SSH login to " + where + " failed: " + ssh_get_error(s));
  }
  if (auth != SSH_AUTH_SUCCESS) {
    throw Error("SSH login to " + where + " failed: the server refused " +
                (byPassword ? "the password" : "the keys") + " of user \"" + User + "\".");
  }

  // Named for whoever measures or audits the tunnel: the cipher bounds its throughput.
  const auto named = [](const char* text) { return std::string(text ? text : "?"); };
  GetLogger("Global").Debug("SSH tunnel" + SideText(Side) + " to " + where + ": key exchange " +
                            named(ssh_get_kex_algo(s)) + ", cipher " +
                            named(ssh_get_cipher_out(s)) + ", MAC " + named(ssh_get_hmac_out(s)));

  // Statements and their answers are small packets, each waited for: none may sit in the
  // kernel for a delayed acknowledgement. (Set here too in case the option was not applied.)
  const int on = 1;
  setsockopt(ssh_get_fd(s), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);

  Fd listener;
  int localPort = LocalPort;
  for (int tries = 0; tries < kLocalPortTries; ++tries, ++localPort) {
    listener = ListenOn(localPort);
    if (listener.Valid()) break;
  }
  if (!listener.Valid()) {
    GetLogger("Global").Error("No free local port for the SSH tunnel" + SideText(Side) +
                              ": ports " + std::to_string(LocalPort) + " to " +
                              std::to_string(LocalPort + kLocalPortTries - 1) + " of " +
                              kLocalAddress + " are all in use.");
    throw Error("Can not use SSH tunneling: bing listen port error.");
  }
  LocalPort = localPort;
  TKeepAlive keepAlive;
  keepAlive.IntervalSeconds = std::max(1, KeepAliveSeconds);
  keepAlive.CountMax = std::max(1, KeepAliveCountMax);
  tunnel_ = std::make_unique<TTunnel>(std::move(session), std::move(listener), Host, DestPort,
                                      keepAlive, SideText(Side) + " to " + where);
}

void TSSHConnection::Disconnect() { tunnel_.reset(); }

bool TSSHConnection::Active() const { return tunnel_ && tunnel_->Alive(); }

std::string TSSHConnection::LostReason() const {
  return tunnel_ ? tunnel_->LostReason() : std::string();
}

}  // namespace ferrox

#pragma once

#include <functional>
#include <memory>
#include <string>

namespace ferrox {

class TKnownHosts;

/// What the user is asked about an SSH server key that no known-hosts file vouches for.
struct TServerKeyQuestion {
  /// The name the key is filed under: the host, or "[host]:port" off port 22.
  std::string KeyName;
  /// MD5 of the key blob, hexadecimal bytes joined by ":".
  std::string Fingerprint;
  int Bits = 0;
  /// The four-line question (lines joined by CR LF) a confirmation box shows.
  std::string Text;
};

/// Asked on the connecting thread; true accepts (and stores) the key, false refuses it.
using TServerKeyPrompt = std::function<bool(const TServerKeyQuestion&)>;

/// The SSH tunnel a logon can reach its database through: an SSH session to Host that forwards
/// each connection made to 127.0.0.1:LocalPort to DestPort on the SSH host itself.
///
/// The local end listens on 127.0.0.1 only, so nobody else on the network can use the tunnel.
/// Server keys are checked against the keys accepted earlier (the known_hosts file in the
/// application-data folder) and the user's ~/.ssh/known_hosts: a known key passes, a key that
/// differs from the one on file is always refused, and an unknown key is put to the prompt the
/// window installs; without a prompt (command line) it is refused.
class TSSHConnection {
 public:
  static constexpr int kFirstLocalPort = 4217;
  /// How many local ports Connect tries, the current one included.
  static constexpr int kLocalPortTries = 20;
  /// Seconds the session waits for the server at connect and on each request.
  static constexpr long kTimeoutSeconds = 15;
  /// Keep-alive defaults: a server silent for up to (count + 1) intervals, 100 seconds, is
  /// given up, so a run never hangs on a server that stopped answering without closing.
  static constexpr int kKeepAliveSeconds = 20;
  static constexpr int kKeepAliveCountMax = 4;

  /// Keeps accepted keys in the application-data folder + "MysqlFerrox"; the folder is made
  /// only when a key is stored, so an unusable home does not stop a logon.
  TSSHConnection();
  virtual ~TSSHConnection();
  TSSHConnection(const TSSHConnection&) = delete;
  TSSHConnection& operator=(const TSSHConnection&) = delete;

  std::string Host;
  int Port = 0;
  std::string User;
  /// "Password" (the only kind the logon sets); any other kind signs on with the user's keys.
  std::string AuthenticationKind = "Password";
  std::string Password;
  /// The port to connect to on 127.0.0.1 once the tunnel is open. Kept across connects, so the
  /// next Connect starts its search there.
  int LocalPort = kFirstLocalPort;
  /// The database port on the SSH host; set by the caller before Connect.
  int DestPort = 0;
  /// The database side the tunnel serves ("source", "target"), named in its messages.
  std::string Side;
  /// Every KeepAliveSeconds in which nothing came from the server, the tunnel asks it for an
  /// answer; after KeepAliveCountMax such intervals in a row the server counts as gone and
  /// every forwarded connection is closed, so the database client fails at once instead of
  /// waiting for a reply that will never come. Read at Connect.
  int KeepAliveSeconds = kKeepAliveSeconds;
  int KeepAliveCountMax = kKeepAliveCountMax;

  /// Installs the question for unknown server keys (the logon window does); empty removes it.
  void SetServerKeyPrompt(TServerKeyPrompt prompt) { prompt_ = std::move(prompt); }
  /// Where accepted server keys are kept.
  const TKnownHosts& KeyStorage() const { return *keyStorage_; }

  /// Closes what is open, opens the session (server key check, login), finds a free local port
  /// from LocalPort on (at most kLocalPortTries; "Can not use SSH tunneling: bing listen port
  /// error." when none is free) and starts forwarding.
  virtual void Connect();
  /// Stops forwarding, closes every forwarded connection, then the session; safe when closed.
  virtual void Disconnect();
  /// Whether the tunnel forwards: connected and the session still alive.
  virtual bool Active() const;
  /// Why an open tunnel stopped forwarding (the server closed the session or stopped
  /// answering), naming the side and the server; empty while it forwards or when never opened.
  std::string LostReason() const;

 private:
  class TTunnel;

  TServerKeyPrompt prompt_;
  std::unique_ptr<TKnownHosts> keyStorage_;
  std::unique_ptr<TTunnel> tunnel_;
};

}  // namespace ferrox

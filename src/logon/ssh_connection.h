#pragma once

#include <string>

namespace ferrox {

/// The SSH tunnel a logon can reach its database through: an SSH session to Host that forwards
/// LocalPort on this machine to DestPort on the SSH host.
///
/// Not built yet: this class holds the settings the logon copies in and out, and Connect raises
/// "SSH tunnel not available", so a logon that asks for the tunnel fails with a clear message
/// instead of connecting around it. The tunnel itself replaces Connect, Disconnect and Active.
class TSSHConnection {
 public:
  static constexpr int kFirstLocalPort = 4217;

  TSSHConnection() = default;
  virtual ~TSSHConnection();
  TSSHConnection(const TSSHConnection&) = delete;
  TSSHConnection& operator=(const TSSHConnection&) = delete;

  std::string Host;
  int Port = 0;
  std::string User;
  /// Always "Password": the only way of signing on the logon offers.
  std::string AuthenticationKind = "Password";
  std::string Password;
  /// The port to connect to on 127.0.0.1 once the tunnel is open.
  int LocalPort = kFirstLocalPort;
  /// The database port on the SSH host; set by the caller before Connect.
  int DestPort = 0;

  /// Opens the session and the forwarding channel.
  virtual void Connect();
  /// Closes the channel, then the session; safe when closed.
  virtual void Disconnect();
  /// Whether the forwarding channel is open.
  virtual bool Active() const;
};

}  // namespace ferrox

#pragma once

#include <optional>
#include <string>

namespace ferrox {

class TDBLogon;

/// The server a side reached, as that server reports itself: what a run names so a user can tell
/// a tunnel or a DNS name led to another server than the one meant.
struct TServerIdentity {
  std::string HostName;  ///< @@hostname
  int Port = 0;          ///< @@port
  long long ServerId = 0;
  /// @@server_uuid; none on servers without it (MariaDB).
  std::optional<std::string> ServerUuid;
  std::string Version;
  /// The session's current schema; empty when none is chosen.
  std::string Schema;
  /// CURRENT_USER(): the account the server matched, not the name the logon gave.
  std::string User;
  bool ThroughSsh = false;
  /// The SSH server the tunnel goes through ("host:port"); empty without a tunnel.
  std::string SshServer;
  /// The TLS version of the session; empty when it is not encrypted.
  std::string TlsVersion;
};

/// Asks the side's open connection who it is. Throws the connection's error when the server
/// cannot answer.
TServerIdentity ReadServerIdentity(TDBLogon& logon);

/// One line for the log: side ("Source", "Target") + " server: " + what the identity says.
std::string DescribeServerIdentity(const std::string& side, const TServerIdentity& identity);

/// The short form for a status bar: "host:port id N, schema, SSH, TLS".
std::string ShortServerIdentity(const TServerIdentity& identity);

}  // namespace ferrox

/*
 * Collects what the server behind a logon's connection reports about itself, then formats it as a
 * log line or a short status text. ReadServerIdentity runs one text-protocol query for the host,
 * port, server id, version, schema and account, asks separately for server_uuid, and adds the
 * tunnel and TLS state from the logon. The two formatters only read the struct it returns.
 */
#include "logon/server_identity.h"

#include <cstdlib>

#include "dac/connection.h"
#include "dac/query.h"
#include "logon/db_logon.h"
#include "logon/db_logon_option.h"
#include "logon/ssh_connection.h"

namespace ferrox {
namespace {

/// MariaDB has no server_uuid: asking for it is an error there, which means "none".
std::optional<std::string> ReadServerUuid(TConnection& connection) {
  // An empty answer also counts as no uuid, so the formatters never print an empty server_uuid.
  try {
    const std::string uuid = connection.QueryScalar("SELECT @@server_uuid");
    if (uuid.empty()) return std::nullopt;
    return uuid;
  } catch (const EDatabaseError&) {
    return std::nullopt;
  }
}

}  // namespace

TServerIdentity ReadServerIdentity(TDBLogon& logon) {
  TConnection& connection = logon.GetConnection();
  TServerIdentity identity;
  {
    TQuery query(connection);
    query.Open("SELECT @@hostname, @@port, @@server_id, VERSION(), DATABASE(), CURRENT_USER()",
               TQueryProtocol::Text);
    if (query.Next()) {
      identity.HostName = std::string(query.Value(0));
      // atoi and atoll give 0 for text that is not a number, so such a port or id shows as 0.
      identity.Port = std::atoi(std::string(query.Value(1)).c_str());
      identity.ServerId = std::atoll(std::string(query.Value(2)).c_str());
      identity.Version = std::string(query.Value(3));
      identity.Schema = std::string(query.Value(4));
      identity.User = std::string(query.Value(5));
    }
    // Closed before ReadServerUuid sends its own statement on the same connection.
    query.Close();
  }
  identity.ServerUuid = ReadServerUuid(connection);
  TSSHConnection& tunnel = logon.GetSSHConnection();
  // A tunnel that was lost, or one left over while the option is off, does not count as SSH.
  identity.ThroughSsh = logon.GetLogonOption().UseSSH && tunnel.Active();
  if (identity.ThroughSsh) identity.SshServer = tunnel.Host + ":" + std::to_string(tunnel.Port);
  identity.TlsVersion = connection.TlsVersion();
  return identity;
}

std::string DescribeServerIdentity(const std::string& side, const TServerIdentity& identity) {
  std::string text = side + " server: " + identity.HostName + ":" + std::to_string(identity.Port) +
                     ", server_id " + std::to_string(identity.ServerId);
  if (identity.ServerUuid) text += ", server_uuid " + *identity.ServerUuid;
  text += ", version " + identity.Version;
  text += ", schema " + (identity.Schema.empty() ? std::string("(none)") : identity.Schema);
  text += ", user " + identity.User;
  text += identity.ThroughSsh ? ", through SSH " + identity.SshServer : ", direct";
  text += identity.TlsVersion.empty() ? ", no TLS" : ", TLS " + identity.TlsVersion;
  return text;
}

std::string ShortServerIdentity(const TServerIdentity& identity) {
  std::string text = identity.HostName + ":" + std::to_string(identity.Port) + " id " +
                     std::to_string(identity.ServerId);
  if (!identity.Schema.empty()) text += ", " + identity.Schema;
  if (identity.ThroughSsh) text += ", SSH";
  if (!identity.TlsVersion.empty()) text += ", TLS";
  return text;
}

}  // namespace ferrox

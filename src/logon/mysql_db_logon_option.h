#pragma once

#include <string>

#include "logon/db_logon_option.h"

namespace ferrox {

/// The connection options of a MySQL logon: user, server, default schema and port.
class TMysqlDBLogonOption : public TDBLogonOption {
 public:
  static constexpr int kDefaultPort = 3306;

  using TDBLogonOption::TDBLogonOption;

  std::string Username;
  /// Host name or IP address.
  std::string Server;
  /// Default schema; may be empty.
  std::string Database;
  /// Decimal digits.
  std::string Port;

  /// Username, Password, Server and Port must not be empty; otherwise ErrorMessage names the
  /// first one missing.
  bool Validate() override;
  void LoadFromRegistry(const std::string& logonName) override;
  /// Raises the conversion error when Port is not a number; values before it are written.
  void SaveToRegistry(const std::string& logonName) override;
  void LoadFromIni(const std::string& fileName, const std::string& section) override;
  void SaveToIni(const std::string& fileName, const std::string& section) override;
  /// "mysql_username" or "username", "mysql_password" or "password", "mysql_server" or "server",
  /// "mysql_database" or "database", "mysql_port" or "port", "mysql_unicode" or "unicode"
  /// (lower-cased); the second name is used when the first gives an empty value.
  void LoadFromParams(const TCmdLineParams& params) override;
  /// ` mysql_username="..." mysql_password="..." mysql_server="..." mysql_database="..."
  /// mysql_port="..." mysql_unicode="..."`. Inside the quotes \, ", $ and ` are escaped with a
  /// backslash, so the text stays one word per value in a shell command line whatever the
  /// password holds.
  std::string GetCmdLineParams() const override;

  /// Server, port (3306 when Port is not a port number), user, password, database, Unicode.
  void AssignToConnection(TConnectionParams& connection) const override;
  void AssignFromConnection(const TConnectionParams& connection) override;
  std::string GetDBType() const override { return "Mysql"; }
  /// With the tunnel open, Port is the database's own port, not the tunnel's local end.
  void AssignFromConnections(const TConnectionParams& connection,
                             const TSSHConnection& tunnel) override;
  /// Reads the server's max_allowed_packet and logs it at debug level.
  void AfterConnect(TConnection& connection) override;
  /// "SSH user@sshhost:port:database" with the tunnel on, else the connection's form.
  std::string GetLogonName(const TConnectionParams& connection) const override;
};

}  // namespace ferrox

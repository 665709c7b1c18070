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
  /// TLS mode by name ("PREFERRED" when empty) and the files of the TLS settings.
  std::string SslMode;
  std::string SslCa;
  std::string SslCert;
  std::string SslKey;
  std::string SslCipher;

  /// Username, Password, Server and Port must not be empty and the TLS settings usable;
  /// otherwise ErrorMessage names the first problem.
  bool Validate() override;
  void LoadFromRegistry(const std::string& logonName) override;
  /// Raises the conversion error when Port is not a number; values before it are written.
  void SaveToRegistry(const std::string& logonName) override;
  void LoadFromIni(const std::string& fileName, const std::string& section) override;
  void SaveToIni(const std::string& fileName, const std::string& section) override;
  /// "mysql_username" or "username", "mysql_password" or "password", "mysql_server" or "server",
  /// "mysql_database" or "database", "mysql_port" or "port", "mysql_unicode" or "unicode"
  /// (lower-cased), and the TLS settings of OverrideFromParams; the second name is used when the
  /// first gives an empty value.
  void LoadFromParams(const TCmdLineParams& params) override;
  /// "mysql_ssl_mode" or "ssl_mode", "mysql_ssl_ca" or "ssl_ca", "mysql_ssl_cert" or
  /// "ssl_cert", "mysql_ssl_key" or "ssl_key", "mysql_ssl_cipher" or "ssl_cipher": each one
  /// given replaces the value read before.
  void OverrideFromParams(const TCmdLineParams& params) override;
  /// ` mysql_username="..." mysql_password="..." mysql_server="..." mysql_database="..."
  /// mysql_port="..." mysql_unicode="..."`, then ` mysql_ssl_mode="..."` and the TLS files
  /// that are set, when the TLS settings are not the default. Inside the quotes \, ", $ and ` are
  /// escaped with a backslash, so the text stays one word per value in a shell command line
  /// whatever the password holds.
  std::string GetCmdLineParams() const override;

  /// Server, port (3306 when Port is not a port number), user, password, database, Unicode,
  /// TLS settings (an unknown TLS mode raises an error naming it).
  void AssignToConnection(TConnectionParams& connection) const override;
  void AssignFromConnection(const TConnectionParams& connection) override;
  std::string GetDBType() const override { return "Mysql"; }
  /// With the tunnel open, Port is the database's own port, not the tunnel's local end.
  void AssignFromConnections(const TConnectionParams& connection,
                             const TSSHConnection& tunnel) override;
  /// Reads the server's max_allowed_packet and logs it and the TLS version and cipher at debug
  /// level.
  void AfterConnect(TConnection& connection) override;
  /// "SSH user@sshhost:port:database" with the tunnel on, else the connection's form.
  std::string GetLogonName(const TConnectionParams& connection) const override;

 private:
  /// The TLS part of GetCmdLineParams: empty for the default settings.
  std::string TlsCmdLineParams() const;
};

}  // namespace ferrox

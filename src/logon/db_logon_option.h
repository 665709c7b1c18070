#pragma once

#include <string>

#include "logon/logon_option.h"
#include "logon/ssh_connection_option.h"

namespace ferrox {

class TCmdLineParams;
class TConnection;
struct TConnectionParams;
class TSSHConnection;

/// Connection options of a database logon: the password part plus the Unicode flag and the SSH
/// tunnel settings. A "connection" here is the set of TConnectionParams the side's connection
/// opens with; the options are copied into it before a connect and read back from it after one.
class TDBLogonOption : public TLogonOption {
 public:
  using TLogonOption::TLogonOption;

  /// A boolean kept as text: "True"/"False", "0" for a history entry without the value, the
  /// lower-cased command-line text. Any text that is not a boolean counts as false.
  std::string UseUnicode;
  /// Connect through the SSH tunnel.
  bool UseSSH = false;
  TSSHConnectionOption SSHOptions;

  /// "Software\Quelvane\" + the type key + "List" ("Software\Quelvane\MysqlList").
  std::string GetRegistryKey() const override;
  void LoadFromRegistry(const std::string& logonName) override;
  void SaveToRegistry(const std::string& logonName) override;
  void LoadFromIni(const std::string& fileName, const std::string& section) override;
  void SaveToIni(const std::string& fileName, const std::string& section) override;
  std::string GetKind() const override { return GetDBType(); }
  /// "DBType: ..., UseSSH: -1|0, UseUnicode: ...".
  std::string GetDescription() const override;

  /// Reads the options back from the connection's settings.
  virtual void AssignFromConnection(const TConnectionParams& connection) = 0;
  /// Copies the options into the connection's settings.
  virtual void AssignToConnection(TConnectionParams& connection) const = 0;
  virtual std::string GetDBType() const = 0;
  /// UseSSH from the tunnel's state, the SSH options from the tunnel, then AssignFromConnection.
  virtual void AssignFromConnections(const TConnectionParams& connection,
                                     const TSSHConnection& tunnel);
  /// The SSH options into the tunnel, then AssignToConnection.
  virtual void AssignToConnections(TConnectionParams& connection, TSSHConnection& tunnel) const;
  /// Replaces what command-line parameters give of the settings a session file's section may
  /// hold too (nothing by default).
  virtual void OverrideFromParams(const TCmdLineParams& params) {}
  /// Settings a new connection gets before anything else; none by default.
  virtual void PrepareConnection(TConnectionParams& connection) {}
  /// Runs once a logon has opened the connection; nothing by default.
  virtual void AfterConnect(TConnection& connection) {}
  /// "user@server:port:database" from the connection's settings, leaving out what is empty.
  virtual std::string GetLogonName(const TConnectionParams& connection) const;
};

}  // namespace ferrox

#pragma once

#include <memory>
#include <optional>
#include <string>

#include "dac/connection.h"
#include "logon/server_identity.h"

namespace ferrox {

class TCmdLineParams;
class TDBLogonOption;
class TSSHConnection;

/// The logon handler of one database side: owns the side's connection, the settings it opens
/// with, the SSH tunnel and the connection options, and opens the connection from a session
/// file's logon section, from command-line parameters or from the options as the logon dialog
/// filled them. Never shows anything: failures are raised or returned for the caller to show.
class TDBLogon {
 public:
  /// Creates the connection options of the type by name ("U" + type + "DBLogonOption.T" + ...),
  /// the connection and the tunnel, and lets the options prepare the connection.
  explicit TDBLogon(const std::string& dbType);
  ~TDBLogon();
  TDBLogon(const TDBLogon&) = delete;
  TDBLogon& operator=(const TDBLogon&) = delete;

  const std::string& GetDBType() const { return dbType_; }
  TDBLogonOption& GetLogonOption() { return *options_; }
  TConnection& GetConnection() { return *connection_; }
  /// The settings the connection opens with; the logon dialog may edit them before a connect.
  TConnectionParams& GetConnectionParams() { return params_; }
  TSSHConnection& GetSSHConnection() { return *tunnel_; }

  /// Logs on with the section ("SourceDB", "TargetDB") of a session file; returns whether the
  /// connection is open. Failures raise "Can not via ini login database " + database + ". " +
  /// the server's message (". At SSH connect: " + the tunnel's message for the tunnel).
  /// Settings the overrides give (the TLS parameters of the command line) replace the file's.
  bool LogonFromIni(const std::string& fileName, const std::string& section,
                    const TCmdLineParams* overrides = nullptr);
  /// Logs on with command-line parameters (no tunnel); returns whether the connection is open.
  /// Failures raise "Can not via cmd login database " + database + ". " + the server's message.
  bool LogonFromParams(const TCmdLineParams& params);
  /// Logs on with the options as they stand (the logon dialog's way): tunnel when asked for,
  /// connect (failures raise the plain message); once open, the logon is saved in the history
  /// under its logon name, which becomes the side's last logon, and the options' description is
  /// logged at debug level. side is the side word of the last-logon value ("Source", "Dest", "").
  bool LogonFromOptions(const std::string& side);
  /// The first half of LogonFromOptions: the options into the settings, the tunnel when asked
  /// for, then the connect (failures raise the plain message). withoutDatabase connects with no
  /// default schema, to list the schemas whatever the options name. With stop, the connect
  /// gives up (raising EConnectStopped) as soon as stop turns true.
  void OpenFromOptions(const std::string& side, bool withoutDatabase = false,
                       const std::atomic<bool>* stop = nullptr);
  /// The second half: saves the open connection's logon in the history under its logon name,
  /// makes it the side's last logon and logs the options' description at debug level.
  void SaveLogon(const std::string& side);
  /// Closes the connection, then the tunnel.
  void Disconnect();
  /// Proves the connection with the type's test statement and reopens it when that fails,
  /// through a new tunnel when the logon's tunnel is gone. Returns whether it is connected; when
  /// reopening fails and failureMessage is given, it receives the server's message for the caller
  /// to show.
  bool EnsureConnected(std::string* failureMessage = nullptr);
  /// The options' logon name for the connection's settings.
  std::string GetLogonName() const;
  /// The server the last logon reached, as that server reported itself right after the
  /// connect (on the thread that connected, so showing it never waits on the server); none
  /// when not connected or when the server would not say.
  const std::optional<TServerIdentity>& ServerIdentity() const { return identity_; }

 private:
  /// The time-outs and keep-alives of config.ini into the settings and the tunnel.
  void ApplyConfig();
  /// Opens the tunnel and points the settings at its local end.
  void ConnectTunnel();
  /// Opens the tunnel again when the logon goes through one that is no longer open.
  void ReopenLostTunnel();
  /// Notes whether the connection is open, lets the options finish the logon, returns the note.
  bool FinishLogon();
  /// Asks the newly opened connection who it is; a server that will not say leaves none.
  void NoteServerIdentity();
  /// Logs a warning, naming the side ("source: ...") where the logon has one.
  void WarnForSide(const std::string& text) const;

  std::string dbType_;
  std::unique_ptr<TSSHConnection> tunnel_;
  std::unique_ptr<TDBLogonOption> options_;
  std::unique_ptr<TConnection> connection_;
  TConnectionParams params_;
  std::optional<TServerIdentity> identity_;
};

}  // namespace ferrox

/*
 * Opens one database side's connection along three routes: a session-file section, command-line
 * parameters, or the options as the dialog filled them. Each route copies the options into params_
 * and the tunnel, applies config.ini values, connects and records what the server says it is; the
 * ini and options routes first open the SSH tunnel when UseSSH is set, rewriting Server and Port
 * to its local end. params_ is the shared state: ConnectTunnel and ReopenLostTunnel change it, and
 * EnsureConnected reconnects with whatever it holds. OpenFromOptions and SaveLogon split
 * LogonFromOptions, so a caller can connect first and save the history entry only once the
 * connection is open.
 */
#include "logon/db_logon.h"

#include "base/global_store.h"
#include "base/rtti_util.h"
#include "base/text.h"
#include "dac/query.h"
#include "dac/tls_settings.h"
#include "db/db_helper.h"
#include "db/db_utils.h"
#include "log/log.h"
#include "logon/db_logon_option.h"
#include "logon/ssh_connection.h"

namespace ferrox {
namespace {

constexpr const char* kTunnelLocalHost = "127.0.0.1";

/// The side word of messages for a logon section or a last-logon side ("" when neither).
std::string SideOf(const std::string& sectionOrSide) {
  // Matches by prefix, case-insensitively: "SourceDB" gives "source", "TargetDB" and "Dest" give
  // "target", anything else gives no side word.
  const std::string lower = LowerCase(sectionOrSide);
  if (lower.rfind("source", 0) == 0) return "source";
  if (lower.rfind("target", 0) == 0 || lower.rfind("dest", 0) == 0) return "target";
  return "";
}

}  // namespace

TDBLogon::TDBLogon(const std::string& dbType)
    : dbType_(dbType),
      tunnel_(std::make_unique<TSSHConnection>()),
      options_(TRttiUtil::CreateObjectAs<TDBLogonOption>(DBClassName(dbType, "DBLogonOption"))),
      connection_(std::make_unique<TConnection>()) {
  // Runs once every member exists, so the type's options can set up params_ before any logon
  // copies options into it.
  options_->PrepareConnection(params_);
  // A session that fails because its tunnel went away says why.
  connection_->SetLossReason([this] { return tunnel_->LostReason(); });
}

TDBLogon::~TDBLogon() {
  // The connection is closed before the tunnel, so the session never outlives the forward it may
  // run through.
  options_.reset();
  connection_->Disconnect();
  tunnel_->Disconnect();
}

void TDBLogon::ApplyConfig() {
  const TConfigIni& config = GlobalStore().Config;
  params_.ReadTimeoutSeconds = config.DBReadTimeoutSeconds;
  params_.WriteTimeoutSeconds = config.DBWriteTimeoutSeconds;
  tunnel_->KeepAliveSeconds = config.SSHKeepAliveSeconds;
  tunnel_->KeepAliveCountMax = config.SSHKeepAliveCountMax;
  // Side comes from tunnel_->Side, which the ini and options routes set from SideOf just before
  // this call.
  params_.Side = tunnel_->Side;
  // Cleared on every logon so a name left by an earlier tunnelled logon does not carry over;
  // ConnectTunnel sets it again when a tunnel is used.
  params_.TlsHostName.clear();
  // Only warns: a loosely protected key file does not stop the logon.
  const std::string keyWarning = KeyFilePermissionWarning(params_.Tls.KeyFile);
  if (!keyWarning.empty()) {
    WarnForSide(keyWarning);
  }
}

void TDBLogon::ConnectTunnel() {
  // Must run while Port still holds the database's port, since the last step of this method
  // overwrites it with the tunnel's local port.
  tunnel_->DestPort = params_.Port;
  tunnel_->Connect();
  // The tunnel's end stands in for the server: its certificate is checked against the name the
  // logon gives the database server, else the SSH host's (where the tunnel leads).
  params_.TlsHostName = params_.Server.empty() ? tunnel_->Host : params_.Server;
  params_.Server = kTunnelLocalHost;
  params_.Port = tunnel_->LocalPort;
}

void TDBLogon::WarnForSide(const std::string& text) const {
  GetLogger("Global").Log(TLogLevel::Warn,
                          (params_.Side.empty() ? "" : params_.Side + ": ") + text);
}

void TDBLogon::NoteServerIdentity() {
  // Reset first so a failed or closed connect never keeps the previous server's identity.
  identity_.reset();
  if (!connection_->Connected()) return;
  try {
    identity_ = ReadServerIdentity(*this);
  } catch (const std::exception& error) {
    WarnForSide(std::string("cannot read who the server is: ") + error.what());
  }
}

void TDBLogon::ReopenLostTunnel() {
  if (!options_->UseSSH || tunnel_->Active()) return;
  // A lost tunnel forwards nothing any more; the database is reached only through a tunnel of
  // its own again, never through whatever listens on an old local port. DestPort still holds
  // the database's port.
  tunnel_->Connect();
  // The new tunnel may listen on another local port, so the settings follow it; Server still names
  // the local end that ConnectTunnel set.
  params_.Port = tunnel_->LocalPort;
}

bool TDBLogon::FinishLogon() {
  // The identity and the connected state are both taken before AfterConnect runs, so the hook
  // cannot change what the logon returns.
  NoteServerIdentity();
  const bool connected = connection_->Connected();
  options_->AfterConnect(*connection_);
  return connected;
}

bool TDBLogon::LogonFromIni(const std::string& fileName, const std::string& section,
                            const TCmdLineParams* overrides) {
  options_->LoadFromIni(fileName, section);
  if (overrides) options_->OverrideFromParams(*overrides);
  options_->AssignToConnections(params_, *tunnel_);
  tunnel_->Side = SideOf(section);
  ApplyConfig();
  if (options_->UseSSH) {
    try {
      ConnectTunnel();
    } catch (const std::exception& error) {
      // Tunnel failures get their own prefix so the message tells the SSH step apart from the
      // database connect.
      throw Error("Can not via ini login database " + params_.Database +
                  ". At SSH connect: " + error.what());
    }
  }
  try {
    connection_->Connect(params_);
  } catch (const std::exception& error) {
    throw Error("Can not via ini login database " + params_.Database + ". " + error.what());
  }
  return FinishLogon();
}

bool TDBLogon::LogonFromParams(const TCmdLineParams& params) {
  options_->LoadFromParams(params);
  options_->AssignToConnections(params_, *tunnel_);
  ApplyConfig();
  try {
    connection_->Connect(params_);
  } catch (const std::exception& error) {
    throw Error("Can not via cmd login database " + params_.Database + ". " + error.what());
  }
  return FinishLogon();
}

bool TDBLogon::LogonFromOptions(const std::string& side) {
  OpenFromOptions(side);
  if (!connection_->Connected()) return false;
  SaveLogon(side);
  return true;
}

void TDBLogon::OpenFromOptions(const std::string& side, bool withoutDatabase,
                               const std::atomic<bool>* stop) {
  options_->AssignToConnections(params_, *tunnel_);
  // Only params_ loses the database; the options keep their name for the next assign.
  if (withoutDatabase) params_.Database.clear();
  tunnel_->Side = SideOf(side);
  ApplyConfig();
  if (options_->UseSSH) ConnectTunnel();
  if (stop) {
    connection_->Connect(params_, *stop);
  } else {
    connection_->Connect(params_);
  }
  NoteServerIdentity();
}

void TDBLogon::SaveLogon(const std::string& side) {
  // Taken from params_ as they stand after the connect, not from the options.
  const std::string logonName = GetLogonName();
  options_->SaveToRegistry(logonName);
  options_->WriteLastLogonName(logonName, side);
  GetLogger("Global").Debug(options_->GetDescription());
}

void TDBLogon::Disconnect() {
  // Dropped first so no caller sees a server identity for a closed connection.
  identity_.reset();
  connection_->Disconnect();
  tunnel_->Disconnect();
}

bool TDBLogon::EnsureConnected(std::string* failureMessage) {
  // A new helper per call supplies the type's test statement; an empty statement falls back to the
  // connection's own flag.
  const auto helper =
      TRttiUtil::CreateObjectAs<TDBHelper>(DBClassName(NormalizeDBTypeName(dbType_), "DBHelper"));
  const std::string testSql = helper->GetTestSql();
  bool connected = false;
  if (!testSql.empty()) {
    try {
      TQuery query(*connection_);
      query.Open(testSql);
      // Every row is fetched so the round trip completes before the connection counts as working.
      while (query.Next()) {
      }
      connected = true;
    } catch (const std::exception&) {
      connected = false;
    }
  } else {
    connected = connection_->Connected();
  }
  if (!connected) {
    try {
      // The tunnel is reopened before the connect, since the connect goes to the tunnel's local
      // port.
      ReopenLostTunnel();
      connection_->Connect(params_);
    } catch (const std::exception& error) {
      // The message is kept for the caller; the returned flag still comes from the connection
      // itself.
      if (failureMessage) *failureMessage = error.what();
    }
  }
  return connection_->Connected();
}

std::string TDBLogon::GetLogonName() const { return options_->GetLogonName(params_); }

}  // namespace ferrox

/*
 * Moves the MySQL connection options (server, port, user, database, Unicode flag and five TLS
 * strings) between the settings store, session-file sections, command-line parameters and
 * TConnectionParams. Each load and save calls the base class first, so the password part is
 * handled before these fields. The TLS fields are reached through the kTlsKeys table of member
 * pointers, so all five are read, written and passed on alike. SavedValue drops the default TLS
 * mode, so stored settings and command lines hold only what differs from the default. Validate
 * checks the TLS settings by building real connection parameters through AssignToConnection.
 */
#include "logon/mysql_db_logon_option.h"

#include <cctype>

#include "base/cmd_line_params.h"
#include "base/my_ini_file.h"
#include "base/text.h"
#include "dac/connection.h"
#include "dac/query.h"
#include "dac/tls_settings.h"
#include "log/log.h"
#include "logon/ssh_connection.h"
#include "platform/error.h"
#include "platform/ini_file.h"
#include "platform/settings_store.h"

namespace ferrox {
namespace {

/// The first parameter that gives a non-empty value.
std::string ParamValue(const TCmdLineParams& params, const std::string& name,
                       const std::string& otherName) {
  // For example, with mysql_server empty and server=db1, the result is "db1".
  std::string value = params.Value(name);
  return value.empty() ? params.Value(otherName) : value;
}

/// A value between double quotes, escaped so a POSIX shell hands it on unchanged.
std::string QuotedParam(const std::string& value) {
  // Inside double quotes a POSIX shell only treats \, ", $ and ` specially; for example a"b$c
  // becomes "a\"b\$c".
  std::string quoted = "\"";
  for (char c : value) {
    if (c == '\\' || c == '"' || c == '$' || c == '`') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

/// The TLS keys of a logon section or history entry, with the member each one fills.
struct TTlsKey {
  // Name is the key in the store and the file, Member is the field it fills, and Param is the
  // command-line name without its "mysql_" prefix.
  const char* Name;
  std::string TMysqlDBLogonOption::*Member;
  const char* Param;
};

// The order here is the order of the TLS parameters on the command line and of every TLS read and
// write.
constexpr TTlsKey kTlsKeys[] = {
    {"SslMode", &TMysqlDBLogonOption::SslMode, "ssl_mode"},
    {"SslCa", &TMysqlDBLogonOption::SslCa, "ssl_ca"},
    {"SslCert", &TMysqlDBLogonOption::SslCert, "ssl_cert"},
    {"SslKey", &TMysqlDBLogonOption::SslKey, "ssl_key"},
    {"SslCipher", &TMysqlDBLogonOption::SslCipher, "ssl_cipher"},
};

/// The value of a TLS key as saved: the mode "" for the default, so files and history entries
/// without TLS settings read the same as before; a file as it is.
std::string SavedValue(const TMysqlDBLogonOption& option, const TTlsKey& key) {
  // Values other than the mode are returned verbatim. The mode is parsed, so an empty mode and a
  // Preferred mode both give "". Any other mode gives its name from SslModeName, and an unknown
  // name raises from SslModeFromName.
  if (key.Member != &TMysqlDBLogonOption::SslMode) return option.*key.Member;
  const TSslMode mode = SslModeFromName(option.SslMode);
  return mode == TSslMode::Preferred ? "" : SslModeName(mode);
}

}  // namespace

// Fields are checked in this order and the first empty one stops the check, so an empty Username
// is reported even when Port is empty too.
bool TMysqlDBLogonOption::Validate() {
  const std::pair<const std::string*, const char*> required[] = {
      {&Username, "Please enter Username."},
      {&Password, "Please enter Password."},
      {&Server, "Please enter Server (hostname or ip)."},
      {&Port, "Please enter Port."},
  };
  for (const auto& [field, message] : required) {
    if (field->empty()) {
      ErrorMessage = message;
      return false;
    }
  }
  // An unknown TLS mode throws out of AssignToConnection and its text becomes the message;
  // otherwise TlsSettingsProblem's text is used, and empty text means the settings are usable.
  try {
    TConnectionParams params;
    AssignToConnection(params);
    ErrorMessage = TlsSettingsProblem(params.Tls);
  } catch (const std::exception& error) {
    ErrorMessage = error.what();
  }
  // Upper-cases the first letter so lower-level error texts read as sentences; only an empty
  // message means the options are valid.
  if (!ErrorMessage.empty()) ErrorMessage[0] = static_cast<char>(std::toupper(ErrorMessage[0]));
  return ErrorMessage.empty();
}

void TMysqlDBLogonOption::LoadFromRegistry(const std::string& logonName) {
  TDBLogonOption::LoadFromRegistry(logonName);
  const TSettingsStore store;
  const std::string key = GetLogonKey(logonName);
  Server = store.ReadString(key, "Server").value_or("");
  // A history entry whose save stopped at a bad port has no port; the default serves then.
  Port = std::to_string(store.ReadInteger(key, "Port").value_or(kDefaultPort));
  Username = store.ReadString(key, "Username").value_or("");
  Database = store.ReadString(key, "Database").value_or("");
  // Absent TLS values read as empty, so an entry saved without TLS settings loads with the default
  // mode.
  for (const TTlsKey& tls : kTlsKeys)
    this->*tls.Member = store.ReadString(key, tls.Name).value_or("");
}

void TMysqlDBLogonOption::SaveToRegistry(const std::string& logonName) {
  TDBLogonOption::SaveToRegistry(logonName);
  TSettingsStore store;
  const std::string key = GetLogonKey(logonName);
  store.WriteString(key, "Server", Server);
  // Port is stored as an integer, so a Port of "03306" loads back as "3306".
  store.WriteInteger(key, "Port", StrToInt(Port));
  store.WriteString(key, "Username", Username);
  store.WriteString(key, "Database", Database);
  // An empty value deletes the key instead of writing it empty, so going back to the default mode
  // removes the mode an earlier save left.
  for (const TTlsKey& tls : kTlsKeys) {
    const std::string value = SavedValue(*this, tls);
    if (value.empty()) {
      store.DeleteValue(key, tls.Name);
    } else {
      store.WriteString(key, tls.Name, value);
    }
  }
}

void TMysqlDBLogonOption::LoadFromIni(const std::string& fileName, const std::string& section) {
  TDBLogonOption::LoadFromIni(fileName, section);
  const TMyIniFile file(ExpandFileName(fileName));
  Server = file.ReadString(section, "Server", "");
  // The default applies only when the key is absent; the text is not checked here, and
  // AssignToConnection maps bad values to 3306.
  Port = file.ReadString(section, "Port", std::to_string(kDefaultPort));
  Username = file.ReadString(section, "Username", "");
  Database = file.ReadString(section, "Database", "");
  for (const TTlsKey& tls : kTlsKeys) this->*tls.Member = file.ReadString(section, tls.Name, "");
  // The mode is parsed only to check it. The error is raised again with the file and section, for
  // example "s.ini, [SourceDB] SslMode: ...", after all fields have been read.
  try {
    SslModeFromName(SslMode);
  } catch (const std::exception& error) {
    throw Error(fileName + ", [" + section + "] SslMode: " + error.what());
  }
}

void TMysqlDBLogonOption::SaveToIni(const std::string& fileName, const std::string& section) {
  TDBLogonOption::SaveToIni(fileName, section);
  TIniFile file(fileName);
  file.WriteString(section, "Server", Server);
  file.WriteString(section, "Port", Port);
  file.WriteString(section, "Username", Username);
  file.WriteString(section, "Database", Database);
  // Written only when set, so a file without TLS settings stays as older versions wrote it.
  for (const TTlsKey& tls : kTlsKeys) {
    const std::string value = SavedValue(*this, tls);
    if (value.empty()) {
      file.DeleteKey(section, tls.Name);
    } else {
      file.WriteString(section, tls.Name, value);
    }
  }
}

// Each of these fields is replaced even when both names give empty text, unlike the TLS settings,
// which change only when given.
void TMysqlDBLogonOption::LoadFromParams(const TCmdLineParams& params) {
  Username = ParamValue(params, "mysql_username", "username");
  Password = ParamValue(params, "mysql_password", "password");
  Server = ParamValue(params, "mysql_server", "server");
  Database = ParamValue(params, "mysql_database", "database");
  Port = ParamValue(params, "mysql_port", "port");
  UseUnicode = LowerCase(ParamValue(params, "mysql_unicode", "unicode"));
  OverrideFromParams(params);
}

// Empty values leave the field as it was, so this can follow a load from the history or a session
// file and replace only the settings given.
void TMysqlDBLogonOption::OverrideFromParams(const TCmdLineParams& params) {
  for (const TTlsKey& tls : kTlsKeys) {
    const std::string param = tls.Param;
    const std::string value = ParamValue(params, "mysql_" + param, param);
    if (!value.empty()) this->*tls.Member = value;
  }
}

std::string TMysqlDBLogonOption::GetCmdLineParams() const {
  return " mysql_username=" + QuotedParam(Username) + " mysql_password=" + QuotedParam(Password) +
         " mysql_server=" + QuotedParam(Server) + " mysql_database=" + QuotedParam(Database) +
         " mysql_port=" + QuotedParam(Port) + " mysql_unicode=" + QuotedParam(UseUnicode) +
         TlsCmdLineParams();
}

// Default values add nothing; for example, a default mode with only SslCa "/c.pem" gives `
// mysql_ssl_ca="/c.pem"`.
std::string TMysqlDBLogonOption::TlsCmdLineParams() const {
  std::string text;
  for (const TTlsKey& tls : kTlsKeys) {
    const std::string value = SavedValue(*this, tls);
    if (!value.empty()) text += std::string(" mysql_") + tls.Param + "=" + QuotedParam(value);
  }
  return text;
}

void TMysqlDBLogonOption::AssignToConnection(TConnectionParams& connection) const {
  connection.Server = Server;
  // Text that is not a number falls back to 3306, and numbers outside 0..65535 do too: "70000" and
  // "-1" both give 3306, while "0" stays 0.
  const long long port = StrToIntDef(Port, kDefaultPort);
  connection.Port = (port < 0 || port > 65535) ? kDefaultPort : static_cast<int>(port);
  connection.UserName = Username;
  connection.Password = Password;
  connection.Database = Database;
  connection.UseUnicode = TextToBool(UseUnicode);
  // An unknown mode name raises here, after the fields above have already been set in the
  // connection.
  connection.Tls.Mode = SslModeFromName(SslMode);
  connection.Tls.CaFile = SslCa;
  connection.Tls.CertFile = SslCert;
  connection.Tls.KeyFile = SslKey;
  connection.Tls.Cipher = SslCipher;
}

void TMysqlDBLogonOption::AssignFromConnection(const TConnectionParams& connection) {
  Server = connection.Server;
  Port = std::to_string(connection.Port);
  Username = connection.UserName;
  Password = connection.Password;
  Database = connection.Database;
  UseUnicode = BoolToText(connection.UseUnicode);
  // The mode comes back by name, so an empty SslMode becomes the default mode's name after a round
  // trip through a connection.
  SslMode = SslModeName(connection.Tls.Mode);
  SslCa = connection.Tls.CaFile;
  SslCert = connection.Tls.CertFile;
  SslKey = connection.Tls.KeyFile;
  SslCipher = connection.Tls.Cipher;
}

void TMysqlDBLogonOption::AssignFromConnections(const TConnectionParams& connection,
                                                const TSSHConnection& tunnel) {
  TDBLogonOption::AssignFromConnections(connection, tunnel);
  // For example, a tunnel whose DestPort is 3306 gives Port "3306", whatever local port the
  // connection itself used.
  if (tunnel.Active()) Port = std::to_string(tunnel.DestPort);
}

void TMysqlDBLogonOption::AfterConnect(TConnection& connection) {
  // Nothing is logged for a connection that is not open. Errors from reading are caught and logged
  // at debug level, so they never fail the logon.
  if (!connection.Connected()) return;
  // Only read: the writers cut their statements to this size, and a logon never changes a
  // server's global configuration.
  try {
    GetLogger("Global").Debug("max_allowed_packet: " +
                              std::to_string(connection.MaxAllowedPacket()));
    const std::string cipher = connection.TlsCipher();
    GetLogger("Global").Debug(cipher.empty() ? std::string("TLS: not encrypted")
                                             : "TLS: " + connection.TlsVersion() + ", " + cipher);
  } catch (const std::exception& error) {
    GetLogger("Global").Debug(std::string("max_allowed_packet not read: ") + error.what());
  }
}

std::string TMysqlDBLogonOption::GetLogonName(const TConnectionParams& connection) const {
  // Uses the Port text and the SSH host, not the connection; for example user "app", host "gw",
  // Port "3306" and database "sales" give "SSH app@gw:3306:sales".
  if (UseSSH) {
    return "SSH " + Username + "@" + SSHOptions.SSHHost + ":" + Port + ":" + Database;
  }
  return TDBLogonOption::GetLogonName(connection);
}

}  // namespace ferrox

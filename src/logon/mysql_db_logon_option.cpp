#include "logon/mysql_db_logon_option.h"

#include "base/cmd_line_params.h"
#include "dac/connection.h"
#include "dac/query.h"
#include "log/log.h"
#include "logon/ssh_connection.h"
#include "options/my_ini_file.h"
#include "options/option_text.h"
#include "platform/ini_file.h"
#include "platform/settings_store.h"

namespace ferrox {
namespace {

/// The first parameter that gives a non-empty value.
std::string ParamValue(const TCmdLineParams& params, const std::string& name,
                       const std::string& otherName) {
  std::string value = params.Value(name);
  return value.empty() ? params.Value(otherName) : value;
}

/// A value between double quotes, escaped so a POSIX shell hands it on unchanged.
std::string QuotedParam(const std::string& value) {
  std::string quoted = "\"";
  for (char c : value) {
    if (c == '\\' || c == '"' || c == '$' || c == '`') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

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
  return true;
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
}

void TMysqlDBLogonOption::SaveToRegistry(const std::string& logonName) {
  TDBLogonOption::SaveToRegistry(logonName);
  TSettingsStore store;
  const std::string key = GetLogonKey(logonName);
  store.WriteString(key, "Server", Server);
  store.WriteInteger(key, "Port", StrToInt(Port));
  store.WriteString(key, "Username", Username);
  store.WriteString(key, "Database", Database);
}

void TMysqlDBLogonOption::LoadFromIni(const std::string& fileName, const std::string& section) {
  TDBLogonOption::LoadFromIni(fileName, section);
  const TMyIniFile file(ExpandFileName(fileName));
  Server = file.ReadString(section, "Server", "");
  Port = file.ReadString(section, "Port", std::to_string(kDefaultPort));
  Username = file.ReadString(section, "Username", "");
  Database = file.ReadString(section, "Database", "");
}

void TMysqlDBLogonOption::SaveToIni(const std::string& fileName, const std::string& section) {
  TDBLogonOption::SaveToIni(fileName, section);
  TIniFile file(fileName);
  file.WriteString(section, "Server", Server);
  file.WriteString(section, "Port", Port);
  file.WriteString(section, "Username", Username);
  file.WriteString(section, "Database", Database);
}

void TMysqlDBLogonOption::LoadFromParams(const TCmdLineParams& params) {
  Username = ParamValue(params, "mysql_username", "username");
  Password = ParamValue(params, "mysql_password", "password");
  Server = ParamValue(params, "mysql_server", "server");
  Database = ParamValue(params, "mysql_database", "database");
  Port = ParamValue(params, "mysql_port", "port");
  UseUnicode = LowerCase(ParamValue(params, "mysql_unicode", "unicode"));
}

std::string TMysqlDBLogonOption::GetCmdLineParams() const {
  return " mysql_username=" + QuotedParam(Username) + " mysql_password=" + QuotedParam(Password) +
         " mysql_server=" + QuotedParam(Server) + " mysql_database=" + QuotedParam(Database) +
         " mysql_port=" + QuotedParam(Port) + " mysql_unicode=" + QuotedParam(UseUnicode);
}

void TMysqlDBLogonOption::AssignToConnection(TConnectionParams& connection) const {
  connection.Server = Server;
  const long long port = StrToIntDef(Port, kDefaultPort);
  connection.Port = (port < 0 || port > 65535) ? kDefaultPort : static_cast<int>(port);
  connection.UserName = Username;
  connection.Password = Password;
  connection.Database = Database;
  connection.UseUnicode = TextToBool(UseUnicode);
}

void TMysqlDBLogonOption::AssignFromConnection(const TConnectionParams& connection) {
  Server = connection.Server;
  Port = std::to_string(connection.Port);
  Username = connection.UserName;
  Password = connection.Password;
  Database = connection.Database;
  UseUnicode = BoolToText(connection.UseUnicode);
}

void TMysqlDBLogonOption::AssignFromConnections(const TConnectionParams& connection,
                                                const TSSHConnection& tunnel) {
  TDBLogonOption::AssignFromConnections(connection, tunnel);
  if (tunnel.Active()) Port = std::to_string(tunnel.DestPort);
}

void TMysqlDBLogonOption::AfterConnect(TConnection& connection) {
  if (!connection.Connected()) return;
  // Only read: the writers cut their statements to this size, and a logon never changes a
  // server's global configuration.
  try {
    GetLogger("Global").Debug("max_allowed_packet: " +
                              std::to_string(connection.MaxAllowedPacket()));
  } catch (const std::exception& error) {
    GetLogger("Global").Debug(std::string("max_allowed_packet not read: ") + error.what());
  }
}

std::string TMysqlDBLogonOption::GetLogonName(const TConnectionParams& connection) const {
  if (UseSSH) {
    return "SSH " + Username + "@" + SSHOptions.SSHHost + ":" + Port + ":" + Database;
  }
  return TDBLogonOption::GetLogonName(connection);
}

}  // namespace ferrox

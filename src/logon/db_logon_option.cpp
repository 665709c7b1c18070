/*
 * Extends the base logon options' registry and ini storage with the Unicode flag and the SSH
 * settings, each load and save running the base part first. The SSH settings are read and written
 * only when UseSSH is set, passing Cipher() along. The assign methods move values between these
 * options and a connection's settings plus its tunnel, and GetLogonName builds the history name
 * from those settings.
 */
#include "logon/db_logon_option.h"

#include "dac/connection.h"
#include "logon/ssh_connection.h"
#include "base/my_ini_file.h"
#include "platform/ini_file.h"
#include "platform/settings_store.h"

namespace ferrox {

std::string TDBLogonOption::GetRegistryKey() const {
  std::string typeKey = GetDBType();
  // Only these two type names are renamed; every other type is used as it is, so "Mysql" gives a
  // key ending in "MysqlList".
  if (typeKey == "PostgreSQL") typeKey = "Postgres";
  if (typeKey == "SQL Server") typeKey = "SqlServer";
  return "Software\\Quelvane\\" + typeKey + "List";
}

void TDBLogonOption::LoadFromRegistry(const std::string& logonName) {
  TLogonOption::LoadFromRegistry(logonName);
  const TSettingsStore store;
  const std::string key = GetLogonKey(logonName);
  const auto unicode = store.ReadInteger(key, "UseUnicode");
  // A history entry that lacks the value loads as "0", not as "False".
  UseUnicode = unicode ? BoolToText(*unicode != 0) : "0";
  // SSH settings are loaded only when the flag is set; otherwise SSHOptions keeps whatever it
  // held.
  UseSSH = store.ReadInteger(key, "UseSSH").value_or(0) != 0;
  if (UseSSH) SSHOptions.LoadFromRegistry(store, key, Cipher());
}

void TDBLogonOption::SaveToRegistry(const std::string& logonName) {
  TLogonOption::SaveToRegistry(logonName);
  TSettingsStore store;
  const std::string key = GetLogonKey(logonName);
  // The text is turned back into a boolean before it is stored as 0 or 1, so any non-boolean text
  // is saved as 0.
  store.WriteInteger(key, "UseUnicode", TextToBool(UseUnicode) ? 1 : 0);
  store.WriteInteger(key, "UseSSH", UseSSH ? 1 : 0);
  if (UseSSH) SSHOptions.SaveToRegistry(store, key, Cipher());
}

void TDBLogonOption::LoadFromIni(const std::string& fileName, const std::string& section) {
  TLogonOption::LoadFromIni(fileName, section);
  const TMyIniFile file(ExpandFileName(fileName));
  UseUnicode = BoolToText(file.ReadBool(section, "UseUnicode", false));
  UseSSH = file.ReadBool(section, "UseSSH", false);
  if (UseSSH) SSHOptions.LoadFromIni(file, section, Cipher());
}

void TDBLogonOption::SaveToIni(const std::string& fileName, const std::string& section) {
  TLogonOption::SaveToIni(fileName, section);
  TIniFile file(fileName);
  file.WriteBool(section, "UseUnicode", TextToBool(UseUnicode));
  file.WriteBool(section, "UseSSH", UseSSH);
  file.WriteString(section, "DBType", GetDBType());
  if (UseSSH) SSHOptions.SaveToIni(file, section, Cipher());
}

std::string TDBLogonOption::GetDescription() const {
  return "DBType: " + GetDBType() + ", UseSSH: " + (UseSSH ? "-1" : "0") +
         ", UseUnicode: " + UseUnicode;
}

void TDBLogonOption::AssignFromConnections(const TConnectionParams& connection,
                                           const TSSHConnection& tunnel) {
  // UseSSH follows whether the tunnel is actually open, not the settings that were loaded.
  UseSSH = tunnel.Active();
  SSHOptions.AssignFromTunnel(tunnel);
  AssignFromConnection(connection);
}

void TDBLogonOption::AssignToConnections(TConnectionParams& connection,
                                         TSSHConnection& tunnel) const {
  SSHOptions.AssignToTunnel(tunnel);
  AssignToConnection(connection);
}

std::string TDBLogonOption::GetLogonName(const TConnectionParams& connection) const {
  std::string name;
  if (!connection.UserName.empty()) name += connection.UserName + "@";
  if (!connection.Server.empty()) name += connection.Server + ":";
  if (connection.Port > 0) name += std::to_string(connection.Port) + ":";
  if (!connection.Database.empty()) name += connection.Database;
  // Drops a trailing colon when no database follows: user "u", server "h", port 3306 and no
  // database build "u@h:3306:" and return "u@h:3306".
  if (!name.empty() && name.back() == ':') name.pop_back();
  return name;
}

}  // namespace ferrox

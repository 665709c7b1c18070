/*
 * Copies a logon's SSH host, port, user and password between this option object and a tunnel, and
 * stores the same values under a settings-store key or an INI section. The two loaders read each
 * value with a fallback (empty, port 22, off). They pass the stored password through Decrypt only
 * when the encrypted flag reads as set and the text is not empty. Both savers mark the password as
 * encrypted and write it through Encrypt or as empty. The registry save keeps a password only when
 * SSHSavePassword is set, while the INI save keeps any non-empty one.
 */
#include "logon/ssh_connection_option.h"

#include "logon/password_cipher.h"
#include "logon/ssh_connection.h"
#include "platform/ini_file.h"
#include "platform/settings_store.h"

namespace ferrox {
namespace {

// Port that both loaders use when no SSHPort value is stored.
constexpr int kDefaultSSHPort = 22;

}  // namespace

void TSSHConnectionOption::AssignFromTunnel(const TSSHConnection& tunnel) {
  // Only these four fields are copied; SSHSavePassword and SSHPasswordEncrypted keep their current
  // values.
  SSHHost = tunnel.Host;
  SSHPort = tunnel.Port;
  SSHUserName = tunnel.User;
  SSHPassword = tunnel.Password;
}

void TSSHConnectionOption::AssignToTunnel(TSSHConnection& tunnel) const {
  tunnel.Host = SSHHost;
  tunnel.Port = SSHPort;
  tunnel.User = SSHUserName;
  tunnel.Password = SSHPassword;
}

void TSSHConnectionOption::LoadFromRegistry(const TSettingsStore& store, const std::string& keyPath,
                                            const TPasswordCipher& cipher) {
  SSHHost = store.ReadString(keyPath, "SSHHost").value_or("");
  // The integer read is narrowed to int; an absent value gives 22.
  SSHPort = static_cast<int>(store.ReadInteger(keyPath, "SSHPort").value_or(kDefaultSSHPort));
  SSHUserName = store.ReadString(keyPath, "SSHUserName").value_or("");
  SSHSavePassword = store.ReadInteger(keyPath, "SSHSavePassword").value_or(0) != 0;
  SSHPasswordEncrypted = store.ReadInteger(keyPath, "SSHPasswordEncrypted").value_or(0) != 0;
  const std::string stored = store.ReadString(keyPath, "SSHPassword").value_or("");
  // A value stored without the encrypted flag is taken as plain text, and an empty value skips
  // Decrypt.
  SSHPassword = (SSHPasswordEncrypted && !stored.empty()) ? cipher.Decrypt(stored) : stored;
}

void TSSHConnectionOption::SaveToRegistry(TSettingsStore& store, const std::string& keyPath,
                                          const TPasswordCipher& cipher) const {
  store.WriteString(keyPath, "SSHHost", SSHHost);
  store.WriteInteger(keyPath, "SSHPort", SSHPort);
  store.WriteString(keyPath, "SSHUserName", SSHUserName);
  store.WriteInteger(keyPath, "SSHSavePassword", SSHSavePassword ? 1 : 0);
  // The flag is always written as 1 because the password written next is either ciphered or empty,
  // and an empty password reads back empty whatever the flag says.
  store.WriteInteger(keyPath, "SSHPasswordEncrypted", 1);
  // With SSHSavePassword off, an empty string is written, which overwrites any password stored
  // earlier under this key.
  store.WriteString(keyPath, "SSHPassword",
                    (SSHSavePassword && !SSHPassword.empty()) ? cipher.Encrypt(SSHPassword) : "");
}

void TSSHConnectionOption::LoadFromIni(const TIniFile& file, const std::string& section,
                                       const TPasswordCipher& cipher) {
  SSHHost = file.ReadString(section, "SSHHost", "");
  SSHPort = static_cast<int>(file.ReadInteger(section, "SSHPort", kDefaultSSHPort));
  SSHUserName = file.ReadString(section, "SSHUserName", "");
  SSHSavePassword = file.ReadBool(section, "SSHSavePassword", false);
  SSHPasswordEncrypted = file.ReadBool(section, "SSHPasswordEncrypted", false);
  const std::string stored = file.ReadString(section, "SSHPassword", "");
  // Same rule as the registry load: decrypt only a flagged, non-empty value.
  SSHPassword = (SSHPasswordEncrypted && !stored.empty()) ? cipher.Decrypt(stored) : stored;
}

void TSSHConnectionOption::SaveToIni(TIniFile& file, const std::string& section,
                                     const TPasswordCipher& cipher) const {
  file.WriteString(section, "SSHHost", SSHHost);
  file.WriteInteger(section, "SSHPort", SSHPort);
  file.WriteString(section, "SSHUserName", SSHUserName);
  file.WriteBool(section, "SSHSavePassword", SSHSavePassword);
  file.WriteString(section, "SSHPasswordEncrypted", "1");
  // Unlike SaveToRegistry, this does not consult SSHSavePassword.
  file.WriteString(section, "SSHPassword", SSHPassword.empty() ? "" : cipher.Encrypt(SSHPassword));
}

}  // namespace ferrox

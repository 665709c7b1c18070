#pragma once

#include <string>

namespace ferrox {

class TIniFile;
class TPasswordCipher;
class TSettingsStore;
class TSSHConnection;

/// The SSH settings of one logon, kept with its connection options in the logon history and in
/// the logon sections of session files. The password is plain in memory and stored ciphered.
class TSSHConnectionOption {
 public:
  std::string SSHHost;
  int SSHPort = 0;
  std::string SSHUserName;
  bool SSHSavePassword = false;
  std::string SSHPassword;
  /// Whether the password last read was stored ciphered.
  bool SSHPasswordEncrypted = false;

  /// Host, port, user and password from the tunnel.
  void AssignFromTunnel(const TSSHConnection& tunnel);
  /// Host, port, user and password into the tunnel.
  void AssignToTunnel(TSSHConnection& tunnel) const;

  /// The values of the logon's history key; absent values read as empty, 22, false.
  void LoadFromRegistry(const TSettingsStore& store, const std::string& keyPath,
                        const TPasswordCipher& cipher);
  /// Writes the values; the password only when SSHSavePassword is set.
  void SaveToRegistry(TSettingsStore& store, const std::string& keyPath,
                      const TPasswordCipher& cipher) const;
  /// The keys of a logon section; absent keys read as empty, 22, false.
  void LoadFromIni(const TIniFile& file, const std::string& section, const TPasswordCipher& cipher);
  /// Writes the keys; the password ciphered whenever it is not empty, since a session file
  /// run from a batch file has no one to ask for it.
  void SaveToIni(TIniFile& file, const std::string& section, const TPasswordCipher& cipher) const;
};

}  // namespace ferrox

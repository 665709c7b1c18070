#pragma once

#include <string>
#include <vector>

#include "base/rtti_util.h"
#include "logon/password_cipher.h"

namespace ferrox {

class TCmdLineParams;

/// "True" or "False", the text form of a boolean in the connection options.
std::string BoolToText(bool value);
/// "True"/"False" in any case, or an integer (non-zero is true); any other text is false.
bool TextToBool(const std::string& text);

/// A logon name as a key name of the logon history: every backslash replaced by "//", since a
/// backslash separates the key path.
std::string EncodeLogonName(const std::string& logonName);
/// The reverse of EncodeLogonName; the older form "_$slash$_" is read as a backslash too.
std::string DecodeLogonName(const std::string& keyName);

/// Base of the connection options: the password part, kept in the logon history (the settings
/// store under GetRegistryKey(), one subkey per logon), in the logon sections of session files
/// and on the command line. Passwords are plain in memory and stored under TPasswordCipher.
class TLogonOption : public TObject {
 public:
  /// Uses the configured pass phrase (GlobalStore().Config.PassPhrase).
  TLogonOption();
  explicit TLogonOption(const std::string& passPhrase);
  ~TLogonOption() override;

  std::string Password;
  /// The user wants the password kept in the logon history.
  bool SavePassword = false;
  /// Whether the password last read was stored ciphered.
  bool PasswordEncrypted = false;
  /// The message of the last failed Validate, for the caller to show.
  std::string ErrorMessage;

  /// The logon history key, a backslash path below the store's root.
  virtual std::string GetRegistryKey() const = 0;
  /// True when the options can be used to connect; otherwise ErrorMessage says what is missing.
  virtual bool Validate() = 0;
  /// Reads the logon's history subkey.
  virtual void LoadFromRegistry(const std::string& logonName);
  /// Writes the logon's history subkey; the password only when SavePassword is set.
  virtual void SaveToRegistry(const std::string& logonName);
  /// Reads a logon section ("SourceDB", "TargetDB") of a session file.
  virtual void LoadFromIni(const std::string& fileName, const std::string& section);
  /// Writes a logon section of a session file; the password ciphered whenever it is not empty.
  virtual void SaveToIni(const std::string& fileName, const std::string& section);
  virtual std::string GetKind() const = 0;
  /// Takes the fields from command-line parameters.
  virtual void LoadFromParams(const TCmdLineParams& params) = 0;
  /// The fields as command-line parameters, starting with a blank.
  virtual std::string GetCmdLineParams() const = 0;
  /// A one-line description for the log; never holds a password.
  virtual std::string GetDescription() const { return ""; }

  /// The history subkey of a logon.
  std::string GetLogonKey(const std::string& logonName) const;
  /// The decoded names of all saved logons, in the store's order, without "LastTime".
  std::vector<std::string> ListLogonNames() const;
  /// The last logon name of a side ("Source", "Dest" or ""); empty when none was written.
  std::string ReadLastLogonName(const std::string& side) const;
  void WriteLastLogonName(const std::string& logonName, const std::string& side) const;

  void SetPassPhrase(const std::string& passPhrase);
  const TPasswordCipher& Cipher() const { return cipher_; }

 protected:
  /// The session file's name as the reader opens it: absolute and normalised.
  static std::string ExpandFileName(const std::string& fileName);

 private:
  TPasswordCipher cipher_;
};

}  // namespace ferrox

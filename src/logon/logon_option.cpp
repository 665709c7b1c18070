/*
 * Implements the password part shared by all logon options, the conversions of booleans and logon
 * names to stored text, and the logon-history lists. The cipher is built from a pass phrase when
 * the object is made, and every load and save of Password goes through it. Loads decipher only
 * when the stored PasswordEncrypted flag is set. Saves always set that flag.
 */
#include "logon/logon_option.h"

#include <filesystem>

#include "base/global_store.h"
#include "base/my_ini_file.h"
#include "base/text.h"
#include "platform/ini_file.h"
#include "platform/settings_store.h"

namespace ferrox {
namespace {

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  std::size_t pos = 0;
  while ((pos = text.find(from, pos)) != std::string::npos) {
    text.replace(pos, from.size(), to);
    pos += to.size();
  }
  return text;
}

// For example, side "Source" gives "LastSourceServer", and the empty side gives "LastServer".
std::string LastLogonValueName(const std::string& side) { return "Last" + side + "Server"; }

}  // namespace

std::string BoolToText(bool value) { return value ? "True" : "False"; }

// Examples: "true" gives true, "0" gives false, "7" gives true, and "yes" falls to StrToIntDef's
// default of 0, so it gives false.
bool TextToBool(const std::string& text) {
  if (SameText(text, "True")) return true;
  if (SameText(text, "False")) return false;
  return StrToIntDef(text, 0) != 0;
}

std::string EncodeLogonName(const std::string& logonName) {
  return ReplaceAll(logonName, "\\", "//");
}

std::string DecodeLogonName(const std::string& keyName) {
  return ReplaceAll(ReplaceAll(keyName, "//", "\\"), "_$slash$_", "\\");
}

// The pass phrase is read once, here; a later change to the configuration reaches this object only
// through SetPassPhrase.
TLogonOption::TLogonOption() : cipher_(GlobalStore().Config.PassPhrase) {}

TLogonOption::TLogonOption(const std::string& passPhrase) : cipher_(passPhrase) {}

TLogonOption::~TLogonOption() = default;

// A Password already held stays plain in memory; only later loads and saves use the new key.
void TLogonOption::SetPassPhrase(const std::string& passPhrase) {
  cipher_ = TPasswordCipher(passPhrase);
}

// An empty name is returned unchanged instead of being made absolute.
std::string TLogonOption::ExpandFileName(const std::string& fileName) {
  if (fileName.empty()) return fileName;
  return std::filesystem::absolute(fileName).lexically_normal().string();
}

// Missing values read as 0 or empty. An entry stored plain, or one with an empty password, is
// taken as it is. Decrypt raises Error on text that is not whole hexadecimal blocks.
void TLogonOption::LoadFromRegistry(const std::string& logonName) {
  const TSettingsStore store;
  const std::string key = GetLogonKey(logonName);
  SavePassword = store.ReadInteger(key, "Save Password").value_or(0) != 0;
  PasswordEncrypted = store.ReadInteger(key, "PasswordEncrypted").value_or(0) != 0;
  const std::string stored = store.ReadString(key, "Password").value_or("");
  Password = (PasswordEncrypted && !stored.empty()) ? cipher_.Decrypt(stored) : stored;
}

// The flag is written as 1 even with SavePassword off, because the password is then written empty,
// which also clears any password saved before.
void TLogonOption::SaveToRegistry(const std::string& logonName) {
  TSettingsStore store;
  const std::string key = GetLogonKey(logonName);
  store.WriteInteger(key, "Save Password", SavePassword ? 1 : 0);
  store.WriteInteger(key, "PasswordEncrypted", 1);
  store.WriteString(key, "Password",
                    (SavePassword && !Password.empty()) ? cipher_.Encrypt(Password) : "");
}

void TLogonOption::LoadFromIni(const std::string& fileName, const std::string& section) {
  const TMyIniFile file(ExpandFileName(fileName));
  SavePassword = file.ReadBool(section, "SavePassword", false);
  PasswordEncrypted = file.ReadBool(section, "PasswordEncrypted", false);
  const std::string stored = file.ReadString(section, "Password", "");
  Password = (PasswordEncrypted && !stored.empty()) ? cipher_.Decrypt(stored) : stored;
}

// The file is opened by the name as given. The password is ciphered whenever it is not empty,
// whatever SavePassword says.
void TLogonOption::SaveToIni(const std::string& fileName, const std::string& section) {
  TIniFile file(fileName);
  file.WriteBool(section, "SavePassword", SavePassword);
  file.WriteString(section, "PasswordEncrypted", "1");
  file.WriteString(section, "Password", Password.empty() ? "" : cipher_.Encrypt(Password));
}

std::string TLogonOption::GetLogonKey(const std::string& logonName) const {
  return GetRegistryKey() + "\\" + EncodeLogonName(logonName);
}

// Logon names are the subkeys of the history key; "LastTime" is skipped in any case because it is
// not a logon.
std::vector<std::string> TLogonOption::ListLogonNames() const {
  const TSettingsStore store;
  std::vector<std::string> names;
  for (const auto& keyName : store.GetSubKeyNames(GetRegistryKey())) {
    if (SameText(keyName, "LastTime")) continue;
    names.push_back(DecodeLogonName(keyName));
  }
  return names;
}

// Last logon names are values on the history key itself, not subkeys, so ListLogonNames never
// lists them.
std::string TLogonOption::ReadLastLogonName(const std::string& side) const {
  const TSettingsStore store;
  return store.ReadString(GetRegistryKey(), LastLogonValueName(side)).value_or("");
}

void TLogonOption::WriteLastLogonName(const std::string& logonName, const std::string& side) const {
  TSettingsStore store;
  store.WriteString(GetRegistryKey(), LastLogonValueName(side), logonName);
}

}  // namespace ferrox

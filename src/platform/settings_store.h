#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ferrox {

class TIniDocument;

/// The stand-in for the Windows registry under HKEY_CURRENT_USER: keys named by backslash paths
/// ("Software\\Quelvane\\MysqlFerrox", compared without regard to ASCII case) holding named,
/// typed values (strings and integers). Kept as one INI-format file, one section per key; value
/// lines read name=int:42 or name=str:"text" with backslash escapes, so any text survives (blanks
/// at the ends, quotes, "=", line breaks); odd characters in names are written as %XX. Every call
/// reads the file afresh and every change rewrites it through a temporary file and a rename, so
/// a crash never leaves it half written. A damaged file is read as far as it is sound; a value
/// line without a type reads as the string it holds.
class TSettingsStore {
 public:
  /// The user's store at DefaultPath().
  TSettingsStore();
  explicit TSettingsStore(std::string filePath);

  /// AppDataRoot() + "/Quelvane/registry.ini".
  static std::string DefaultPath();
  const std::string& FilePath() const { return filePath_; }

  /// True when the key or any key below it exists; the root ("") always exists.
  bool KeyExists(const std::string& keyPath) const;
  /// Creates the key and its missing parents.
  void CreateKey(const std::string& keyPath);
  /// Removes the key with all its values and subkeys. The root cannot be removed.
  void DeleteKey(const std::string& keyPath);
  /// Names (last path part only) of the direct subkeys, sorted without regard to case.
  std::vector<std::string> GetSubKeyNames(const std::string& keyPath) const;
  /// Value names of the key in the order they were first written.
  std::vector<std::string> GetValueNames(const std::string& keyPath) const;
  bool ValueExists(const std::string& keyPath, const std::string& name) const;

  /// A string value, or an integer value as its decimal text; no value when absent.
  std::optional<std::string> ReadString(const std::string& keyPath, const std::string& name) const;
  /// Writes a string value, creating the key when missing.
  void WriteString(const std::string& keyPath, const std::string& name, const std::string& value);
  /// An integer value, or a string value holding a decimal integer; no value otherwise.
  std::optional<std::int64_t> ReadInteger(const std::string& keyPath,
                                          const std::string& name) const;
  /// Writes an integer value, creating the key when missing.
  void WriteInteger(const std::string& keyPath, const std::string& name, std::int64_t value);
  void DeleteValue(const std::string& keyPath, const std::string& name);

  /// Replaces all values of a key (creating it when missing) by the given string values in one
  /// write, so a list kept in the key is never seen half replaced.
  void ReplaceStringValues(const std::string& keyPath,
                           const std::vector<std::pair<std::string, std::string>>& values);

 private:
  TIniDocument Load() const;
  void Save(const TIniDocument& document) const;

  std::string filePath_;
};

}  // namespace ferrox

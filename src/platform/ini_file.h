#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ferrox {

/// A profile (INI) file read and written one key at a time with the rules of the Windows profile
/// functions: every call opens and parses the file anew (nothing is cached, a key written is on
/// disk at once); section and key names are compared without regard to ASCII case; blanks round
/// keys and values are removed and a value enclosed in one pair of double quotes loses them; a
/// rewritten key stays where it stands, a new key goes to the end of its section and a new
/// section to the end of the file. A missing file reads as empty; a damaged one is read as far as
/// it is sound. Writes keep the file's line-end style (CRLF for a new file) and replace the file
/// through a temporary file, so a crash never leaves half a file.
class TIniFile {
 public:
  explicit TIniFile(std::string fileName);
  virtual ~TIniFile();

  const std::string& FileName() const { return fileName_; }

  /// The value cut to ValueBufferSize() - 1 bytes (never inside a UTF-8 character), or
  /// defaultValue when the key is absent.
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& defaultValue) const;
  /// Decimal, or hexadecimal after "0x", "0X" or "$", with an optional sign; anything else,
  /// and a number beyond 64 bits, gives defaultValue.
  std::int64_t ReadInteger(const std::string& section, const std::string& key,
                           std::int64_t defaultValue) const;
  /// Read as an integer: non-zero is true, zero false, anything else defaultValue.
  bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;

  /// Writes key=value. A line break in any part, "=" in the key, a key starting with "[" or "]"
  /// in the section name could not be read back as written, so they throw ferrox::Error instead
  /// of damaging the file. Failures to write (a missing folder, a read-only file) throw
  /// ferrox::Error naming the file and the system's message.
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, std::int64_t value);
  /// Writes "1" or "0".
  void WriteBool(const std::string& section, const std::string& key, bool value);

  /// Section names in file order.
  std::vector<std::string> ReadSections() const;
  /// Key names of a section in file order.
  std::vector<std::string> ReadSection(const std::string& section) const;
  /// Key names and values (read as ReadString reads them) of a section in file order.
  std::vector<std::pair<std::string, std::string>> ReadSectionValues(
      const std::string& section) const;
  /// True when the file has a header for the section, even an empty one.
  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& key) const;
  /// Removes the section with all its keys.
  void EraseSection(const std::string& section);
  void DeleteKey(const std::string& section, const std::string& key);

 protected:
  /// Size of the buffer a value is read into; a value is cut to ValueBufferSize() - 1 characters
  /// (Windows profile functions with a 2048-character buffer).
  virtual std::size_t ValueBufferSize() const { return 2048; }
  /// Told when the value of key, length bytes long, is cut to fit the buffer; silent here.
  virtual void ValueCut(std::string_view section, std::string_view key, std::size_t length) const {}

 private:
  std::string CookValue(std::string_view section, std::string_view key, std::string_view raw) const;

  std::string fileName_;
};

/// Parses an integer the way profile integers are read: optional sign, then decimal digits or
/// "0x"/"0X"/"$" and hexadecimal digits, nothing else (blanks already removed). No value when the
/// text is not such a number or does not fit in 64 bits.
std::optional<std::int64_t> ParseProfileInteger(std::string_view text);

}  // namespace ferrox

#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/text_file.h"

namespace ferrox {

/// Compares two names without regard to ASCII case, as profile files and the registry do.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

/// Removes spaces and tabs at both ends.
std::string_view TrimBlanks(std::string_view text);

/// The lines of a profile (INI) file in memory, parsed the way the Windows profile functions
/// read them, and edited the way they write: a rewritten key stays where it stands, a new key
/// goes to the end of its section, a new section to the end of the file. Lines the reader does
/// not understand (garbage, lines without "=", lines before the first section) are kept as they
/// are. Names are compared without regard to ASCII case; the first section and the first key of
/// a name win when a damaged file holds them twice. Values are handed out raw (blanks trimmed,
/// quotes kept): callers apply their own value rules.
class TIniDocument {
 public:
  /// Parses a file's text; CRLF, LF and lone CR line ends are all read, and the first one found
  /// is the style new lines are written with (CRLF when the text has none).
  static TIniDocument Parse(std::string text);
  /// Parses a file; a missing file is an empty document. A UTF-8 byte-order mark is dropped and
  /// UTF-16 (after its mark) is read as UTF-8; Save writes the file back in the form it had.
  /// Throws ferrox::Error naming the file when it exists but cannot be read or decoded.
  static TIniDocument Load(const std::string& path);

  /// The text of the document, every line ended by the document's line end.
  std::string Serialize() const;
  /// Writes the document, in the form its file had, to a temporary file next to path and
  /// renames it over path.
  void Save(const std::string& path) const;

  const std::string& LineEnd() const { return lineEnd_; }

  /// The raw value (blanks around it removed) of key in section, or no value when absent.
  /// The view stays valid until the document is changed.
  std::optional<std::string_view> FindValue(std::string_view section, std::string_view key) const;
  bool HasSection(std::string_view section) const;
  /// Section names in file order, each name once.
  std::vector<std::string> SectionNames() const;
  /// Key names of a section in file order, each name once.
  std::vector<std::string> KeyNames(std::string_view section) const;
  /// Key names and raw values of a section in file order, each key once (its first line).
  std::vector<std::pair<std::string, std::string_view>> Values(std::string_view section) const;

  /// Sets key=value in section (see the class comment for where the line goes).
  void SetValue(std::string_view section, std::string_view key, std::string_view value);
  /// Adds an empty section at the end when there is none of that name.
  void AddSection(std::string_view section);
  /// Removes every line of key in section; false when there was none.
  bool RemoveKey(std::string_view section, std::string_view key);
  /// Removes every section of that name with all its lines; false when there was none.
  bool RemoveSection(std::string_view section);

 private:
  enum class TLineKind { Other, Section, Key };
  // Positions rather than views: lines move when the vector grows, and short texts move with them.
  struct TLine {
    std::string Text;
    TLineKind Kind = TLineKind::Other;
    std::size_t NameBegin = 0, NameSize = 0;    ///< section or key name, trimmed
    std::size_t ValueBegin = 0, ValueSize = 0;  ///< raw value, trimmed
    std::string_view Name() const { return std::string_view(Text).substr(NameBegin, NameSize); }
    std::string_view Value() const { return std::string_view(Text).substr(ValueBegin, ValueSize); }
  };

  static TLine MakeLine(std::string text);
  /// Index of the first header of section, or npos.
  std::size_t FindSection(std::string_view section) const;
  /// One past the last line of the section whose header is at index header.
  std::size_t SectionEnd(std::size_t header) const;
  std::size_t FindKey(std::size_t header, std::string_view key) const;

  std::vector<TLine> lines_;
  std::string lineEnd_ = "\r\n";
  TTextForm form_ = TTextForm::Utf8;
};

}  // namespace ferrox

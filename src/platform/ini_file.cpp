/*
 * Implements TIniFile over TIniDocument. Each call loads the whole file into a fresh document,
 * answers from it or edits it, then saves it back, so only the file name is kept between calls.
 * Values pass through CookValue, which strips one pair of quotes and cuts the value to the buffer
 * size. Integer and bool reads then parse that text with ParseProfileInteger.
 */
#include "platform/ini_file.h"

#include <limits>

#include "platform/error.h"
#include "platform/ini_document.h"

namespace ferrox {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != text.npos; }

}  // namespace

// The sign comes before any hex prefix, so "-0x10" gives -16 while "0x-10" gives no value. "+",
// "0x" and "$" on their own also give no value.
std::optional<std::int64_t> ParseProfileInteger(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  unsigned base = 10;
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  } else if (!text.empty() && text[0] == '$') {
    base = 16;
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  // Accumulate the magnitude unsigned, so the most negative value still fits.
  const std::uint64_t limit =
      static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
  std::uint64_t magnitude = 0;
  for (char c : text) {
    int digit = HexDigit(c);
    if (digit < 0 || static_cast<unsigned>(digit) >= base) return std::nullopt;
    // Refuses a digit when magnitude * base + digit would pass limit, tested without overflow. For
    // "9223372036854775808" the last step finds 922337203685477580 above (limit - 8) / 10 =
    // 922337203685477579. After a "-", the larger limit lets the same digits through.
    if (magnitude > (limit - static_cast<unsigned>(digit)) / base) return std::nullopt;
    magnitude = magnitude * base + static_cast<unsigned>(digit);
  }
  if (!negative) return static_cast<std::int64_t>(magnitude);
  // Negating magnitude - 1 and then subtracting 1 keeps 2^63 from overflowing: magnitude
  // 9223372036854775808 gives the int64 minimum.
  return magnitude == 0 ? 0 : -static_cast<std::int64_t>(magnitude - 1) - 1;
}

TIniFile::TIniFile(std::string fileName) : fileName_(std::move(fileName)) {}

TIniFile::~TIniFile() = default;

std::string TIniFile::CookValue(std::string_view section, std::string_view key,
                                std::string_view raw) const {
  // Only one enclosing pair is removed. A lone quote (size 1) is kept, and "" becomes empty.
  if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') {
    raw = raw.substr(1, raw.size() - 2);
  }
  std::size_t bufferSize = ValueBufferSize();
  std::size_t limit = bufferSize == 0 ? 0 : bufferSize - 1;
  if (raw.size() > limit) {
    ValueCut(section, key, raw.size());
    // Cutting inside a UTF-8 character would leave an invalid byte sequence behind.
    while (limit > 0 && (static_cast<unsigned char>(raw[limit]) & 0xC0) == 0x80) --limit;
    raw = raw.substr(0, limit);
  }
  return std::string(raw);
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
  // The view from FindValue points into document, so CookValue must copy it before document goes
  // out of scope.
  TIniDocument document = TIniDocument::Load(fileName_);
  std::optional<std::string_view> raw = document.FindValue(section, key);
  return raw ? CookValue(section, key, *raw) : defaultValue;
}

std::int64_t TIniFile::ReadInteger(const std::string& section, const std::string& key,
                                   std::int64_t defaultValue) const {
  std::string text = ReadString(section, key, "");
  // Blanks are trimmed again because unquoting can expose them: a value stored as " 12 " in quotes
  // reads as 12. An absent key gives "", which does not parse, so the default is returned.
  return ParseProfileInteger(TrimBlanks(text)).value_or(defaultValue);
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key,
                        bool defaultValue) const {
  // The default goes in as 1 or 0, so "yes" reads as defaultValue and "0x0" reads as false.
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
  // Each refused case would read back differently. A line break starts a new line, "=" splits the
  // key, a leading "[" makes a header, and "]" ends the header early.
  std::string_view trimmedKey = TrimBlanks(key);
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value) ||
      section.find(']') != std::string::npos || key.find('=') != std::string::npos ||
      (!trimmedKey.empty() && trimmedKey.front() == '[')) {
    throw Error("Cannot write key \"" + key + "\" of section \"" + section + "\" to \"" +
                fileName_ + "\": the text cannot be stored in a profile file");
  }
  TIniDocument document = TIniDocument::Load(fileName_);
  document.SetValue(TrimBlanks(section), trimmedKey, value);
  document.Save(fileName_);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key,
                            std::int64_t value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

std::vector<std::string> TIniFile::ReadSections() const {
  return TIniDocument::Load(fileName_).SectionNames();
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
  return TIniDocument::Load(fileName_).KeyNames(section);
}

std::vector<std::pair<std::string, std::string>> TIniFile::ReadSectionValues(
    const std::string& section) const {
  TIniDocument document = TIniDocument::Load(fileName_);
  std::vector<std::pair<std::string, std::string>> values;
  for (auto& [name, raw] : document.Values(section)) {
    std::string value = CookValue(section, name, raw);
    values.emplace_back(std::move(name), std::move(value));
  }
  return values;
}

bool TIniFile::SectionExists(const std::string& section) const {
  return TIniDocument::Load(fileName_).HasSection(section);
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
  return TIniDocument::Load(fileName_).FindValue(section, key).has_value();
}

void TIniFile::EraseSection(const std::string& section) {
  TIniDocument document = TIniDocument::Load(fileName_);
  // Saving only when something was removed leaves a missing file uncreated and an unchanged file
  // untouched.
  if (document.RemoveSection(section)) document.Save(fileName_);
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
  TIniDocument document = TIniDocument::Load(fileName_);
  if (document.RemoveKey(section, key)) document.Save(fileName_);
}

}  // namespace ferrox

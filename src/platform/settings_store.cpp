/*
 * Keeps a registry-like tree of keys and values in one profile file. A key path becomes a section
 * named by its backslash-separated parts, each percent-encoded. A value becomes a line whose name
 * is encoded the same way and whose text carries an int: or str:"..." tag. Every call loads the
 * whole file into a TIniDocument and works on it, and writing calls save it back. Writes also add
 * a section for each parent key, which KeyExists and GetSubKeyNames rely on.
 */
#include "platform/settings_store.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

#include "platform/error.h"
#include "platform/ini_document.h"
#include "platform/ini_file.h"
#include "platform/special_folders.h"

namespace ferrox {
namespace {

constexpr std::string_view kIntegerTag = "int:";
// String values are wrapped in quotes after the tag, so blanks at their ends survive the reader's
// trimming: " a " is stored as str:" a ".
constexpr std::string_view kStringTag = "str:\"";
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Characters that would change how a section header or a value line is read, and blanks at the
// ends (which the reader trims), become %XX.
std::string EncodeName(std::string_view name) {
  std::string encoded;
  encoded.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    bool atEnd = i == 0 || i + 1 == name.size();
    // For example, " a=b" becomes "%20a%3Db". '%' itself is encoded, so each '%' in an encoded
    // name starts an escape, and a blank inside a name stays as it is.
    if (c < 0x20 || c == 0x7F || c == '%' || c == '=' || c == '[' || c == ']' || c == '"' ||
        (atEnd && c == ' ')) {
      encoded += '%';
      encoded += kHexDigits[c >> 4];
      encoded += kHexDigits[c & 15];
    } else {
      encoded += static_cast<char>(c);
    }
  }
  return encoded;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string DecodeName(std::string_view encoded) {
  std::string name;
  name.reserve(encoded.size());
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    // A '%' without two hex digits after it is kept literally, and hex digits of either case are
    // read.
    if (encoded[i] == '%' && i + 2 < encoded.size() && HexValue(encoded[i + 1]) >= 0 &&
        HexValue(encoded[i + 2]) >= 0) {
      name += static_cast<char>(HexValue(encoded[i + 1]) * 16 + HexValue(encoded[i + 2]));
      i += 2;
    } else {
      name += encoded[i];
    }
  }
  return name;
}

// "\\Software\\\\Quelvane\\" and "Software\\Quelvane" name the same key.
std::string SectionOf(const std::string& keyPath) {
  std::string section;
  std::size_t begin = 0;
  // Empty parts are skipped, so leading, trailing and doubled backslashes vanish. An empty path,
  // or one of only backslashes, gives "", the root.
  while (begin <= keyPath.size()) {
    std::size_t end = keyPath.find('\\', begin);
    if (end == std::string::npos) end = keyPath.size();
    if (end > begin) {
      if (!section.empty()) section += '\\';
      section += EncodeName(std::string_view(keyPath).substr(begin, end - begin));
    }
    begin = end + 1;
  }
  return section;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         SameNameIgnoringCase(text.substr(0, prefix.size()), prefix);
}

// The section is the key itself or one below it.
bool IsAtOrBelow(std::string_view section, const std::string& key) {
  if (key.empty()) return true;
  if (SameNameIgnoringCase(section, key)) return true;
  // The character after the prefix must be a backslash, so key A\B takes a\b\C but not A\BC.
  return section.size() > key.size() && section[key.size()] == '\\' &&
         StartsWithIgnoringCase(section, key);
}

std::string EncodeString(std::string_view value) {
  std::string encoded(kStringTag);
  encoded.reserve(value.size() + kStringTag.size() + 1);
  for (char ch : value) {
    unsigned char c = static_cast<unsigned char>(ch);
    switch (c) {
      case '\\':
        encoded += "\\\\";
        break;
      case '"':
        encoded += "\\\"";
        break;
      case '\n':
        encoded += "\\n";
        break;
      case '\r':
        encoded += "\\r";
        break;
      case '\t':
        encoded += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          encoded += "\\x";
          encoded += kHexDigits[c >> 4];
          encoded += kHexDigits[c & 15];
        } else {
          encoded += ch;
        }
    }
  }
  encoded += '"';
  return encoded;
}

std::string DecodeString(std::string_view text) {
  std::string value;
  value.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      value += text[i];
      continue;
    }
    char next = text[++i];
    switch (next) {
      case 'n':
        value += '\n';
        break;
      case 'r':
        value += '\r';
        break;
      case 't':
        value += '\t';
        break;
      case 'x':
        if (i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
          value += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
          i += 2;
        } else {
          value += "\\x";
        }
        break;
      default:
        value += next;
    }
  }
  return value;
}

/// A stored value: an integer, or a text.
struct TStoredValue {
  std::optional<std::int64_t> Integer;
  std::string Text;
};

std::optional<std::int64_t> ParseDecimal(std::string_view text) {
  if (text.empty()) return std::nullopt;
  // Only an optional sign and decimal digits pass, so "0x10" and "$10" give no value, though
  // ParseProfileInteger would take them. A number beyond 64 bits still gives none.
  std::size_t digits = (text.front() == '-' || text.front() == '+') ? 1 : 0;
  if (digits == text.size()) return std::nullopt;
  for (std::size_t i = digits; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  }
  return ParseProfileInteger(text);
}

TStoredValue DecodeValue(std::string_view raw) {
  TStoredValue value;
  // The tag match is case-sensitive. An int: line that fails to parse, such as int:abc, falls
  // through to the string checks and then comes back as its raw text.
  if (raw.substr(0, kIntegerTag.size()) == kIntegerTag) {
    value.Integer = ParseDecimal(TrimBlanks(raw.substr(kIntegerTag.size())));
    if (value.Integer) return value;
  }
  if (raw.size() > kStringTag.size() && raw.substr(0, kStringTag.size()) == kStringTag &&
      raw.back() == '"') {
    value.Text = DecodeString(raw.substr(kStringTag.size(), raw.size() - kStringTag.size() - 1));
    return value;
  }
  // Written by hand, or damaged: the text as it stands.
  value.Text = std::string(raw);
  return value;
}

// Registry keys exist as soon as something is below them, so each parent gets its section too:
// deleting a subkey then leaves its parent as the registry would.
void AddKeyWithParents(TIniDocument& document, const std::string& section) {
  // For A\B\C this adds A, then A\B, then A\B\C. AddSection skips names already present, and the
  // root adds nothing.
  for (std::size_t slash = section.find('\\'); slash != std::string::npos;
       slash = section.find('\\', slash + 1)) {
    document.AddSection(std::string_view(section).substr(0, slash));
  }
  if (!section.empty()) document.AddSection(section);
}

}  // namespace

TSettingsStore::TSettingsStore() : filePath_(DefaultPath()) {}

TSettingsStore::TSettingsStore(std::string filePath) : filePath_(std::move(filePath)) {}

std::string TSettingsStore::DefaultPath() { return AppDataRoot() + "/Quelvane/registry.ini"; }

TIniDocument TSettingsStore::Load() const { return TIniDocument::Load(filePath_); }

void TSettingsStore::Save(const TIniDocument& document) const {
  std::filesystem::path folder = std::filesystem::path(filePath_).parent_path();
  if (!folder.empty()) ForceDirectories(folder.string());
  document.Save(filePath_);
}

bool TSettingsStore::KeyExists(const std::string& keyPath) const {
  std::string key = SectionOf(keyPath);
  // The root always exists. Any other key exists when its own section, or any section below it, is
  // in the file, so a missing file gives false.
  if (key.empty()) return true;
  for (const std::string& section : Load().SectionNames()) {
    if (IsAtOrBelow(section, key)) return true;
  }
  return false;
}

void TSettingsStore::CreateKey(const std::string& keyPath) {
  TIniDocument document = Load();
  AddKeyWithParents(document, SectionOf(keyPath));
  Save(document);
}

void TSettingsStore::DeleteKey(const std::string& keyPath) {
  std::string key = SectionOf(keyPath);
  if (key.empty()) throw Error("Cannot delete the root key of the settings store");
  TIniDocument document = Load();
  bool changed = false;
  // SectionNames returns a copy, so sections can be removed while looping. The key's own section
  // and every section below it go, while parent sections stay.
  for (const std::string& section : document.SectionNames()) {
    if (IsAtOrBelow(section, key)) changed = document.RemoveSection(section) || changed;
  }
  if (changed) Save(document);
}

std::vector<std::string> TSettingsStore::GetSubKeyNames(const std::string& keyPath) const {
  std::string key = SectionOf(keyPath);
  std::vector<std::string> names;
  std::set<std::string> seen;
  for (const std::string& section : Load().SectionNames()) {
    if (!IsAtOrBelow(section, key) || section.size() == key.size()) continue;
    std::size_t begin = key.empty() ? 0 : key.size() + 1;
    // The child is the first part after the key. With key A, the sections A\B\C, a\b and A\D give
    // B, b and D. The b is dropped as a repeat of B ignoring case, leaving B and D after sorting.
    std::string child = section.substr(begin, section.find('\\', begin) - begin);
    if (child.empty()) continue;
    std::string lower = child;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Repeats are compared on the encoded name lowercased, and the first spelling met is the one
    // kept.
    if (seen.insert(lower).second) names.push_back(DecodeName(child));
  }
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](unsigned char x, unsigned char y) { return std::tolower(x) < std::tolower(y); });
  });
  return names;
}

std::vector<std::string> TSettingsStore::GetValueNames(const std::string& keyPath) const {
  std::vector<std::string> names;
  for (const std::string& name : Load().KeyNames(SectionOf(keyPath))) {
    names.push_back(DecodeName(name));
  }
  return names;
}

bool TSettingsStore::ValueExists(const std::string& keyPath, const std::string& name) const {
  return Load().FindValue(SectionOf(keyPath), EncodeName(name)).has_value();
}

std::optional<std::string> TSettingsStore::ReadString(const std::string& keyPath,
                                                      const std::string& name) const {
  TIniDocument document = Load();
  std::optional<std::string_view> raw = document.FindValue(SectionOf(keyPath), EncodeName(name));
  if (!raw) return std::nullopt;
  TStoredValue value = DecodeValue(*raw);
  // An integer comes back as its decimal text: int:42 reads as "42".
  return value.Integer ? std::to_string(*value.Integer) : std::move(value.Text);
}

std::optional<std::int64_t> TSettingsStore::ReadInteger(const std::string& keyPath,
                                                        const std::string& name) const {
  TIniDocument document = Load();
  std::optional<std::string_view> raw = document.FindValue(SectionOf(keyPath), EncodeName(name));
  if (!raw) return std::nullopt;
  TStoredValue value = DecodeValue(*raw);
  // A string holding only a decimal number also reads as an integer: str:"17" gives 17.
  return value.Integer ? value.Integer : ParseDecimal(value.Text);
}

void TSettingsStore::WriteString(const std::string& keyPath, const std::string& name,
                                 const std::string& value) {
  std::string section = SectionOf(keyPath);
  TIniDocument document = Load();
  // Adding the parents first keeps each parent's section ahead of its child's in the file, and
  // SetValue then appends to a section that already exists.
  AddKeyWithParents(document, section);
  document.SetValue(section, EncodeName(name), EncodeString(value));
  Save(document);
}

void TSettingsStore::WriteInteger(const std::string& keyPath, const std::string& name,
                                  std::int64_t value) {
  std::string section = SectionOf(keyPath);
  TIniDocument document = Load();
  AddKeyWithParents(document, section);
  document.SetValue(section, EncodeName(name), std::string(kIntegerTag) + std::to_string(value));
  Save(document);
}

void TSettingsStore::DeleteValue(const std::string& keyPath, const std::string& name) {
  TIniDocument document = Load();
  // Only a removal saves. The section stays even when its last value goes, so the key itself still
  // exists.
  if (document.RemoveKey(SectionOf(keyPath), EncodeName(name))) Save(document);
}

void TSettingsStore::ReplaceStringValues(
    const std::string& keyPath, const std::vector<std::pair<std::string, std::string>>& values) {
  std::string section = SectionOf(keyPath);
  TIniDocument document = Load();
  // Every value of the key is removed first, integers included, so the new values land at the
  // section's end in the given order.
  for (const std::string& name : document.KeyNames(section)) document.RemoveKey(section, name);
  AddKeyWithParents(document, section);
  for (const auto& [name, value] : values) {
    document.SetValue(section, EncodeName(name), EncodeString(value));
  }
  // One load and one save make the whole replacement a single write. An empty list still leaves
  // the key and its parents in the file.
  Save(document);
}

}  // namespace ferrox

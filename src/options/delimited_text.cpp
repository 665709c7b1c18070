/*
 * Packs string lists into one INI value and back with CSV-style quoting. It also wraps quoted
 * values against the profile reader and parses boolean text.
 */
#include "options/delimited_text.h"

#include "base/text.h"
#include "platform/error.h"

namespace ferrox {

std::string JoinDelimitedText(const std::vector<std::string>& entries) {
  std::vector<std::string> parts;
  parts.reserve(entries.size());
  for (const auto& entry : entries) {
    // Only an entry holding a blank, comma or double quote gets quoted; a"b becomes "a""b".
    if (entry.find_first_of(" ,\"") == std::string::npos) {
      parts.push_back(entry);
      continue;
    }
    std::string quoted = "\"";
    for (char c : entry) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    parts.push_back(quoted + "\"");
  }
  return JoinTexts(parts, ",");
}

std::vector<std::string> SplitDelimitedText(const std::string& text, bool blanksSeparate) {
  std::vector<std::string> entries;
  std::string current;
  bool quoted = false;
  bool started = false;  // the current entry has begun (a quoted empty entry counts)
  auto finish = [&] {
    // Without blanksSeparate, every separator ends an entry, so "a,,b" gives three entries, the
    // middle one empty. With it, an entry is kept only once begun, so "a  b" gives two.
    if (started || !blanksSeparate) entries.push_back(current);
    current.clear();
    started = false;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        current += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        current += c;
      }
    } else if (c == '"') {
      quoted = true;
      started = true;
    } else if (c == ',' || (blanksSeparate && (c == ' ' || c == '\t'))) {
      finish();
    } else {
      current += c;
      started = true;
    }
  }
  // An empty text gives no entries; otherwise the last entry is closed, so "a," gives "a" and ""
  // when blanks do not separate.
  if (!text.empty()) finish();
  return entries;
}

std::string ProtectQuotedValue(const std::string& value) {
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    return "\"" + value + "\"";
  }
  return value;
}

bool StrToBool(const std::string& text) {
  const std::string lower = LowerCase(Trim(text));
  if (lower == "true") return true;
  if (lower == "false") return false;
  try {
    // The untrimmed text goes to StrToInt, and its Error is replaced by the boolean message.
    return StrToInt(text) != 0;
  } catch (const Error&) {
    throw Error("'" + text + "' is not a valid boolean value");
  }
}

}  // namespace ferrox

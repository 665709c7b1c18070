/*
 * Text helpers for option values: trimming, splitting and joining, integer parsing with
 * hexadecimal prefixes, lower-casing and taking text out of parentheses. Both integer readers trim
 * and then use ParseInteger; they differ only in raising an error or returning a fallback.
 */
#include "options/option_text.h"

#include <cctype>
#include <charconv>

#include "platform/error.h"

namespace ferrox {
namespace {

// Every byte up to and including space counts as blank, so tabs, CR and LF are trimmed too. Bytes
// above 127 are never blank.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// An optional sign comes first, then "0x" or "$" for base 16, and the rest must parse completely.
// Examples: "-$1F" gives -31, "+12" gives 12, and "12a" fails. "0x" alone is not taken as a prefix
// and fails in base 10.
bool ParseInteger(std::string_view text, long long& value) {
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  } else if (!text.empty() && text[0] == '$') {
    base = 16;
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  unsigned long long magnitude = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  // A parse that stops early, as at "12a" or at a second sign, counts as a failure.
  if (error != std::errc() || end != text.data() + text.size()) return false;
  value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
  return true;
}

}  // namespace

std::string Trim(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

// Empty parts are kept: "a,,b" gives {"a", "", "b"}, and "a," gives {"a", ""}.
std::vector<std::string> SplitText(std::string_view text, char separator) {
  std::vector<std::string> parts;
  if (text.empty()) return parts;
  std::size_t start = 0;
  while (true) {
    auto found = text.find(separator, start);
    if (found == std::string_view::npos) {
      parts.emplace_back(text.substr(start));
      break;
    }
    parts.emplace_back(text.substr(start, found - start));
    start = found + 1;
  }
  return parts;
}

std::string JoinTexts(const std::vector<std::string>& parts, std::string_view separator) {
  std::string joined;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) joined += separator;
    joined += parts[i];
  }
  return joined;
}

long long StrToInt(std::string_view text) {
  long long value = 0;
  if (!ParseInteger(Trim(text), value)) {
    throw Error("'" + std::string(text) + "' is not a valid integer value");
  }
  return value;
}

long long StrToIntDef(std::string_view text, long long fallback) {
  long long value = 0;
  return ParseInteger(Trim(text), value) ? value : fallback;
}

std::string LowerCase(std::string_view text) {
  std::string lower(text);
  for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

std::string_view TextInParentheses(std::string_view text) {
  const std::size_t open = text.find('(');
  if (open == std::string_view::npos) return text;
  const std::size_t close = text.find(')', open + 1);
  // "varchar(20)" gives "20"; "abc(def" gives "def", because a missing ")" takes everything up to
  // the end.
  return text.substr(open + 1,
                     close == std::string_view::npos ? std::string_view::npos : close - open - 1);
}

}  // namespace ferrox

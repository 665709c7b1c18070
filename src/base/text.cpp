/*
 * Provides the shared text helpers: trimming, splitting and joining, integer parsing, case
 * folding, and the ordered name=value list. StrToInt and StrToIntDef both trim first and then
 * share ParseInteger; they differ only in whether a failed parse throws or returns the fallback.
 * TNameValueList keeps its pairs in insertion order in one vector. Every lookup, set, get and
 * remove goes through IndexOf, so the exactCase flag chosen at construction decides how names
 * match for all of them.
 */
#include "base/text.h"

#include <cctype>
#include <charconv>

#include "platform/error.h"

namespace ferrox {
namespace {

// The byte is compared unsigned, so bytes 0x80 and above are never blank, while every control byte
// (tab, CR, LF, NUL) is.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// Accepts an optional sign, then a "0x"/"0X" or "$" prefix for base 16: "-$1F" gives -31 and
// "0x10" gives 16. The whole remainder must be consumed, so "12a" fails, and so does a bare "0x",
// which is read in base 10 and stops after the "0".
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
  // A text that was only a sign or a "$" has no digits left and is rejected here.
  if (text.empty()) return false;
  unsigned long long magnitude = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
  return true;
}

}  // namespace

std::string_view TrimView(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::string Trim(std::string_view text) { return std::string(TrimView(text)); }

// Separators at either end or side by side yield empty parts: "a,,b" gives "a", "", "b" and "a,"
// gives "a", "".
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
  // Parsing uses the trimmed text, but the error message quotes the text as given.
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

// For "int(11)" the result is "11"; for "f(x" it runs to the end and gives "x".
std::string_view TextInParentheses(std::string_view text) {
  const std::size_t open = text.find('(');
  if (open == std::string_view::npos) return text;
  const std::size_t close = text.find(')', open + 1);
  return text.substr(open + 1,
                     close == std::string_view::npos ? std::string_view::npos : close - open - 1);
}

bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// A linear scan returning the index of the match, or -1. exactCase_ chooses exact comparison over
// SameText.
int TNameValueList::IndexOf(const std::string& name) const {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (exactCase_ ? items_[i].first == name : SameText(items_[i].first, name))
      return static_cast<int>(i);
  }
  return -1;
}

void TNameValueList::Set(const std::string& name, const std::string& value) {
  int index = IndexOf(name);
  if (index >= 0) {
    items_[index].second = value;
  } else {
    items_.emplace_back(name, value);
  }
}

std::string TNameValueList::Get(const std::string& name) const {
  int index = IndexOf(name);
  return index >= 0 ? items_[index].second : std::string();
}

bool TNameValueList::Contains(const std::string& name) const { return IndexOf(name) >= 0; }

void TNameValueList::Remove(const std::string& name) {
  int index = IndexOf(name);
  if (index >= 0) items_.erase(items_.begin() + index);
}

// Each pair ends with CR LF, so a non-empty list's text ends with a line break and an empty list
// gives an empty string.
std::string TNameValueList::Text() const {
  std::string text;
  for (const auto& [name, value] : items_) {
    text += name;
    text += '=';
    text += value;
    text += "\r\n";
  }
  return text;
}

}  // namespace ferrox

/*
 * Byte-level helpers for case mapping, literal substring replacement and quote stripping; only
 * ASCII letters and matched bytes change, so other bytes pass through as they are.
 */
#include "parsing/text_util.h"

namespace ferrox::parsing_text {

std::string UpperAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    // Only bytes from 'a' to 'z' shift, by a fixed offset; every other byte is kept.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return result;
}

std::string LowerAscii(std::string_view text) {
  std::string result(text);
  for (char& c : result) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return result;
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  // An empty `from` would be found at every position without advancing, so the text comes back
  // unchanged.
  if (from.empty()) return std::string(text);
  std::string result;
  result.reserve(text.size());
  size_t pos = 0;
  for (;;) {
    size_t hit = text.find(from, pos);
    if (hit == std::string_view::npos) break;
    result.append(text.substr(pos, hit - pos));
    result.append(to);
    // Searching resumes after the hit, so overlapping occurrences are not replaced twice: "aaa"
    // with "aa"→"b" gives "ba".
    pos = hit + from.size();
  }
  result.append(text.substr(pos));
  return result;
}

bool ReplaceFirst(std::string& text, std::string_view from, std::string_view to) {
  if (from.empty()) return false;
  size_t hit = text.find(from);
  if (hit == std::string::npos) return false;
  text.replace(hit, from.size(), to);
  return true;
}

std::string_view StripEnclosing(std::string_view text, char quote) {
  // The size check means a lone quote character is returned as it stands.
  if (text.size() >= 2 && text.front() == quote && text.back() == quote) {
    return text.substr(1, text.size() - 2);
  }
  return text;
}

}  // namespace ferrox::parsing_text

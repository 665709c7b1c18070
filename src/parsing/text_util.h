#pragma once

#include <string>
#include <string_view>

/// Small text helpers of the value parsers (trimming is base/text.h's TrimView). Case changes touch
/// ASCII letters only, so UTF-8 texts (local month names) pass through unchanged.
namespace ferrox::parsing_text {

std::string UpperAscii(std::string_view text);
std::string LowerAscii(std::string_view text);
/// True when `text` contains `part` (an empty part is never contained).
inline bool Contains(std::string_view text, std::string_view part) {
  return !part.empty() && text.find(part) != std::string_view::npos;
}
inline bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}
inline bool StartsWith(std::string_view text, std::string_view head) {
  return text.substr(0, head.size()) == head;
}
/// Replaces every occurrence of `from` (left to right, not re-scanning replaced text).
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);
/// Replaces the first occurrence of `from`; returns true when there was one.
bool ReplaceFirst(std::string& text, std::string_view from, std::string_view to);
/// Removes one level of enclosing `quote` characters (the text must start and end with it).
std::string_view StripEnclosing(std::string_view text, char quote);

}  // namespace ferrox::parsing_text

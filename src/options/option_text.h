#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ferrox {

/// Text helpers shared by the option objects.

/// Removes blanks and control characters at both ends.
std::string Trim(std::string_view text);
/// Splits at every separator; parts are not trimmed. An empty text gives no parts.
std::vector<std::string> SplitText(std::string_view text, char separator);
std::string JoinTexts(const std::vector<std::string>& parts, std::string_view separator);
/// A decimal (or "0x"/"$" hexadecimal) integer; anything else raises
/// "'text' is not a valid integer value".
long long StrToInt(std::string_view text);
/// The same, giving fallback for a text that is not an integer.
long long StrToIntDef(std::string_view text, long long fallback);
std::string LowerCase(std::string_view text);
/// The text between the first "(" and the following ")" (to the end when none follows); the
/// whole text when it holds no "(".
std::string_view TextInParentheses(std::string_view text);

}  // namespace ferrox

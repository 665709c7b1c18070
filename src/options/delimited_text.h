#pragma once

#include <string>
#include <vector>

namespace ferrox {

/// Lists kept in one INI value: entries joined by ",", an entry holding a blank, a comma or a
/// double quote enclosed in double quotes with inner double quotes doubled.
std::string JoinDelimitedText(const std::vector<std::string>& entries);

/// Splits a text written by JoinDelimitedText. When blanksSeparate is set, blanks outside
/// quotes also end an entry (and runs of separators yield no empty entries), as older session
/// files expect of their name lists.
std::vector<std::string> SplitDelimitedText(const std::string& text, bool blanksSeparate);

/// The profile reader drops one pair of double quotes enclosing a value. A value that starts
/// and ends with a double quote (a list whose first and last entries are quoted) is therefore
/// written inside one more pair, so it reads back unchanged.
std::string ProtectQuotedValue(const std::string& value);

/// The platform's boolean text: an integer (non-zero is true) or "True"/"False" in any case;
/// any other text raises "'text' is not a valid boolean value".
bool StrToBool(const std::string& text);

}  // namespace ferrox

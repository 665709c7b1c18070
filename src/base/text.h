#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

/// The text helpers every subsystem uses: trimming, splitting, integers from text, case, and an
/// ordered name=value list.
namespace ferrox {

/// The text without blanks and control characters at either end.
std::string_view TrimView(std::string_view text);
/// TrimView as a string of its own.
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

/// An ordered list of name=value pairs with names compared without regard to case (or, made
/// with exactCase, with it: keys that are table names on a server that tells "Users" from
/// "users"); setting an existing name replaces its value where it stands.
class TNameValueList {
 public:
  TNameValueList() = default;
  explicit TNameValueList(bool exactCase) : exactCase_(exactCase) {}

  void Set(const std::string& name, const std::string& value);
  /// The value stored for name; empty when none.
  std::string Get(const std::string& name) const;
  bool Contains(const std::string& name) const;
  void Remove(const std::string& name);
  void Clear() { items_.clear(); }
  std::size_t Count() const { return items_.size(); }
  bool Empty() const { return items_.empty(); }
  const std::vector<std::pair<std::string, std::string>>& Items() const { return items_; }
  /// Every pair as "name=value", joined by CR LF (the form lists are compared in).
  std::string Text() const;

 private:
  int IndexOf(const std::string& name) const;
  std::vector<std::pair<std::string, std::string>> items_;
  bool exactCase_ = false;
};

/// Compares two texts without regard to ASCII case.
bool SameText(const std::string& a, const std::string& b);

}  // namespace ferrox

/*
 * Classifies number texts into TNumberFormat forms and rewrites them as plain numbers.
 * DetectNumberFormat tries the forms in a fixed order, and ConvertNumber sends the text to a
 * parameter path or an SQL-literal path. Both paths handle the decimal-comma and plain forms
 * themselves and share SpecialRewrite for the rest. The locale's decimal separator, read once in
 * the constructor, decides through CommaDecimal how commas and points are treated.
 */
#include "parsing/number_format_parser.h"

#include <charconv>
#include <cstdint>

#include <fmt/format.h>

#include "base/text.h"
#include "parsing/text_util.h"
#include "platform/error.h"

namespace ferrox {
namespace {

using namespace parsing_text;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Digits, "E", digits: a number in exponent notation ("1E5"), not a hexadecimal number.
bool IsExponentForm(std::string_view text) {
  // Only an uppercase E counts, with digits on both sides: "1E5" qualifies, while "E5", "1E" and
  // "1E5E" do not.
  size_t e = text.find('E');
  if (e == std::string_view::npos || e == 0 || e + 1 == text.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i != e && !IsDigit(text[i])) return false;
  }
  return true;
}

bool IsHexForm(std::string_view text) {
  if (text.empty()) return false;
  // Only uppercase A to F count, and at least one letter is needed, so "123" stays decimal and
  // "ff" is not hex.
  bool letter = false;
  for (char c : text) {
    if (c >= 'A' && c <= 'F') {
      letter = true;
    } else if (!IsDigit(c)) {
      return false;
    }
  }
  return letter && !IsExponentForm(text);
}

// The decimal-comma form from its comma rules: a "," whose tail decides. A "." after the comma
// means the comma separates thousands ("1,234.5"), so that text is not in this form.
bool IsDecimalCommaForm(std::string_view text, bool commaDecimal) {
  size_t comma = text.find(',');
  if (comma == std::string_view::npos) return false;
  std::string_view before = text.substr(0, comma);
  std::string_view after = text.substr(comma + 1);
  if (after.find('.') != std::string_view::npos) return false;
  // Exactly three digits after the comma is ambiguous: "0,123" is a decimal, while "1,234" is one
  // only on a comma-decimal locale. Any other single comma qualifies, as in "1,5", but "1,234,567"
  // does not.
  if (after.size() == 3) return before == "0" || commaDecimal;
  return after.find(',') == std::string_view::npos;
}

// "12,50-" -> "-12,50"; "1.234,5" -> "1234,5"; the comma stays.
std::string MoveTrailingSignDropThousands(std::string_view text) {
  std::string result(text);
  if (EndsWith(result, "-")) {
    // Erases from the first "-" to the end, then puts one "-" in front.
    result.erase(result.find('-'));
    result.insert(result.begin(), '-');
  }
  return ReplaceAll(result, ".", "");
}

std::string DecimalCommaRewrite(std::string_view text) {
  return ReplaceAll(MoveTrailingSignDropThousands(text), ",", ".");
}

std::string BooleanRewrite(std::string_view text) {
  std::string word = LowerAscii(TrimView(text));
  // Any word not listed, including "false" or "no", gives "0".
  return word == "true" || word == "y" || word == "yes" || word == "是" ? "1" : "0";
}

std::string HexRewrite(std::string_view text) {
  std::string_view digits = TrimView(text);
  uint64_t value = 0;
  // Overflow past 64 bits, or a character that is not a hex digit, fails and throws. "FF" gives
  // "255".
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
    throw Error(fmt::format("'{}' is not a valid hexadecimal number", text));
  }
  return std::to_string(value);
}

std::string AfterFirst(std::string_view text, std::string_view marker) {
  size_t at = text.find(marker);
  // Without the marker the whole text is kept. "US$12" gives "12".
  return std::string(at == std::string_view::npos ? text : text.substr(at + marker.size()));
}

std::string WrapperRewrite(std::string_view text, std::string_view opener) {
  std::string result = AfterFirst(text, opener);
  // "NumberLong(5)" gives "5"; a missing closing parenthesis is tolerated.
  if (EndsWith(result, ")")) result.pop_back();
  return result;
}

// The rewrite of the special forms, shared by both targets.
std::string SpecialRewrite(std::string_view text, TNumberFormat format) {
  switch (format) {
    case TNumberFormat::nfBoolean:
      return BooleanRewrite(text);
    case TNumberFormat::nfHex:
      return HexRewrite(text);
    case TNumberFormat::nfDollar:
      return AfterFirst(text, "$");
    case TNumberFormat::nfNumberInt:
      return WrapperRewrite(text, "NumberInt(");
    case TNumberFormat::nfNumberLong:
      return WrapperRewrite(text, "NumberLong(");
    default:
      return std::string(text);
  }
}

std::string Unquote(std::string_view text) {
  return std::string(TrimView(StripEnclosing(StripEnclosing(text, '\''), '"')));
}

// A decimal or exponent literal as MySQL reads it: sign, digits with at most one ".", exponent.
bool IsPlainNumber(std::string_view text) {
  size_t i = 0;
  // "-1.5e+3" passes; "1.2.3" and "1e" fail, and so does any surrounding blank.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    if (IsDigit(text[i])) {
      ++digits;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exponent = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) ++exponent;
    if (exponent == 0) return false;
  }
  return i == text.size();
}

}  // namespace

const char* NumberFormatName(TNumberFormat format) {
  switch (format) {
    case TNumberFormat::nfUndefined:
      return "nfUndefined";
    case TNumberFormat::nfNethedland:
      return "nfNethedland";
    case TNumberFormat::nfBoolean:
      return "nfBoolean";
    case TNumberFormat::nfHex:
      return "nfHex";
    case TNumberFormat::nfDollar:
      return "nfDollar";
    case TNumberFormat::nfNumberInt:
      return "nfNumberInt";
    case TNumberFormat::nfNumberLong:
      return "nfNumberLong";
    case TNumberFormat::nfNormal:
      return "nfNormal";
  }
  // Reached only for a value outside the enumerators.
  return "nfUndefined";
}

TNumberFormatParser::TNumberFormatParser(const TLocaleInfo& locale)
    : decimalSeparator_(locale.DecimalSeparator) {}

TNumberFormat TNumberFormatParser::DetectNumberFormat(std::string_view text) const {
  // Checked first and on the untrimmed text, so a trailing "-" or a decimal comma wins over every
  // other form. On a "." locale, "1,234" fails the comma test and ends as nfNormal.
  if (EndsWith(text, "-") || IsDecimalCommaForm(text, CommaDecimal())) {
    return TNumberFormat::nfNethedland;
  }
  std::string_view trimmed = TrimView(text);
  std::string word = LowerAscii(trimmed);
  // Compared after trimming and lowercasing, so " YES " counts.
  for (std::string_view candidate : {"true", "false", "y", "n", "yes", "no", "是", "否"}) {
    if (word == candidate) return TNumberFormat::nfBoolean;
  }
  // Tested on the untrimmed text, so blanks rule out hex.
  if (IsHexForm(text)) return TNumberFormat::nfHex;
  if (StartsWith(trimmed, "$") || StartsWith(trimmed, "US$")) return TNumberFormat::nfDollar;
  if (StartsWith(trimmed, "NumberInt")) return TNumberFormat::nfNumberInt;
  if (StartsWith(trimmed, "NumberLong")) return TNumberFormat::nfNumberLong;
  return TNumberFormat::nfNormal;
}

std::string TNumberFormatParser::ConvertNumber(std::string_view text, TNumberFormat format,
                                               std::string_view target) const {
  // Only the exact target "DB" takes the parameter path.
  if (target == "DB") return ConvertForDatabase(text, format);
  return ConvertForSql(text, format);
}

std::string TNumberFormatParser::ConvertForDatabase(std::string_view text,
                                                    TNumberFormat format) const {
  std::string result;
  switch (format) {
    case TNumberFormat::nfNethedland:
      // On a decimal-comma system the comma stays, but the sign must still move to the front
      // and the thousands points go: "12,50-" read as written would lose its sign.
      result = CommaDecimal() ? MoveTrailingSignDropThousands(text) : DecimalCommaRewrite(text);
      break;
    case TNumberFormat::nfNormal:
    case TNumberFormat::nfUndefined:
      // On a comma-decimal locale "1.5" becomes "1,5"; otherwise thousands commas go, so "1,234"
      // becomes "1234".
      result = CommaDecimal() ? ReplaceAll(text, ".", ",") : ReplaceAll(text, ",", "");
      break;
    default:
      result = SpecialRewrite(text, format);
      break;
  }
  std::string_view separator = TrimView(decimalSeparator_);
  // On a non-comma locale the point becomes the trimmed separator, so a "." separator changes
  // nothing and an empty one is skipped.
  if (!CommaDecimal() && !separator.empty()) result = ReplaceAll(result, ".", separator);
  return Unquote(result);
}

std::string TNumberFormatParser::ConvertForSql(std::string_view text, TNumberFormat format) const {
  std::string result;
  switch (format) {
    case TNumberFormat::nfNethedland:
      result = DecimalCommaRewrite(text);
      break;
    case TNumberFormat::nfNormal:
    case TNumberFormat::nfUndefined:
      result = ReplaceAll(text, ",", "");
      break;
    default:
      result = SpecialRewrite(text, format);
      break;
  }
  // Unquoting and trimming come before the check, and an empty result is let through. The error
  // quotes the original text.
  result = Unquote(result);
  if (!result.empty() && !IsPlainNumber(result)) {
    throw Error(fmt::format("'{}' is not a number", text));
  }
  return result;
}

}  // namespace ferrox

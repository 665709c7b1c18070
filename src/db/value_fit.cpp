#include "db/value_fit.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "base/text.h"

namespace ferrox {
namespace {

/// A decimal number as its significant digits (without leading and trailing zeros) and the
/// power of ten of its last digit: "-12.50" is digits "125", exponent -1. Held in place, since
/// it is built for many values.
struct TDecimalDigits {
  static constexpr int kCapacity = 96;
  char Digits[kCapacity];
  int Length = 0;
  long long Exponent = 0;

  bool operator==(const TDecimalDigits& other) const {
    return Length == other.Length && Exponent == other.Exponent &&
           std::string_view(Digits, Length) == std::string_view(other.Digits, other.Length);
  }
};

/// Reads a plain number text (sign, digits, one point, an exponent); false for any other text
/// and for more digits than the number can hold.
bool SplitNumber(std::string_view text, TDecimalDigits& number) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  number.Length = 0;
  number.Exponent = 0;
  bool seenDigit = false;
  bool inFraction = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      seenDigit = true;
      if (inFraction) --number.Exponent;
      if (number.Length == 0 && c == '0') continue;  // a leading zero carries nothing
      if (number.Length == TDecimalDigits::kCapacity) return false;
      number.Digits[number.Length++] = c;
    } else if (c == '.' && !inFraction) {
      inFraction = true;
    } else {
      break;
    }
  }
  if (!seenDigit) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    long long power = 0;
    const char* begin = text.data() + i + 1;
    const char* end = text.data() + text.size();
    if (begin < end && *begin == '+') ++begin;
    const auto [stop, error] = std::from_chars(begin, end, power);
    if (error != std::errc() || stop != end) return false;
    number.Exponent += power;
  } else if (i != text.size()) {
    return false;
  }
  // Trailing zeros only move the exponent.
  while (number.Length > 0 && number.Digits[number.Length - 1] == '0') {
    --number.Length;
    ++number.Exponent;
  }
  if (number.Length == 0) number.Exponent = 0;
  return true;
}

/// Whether the binary float nearest to the number reads back as the same number with as many
/// significant digits as the text has (at most maxDigits).
bool ReadsBack(std::string_view text, const TDecimalDigits& number, bool single, int maxDigits) {
  if (number.Length == 0) return true;
  double value = 0;
  const char* begin = text.data() + (!text.empty() && text[0] == '+' ? 1 : 0);
  const auto parsed = std::from_chars(begin, text.data() + text.size(), value);
  if (parsed.ec != std::errc()) return false;
  const double stored = single ? static_cast<double>(static_cast<float>(value)) : value;
  const int shown = std::min(number.Length, maxDigits);
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, stored,
                                     std::chars_format::scientific, shown - 1);
  if (written.ec != std::errc()) return false;
  TDecimalDigits back;
  if (!SplitNumber(std::string_view(buffer, written.ptr - buffer), back)) return false;
  return back == number;
}

/// The text without the blanks around it.
std::string_view TrimmedView(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

/// Whether a plain decimal text (sign, digits, one point, no exponent) surely fits: for a
/// DECIMAL or integer column no nonzero digit after the scale's places, for FLOAT and DOUBLE at
/// most the digits they always carry (6 and 15). Reads the text in place; false means "look
/// closer", not "changed".
bool SurelyFits(std::string_view text, bool binaryFloat, int limit) {
  size_t i = (!text.empty() && (text[0] == '-' || text[0] == '+')) ? 1 : 0;
  int significant = 0;
  int places = -1;  // digits after the point so far; -1 before it
  bool leading = true;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.') {
      if (places >= 0) return false;
      places = 0;
      continue;
    }
    if (c < '0' || c > '9') return false;
    if (places >= 0) ++places;
    if (binaryFloat) {
      if (c != '0') leading = false;
      if (!leading && ++significant > limit) return false;
    } else if (places > limit && c != '0') {
      return false;
    }
  }
  return true;
}

/// Characters of a UTF-8 text.
size_t CharacterCount(std::string_view text) {
  size_t count = 0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

/// The number inside the first parentheses of a type text: "varchar(20)" gives 20; "decimal(10,2)"
/// gives the number after the comma when second is set.
int TypeSize(const std::string& type, bool second, int fallback) {
  const size_t open = type.find('(');
  if (open == std::string::npos) return fallback;
  size_t at = open + 1;
  if (second) {
    const size_t comma = type.find(',', open);
    if (comma == std::string::npos) return 0;
    at = comma + 1;
  }
  return static_cast<int>(
      StrToIntDef(type.substr(at, type.find_first_of(",)", at) - at), fallback));
}

}  // namespace

TValueFit::TValueFit(std::string_view columnType) : type_(LowerCase(Trim(columnType))) {
  const auto starts = [this](std::string_view prefix) { return type_.rfind(prefix, 0) == 0; };
  if (starts("decimal") || starts("numeric") || starts("dec(") || starts("fixed")) {
    kind_ = TKind::Decimal;
    size_ = TypeSize(type_, true, 0);
  } else if (starts("tinyint") || starts("smallint") || starts("mediumint") || starts("int") ||
             starts("bigint") || starts("integer")) {
    kind_ = TKind::Integer;
  } else if (starts("float")) {
    kind_ = TKind::Float;
  } else if (starts("double") || starts("real")) {
    kind_ = TKind::Double;
  } else if (starts("datetime") || starts("timestamp") || starts("time")) {
    kind_ = TKind::Temporal;
    size_ = TypeSize(type_, false, 0);
  } else if (type_ == "date") {
    kind_ = TKind::Date;
  } else if (starts("char") || starts("nchar") || starts("national char")) {
    kind_ = TKind::Char;
    size_ = TypeSize(type_, false, 1);
  } else if (starts("varchar") || starts("nvarchar") || starts("national varchar")) {
    kind_ = TKind::VarChar;
    size_ = TypeSize(type_, false, 0);
  } else if (starts("binary")) {
    kind_ = TKind::Binary;
    size_ = TypeSize(type_, false, 1);
  }
}

std::string TValueFit::Change(std::string_view value) const {
  switch (kind_) {
    case TKind::None:
      return "";
    case TKind::Decimal:
    case TKind::Integer:
    case TKind::Float:
    case TKind::Double:
      return NumberChange(value);
    case TKind::Temporal:
    case TKind::Date:
      return FractionChange(value);
    case TKind::Char:
    case TKind::VarChar:
    case TKind::Binary:
      return TextChange(value);
  }
  return "";
}

std::string TValueFit::NumberChange(std::string_view value) const {
  // Most values are plain numbers that fit; they are told without building anything.
  const bool binaryFloat = kind_ == TKind::Float || kind_ == TKind::Double;
  const int limit = kind_ == TKind::Float ? 6 : kind_ == TKind::Double ? 15 : size_;
  if (SurelyFits(value, binaryFloat, limit)) return "";
  const std::string_view text = TrimmedView(value);
  TDecimalDigits number;
  if (!SplitNumber(text, number)) return "";  // the server judges other texts
  if (kind_ == TKind::Decimal || kind_ == TKind::Integer) {
    // The last significant digit must lie at or above the column's last decimal place.
    if (number.Length == 0 || number.Exponent >= -static_cast<long long>(size_)) return "";
    return "The column " + type_ + " would round '" + std::string(text) + "' to " +
           std::to_string(size_) + " decimal place(s)";
  }
  const bool single = kind_ == TKind::Float;
  if (ReadsBack(text, number, single, single ? 9 : 17)) return "";
  return "The column " + type_ + " would store another number than '" + std::string(text) + "' (" +
         (single ? "a FLOAT keeps about 7 significant digits" : "a DOUBLE keeps about 16") + ")";
}

std::string TValueFit::FractionChange(std::string_view value) const {
  // Without a fraction (or, for a DATE, a time) nothing is cut.
  if (kind_ == TKind::Date ? value.size() <= 10 : value.find('.') == std::string_view::npos) {
    return "";
  }
  const std::string_view text = TrimmedView(value);
  if (kind_ == TKind::Date) {
    const size_t space = text.find_first_of(" T");
    if (space == std::string::npos) return "";
    const std::string_view time = text.substr(space + 1);
    if (time.find_first_not_of("0:.") == std::string::npos) return "";
    return "The column date would drop the time of '" + std::string(text) + "'";
  }
  const size_t dot = text.rfind('.');
  if (dot == std::string::npos || text.find(':') == std::string::npos || dot < text.find(':')) {
    return "";
  }
  const std::string_view fraction = text.substr(dot + 1);
  if (fraction.find_first_not_of("0123456789") != std::string::npos) return "";
  if (fraction.size() <= static_cast<size_t>(size_) ||
      fraction.find_first_not_of('0', static_cast<size_t>(size_)) == std::string::npos) {
    return "";
  }
  return "The column " + type_ + " would cut the fractional seconds of '" + std::string(text) +
         "' to " + std::to_string(size_) + " digit(s)";
}

std::string TValueFit::TextChange(std::string_view value) const {
  if (kind_ == TKind::Binary) {
    if (value.size() >= static_cast<size_t>(size_)) return "";
    return "The column " + type_ + " would pad the " + std::to_string(value.size()) +
           " byte(s) with zero bytes";
  }
  if (value.empty() || value.back() != ' ') return "";
  if (kind_ == TKind::Char) {
    return "The column " + type_ + " drops the trailing spaces of the value";
  }
  if (CharacterCount(value) <= static_cast<size_t>(size_)) return "";
  return "The column " + type_ + " would cut the trailing spaces beyond its " +
         std::to_string(size_) + " characters";
}

}  // namespace ferrox

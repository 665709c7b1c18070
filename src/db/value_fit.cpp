#include "db/value_fit.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "options/option_text.h"

namespace ferrox {
namespace {

/// A decimal number text as its significant digits and the power of ten of its last digit:
/// "-12.50" is digits "125", exponent -1. False when the text is no plain number.
bool SplitNumber(std::string_view text, std::string& digits, long long& exponent) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  digits.clear();
  exponent = 0;
  bool seenDigit = false;
  bool inFraction = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (std::isdigit(static_cast<unsigned char>(c)) != 0) {
      seenDigit = true;
      digits += c;
      if (inFraction) --exponent;
    } else if (c == '.' && !inFraction) {
      inFraction = true;
    } else {
      break;
    }
  }
  if (!seenDigit) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    char* end = nullptr;
    const std::string rest(text.substr(i + 1));
    const long long power = std::strtoll(rest.c_str(), &end, 10);
    if (rest.empty() || *end != '\0') return false;
    exponent += power;
  } else if (i != text.size()) {
    return false;
  }
  // Leading zeros carry nothing; trailing zeros only move the exponent.
  const size_t firstNonZero = digits.find_first_not_of('0');
  if (firstNonZero == std::string::npos) {
    digits.clear();
    exponent = 0;
    return true;
  }
  digits.erase(0, firstNonZero);
  while (!digits.empty() && digits.back() == '0') {
    digits.pop_back();
    ++exponent;
  }
  return true;
}

/// The number's digits and exponent as the binary float nearest to it reads with the same
/// count of significant digits (at most maxDigits).
bool ReadsBack(std::string_view text, const std::string& digits, long long exponent, bool single,
               int maxDigits) {
  if (digits.empty()) return true;
  const std::string owned(text);
  const double value = std::strtod(owned.c_str(), nullptr);
  const double stored = single ? static_cast<double>(static_cast<float>(value)) : value;
  const int shown = std::min(static_cast<int>(digits.size()), maxDigits);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*e", shown - 1, stored);
  std::string storedDigits;
  long long storedExponent = 0;
  if (!SplitNumber(buffer, storedDigits, storedExponent)) return false;
  return storedDigits == digits && storedExponent == exponent;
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
  const std::string text = Trim(value);
  std::string digits;
  long long exponent = 0;
  if (!SplitNumber(text, digits, exponent)) return "";  // the server judges other texts
  const std::string quoted = "'" + text + "'";
  if (kind_ == TKind::Decimal || kind_ == TKind::Integer) {
    // The last significant digit must lie at or above the column's last decimal place.
    if (digits.empty() || exponent >= -static_cast<long long>(size_)) return "";
    return "The column " + type_ + " would round " + quoted + " to " + std::to_string(size_) +
           " decimal place(s)";
  }
  const bool single = kind_ == TKind::Float;
  if (ReadsBack(text, digits, exponent, single, single ? 9 : 17)) return "";
  return "The column " + type_ + " would store another number than " + quoted + " (" +
         (single ? "a FLOAT keeps about 7 significant digits" : "a DOUBLE keeps about 16") + ")";
}

std::string TValueFit::FractionChange(std::string_view value) const {
  // Without a fraction (or, for a DATE, a time) nothing is cut.
  if (kind_ == TKind::Date ? value.size() <= 10 : value.find('.') == std::string_view::npos) {
    return "";
  }
  const std::string text = Trim(value);
  if (kind_ == TKind::Date) {
    const size_t space = text.find_first_of(" T");
    if (space == std::string::npos) return "";
    const std::string time = text.substr(space + 1);
    if (time.find_first_not_of("0:.") == std::string::npos) return "";
    return "The column date would drop the time of '" + text + "'";
  }
  const size_t dot = text.rfind('.');
  if (dot == std::string::npos || text.find(':') == std::string::npos || dot < text.find(':')) {
    return "";
  }
  const std::string fraction = text.substr(dot + 1);
  if (fraction.find_first_not_of("0123456789") != std::string::npos) return "";
  if (fraction.size() <= static_cast<size_t>(size_) ||
      fraction.find_first_not_of('0', static_cast<size_t>(size_)) == std::string::npos) {
    return "";
  }
  return "The column " + type_ + " would cut the fractional seconds of '" + text + "' to " +
         std::to_string(size_) + " digit(s)";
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

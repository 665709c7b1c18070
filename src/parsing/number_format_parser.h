#pragma once

#include <string>
#include <string_view>

#include "platform/locale_info.h"

namespace ferrox {

/// The written forms of a number a source may deliver (names as the debug log shows them).
enum class TNumberFormat {
  nfUndefined,
  nfNethedland,  ///< decimal comma with "." thousands, or a trailing minus sign
  nfBoolean,
  nfHex,
  nfDollar,
  nfNumberInt,   ///< NumberInt(...) of a document database
  nfNumberLong,  ///< NumberLong(...) of a document database
  nfNormal,
};

/// "nfUndefined", "nfNethedland", ...
const char* NumberFormatName(TNumberFormat format);

/// Recognises the form of a number text and rewrites it as a plain number, either for the
/// program to read into a parameter with the locale's decimal separator (target "DB") or as a
/// literal of an SQL statement (any other target).
class TNumberFormatParser {
 public:
  explicit TNumberFormatParser(const TLocaleInfo& locale = CurrentLocale());

  const std::string& DecimalSeparator() const { return decimalSeparator_; }

  TNumberFormat DetectNumberFormat(std::string_view text) const;
  /// The text rewritten from the given form. For an SQL literal the result is checked to be a
  /// plain number (or empty) and anything else fails with Error, so no value can change the
  /// statement it is written into; a hexadecimal text that is not one fails too.
  std::string ConvertNumber(std::string_view text, TNumberFormat format,
                            std::string_view target) const;

 private:
  std::string ConvertForDatabase(std::string_view text, TNumberFormat format) const;
  std::string ConvertForSql(std::string_view text, TNumberFormat format) const;
  bool CommaDecimal() const { return decimalSeparator_ == ","; }

  std::string decimalSeparator_;
};

}  // namespace ferrox

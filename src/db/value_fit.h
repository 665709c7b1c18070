#pragma once

#include <string>
#include <string_view>

namespace ferrox {

/// What a target column does to a value it cannot hold exactly but takes without an error:
/// a DECIMAL or integer column rounds extra decimal places, a temporal column cuts fractional
/// seconds (and a DATE column the time), CHAR drops trailing spaces and VARCHAR cuts those
/// beyond its length, BINARY pads with zero bytes, FLOAT and DOUBLE store the nearest number
/// they have. Built once per column from the column's type text ("decimal(10,2)",
/// "datetime(3)", "varchar(20)", ...).
class TValueFit {
 public:
  TValueFit() = default;
  explicit TValueFit(std::string_view columnType);

  /// How the column would change the value (a sentence for the log and the bad-row file);
  /// empty when it stores the value as it is. value is the column's text (bytes for a bytes
  /// column).
  std::string Change(std::string_view value) const;
  /// Whether the column changes any value at all (Change is always empty otherwise).
  bool Checks() const { return kind_ != TKind::None; }

 private:
  enum class TKind { None, Decimal, Integer, Float, Double, Temporal, Date, Char, VarChar, Binary };
  std::string NumberChange(std::string_view value) const;
  std::string FractionChange(std::string_view value) const;
  std::string TextChange(std::string_view value) const;

  TKind kind_ = TKind::None;
  /// Decimal places, fractional-second digits, or length in characters (bytes for BINARY).
  int size_ = 0;
  std::string type_;
};

}  // namespace ferrox

#pragma once

#include <string>

namespace ferrox {

/// A calendar date and time of day as the parsers read it from text, down to microseconds.
/// Built only through MakeDateTime, so a value always names a real moment.
struct TDateTimeValue {
  int Year = 1900;
  int Month = 1;
  int Day = 1;
  int Hour = 0;
  int Minute = 0;
  int Second = 0;
  int Microsecond = 0;

  /// "yyyy-mm-dd hh:nn:ss", followed by "." and six digits when there is a fraction.
  std::string ToText() const;
  bool operator==(const TDateTimeValue&) const = default;
};

/// The value of these parts; throws Error when they do not form a real date and time
/// (years 1 to 9999, hours 0 to 23).
TDateTimeValue MakeDateTime(int year, int month, int day, int hour = 0, int minute = 0,
                            int second = 0, int microsecond = 0);

/// A spreadsheet serial number (days since 1899-12-30, the time of day as the fraction) as a
/// date and time rounded to the millisecond; throws Error outside the years 1 to 9999.
TDateTimeValue SerialToDateTime(double serial);

}  // namespace ferrox

/*
 * Builds checked date-time values and converts spreadsheet serial numbers into them.
 * SerialToDateTime splits a serial into whole days and milliseconds. It turns the days into a
 * civil date through CivilFromDays on a 1970-based count, then hands every part to MakeDateTime,
 * which checks all ranges again and throws Error when they fail.
 */
#include "parsing/date_time_value.h"

#include <cmath>

#include <fmt/format.h>

#include "platform/error.h"

namespace ferrox {
namespace {

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must already be 1 to 12, since kDays is indexed by month - 1. 1900 gets 28 February
  // days and 2000 gets 29.
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Civil date of a day count relative to 1970-01-01 (proleptic Gregorian calendar).
void CivilFromDays(long long days, int& year, int& month, int& day) {
  // Shifts the count to start on 0000-03-01, so each computed year ends with February and its leap
  // day; an era is 400 years of 146097 days. Trace for 0: 719468, era 4, dayOfEra 135080,
  // yearOfEra 369, dayOfYear 306, mp 10, giving 1970-01-01.
  days += 719468;
  // Subtracting 146096 first makes the division round down for negative counts.
  long long era = (days >= 0 ? days : days - 146096) / 146097;
  long long dayOfEra = days - era * 146097;
  long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  long long mp = (5 * dayOfYear + 2) / 153;
  day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // mp 10 and 11 are January and February, which belong to the following civil year, hence the +1.
  year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

// Spreadsheet day 0 (1899-12-30) counted from 1970-01-01.
constexpr long long kSerialEpochOffset = -25569;

}  // namespace

std::string TDateTimeValue::ToText() const {
  std::string text =
      fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", Year, Month, Day, Hour, Minute, Second);
  if (Microsecond != 0) text += fmt::format(".{:06}", Microsecond);
  return text;
}

TDateTimeValue MakeDateTime(int year, int month, int day, int hour, int minute, int second,
                            int microsecond) {
  // The && order checks the month before DaysInMonth indexes its table with it.
  bool dateOk = year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 &&
                day <= DaysInMonth(year, month);
  bool timeOk = hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 &&
                second < 60 && microsecond >= 0 && microsecond < 1000000;
  if (!dateOk || !timeOk) {
    throw Error(fmt::format("Invalid date: {:04}-{:02}-{:02} {:02}:{:02}:{:02}", year, month, day,
                            hour, minute, second));
  }
  return TDateTimeValue{year, month, day, hour, minute, second, microsecond};
}

TDateTimeValue SerialToDateTime(double serial) {
  // 0001-01-01 and the end of 9999-12-31 as serial numbers.
  constexpr double kFirst = -693593.0;
  constexpr double kLast = 2958466.0;
  if (!std::isfinite(serial) || serial < kFirst || serial >= kLast) {
    throw Error(
        fmt::format("Invalid date: the serial number {} is outside the date range", serial));
  }
  double whole = std::trunc(serial);
  // Before day 0 the fraction still counts forward from midnight, as spreadsheets do.
  long long millis = std::llround(std::fabs(serial - whole) * 86400000.0);
  long long days = static_cast<long long>(whole);
  // Rounding can reach a whole day: 0.9999999999 gives 86400000 ms. That day is carried to the
  // next day, or to the day before for a negative serial.
  if (millis >= 86400000) {
    millis -= 86400000;
    days += serial < 0 ? -1 : 1;
  }
  int year = 0, month = 0, day = 0;
  // Example: 2.5 gives day 2 and 43200000 ms, which is 1900-01-01 12:00:00.
  CivilFromDays(days + kSerialEpochOffset, year, month, day);
  int hour = static_cast<int>(millis / 3600000);
  int minute = static_cast<int>(millis / 60000 % 60);
  int second = static_cast<int>(millis / 1000 % 60);
  // Only milliseconds are kept, so Microsecond is always a multiple of 1000.
  int micro = static_cast<int>(millis % 1000) * 1000;
  // A serial just below kLast that rounds up into the next day fails here with Error.
  return MakeDateTime(year, month, day, hour, minute, second, micro);
}

}  // namespace ferrox

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ferrox {

class TRegex;

/// One row of the detection table: a format of the date notation and the expression that
/// recognises texts written in it.
struct TDateFormatEntry {
  const char* Format;
  const char* Pattern;
};

/// Recognises the layout of one date text by trying an ordered table of anchored expressions;
/// the first that matches names the format. The expressions are compiled once per process and
/// shared by every detector, so building a detector per table structure costs nothing.
class TDateFormatDetector {
 public:
  /// What DetectFormat answers for a text no expression recognises.
  static constexpr std::string_view kCannotDetect = "Cannot Detect";

  TDateFormatDetector();

  /// The format of the text, or kCannotDetect. The answer points into the process-wide table
  /// and stays valid for the life of the program.
  std::string_view DetectFormat(std::string_view text) const;

  /// The number of table entries and the i-th entry, in detection order.
  static size_t Count();
  static const TDateFormatEntry& Entry(size_t index);
  /// The compiled expression of the i-th entry.
  static const TRegex& Regex(size_t index);
};

}  // namespace ferrox

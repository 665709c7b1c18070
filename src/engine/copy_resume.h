#pragma once

#include <string>

namespace ferrox {

class TConvertRowsSelectOptions;
class TDestOptions;
class TSourceOptions;

/// A copy of a table that starts after the highest key its target already holds, reading the
/// source in the key's order, so a run that was cut off is finished without duplicates or gaps.
/// Only where that is exact: a table source with a primary key that is copied whole, appended
/// into one table of its own.
class TCopyResume {
 public:
  /// Narrows the source reader's statement to the rows after the target's highest key, in key
  /// order (all rows in key order when the target is empty), and returns the log line saying
  /// where the copy resumes. Throws Error naming the item when the copy cannot resume exactly;
  /// nothing has been written then.
  static std::string Apply(TSourceOptions& source, TDestOptions& dest,
                           const TConvertRowsSelectOptions* rows);
};

}  // namespace ferrox

#pragma once

#include <string>

namespace ferrox {

class TConvertRowsSelectOptions;
class TDestOptions;
class TSourceOptions;

/// A copy of a table that starts after the highest key its target already holds, reading the
/// source in the key's order, so a run that was cut off is finished without duplicates or gaps.
/// Only where that is exact: a table source with a primary key that is copied whole, appended
/// into one table of its own. Before copying, the target's rows up to that key are compared
/// with the source's by key ranges (counts and checksums, halved where they differ, row by row
/// in small ranges): rows an earlier run left out (rows of several connections commit out of
/// key order) are copied too; a target row the source lacks or one that differs refuses.
class TCopyResume {
 public:
  /// Narrows the source reader's statement to the rows after the target's highest key and the
  /// rows below it the target lacks, in key order (all rows in key order when the target is
  /// empty), and returns the log line saying what the target held and where the copy resumes.
  /// Keys are compared in UTC on both sides. Throws Error naming the item and the first
  /// differing key when the copy cannot resume exactly; nothing has been written then.
  static std::string Apply(TSourceOptions& source, TDestOptions& dest,
                           const TConvertRowsSelectOptions* rows);
};

}  // namespace ferrox

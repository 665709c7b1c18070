#pragma once

#include <string>
#include <vector>

namespace ferrox {

/// The target name that asks for a table named after the source item.
inline constexpr const char* kToBeCreated = "To Be Created";

/// One entry of a many-to-many item map: which source item goes into which target item.
struct TItemMapItem {
  bool Include = true;
  std::string SourceItem;
  std::string DestItem;  ///< a target table name or "To Be Created"

  bool operator==(const TItemMapItem&) const = default;
};

/// "TableMaps": every item as include flag ("-1"/"0"), ";", source, ";", target, joined by "|".
std::string FormatTableMaps(const std::vector<TItemMapItem>& items);

/// Reads "TableMaps": "#" stands for ";" when the text has no ";"; entries are split at "|" and
/// ";"; only entries whose include flag is a true boolean text become items. An entry of fewer
/// than three fields, or a flag that is no boolean text, raises the platform's error.
std::vector<TItemMapItem> ParseTableMaps(const std::string& text);

/// The text with every "#" replaced by ";" when it contains no ";" (older files used "#").
std::string LegacySemicolons(const std::string& text);

/// Raises the platform's list index error ("List index out of bounds (n)").
[[noreturn]] void RaiseListIndexError(long long index);

}  // namespace ferrox

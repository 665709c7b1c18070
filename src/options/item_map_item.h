#pragma once

#include <string>
#include <utility>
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
/// Names are written with QuoteMapName, so every name reads back as itself.
std::string FormatTableMaps(const std::vector<TItemMapItem>& items);

/// Reads "TableMaps": "#" stands for ";" when the text has no ";"; entries are split at "|" and
/// ";" outside quoted names; only entries whose include flag is a true boolean text become
/// items. An entry that is not exactly flag, source and target, or whose flag is no boolean
/// text, raises an error naming the key, the entry's position and its text.
std::vector<TItemMapItem> ParseTableMaps(const std::string& text);

/// A name as "TableMaps" and "FieldsMaps" write it: unchanged unless it holds a separator of
/// those lists (";", "|", "=", "#") or a quote character; then enclosed in double quotes with
/// inner double quotes doubled. Plain names are written as older files wrote them.
std::string QuoteMapName(const std::string& name);

/// A "FieldsMaps" entry as source name and field-map string: the name is quoted as
/// QuoteMapName writes it, or runs to the first "=" (older files); no "=" gives an empty map.
std::pair<std::string, std::string> SplitFieldsMapEntry(const std::string& entry);

/// The text with every "#" replaced by ";" when it contains no ";" (older files used "#"). A
/// text written with quoted names always holds ";", so their "#" stay.
std::string LegacySemicolons(const std::string& text);

/// Raises the platform's list index error ("List index out of bounds (n)").
[[noreturn]] void RaiseListIndexError(long long index);

}  // namespace ferrox

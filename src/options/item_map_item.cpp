#include "options/item_map_item.h"

#include "options/delimited_text.h"
#include "options/option_text.h"
#include "platform/error.h"

namespace ferrox {

void RaiseListIndexError(long long index) {
  throw Error("List index out of bounds (" + std::to_string(index) + ")");
}

std::string LegacySemicolons(const std::string& text) {
  if (text.find(';') != std::string::npos) return text;
  std::string converted = text;
  for (char& c : converted) {
    if (c == '#') c = ';';
  }
  return converted;
}

std::string FormatTableMaps(const std::vector<TItemMapItem>& items) {
  std::vector<std::string> entries;
  entries.reserve(items.size());
  for (const auto& item : items) {
    entries.push_back(std::string(item.Include ? "-1" : "0") + ";" + item.SourceItem + ";" +
                      item.DestItem);
  }
  return JoinTexts(entries, "|");
}

std::vector<TItemMapItem> ParseTableMaps(const std::string& text) {
  std::vector<TItemMapItem> items;
  for (const auto& entry : SplitText(LegacySemicolons(text), '|')) {
    const auto fields = SplitText(entry, ';');
    if (fields.size() < 3) RaiseListIndexError(static_cast<long long>(fields.size()));
    if (!StrToBool(fields[0])) continue;
    items.push_back({true, fields[1], fields[2]});
  }
  return items;
}

}  // namespace ferrox

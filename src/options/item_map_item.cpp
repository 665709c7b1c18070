#include "options/item_map_item.h"

#include "options/delimited_text.h"
#include "base/text.h"
#include "platform/error.h"

namespace ferrox {
namespace {

/// Characters that end a name in "TableMaps" or "FieldsMaps", or that older readers turn into
/// separators ("#"), or that open a quoted name.
bool NeedsQuoting(const std::string& name) {
  return name.find_first_of(";|=#\"`'") != std::string::npos;
}

/// One "TableMaps" entry as written, and its fields.
struct TMapEntry {
  std::string Text;
  std::vector<std::string> Fields;
  std::string Error;  ///< why the entry cannot be read; empty when it can
};

/// Entries end at "|" and fields at ";"; a field that starts with a double quote runs to its
/// closing quote (separators inside it are part of the name), a doubled quote standing for one.
std::vector<TMapEntry> SplitMapEntries(const std::string& text) {
  std::vector<TMapEntry> entries(1);
  std::string field;
  std::size_t i = 0;
  bool atFieldStart = true;
  while (i < text.size()) {
    TMapEntry& entry = entries.back();
    const char c = text[i];
    if (atFieldStart && c == '"') {
      const std::size_t open = i++;
      bool closed = false;
      while (i < text.size()) {
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        field += text[i++];
      }
      entry.Text += text.substr(open, i - open);
      if (!closed) entry.Error = "a quoted name has no closing double quote";
      atFieldStart = false;
      continue;
    }
    atFieldStart = c == ';' || c == '|';
    if (c == '|') {
      entry.Fields.push_back(field);
      field.clear();
      entries.emplace_back();
    } else if (c == ';') {
      entry.Text += c;
      entry.Fields.push_back(field);
      field.clear();
    } else {
      entry.Text += c;
      field += c;
    }
    ++i;
  }
  entries.back().Fields.push_back(field);
  return entries;
}

}  // namespace

void RaiseListIndexError(long long index) {
  throw Error("List index out of bounds (" + std::to_string(index) + ")");
}

std::string QuoteMapName(const std::string& name) {
  if (!NeedsQuoting(name)) return name;
  std::string quoted = "\"";
  for (char c : name) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  return quoted + "\"";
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
    entries.push_back(std::string(item.Include ? "-1" : "0") + ";" + QuoteMapName(item.SourceItem) +
                      ";" + QuoteMapName(item.DestItem));
  }
  return JoinTexts(entries, "|");
}

std::pair<std::string, std::string> SplitFieldsMapEntry(const std::string& entry) {
  if (!entry.empty() && entry.front() == '"') {
    // A quoted name: its closing quote is the first single one; the map follows its "=".
    std::size_t i = 1;
    std::string name;
    while (i < entry.size()) {
      if (entry[i] == '"') {
        if (i + 1 < entry.size() && entry[i + 1] == '"') {
          name += '"';
          i += 2;
          continue;
        }
        break;
      }
      name += entry[i++];
    }
    if (i + 1 < entry.size() && entry[i + 1] == '=') return {name, entry.substr(i + 2)};
    if (i + 1 == entry.size()) return {name, ""};
  }
  const auto equals = entry.find('=');
  if (equals == std::string::npos) return {entry, ""};
  return {entry.substr(0, equals), entry.substr(equals + 1)};
}

std::vector<TItemMapItem> ParseTableMaps(const std::string& text) {
  std::vector<TItemMapItem> items;
  if (text.empty()) return items;
  const auto entries = SplitMapEntries(LegacySemicolons(text));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& [entry, fields, error] = entries[i];
    const std::string where =
        "\"TableMaps\" entry " + std::to_string(i + 1) + " (\"" + entry + "\"): ";
    if (!error.empty()) throw Error(where + error);
    if (fields.size() != 3) {
      throw Error(where + "expected include flag;source table;target table, found " +
                  std::to_string(fields.size()) + " fields");
    }
    bool include = false;
    try {
      include = StrToBool(fields[0]);
    } catch (const std::exception& flagError) {
      throw Error(where + "the include flag: " + flagError.what());
    }
    if (!include) continue;
    if (fields[1].empty()) throw Error(where + "no source table");
    items.push_back({true, fields[1], fields[2]});
  }
  return items;
}

}  // namespace ferrox

#include "options/item_map_item.h"

#include "options/delimited_text.h"
#include "options/option_text.h"
#include "platform/error.h"

namespace ferrox {
namespace {

/// Characters that end a name in "TableMaps" or "FieldsMaps", or that older readers turn into
/// separators ("#"), or that open a quoted name.
bool NeedsQuoting(const std::string& name) {
  return name.find_first_of(";|=#\"`'") != std::string::npos;
}

/// The entry's fields split at separator; a field that starts with a double quote runs to its
/// closing quote, a doubled quote inside standing for one. An unclosed quote is an error.
std::vector<std::string> SplitQuoted(const std::string& text, char separator) {
  std::vector<std::string> fields;
  std::string field;
  std::size_t i = 0;
  bool atFieldStart = true;
  while (i < text.size()) {
    const char c = text[i];
    if (atFieldStart && c == '"') {
      ++i;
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
      if (!closed) throw Error("a quoted name has no closing double quote");
      atFieldStart = false;
      continue;
    }
    atFieldStart = false;
    if (c == separator) {
      fields.push_back(field);
      field.clear();
      atFieldStart = true;
    } else {
      field += c;
    }
    ++i;
  }
  fields.push_back(field);
  return fields;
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
  const auto entries = SplitQuoted(LegacySemicolons(text), '|');
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string& entry = entries[i];
    const std::string where =
        "\"TableMaps\" entry " + std::to_string(i + 1) + " (\"" + entry + "\"): ";
    std::vector<std::string> fields;
    try {
      fields = SplitQuoted(entry, ';');
    } catch (const std::exception& error) {
      throw Error(where + error.what());
    }
    if (fields.size() != 3) {
      throw Error(where + "expected include flag;source table;target table, found " +
                  std::to_string(fields.size()) + " fields");
    }
    bool include = false;
    try {
      include = StrToBool(fields[0]);
    } catch (const std::exception& error) {
      throw Error(where + "the include flag: " + error.what());
    }
    if (!include) continue;
    if (fields[1].empty()) throw Error(where + "no source table");
    items.push_back({true, fields[1], fields[2]});
  }
  return items;
}

}  // namespace ferrox

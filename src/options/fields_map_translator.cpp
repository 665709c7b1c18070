/*
 * Converts between a source selection plus a target field list and a field-map string. Writing
 * walks the source columns in order, finds each column's position in SelectedColumns, and uses
 * that position as the target field index. Reading clears both sides and rebuilds them, adding one
 * selection entry and one target field for each included entry, so the two stay aligned by
 * position.
 */
#include "options/fields_map_translator.h"

#include <vector>

#include "options/delimited_text.h"
#include "options/dest_options.h"
#include "options/item_map_item.h"
#include "base/text.h"
#include "options/source_options.h"
#include "platform/error.h"

namespace ferrox {
namespace {

const char* BoolText(bool value) { return value ? "-1" : "0"; }

}  // namespace

std::string TFieldsMapStringTranslator::FieldMapToString() const {
  std::vector<std::string> entries;
  const auto& selection = source_.SelectedColumns;
  for (std::size_t i = 0; i < source_.ColumnNames.size(); ++i) {
    int field = -1;
    for (std::size_t k = 0; k < selection.size(); ++k) {
      // SelectedColumns holds column indexes as text; an entry that is not a number reads as -1
      // and never matches a column.
      if (StrToIntDef(selection[k], -1) == static_cast<long long>(i)) {
        field = static_cast<int>(k);
        break;
      }
    }
    const bool selected = field >= 0;
    std::string entry = std::string(BoolText(selected)) + ";" + source_.ColumnNames[i] + ";";
    // A selected column whose place in the selection is beyond the target's field count is written
    // as unmapped, with empty field and format and flag 0.
    if (selected && field < dest_.GetFieldCount()) {
      entry += dest_.GetFieldName(field) + ";" + dest_.GetFieldFormat(field) + ";" +
               BoolText(dest_.IsFieldFlagged(field));
    } else {
      entry += ";;0";
    }
    entries.push_back(entry);
  }
  return JoinTexts(entries, "|");
}

void TFieldsMapStringTranslator::FieldMapFromString(const std::string& text) {
  source_.SelectedColumns.clear();
  dest_.ClearFields();
  const auto entries = SplitText(text, '|');
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto fields = SplitText(entries[i], ';');
    const std::string where =
        "column entry " + std::to_string(i + 1) + " (\"" + entries[i] + "\"): ";
    if (fields.size() < 3) {
      throw Error(where + "expected include flag;source column;target column, found " +
                  std::to_string(fields.size()) + " fields");
    }
    bool include = false;
    try {
      include = StrToBool(fields[0]);
    } catch (const std::exception& error) {
      throw Error(where + "the include flag: " + error.what());
    }
    if (!include) continue;
    // The selection stores the entry's position, so entry i must describe source column i.
    source_.SelectedColumns.push_back(std::to_string(i));
    TDestItemInfo info;
    info.Name = fields[2];
    info.DataFormat = fields.size() > 3 ? fields[3] : "";
    info.Flag = fields.size() > 4 && StrToBool(fields[4]);
    dest_.AddDetectedField(info);
  }
}

}  // namespace ferrox

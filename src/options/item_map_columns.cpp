/*
 * Implements the column objects of a many-to-many table map. The source side reads the chosen
 * table list from an ini file; the target side reads and writes the table and field maps and
 * creates missing target tables. Both work through the pointers given by Bind, which must be
 * called before the other methods. During a run, PrepareTargetItem sets TargetIsNew and
 * indexesPending_ for each item; StoreOrApplyFieldMap branches on TargetIsNew, AfterConvertOne
 * creates pending indexes, and AfterConvertAll adds foreign keys through the one lazily built
 * command.
 */
#include "options/item_map_columns.h"

#include <algorithm>
#include <optional>

#include "base/global_store.h"
#include "base/my_ini_file.h"
#include "dac/connection.h"
#include "db/create_dest_table_command.h"
#include "db/table_struct.h"
#include "log/log.h"
#include "logon/db_object_factory.h"
#include "options/delimited_text.h"
#include "options/dest_options.h"
#include "options/fields_map_translator.h"
#include "options/n_item_set_options.h"
#include "options/schema_contain_options.h"
#include "options/source_options.h"
#include "options/table_source_options.h"
#include "platform/error.h"

namespace ferrox {

void TItemMapColumnOptions::Bind(std::vector<TItemMapItem>* items, TSourceSetOptions* sourceSet,
                                 TDestSetOptions* destSet) {
  items_ = items;
  sourceSet_ = sourceSet;
  destSet_ = destSet;
}

void TTableItemMapSourceColumnOptions::LoadFromFile(const std::string& fileName,
                                                    const std::string& section) {
  TMyIniFile ini(ExpandFileName(fileName));
  items_->clear();
  // The keys are tried in this order and the first that yields names wins; later keys are not
  // read, and if none has names the list stays empty.
  for (const char* key : {"SelectedItems", "SelectedTables", "Tables"}) {
    const auto names = SplitDelimitedText(ini.ReadString(section, key, ""), true);
    if (names.empty()) continue;
    for (const auto& name : names) items_->push_back({true, name, ""});
    return;
  }
}

TTableItemMapDestColumnOptions::TTableItemMapDestColumnOptions() = default;
TTableItemMapDestColumnOptions::~TTableItemMapDestColumnOptions() = default;

std::string TTableItemMapDestColumnOptions::FieldsMapsText() const {
  std::vector<std::string> entries;
  for (const auto& [source, map] : FieldsMaps.Items()) {
    entries.push_back(QuoteMapName(source) + "=" + map);
  }
  return ProtectQuotedValue(JoinDelimitedText(entries));
}

void TTableItemMapDestColumnOptions::SaveToFile(const std::string& fileName,
                                                const std::string& section) {
  TIniFile ini(fileName);
  ini.WriteString(section, "TableMaps", FormatTableMaps(*items_));
  ini.WriteString(section, "FieldsMaps", FieldsMapsText());
}

void TTableItemMapDestColumnOptions::LoadFromFile(const std::string& fileName,
                                                  const std::string& section) {
  TMyIniFile ini(ExpandFileName(fileName));
  const std::string tableMaps = ini.ReadString(section, "TableMaps", "");
  // A file without "TableMaps" keeps the chosen source items, each into a table of its name.
  if (!tableMaps.empty()) *items_ = ParseTableMaps(tableMaps);
  // Maps held before are dropped, so a file without "FieldsMaps" leaves none.
  FieldsMaps.Clear();
  // An older file that wrote "#" where ";" now stands is read as if it used ";".
  const std::string text = LegacySemicolons(ini.ReadString(section, "FieldsMaps", ""));
  for (const auto& entry : SplitDelimitedText(text, false)) {
    const auto [source, map] = SplitFieldsMapEntry(entry);
    FieldsMaps.Set(source, map);
  }
}

bool TTableItemMapDestColumnOptions::IsSame(const TDataConvertModel& other) const {
  // Only the field maps are compared; the item list and the created-table state play no part.
  return FieldsMaps.Items() == SameClass<TTableItemMapDestColumnOptions>(other).FieldsMaps.Items();
}

TSchemaContainOptions& TTableItemMapDestColumnOptions::Container() const {
  // The target set must be an N-item set whose container is a schema; anything else raises an
  // error rather than returning a null reference.
  auto* set = dynamic_cast<TNItemDestSetOptions*>(destSet_);
  auto* container = set ? dynamic_cast<TSchemaContainOptions*>(&set->Container()) : nullptr;
  if (!container) throw Error("TTableItemMapDestColumnOptions: the target is not a schema");
  return *container;
}

TCreateDestTableCommand& TTableItemMapDestColumnOptions::Command() {
  // The command is built once, from both factories' parts, and kept for the indexes and foreign
  // keys of later calls.
  if (!command_) {
    auto& store = GlobalStore();
    if (!store.SourceDBObjectFactory || !store.DestDBObjectFactory) {
      throw Error("TTableItemMapDestColumnOptions: the databases are not set up");
    }
    command_ = TCreateDestTableCommand::FromSides(store.SourceDBObjectFactory->Parts(),
                                                  store.DestDBObjectFactory->Parts());
  }
  return *command_;
}

bool TTableItemMapDestColumnOptions::TargetFoldsCase() const {
  auto* factory = GlobalStore().DestDBObjectFactory;
  if (!factory) throw Error("TTableItemMapDestColumnOptions: the databases are not set up");
  // Any answer other than the text "0" counts as folding case.
  return factory->GetConnection().QueryScalar("SELECT @@lower_case_table_names") != "0";
}

std::string TTableItemMapDestColumnOptions::PrepareTargetItem(const std::string& target,
                                                              bool exactCase) {
  // Both flags are reset first so the state of a previous item never carries into this one.
  TargetIsNew = false;
  indexesPending_ = false;
  auto& container = Container();
  // The table list is reread each time so tables created for earlier items are seen.
  container.RefreshTableList();
  const auto& tables = container.TableList();
  // With exactCase, a table that differs only in letter case does not count, and the item falls
  // through to creation.
  if (exactCase) {
    if (std::find(tables.begin(), tables.end(), target) != tables.end()) return target;
  } else if (!container.IsNewItem(target)) {
    // A table of exactly this name is the target, though another differs from it only in
    // letter case; a name that matches none exactly goes into the one that differs in case.
    if (std::find(tables.begin(), tables.end(), target) != tables.end()) return target;
    for (const auto& table : tables) {
      if (SameText(table, target)) return table;
    }
    return target;
  }
  TargetIsNew = true;
  auto& store = GlobalStore();
  const std::string targetKind = store.DestDBObjectFactory->GetDBType();
  TSourceOptions* source = sourceSet_->SourceOptions();
  // A table source lets the command copy the source table's definition across database kinds; its
  // indexes are left for AfterConvertOne.
  if (auto* table = dynamic_cast<TTableSourceOptions*>(source)) {
    const std::string created =
        Command().CreateFromSource(store.SourceDBObjectFactory->GetDBType(), table->Schema(),
                                   target, container.Schema(), targetKind, table->TableName());
    indexesPending_ = true;
    return created;
  }
  // Any other source describes its columns through its table structure; each column becomes a
  // "column=type" line with the type mapped for the target kind.
  source->BuildTableStruct();
  createHelper_.SetFieldTypes(source->TableStruct->GetFieldTypeNames(), targetKind);
  std::vector<std::string> lines;
  for (const auto& [column, type] : createHelper_.FieldTypes.Items()) {
    lines.push_back(column + "=" + type);
  }
  return Command().CreateFromFieldList(container.Schema(), target, lines);
}

void TTableItemMapDestColumnOptions::StoreOrApplyFieldMap(const std::string& sourceItem) {
  TSourceOptions& source = *sourceSet_->SourceOptions();
  TDestOptions& dest = *destSet_->DestOptions();
  TFieldsMapStringTranslator translator(source, dest);
  if (!TargetIsNew) {
    translator.FieldMapFromString(FieldsMaps.Get(sourceItem));
    return;
  }
  // The new table has the source's columns; those it computes itself (generated columns) are
  // not among the target's fields, so their source columns are not read either.
  source.SelectedColumns.clear();
  const std::vector<std::string> targets = dest.TargetColumnNames();
  for (std::size_t i = 0; i < source.ColumnNames.size(); ++i) {
    // Names are matched without regard to case, so source column "ID" is read when the target has
    // "id".
    const bool written = std::any_of(targets.begin(), targets.end(), [&](const std::string& name) {
      return SameText(name, source.ColumnNames[i]);
    });
    if (written) source.SelectedColumns.push_back(std::to_string(i));
  }
  dest.AddFieldsFromStruct();
  // The map derived for the new table is stored so a later save writes it under this source item.
  FieldsMaps.Set(sourceItem, translator.FieldMapToString());
}

void TTableItemMapDestColumnOptions::AfterConvertOne() {
  if (!indexesPending_) return;
  // The flag is cleared first, so the indexes are created at most once per created table.
  indexesPending_ = false;
  Command().CreateIndexes();
}

void TTableItemMapDestColumnOptions::AfterConvertAll() {
  // The command is only built when a table is created, so without it there are no keys to add.
  if (!command_) return;
  auto* source = dynamic_cast<TTableSourceOptions*>(sourceSet_->SourceOptions());
  const std::string sourceSchema = source ? source->Schema() : "";
  const std::string targetSchema = Container().Schema();
  // A key is added only between tables of this set: the rows it guards were all copied.
  const int failed = command_->AddForeignKeys(
      [&](const std::string& schema,
          const std::string& table) -> std::optional<std::pair<std::string, std::string>> {
        // A referenced table maps only when its schema is the source schema and an included item
        // copies it into a named target, not one still marked "To Be Created".
        if (!SameText(schema, sourceSchema)) return std::nullopt;
        for (const auto& item : *items_) {
          if (item.Include && item.SourceItem == table && !SameText(item.DestItem, kToBeCreated))
            return std::pair{targetSchema, item.DestItem};
        }
        return std::nullopt;
      });
  // A nonzero count of keys that could not be added raises one error for the whole set.
  if (failed > 0) throw Error(std::to_string(failed) + " foreign key(s) could not be added");
}

}  // namespace ferrox

/*
 * Implements the two database sources: a table source that reads chosen columns of one table, and
 * a query source that reads the result of one SQL query. Each saves and loads through the base
 * options plus its own option parts. Each takes its reader from the global source convert factory
 * and its structure from the source object factory. The table source builds its SELECT from the
 * selected columns and a schema and table held in two parts. The query source checks that its text
 * is a single row-returning statement, describes the result without running the query, and reads
 * preview rows only when first asked.
 */
#include "options/table_source_options.h"

#include <cctype>

#include "logon/db_object_factory.h"
#include "base/global_store.h"
#include "dac/script_runner.h"
#include "db/db_dictionary.h"
#include "db/db_helper.h"
#include "db/db_table_struct.h"
#include "engine/db_reader.h"
#include "logon/db_logon.h"
#include "options/delimited_text.h"
#include "base/my_ini_file.h"
#include "base/text.h"
#include "options/table_options.h"
#include "platform/error.h"

namespace ferrox {
namespace {

// A query shorter than 85 characters is described whole. An 85-character query shows its first 80
// characters followed by " ...".
constexpr std::size_t kShortQueryLength = 85;
constexpr std::size_t kQueryCutLength = 80;

// Throws when no source convert factory is registered, so no reader is created without one.
std::unique_ptr<TDataReader> NewSourceReader() {
  auto* convertFactory = GlobalStore().SourceDBConvertObjectFactory;
  if (!convertFactory) throw Error("The source database is not set up");
  return convertFactory->NewReader();
}

std::unique_ptr<TDBTableStruct> NewSourceStruct(TDBObjectFactory* factory) {
  auto tableStruct = std::make_unique<TDBTableStruct>();
  if (factory) tableStruct->SetDictionary(&factory->GetDictionary());
  return tableStruct;
}

// withDBTypes is true for the table source only; the query source lists just the field types.
std::string DescribeStruct(const TTableStruct& tableStruct, bool withDBTypes) {
  std::string text = "\r\nField Types:";
  const TNameValueList typeNames = tableStruct.GetFieldTypeNames();
  for (const auto& [name, type] : typeNames.Items()) {
    text += "\r\n" + name + "=" + type;
  }
  if (withDBTypes) {
    text += "\r\nDB Field Types:";
    for (const auto& [name, type] : tableStruct.DBFieldTypes.Items()) {
      text += "\r\n" + name + "=" + type;
    }
  }
  return text;
}

/// Whether the statement's first word is one of a query that returns rows; a "(" may come
/// first, as in "(select ...) union (select ...)".
bool StartsAsQuery(const std::string& statement) {
  // Leading parentheses and whitespace are skipped, and the following run of letters is compared
  // in lower case: "  (SELECT 1)" gives "select". Text made only of those skipped characters is no
  // query.
  std::size_t at = statement.find_first_not_of("( \t\r\n");
  if (at == std::string::npos) return false;
  std::size_t end = at;
  while (end < statement.size() && std::isalpha(static_cast<unsigned char>(statement[end]))) ++end;
  const std::string word = LowerCase(statement.substr(at, end - at));
  return word == "select" || word == "with" || word == "values" || word == "table";
}

std::string LogonNameOf(TDBObjectFactory* factory) {
  return factory ? factory->GetLogon().GetLogonName() : std::string();
}

}  // namespace

// factory_ is declared first, so it is set before schemaOptions_ uses it. SetSchema then copies
// the default schema into the table part as well.
TTableSourceOptions::TTableSourceOptions()
    : factory_(GlobalStore().SourceDBObjectFactory),
      schemaOptions_(std::make_unique<TSourceSchemaOptions>(factory_)),
      tableOptions_(std::make_unique<TSourceTableOptions>()) {
  // The helper is made for the source database type and quotes and qualifies names in SelectSql
  // and the preview statement.
  if (factory_) helper_ = TDBObjectFactory::NewDBHelper(factory_->GetDBType());
  SetSchema(schemaOptions_->Schema);
  Construct();
}

TTableSourceOptions::~TTableSourceOptions() = default;

// Requires that DataReader was made by CreateDataReader, since it is cast to TUniDBReader
// unchecked.
TUniDBReader& TTableSourceOptions::Reader() const {
  return static_cast<TUniDBReader&>(*DataReader);
}

void TTableSourceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TSourceOptions::SaveToFile(fileName, section);
  schemaOptions_->SaveToFile(fileName, section);
  tableOptions_->SaveToFile(fileName, section);
  // The selected fields are saved for every section, but LoadFromFile restores them only for the
  // "unload" section.
  TIniFile(fileName).WriteString(section, "SelectedFields",
                                 ProtectQuotedValue(JoinDelimitedText(SelectedFields)));
}

void TTableSourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TSourceOptions::LoadFromFile(fileName, section);
  schemaOptions_->LoadFromFile(fileName, section);
  tableOptions_->LoadFromFile(fileName, section);
  // The section name is compared in any case, with "UnloadFields" as the older key. In other
  // sections SelectedFields keeps its current value.
  if (LowerCase(section) == "unload") {
    TMyIniFile ini(ExpandFileName(fileName));
    std::string fields = ini.ReadString(section, "SelectedFields", "");
    if (fields.empty()) fields = ini.ReadString(section, "UnloadFields", "");
    SelectedFields = SplitDelimitedText(fields, false);
  }
  // The table part loads only its table name, so its schema and ShowViews copies are set here from
  // the schema part.
  tableOptions_->Schema = schemaOptions_->Schema;
  tableOptions_->ShowViews = schemaOptions_->ShowViews;
}

bool TTableSourceOptions::IsSame(const TDataConvertModel& other) const {
  const auto& that = SameClass<TTableSourceOptions>(other);
  return schemaOptions_->IsSame(*that.schemaOptions_) &&
         tableOptions_->IsSame(*that.tableOptions_) && TSourceOptions::IsSame(other);
}

std::string TTableSourceOptions::Describe() const {
  return TSourceOptions::Describe() + DescribeStruct(*TableStruct, true);
}

void TTableSourceOptions::CreateTableStruct() { TableStruct = NewSourceStruct(factory_); }

void TTableSourceOptions::CreateDataReader() { DataReader = NewSourceReader(); }

TDataReader* TTableSourceOptions::GetDataReader() { return DataReader.get(); }

void TTableSourceOptions::SetSchema(const std::string& schema) {
  schemaOptions_->Schema = schema;
  tableOptions_->Schema = schema;
}

void TTableSourceOptions::SetTableName(const std::string& table) { tableOptions_->Table = table; }

std::string TTableSourceOptions::Schema() const { return schemaOptions_->Schema; }

std::string TTableSourceOptions::TableName() const { return tableOptions_->Table; }

// Named fields win. Otherwise each SelectedColumns entry is a position in ColumnNames, and
// out-of-range positions are dropped: {"2","9"} with three columns gives only the third name.
std::vector<std::string> TTableSourceOptions::SelectedColumnNames() const {
  if (!SelectedFields.empty()) return SelectedFields;
  std::vector<std::string> names;
  for (const auto& position : SelectedColumns) {
    int index = static_cast<int>(StrToInt(position));
    if (index >= 0 && index < static_cast<int>(ColumnNames.size())) {
      names.push_back(ColumnNames[index]);
    }
  }
  return names;
}

std::string TTableSourceOptions::SelectSql() const {
  return "select " + helper_->QuoteNameList(SelectedColumnNames()) + " from " +
         helper_->GetQualifiedName(Schema(), TableName());
}

// The preview reads every column, not just the selected ones. Without a factory it falls back to a
// "select *" on the qualified table.
void TTableSourceOptions::PrepareReaderForPreview() {
  auto& reader = Reader();
  reader.SetSourceKind("Table");
  reader.SetSchemaName(Schema());
  reader.SetTableName(TableName());
  // Every column by name: "select *" would leave out the invisible ones.
  reader.SetSQL(factory_ ? factory_->GetDictionary().GetSelectColumnsSql(Schema(), TableName())
                         : "select * from " + helper_->GetQualifiedName(Schema(), TableName()));
}

// A run reads only the selected columns, through SelectSql.
void TTableSourceOptions::PrepareReader() {
  auto& reader = Reader();
  reader.SetSourceKind("Table");
  reader.SetSchemaName(Schema());
  reader.SetTableName(TableName());
  reader.SetSQL(SelectSql());
}

// The struct is filled from the database first. The field list is narrowed to the selected columns
// only once ColumnNames holds names.
void TTableSourceOptions::BuildTableStruct() {
  auto& tableStruct = static_cast<TDBTableStruct&>(*TableStruct);
  tableStruct.Clear();
  tableStruct.Schema = Schema();
  tableStruct.TableName = TableName();
  tableStruct.FillStruct();
  if (!ColumnNames.empty()) tableStruct.SetFieldNames(SelectedColumnNames());
}

std::string TTableSourceOptions::GetSourceDescription() const {
  const std::string schema = Trim(Schema());
  const std::string table = Trim(TableName());
  return "DB: " + LogonNameOf(factory_) +
         ", Table: " + (schema.empty() ? table : schema + "." + table);
}

std::string TTableSourceOptions::GetItemName() const { return Trim(TableName()); }

// The query text is this source's only setting of its own; there are no schema or table parts.
TQuerySourceOptions::TQuerySourceOptions()
    : factory_(GlobalStore().SourceDBObjectFactory),
      queryOptions_(std::make_unique<TSourceQueryOptions>()) {
  Construct();
}

TQuerySourceOptions::~TQuerySourceOptions() = default;

void TQuerySourceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TSourceOptions::SaveToFile(fileName, section);
  queryOptions_->SaveToFile(fileName, section);
}

void TQuerySourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TSourceOptions::LoadFromFile(fileName, section);
  queryOptions_->LoadFromFile(fileName, section);
}

bool TQuerySourceOptions::IsSame(const TDataConvertModel& other) const {
  const auto& that = SameClass<TQuerySourceOptions>(other);
  return queryOptions_->IsSame(*that.queryOptions_) && TSourceOptions::IsSame(other);
}

std::string TQuerySourceOptions::Describe() const {
  return TSourceOptions::Describe() + DescribeStruct(*TableStruct, false);
}

void TQuerySourceOptions::CreateTableStruct() { TableStruct = NewSourceStruct(factory_); }

void TQuerySourceOptions::CreateDataReader() { DataReader = NewSourceReader(); }

void TQuerySourceOptions::SetSql(const std::string& sql) { queryOptions_->Sql = sql; }

const std::string& TQuerySourceOptions::Sql() const { return queryOptions_->Sql; }

std::string TQuerySourceOptions::RunnableSql() const {
  const std::vector<std::string> statements = TScriptRunner::SplitStatements(Sql());
  if (statements.empty()) throw Error("The source query is empty: there is nothing to copy.");
  // The copy runs the text once; a further statement would run its changes with it (and the
  // column list and sample around the copy would see only part of the text).
  if (statements.size() > 1) {
    throw Error("The source query holds " + std::to_string(statements.size()) +
                " statements; a query source is one query, so none of them was run: " +
                GetSourceDescription());
  }
  if (!StartsAsQuery(statements.front())) {
    throw Error(
        "The source query is no query that returns rows (SELECT, WITH, VALUES or TABLE), "
        "so it was not run: " +
        GetSourceDescription());
  }
  return statements.front();
}

// RunnableSql may throw here, before the reader receives any SQL. The schema and table names are
// blanked because the query names no single table.
void TQuerySourceOptions::PrepareReader() {
  auto& reader = static_cast<TUniDBReader&>(*DataReader);
  reader.SetSourceKind("Query");
  reader.SetSchemaName("");
  reader.SetTableName("");
  reader.SetSQL(RunnableSql());
}

// The query is described through FillStructFromSql rather than run. RunnableSql first rejects
// empty text, several statements and non-queries.
void TQuerySourceOptions::BuildTableStruct() {
  const std::string sql = RunnableSql();
  auto& tableStruct = static_cast<TDBTableStruct&>(*TableStruct);
  tableStruct.FillStructFromSql(sql);
  // SELECT ... INTO and the like prepare without a result: they would copy nothing and change
  // something instead.
  if (tableStruct.FieldNames.empty()) {
    throw Error("The source query returns no rows to copy, so it was not run: " +
                GetSourceDescription());
  }
}

// Order matters: the struct is cleared and rebuilt before ColumnNames copies its names, and the
// reader is prepared last. Resetting sampleRead_ makes the next SampleRows read the preview again
// for the new query.
void TQuerySourceOptions::RefreshColumns() {
  ColumnNames.clear();
  PreviewRows.clear();
  TableStruct->Clear();
  BuildTableStruct();
  ColumnNames = TableStruct->FieldNames;
  PrepareReader();
  sampleRead_ = false;
}

// RefreshPreview runs once, until RefreshColumns resets the flag. If it throws, the flag stays
// false and the next call tries again.
const TSampleRows& TQuerySourceOptions::SampleRows() {
  if (!sampleRead_) {
    RefreshPreview();
    sampleRead_ = true;
  }
  return PreviewRows;
}

std::string TQuerySourceOptions::GetSourceDescription() const {
  const std::string& sql = Sql();
  return sql.size() < kShortQueryLength ? sql : sql.substr(0, kQueryCutLength) + " ...";
}

// Any factory yields a location here; unlike the target, the source has no SQL-file case.
std::optional<TTableLocation> TTableSourceOptions::ReadTable() const {
  if (!factory_) return std::nullopt;
  return TTableLocation{&factory_->GetConnection(), Schema(), TableName()};
}

}  // namespace ferrox

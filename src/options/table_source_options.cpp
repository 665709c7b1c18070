#include "options/table_source_options.h"

#include "app/db_object_factory.h"
#include "app/global_store.h"
#include "db/db_helper.h"
#include "db/db_table_struct.h"
#include "engine/db_reader.h"
#include "logon/db_logon.h"
#include "options/delimited_text.h"
#include "options/my_ini_file.h"
#include "options/option_text.h"
#include "options/table_options.h"
#include "platform/error.h"

namespace ferrox {
namespace {

constexpr std::size_t kShortQueryLength = 85;
constexpr std::size_t kQueryCutLength = 80;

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

std::string LogonNameOf(TDBObjectFactory* factory) {
  return factory ? factory->GetLogon().GetLogonName() : std::string();
}

}  // namespace

TTableSourceOptions::TTableSourceOptions()
    : factory_(GlobalStore().SourceDBObjectFactory),
      schemaOptions_(std::make_unique<TSourceSchemaOptions>(factory_)),
      tableOptions_(std::make_unique<TSourceTableOptions>()) {
  if (factory_) helper_ = TDBObjectFactory::NewDBHelper(factory_->GetDBType());
  SetSchema(schemaOptions_->Schema);
  Construct();
}

TTableSourceOptions::~TTableSourceOptions() = default;

TUniDBReader& TTableSourceOptions::Reader() const {
  return static_cast<TUniDBReader&>(*DataReader);
}

void TTableSourceOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TSourceOptions::SaveToFile(fileName, section);
  schemaOptions_->SaveToFile(fileName, section);
  tableOptions_->SaveToFile(fileName, section);
  TIniFile(fileName).WriteString(section, "SelectedFields",
                                 ProtectQuotedValue(JoinDelimitedText(SelectedFields)));
}

void TTableSourceOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TSourceOptions::LoadFromFile(fileName, section);
  schemaOptions_->LoadFromFile(fileName, section);
  tableOptions_->LoadFromFile(fileName, section);
  if (LowerCase(section) == "unload") {
    TMyIniFile ini(ExpandFileName(fileName));
    std::string fields = ini.ReadString(section, "SelectedFields", "");
    if (fields.empty()) fields = ini.ReadString(section, "UnloadFields", "");
    SelectedFields = SplitDelimitedText(fields, false);
  }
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

void TTableSourceOptions::PrepareReaderForPreview() {
  auto& reader = Reader();
  reader.SetSourceKind("Table");
  reader.SetSchemaName(Schema());
  reader.SetTableName(TableName());
  reader.SetSQL("select * from " + helper_->GetQualifiedName(Schema(), TableName()));
}

void TTableSourceOptions::PrepareReader() {
  auto& reader = Reader();
  reader.SetSourceKind("Table");
  reader.SetSchemaName(Schema());
  reader.SetTableName(TableName());
  reader.SetSQL(SelectSql());
}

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
  std::string sql = Trim(Sql());
  if (!sql.empty() && sql.back() == ';') sql.pop_back();
  return sql;
}

void TQuerySourceOptions::PrepareReader() {
  auto& reader = static_cast<TUniDBReader&>(*DataReader);
  reader.SetSourceKind("Query");
  reader.SetSchemaName("");
  reader.SetTableName("");
  reader.SetSQL(RunnableSql());
}

void TQuerySourceOptions::BuildTableStruct() {
  static_cast<TDBTableStruct&>(*TableStruct).FillStructFromSql(RunnableSql());
}

std::string TQuerySourceOptions::GetSourceDescription() const {
  const std::string& sql = Sql();
  return sql.size() < kShortQueryLength ? sql : sql.substr(0, kQueryCutLength) + " ...";
}

std::optional<TTableLocation> TTableSourceOptions::ReadTable() const {
  if (!factory_) return std::nullopt;
  return TTableLocation{&factory_->GetConnection(), Schema(), TableName()};
}

}  // namespace ferrox

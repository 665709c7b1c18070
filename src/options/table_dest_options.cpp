/*
 * Holds the settings of a database target. The schema and table option parts each keep their own
 * INI keys, and the field map (name, type, format and null marker per field) is stored as one
 * "DestFields" value. The schema lives in both parts, so the constructor, LoadFromFile and
 * SetSchema copy it across. After loading, AfterLoad rebuilds the TDBTableStruct from the table
 * and the field map. CreateWriter builds the writers and PrepareWriter picks one and hands it the
 * struct. The date format matcher sees the target through a small adapter over that struct.
 */
#include "options/table_dest_options.h"

#include "parsing/date_format_matcher.h"

#include "logon/db_object_factory.h"
#include "base/global_store.h"
#include "db/db_table_struct.h"
#include "engine/db_writer.h"
#include "engine/sql_writer.h"
#include "logon/db_logon.h"
#include "base/my_ini_file.h"
#include "base/text.h"
#include "options/table_options.h"
#include "platform/error.h"

namespace ferrox {
namespace {

// The separator inside "DestFields" entries: ";" when present, else the first of ",", "#",
// "*" the text holds, else ";".
char DestFieldSeparator(const std::string& text) {
  // A ';' anywhere wins even when other separators also appear, so "a,b;c;d" splits on ';'.
  if (text.find(';') != std::string::npos) return ';';
  for (char separator : {',', '#', '*'}) {
    if (text.find(separator) != std::string::npos) return separator;
  }
  return ';';
}

}  // namespace

// Members initialise in declaration order, so factory_ is set before schemaOptions_ uses it to
// find the default schema. The factory may be null when no target is set up.
TTableDestOptions::TTableDestOptions()
    : factory_(GlobalStore().DestDBObjectFactory),
      schemaOptions_(std::make_unique<TDestSchemaOptions>(factory_)),
      tableOptions_(std::make_unique<TDestTableOptions>()),
      tableStruct_(std::make_unique<TDBTableStruct>()) {
  // Without a factory the struct gets no dictionary.
  if (factory_) tableStruct_->SetDictionary(&factory_->GetDictionary());
  // The table options carry their own schema copy, which must start equal to the schema options'
  // default.
  tableOptions_->Schema = schemaOptions_->Schema;
  Construct();
}

TTableDestOptions::~TTableDestOptions() = default;

// A database writer exists only when a target convert factory is registered. The SQL writer is
// always built, so currentWriter_ falls back to it until PrepareWriter chooses.
void TTableDestOptions::CreateWriter() {
  if (auto* convertFactory = GlobalStore().DestDBConvertObjectFactory) {
    dbWriter_ = convertFactory->NewWriter();
  }
  sqlWriter_ = std::make_unique<TSqlWriter>();
  // The cast gives both branches of the conditional one common pointer type.
  currentWriter_ = dbWriter_ ? static_cast<TDataWriter*>(dbWriter_.get()) : sqlWriter_.get();
}

// Each part writes its own keys into the same section, and the field map goes last as a single
// value.
void TTableDestOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  schemaOptions_->SaveToFile(fileName, section);
  tableOptions_->SaveToFile(fileName, section);
  TIniFile(fileName).WriteString(section, "DestFields", DestFieldsText());
}

void TTableDestOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  schemaOptions_->LoadFromFile(fileName, section);
  tableOptions_->LoadFromFile(fileName, section);
  // TDestTableOptions does not load a schema itself, so its copy is set from the schema options
  // here.
  tableOptions_->Schema = schemaOptions_->Schema;
  TMyIniFile ini(ExpandFileName(fileName));
  std::string fields = ini.ReadString(section, "DestFields", "");
  // An empty "DestFields" falls back to the older "Fields" key. If both are empty, ReadDestFields
  // leaves the map cleared.
  if (fields.empty()) fields = ini.ReadString(section, "Fields", "");
  ReadDestFields(fields);
}

// Each field becomes "name;db type;format;null marker", and fields are joined with "|". For
// example, "ID;INTEGER;;|BORN;DATE;yyyy-mm-dd;" describes two fields. The type is looked up by
// name in the table struct, and ReadDestFields skips it when reading back.
std::string TTableDestOptions::DestFieldsText() const {
  std::vector<std::string> entries;
  for (int i = 0; i < GetFieldCount(); ++i) {
    const std::string& name = FieldNames[i];
    entries.push_back(name + ";" + tableStruct_->DBFieldTypes.Get(name) + ";" + GetFieldFormat(i) +
                      ";" + GetFieldNullIf(i));
  }
  return JoinTexts(entries, "|");
}

// The text is split on "|", then each entry on the one separator chosen for the whole text. Part
// one is the name and part two is skipped. With exactly three parts the third is the null marker;
// with four or more the third is the format and the fourth the null marker. An entry with fewer
// than three parts throws after the earlier entries have already been added.
void TTableDestOptions::ReadDestFields(const std::string& text) {
  // Clearing first means an empty text yields no fields rather than keeping the previous ones.
  ClearFields();
  if (text.empty()) return;
  const char separator = DestFieldSeparator(text);
  for (const auto& entry : SplitText(text, '|')) {
    const auto parts = SplitText(entry, separator);
    if (parts.size() < 3) throw Error("TTableDestOptions.LoadFromFile, Parse Fields Error.");
    TDestItemInfo info;
    info.Name = parts[0];
    if (parts.size() == 3) {
      info.NullIf = parts[2];
    } else {
      info.DataFormat = parts[2];
      info.NullIf = parts[3];
    }
    AddStoredField(info);
  }
}

bool TTableDestOptions::IsSame(const TDataConvertModel& other) const {
  const auto& that = SameClass<TTableDestOptions>(other);
  return schemaOptions_->IsSame(*that.schemaOptions_) &&
         tableOptions_->IsSame(*that.tableOptions_) && TDestOptions::IsSame(other);
}

// The struct is cleared first, so a blank table name leaves it empty. Otherwise it is filled from
// the database for the schema, table, write mode and key, and generated columns are dropped. A
// stored field map, if any, then sets the field list with its formats and null markers.
void TTableDestOptions::AfterLoad() {
  tableStruct_->Clear();
  // The trimmed name only decides whether to go on; the struct receives TableName() untrimmed.
  const std::string table = Trim(TableName());
  if (table.empty()) return;
  tableStruct_->Schema = Schema();
  tableStruct_->TableName = TableName();
  tableStruct_->WriteMode = LoadType();
  tableStruct_->KeyField = GetUpdateKey();
  tableStruct_->FillStruct();
  tableStruct_->LeaveOutGeneratedColumns();
  if (!FieldNames.empty()) {
    tableStruct_->SetFieldNames(FieldNames);
    tableStruct_->DateFormats = FieldFormats;
    tableStruct_->NullValues = FieldNullIfs;
  }
}

// Two name=type lists separated by CR LF are appended: the struct's field type names, then its
// database field types.
std::string TTableDestOptions::Describe() const {
  std::string text = TDestOptions::Describe() + "\r\nField Types:";
  const TNameValueList typeNames = tableStruct_->GetFieldTypeNames();
  for (const auto& [name, type] : typeNames.Items()) {
    text += "\r\n" + name + "=" + type;
  }
  text += "\r\nDB Field Types:";
  for (const auto& [name, type] : tableStruct_->DBFieldTypes.Items()) {
    text += "\r\n" + name + "=" + type;
  }
  return text;
}

// A non-empty SQL file name wins over the database, and statements go to that file in its
// encoding. A database writer is required only without a file, and its absence throws.
// CreateWriter must have run first, since sqlWriter_ is dereferenced here.
void TTableDestOptions::PrepareWriter() {
  if (!GetSaveToSqlFile().empty()) {
    sqlWriter_->SetFileName(GetSaveToSqlFile());
    sqlWriter_->SetEncoding(GetSqlToSqlEncoding());
    sqlWriter_->SetTableStruct(tableStruct_.get());
    currentWriter_ = sqlWriter_.get();
    return;
  }
  if (!dbWriter_) throw Error("The target database is not set up");
  dbWriter_->SetTableStruct(tableStruct_.get());
  currentWriter_ = dbWriter_.get();
}

// Any load type other than "Struct Only", an empty one included, counts as moving rows.
bool TTableDestOptions::TransfersData() const { return LoadType() != "Struct Only"; }

// Logon "main", schema " hr " and table "emp" give "DB: main, Table: hr.emp". With a blank schema
// the table name stands alone, and without a factory the logon part is empty.
std::string TTableDestOptions::GetDestDescription() const {
  const std::string schema = Trim(Schema());
  const std::string table = Trim(TableName());
  const std::string logonName = factory_ ? factory_->GetLogon().GetLogonName() : "";
  return "DB: " + logonName + ", Table: " + (schema.empty() ? table : schema + "." + table);
}

std::string TTableDestOptions::GetItemName() const { return Trim(TableName()); }

// One field is added per struct column, each with the format "auto detect".
void TTableDestOptions::AddFieldsFromStruct() {
  for (const auto& name : tableStruct_->FieldNames) {
    TDestItemInfo info;
    info.Name = name;
    info.DataFormat = "auto detect";
    AddDetectedField(info);
  }
}

std::vector<std::string> TTableDestOptions::TargetColumnNames() const {
  return tableStruct_->AllFieldNames;
}

bool TTableDestOptions::IsDateField(const std::string& fieldName) const {
  return tableStruct_->IsDateTimeField(fieldName);
}

namespace {

// The target table as the date format matcher sees it.
class TTargetDateStructure : public TDateFormatStructure {
 public:
  // The adapter holds a reference, so it must not outlive the options it wraps. Both uses below
  // keep it on the stack for a single call.
  explicit TTargetDateStructure(TTableDestOptions& target) : target_(target) {}
  // Hands out the table struct's own parser object, not a copy.
  TDateFormatParser* DateFormatParser() override { return &target_.TableStruct().DateParser(); }
  bool IsDateField(std::string_view fieldName) const override {
    // The view is copied into a string because the options' IsDateField takes a const
    // std::string&.
    return target_.IsDateField(std::string(fieldName));
  }

 private:
  TTableDestOptions& target_;
};

}  // namespace

// A fresh adapter and matcher are built on each call, so no matching state is kept between calls.
std::vector<std::string> TTableDestOptions::OfferedDateFormats() {
  TTargetDateStructure structure(*this);
  return TTableDateFormatMatcher(structure).OfferedFormats();
}

std::string TTableDestOptions::DetectDateFormat(
    const std::string& fieldName, size_t column,
    const std::vector<std::vector<std::string>>& sample) {
  TTargetDateStructure structure(*this);
  return TTableDateFormatMatcher(structure).SuggestFormat(fieldName, column, sample);
}

// Both schema copies are set together so they stay equal.
void TTableDestOptions::SetSchema(const std::string& schema) {
  schemaOptions_->Schema = schema;
  tableOptions_->Schema = schema;
}

void TTableDestOptions::SetTableName(const std::string& table) { tableOptions_->Table = table; }
void TTableDestOptions::SetLoadType(const std::string& loadType) {
  tableOptions_->LoadType = loadType;
}
std::string TTableDestOptions::Schema() const { return schemaOptions_->Schema; }
std::string TTableDestOptions::TableName() const { return tableOptions_->Table; }
std::string TTableDestOptions::LoadType() const { return tableOptions_->LoadType; }
std::string TTableDestOptions::GetUpdateKey() const { return tableOptions_->UpdateKey; }
void TTableDestOptions::SetUpdateKey(const std::string& key) { tableOptions_->UpdateKey = key; }
std::string TTableDestOptions::GetSaveToSqlFile() const { return tableOptions_->SaveToSqlFile; }
// Setting a file name always overwrites the stored encoding too, with an empty one when none is
// passed.
void TTableDestOptions::SetSaveToSqlFile(const std::string& fileName, const std::string& encoding) {
  tableOptions_->SaveToSqlFile = fileName;
  tableOptions_->SqlToSqlEncoding = encoding;
}
std::string TTableDestOptions::GetSqlToSqlEncoding() const {
  return tableOptions_->SqlToSqlEncoding;
}

// There is no location without a factory, or when output goes to an SQL file instead of the table.
std::optional<TTableLocation> TTableDestOptions::WriteTable() const {
  if (!factory_ || !GetSaveToSqlFile().empty()) return std::nullopt;
  return TTableLocation{&factory_->GetConnection(), Schema(), TableName()};
}

}  // namespace ferrox

/*
 * Implements the small option parts a table or query side is built from. Each part reads and
 * writes its own INI keys in a given section and compares itself field by field. Reads go through
 * TMyIniFile on the expanded path, and writes through TIniFile on the path as given. Several keys
 * fall back to an older key name when the new one is empty, and SQL text stays on one line by
 * turning line breaks into a mark. The schema parts start from the connected database's default
 * schema.
 */
#include "options/table_options.h"

#include "logon/db_object_factory.h"
#include "dac/connection.h"
#include "db/db_dictionary.h"
#include "base/my_ini_file.h"
#include "base/text.h"

namespace ferrox {
namespace {

// A literal "{<br>}" already in the text is also turned into a line break when decoded.
constexpr const char* kLineBreakMark = "{<br>}";
// The index is the integer stored under "LoadType", so reordering would make saved files read back
// as other types. "Struct Only" has no code.
const char* const kLoadTypes[] = {"Append", "Replace", "Update", "Upsert"};

// A key that may be missing in older files, whose value then comes from a fallback key.
std::string ReadWithFallback(const TIniFile& ini, const std::string& section,
                             const std::string& key, const std::string& fallbackKey) {
  // A present but empty new key also falls back: "SourceSchema=" together with "Schema=hr" gives
  // "hr".
  std::string value = ini.ReadString(section, key, "");
  return value.empty() ? ini.ReadString(section, fallbackKey, "") : value;
}

// Empty when there is no factory or no connection. A failing dictionary lookup is caught so it
// does not stop construction.
std::string DefaultSchemaOf(TDBObjectFactory* factory) {
  if (!factory || !factory->GetConnection().Connected()) return "";
  try {
    return factory->GetDictionary().DefaultSchema();
  } catch (const std::exception&) {
    return "";
  }
}

}  // namespace

// "a\r\nb\rc\nd" becomes "a{<br>}b{<br>}c{<br>}d". A CR LF pair counts as one break because its LF
// is skipped.
std::string EncodeLineBreaks(const std::string& text) {
  std::string encoded;
  encoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      encoded += kLineBreakMark;
    } else if (text[i] == '\n') {
      encoded += kLineBreakMark;
    } else {
      encoded += text[i];
    }
  }
  return encoded;
}

// Every mark becomes CR LF, so a lone LF saved earlier comes back as CR LF: "a{<br>}b" gives
// "a\r\nb". The search resumes after each mark, so two adjacent marks give two breaks.
std::string DecodeLineBreaks(const std::string& text) {
  std::string decoded;
  const std::string mark = kLineBreakMark;
  std::size_t start = 0;
  for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, start)) {
    decoded += text.substr(start, at - start) + "\r\n";
    start = at + mark.size();
  }
  return decoded + text.substr(start);
}

// The table list needs the schema, so it is filled only after Schema is set.
TSourceSchemaOptions::TSourceSchemaOptions(TDBObjectFactory* factory) : factory_(factory) {
  Schema = DefaultSchemaOf(factory_);
  RefreshTableList();
}

void TSourceSchemaOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TIniFile ini(fileName);
  ini.WriteString(section, "SourceSchema", Schema);
  ini.WriteBool(section, "ShowViews", ShowViews);
}

void TSourceSchemaOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(ExpandFileName(fileName));
  Schema = ReadWithFallback(ini, section, "SourceSchema", "Schema");
  ShowViews = ini.ReadBool(section, "ShowViews", false);
  // RefreshTableList reads both Schema and ShowViews, so it runs after both are loaded.
  RefreshTableList();
}

bool TSourceSchemaOptions::IsSame(const TDataConvertModel& other) const {
  const auto& that = SameClass<TSourceSchemaOptions>(other);
  return Schema == that.Schema && ShowViews == that.ShowViews;
}

void TSourceSchemaOptions::RefreshTableList() {
  // Cleared first, so a missing connection or an empty schema leaves an empty list rather than the
  // previous one.
  TableList.clear();
  if (!factory_ || !factory_->GetConnection().Connected() || Schema.empty()) return;
  auto& dictionary = factory_->GetDictionary();
  TableList = dictionary.GetTableNames(Schema);
  if (ShowViews) {
    for (auto& view : dictionary.GetViewNames(Schema)) TableList.push_back(std::move(view));
  }
}

void TSourceTableOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TIniFile(fileName).WriteString(section, "SourceTable", Table);
}

void TSourceTableOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(ExpandFileName(fileName));
  Table = ReadWithFallback(ini, section, "SourceTable", "Table");
}

bool TSourceTableOptions::IsSame(const TDataConvertModel& other) const {
  return Table == SameClass<TSourceTableOptions>(other).Table;
}

void TSourceQueryOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TIniFile(fileName).WriteString(section, "Sql", EncodeLineBreaks(Sql));
}

void TSourceQueryOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(ExpandFileName(fileName));
  Sql = DecodeLineBreaks(ini.ReadString(section, "Sql", ""));
}

bool TSourceQueryOptions::IsSame(const TDataConvertModel& other) const {
  // Surrounding whitespace is ignored when comparing query texts.
  return Trim(Sql) == Trim(SameClass<TSourceQueryOptions>(other).Sql);
}

TDestSchemaOptions::TDestSchemaOptions(TDBObjectFactory* factory)
    : Schema(DefaultSchemaOf(factory)) {}

void TDestSchemaOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TIniFile(fileName).WriteString(section, "DestSchema", Schema);
}

void TDestSchemaOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(ExpandFileName(fileName));
  Schema = ReadWithFallback(ini, section, "DestSchema", "Schema");
}

bool TDestSchemaOptions::IsSame(const TDataConvertModel& other) const {
  return Schema == SameClass<TDestSchemaOptions>(other).Schema;
}

void TDestTableOptions::SaveToFile(const std::string& fileName, const std::string& section) {
  TIniFile ini(fileName);
  ini.WriteString(section, "DestTable", Table);
  // An empty load type is saved as "Replace", and the object itself keeps that value afterwards.
  if (LoadType.empty()) LoadType = "Replace";
  // Only the four coded types write a "LoadType" key. "Struct Only" or any other text writes none.
  for (int code = 0; code < 4; ++code) {
    if (LoadType == kLoadTypes[code]) ini.WriteInteger(section, "LoadType", code);
  }
  // The key is saved only for the types that use it.
  if (LoadType == "Update" || LoadType == "Upsert") {
    ini.WriteString(section, "UpdateKey", UpdateKey);
  }
  ini.WriteString(section, "SaveToSqlFile", SaveToSqlFile);
  ini.WriteString(section, "SqlToSqlEncoding", SqlToSqlEncoding);
}

void TDestTableOptions::LoadFromFile(const std::string& fileName, const std::string& section) {
  TMyIniFile ini(ExpandFileName(fileName));
  Table = ReadWithFallback(ini, section, "DestTable", "Table");
  // A missing key reads as 0, which is "Append". An out-of-range code leaves LoadType as it was.
  const long long code = ini.ReadInteger(section, "LoadType", 0);
  if (code >= 0 && code < 4) LoadType = kLoadTypes[code];
  // UpdateKey is always read, even for types that never save it.
  UpdateKey = ini.ReadString(section, "UpdateKey", "");
  SaveToSqlFile = ini.ReadString(section, "SaveToSqlFile", "");
  SqlToSqlEncoding = ini.ReadString(section, "SqlToSqlEncoding", "");
}

bool TDestTableOptions::IsSame(const TDataConvertModel& other) const {
  const auto& that = SameClass<TDestTableOptions>(other);
  return Table == that.Table && LoadType == that.LoadType && UpdateKey == that.UpdateKey &&
         SaveToSqlFile == that.SaveToSqlFile && SqlToSqlEncoding == that.SqlToSqlEncoding;
}

}  // namespace ferrox

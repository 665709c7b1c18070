#include "db/table_info_mapper.h"

#include <cctype>

#include "dac/connection.h"
#include "dac/query.h"
#include "db/db_dictionary.h"
#include "db/db_utils.h"
#include "log/log.h"
#include "base/text.h"

namespace ferrox {

namespace {

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

/// The type's leading word in lower case: "int(10) unsigned" -> "int".
std::string BaseTypeName(const std::string& type) {
  const std::string lowered = LowerCase(Trim(type));
  const size_t end = lowered.find_first_of("( ");
  return end == std::string::npos ? lowered : lowered.substr(0, end);
}

bool IsIntegerType(const std::string& type) {
  const std::string base = BaseTypeName(type);
  return base == "tinyint" || base == "smallint" || base == "mediumint" || base == "int" ||
         base == "integer" || base == "bigint";
}

bool IsTrueText(const std::string& value) {
  return value == "-1" || value == "1" || SameText(value, "true");
}

std::string QueryColumn(const TQuery& query, const char* name) {
  const int index = query.FieldIndex(name);
  if (index < 0 || query.IsNull(index)) return "";
  return std::string(query.Value(index));
}

/// Cross-kind default rules of a MySQL source, on the source's types.
void ApplyMysqlSourceDefaultRules(TTableInfo& info) {
  // A copy: the loop changes the list it reads.
  const TNameValueList defaults = info.DefaultValues;
  for (const auto& [column, value] : defaults.Items()) {
    const std::string type = info.FieldTypes.Get(column);
    if (BaseTypeName(type) == "bit") {
      info.DefaultValues.Set(column, Contains(value, "1") ? "1" : "0");
    } else if (IsIntegerType(type) && value.size() >= 2 && value.front() == '"' &&
               value.back() == '"') {
      info.DefaultValues.Set(column, value.substr(1, value.size() - 2));
    }
  }
}

/// Cross-kind default rules of a MySQL target, on the target's types.
void ApplyMysqlTargetDefaultRules(TTableInfo& info) {
  int timestamps = 0;
  for (const auto& [column, type] : info.FieldTypes.Items())
    if (BaseTypeName(type) == "timestamp") ++timestamps;
  const TNameValueList defaults = info.DefaultValues;
  for (const auto& [column, value] : defaults.Items()) {
    const std::string type = info.FieldTypes.Get(column);
    const std::string base = BaseTypeName(type);
    if (Contains(base, "text") || base == "datetime" || (base == "timestamp" && timestamps > 1)) {
      info.DefaultValues.Set(column, "");
    } else if (SameText(value, "null")) {
      info.DefaultValues.Set(column, IsIntegerType(type) ? "0" : "");
    }
  }
}

}  // namespace

std::string MysqlColumnTypeText(std::string_view columnType, std::string_view dataType,
                                std::string_view maxLength) {
  // An enum without its member list (a source that does not say it) is only its width.
  if (LowerCase(dataType) == "enum" && columnType.find('\'') == std::string_view::npos)
    return "enum(" + std::string(maxLength) + ")";
  // Keywords are lower-cased; the quoted members of an enum or a set keep their case, which
  // the server would otherwise fold into stored values.
  std::string text(columnType);
  bool quoted = false;
  for (char& c : text) {
    if (c == '\'') {
      quoted = !quoted;
    } else if (!quoted) {
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  return text;
}

TNameValueList ReadMysqlColumnTypes(TConnection& connection, const std::string& schema,
                                    const std::string& table) {
  TNameValueList types;
  TQuery query(connection);
  query.Open(
      "SELECT COLUMN_NAME, COLUMN_TYPE, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH FROM "
      "INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA='" +
      connection.EscapeString(schema) + "' and TABLE_NAME='" + connection.EscapeString(table) +
      "' ORDER BY ORDINAL_POSITION");
  while (query.Next()) {
    types.Set(
        QueryColumn(query, "COLUMN_NAME"),
        MysqlColumnTypeText(QueryColumn(query, "COLUMN_TYPE"), QueryColumn(query, "DATA_TYPE"),
                            QueryColumn(query, "CHARACTER_MAXIMUM_LENGTH")));
  }
  return types;
}

TTableInfoMapper::TTableInfoMapper(TDBDictionary& sourceDictionary)
    : sourceDictionary_(sourceDictionary) {}

std::string TTableInfoMapper::SimplifyDefaultValue(const std::string& text) {
  std::string result = text;
  if (!Contains(result, "()")) {
    const size_t open = result.find('(');
    const size_t close = open == std::string::npos ? open : result.find(')', open);
    if (open != std::string::npos && close != std::string::npos)
      result = result.substr(open + 1, close - open - 1);
  }
  if (const size_t open = result.find('('); open != std::string::npos)
    result = result.substr(open + 1);
  if (const size_t cast = result.find("::"); cast != std::string::npos)
    result = Contains(result, "seq") ? "" : result.substr(0, cast);
  if (Contains(result, "N'")) result = result.substr(result.find('N') + 1);
  if (!result.empty() && result.front() == '\'') {
    std::string body = result.substr(1);
    if (!body.empty() && body.back() == '\'') body.pop_back();
    result.clear();
    for (size_t i = 0; i < body.size(); ++i) {
      result += body[i];
      if (body[i] == '\'' && i + 1 < body.size() && body[i + 1] == '\'') ++i;
    }
  }
  GetLogger("Global").Debug("TTableInfoMapper.SimplifyDefaultValue: " + text + " => " + result);
  return result;
}

std::unique_ptr<TTableInfo> TTableInfoMapper::Map(const std::string& sourceKind,
                                                  const std::string& sourceSchema,
                                                  const std::string& targetTable,
                                                  const std::string& targetSchema,
                                                  const std::string& targetKind,
                                                  const std::string& sourceTable) {
  GetLogger("Global").Debug("TTableInfoMapper.Map: " + sourceKind + " " + sourceSchema + "." +
                            sourceTable + " to " + targetKind + " " + targetSchema + "." +
                            targetTable);
  const std::string source = LowerCase(NormalizeDBTypeName(sourceKind));
  const std::string target = LowerCase(NormalizeDBTypeName(targetKind));
  const bool sameKind = source == target;

  auto info = sourceDictionary_.GetTableInfo(sourceSchema, sourceTable);
  // The dictionary's type text is the plain data type; a table that must hold the source's
  // values needs the full column type (unsigned, binary and bit lengths, fractional seconds,
  // the values of a set).
  if (source == "mysql" && sourceDictionary_.Connection()) {
    const TNameValueList full =
        ReadMysqlColumnTypes(*sourceDictionary_.Connection(), sourceSchema, sourceTable);
    for (const auto& [column, type] : full.Items())
      if (info->FieldTypes.Contains(column)) info->FieldTypes.Set(column, type);
  }
  info->Schema = targetSchema;
  info->TableName = targetTable;

  const auto defaults = info->DefaultValues.Items();
  for (size_t i = defaults.size(); i-- > 0;)
    info->DefaultValues.Set(defaults[i].first, SimplifyDefaultValue(defaults[i].second));
  if (!sameKind && source == "mysql") ApplyMysqlSourceDefaultRules(*info);

  fieldTypeMap_.SetSourceDBType(source);
  fieldTypeMap_.SetDestDBType(target);
  info->FieldTypes = fieldTypeMap_.ConvertTypes(info->FieldTypes);

  if (!sameKind && target == "mysql") ApplyMysqlTargetDefaultRules(*info);

  if (target == "mysql") {
    // An index over a text or blob column needs a prefix length the description does not
    // carry: such an index is left out. Every column of the index counts, so a composite index
    // with one large-object column is left out too instead of failing on the server.
    const auto kinds = info->IndexKinds.Items();
    for (size_t i = kinds.size(); i-- > 0;) {
      const std::string& index = kinds[i].first;
      const std::string columns = info->Indexes.Get(index);
      bool largeObject = false;
      for (const std::string& column : SplitText(columns, ',')) {
        const std::string type = LowerCase(info->FieldTypes.Get(Trim(column)));
        if (Contains(type, "blob") || Contains(type, "text")) largeObject = true;
      }
      if (!largeObject) continue;
      info->IndexKinds.Remove(index);
      info->Indexes.Remove(index);
      if (info->PrimaryKeys.Contains(columns)) info->PrimaryKeys.Set(columns, "false");
    }
    for (const auto& [column, value] : info->AutoIncrements.Items())
      if (IsTrueText(value)) info->PrimaryKeys.Set(column, "-1");
  }
  return info;
}

}  // namespace ferrox

/*
 * Reads a database's catalog through INFORMATION_SCHEMA: column names and types, indexes,
 * routines, triggers, tables and views. It also builds simple select, count and drop statements.
 * SetConnection must come first. It stores the session and makes a provider-specific helper, and
 * Conn() and Helper() throw until it has run. Every query goes through ForEachRow, which opens a
 * text-protocol query on the session and hands each row to a callback. Names are passed through
 * NormalizeName and the session's own escaping before they go into a statement.
 */
#include "db/db_dictionary.h"

#include <algorithm>
#include <cctype>

#include "dac/connection.h"
#include "dac/query.h"
#include "db/db_helper.h"
#include "db/db_utils.h"
#include "log/log.h"

namespace ferrox {

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// A column missing from the result and a NULL value both read as an empty string.
std::string Column(const TQuery& query, const char* name) {
  const int index = query.FieldIndex(name);
  if (index < 0 || query.IsNull(index)) return "";
  return std::string(query.Value(index));
}

}  // namespace

// The comparison ignores letter case, so "MySQL" and "INFORMATION_SCHEMA" both count as system
// schemas.
bool IsSystemSchema(const std::string& schema) {
  const std::string lower = Lower(schema);
  return lower == "mysql" || lower == "sys" || lower == "information_schema" ||
         lower == "performance_schema";
}

TDBDictionary::TDBDictionary() = default;
TDBDictionary::~TDBDictionary() = default;

// Each call replaces the helper with one whose class name comes from the normalized provider name.
void TDBDictionary::SetConnection(TConnection* connection, const std::string& providerName) {
  connection_ = connection;
  providerName_ = providerName;
  helper_ = TRttiUtil::CreateObjectAs<TDBHelper>(
      DBClassName(NormalizeDBTypeName(providerName), "DBHelper"));
}

TDBHelper& TDBDictionary::Helper() const {
  if (!helper_) throw Error(ClassName() + ": no connection set");
  return *helper_;
}

TConnection& TDBDictionary::Conn() const {
  if (!connection_) throw Error(ClassName() + ": no connection set");
  return *connection_;
}

// Quoting depends on the session's escaping, so this throws without a connection.
std::string TDBDictionary::Literal(const std::string& text) const {
  return "'" + Conn().EscapeString(text) + "'";
}

// Rows are handed over one at a time while the query stays open. The callback must not keep the
// row past its call.
void TDBDictionary::ForEachRow(const std::string& sql,
                               const std::function<void(const TQuery&)>& row) {
  TQuery query(Conn());
  query.Open(sql, TQueryProtocol::Text);
  while (query.Next()) row(query);
  query.Close();
}

// The type is lowered first. "DECIMAL" with precision 10 and scale 2 gives "decimal(10,2)".
// "nvarchar" with length -1 gives "nvarchar(MAX)". "varchar" with length 255 gives "varchar(255)".
// "int" stays "int".
std::string TDBDictionary::GenericTypeText(const std::string& dataType, const std::string& length,
                                           const std::string& precision, const std::string& scale) {
  const std::string type = Lower(dataType);
  if (type.find("decimal") != std::string::npos || type.find("numeric") != std::string::npos) {
    return type + "(" + precision + "," + scale + ")";
  }
  // "varchar" matches as a substring, which covers nvarchar, but "varbinary" must match exactly.
  const bool variable = type.find("varchar") != std::string::npos || type == "varbinary";
  if (variable && !length.empty()) return type + "(" + (length == "-1" ? "MAX" : length) + ")";
  return type;
}

// STATISTICS returns one row per index column. Columns are joined in the order the rows arrive. A
// primary key over id and ver becomes Indexes PRIMARY="id,ver" with kind UNIQUE.
void TDBDictionary::GetIndexes(const std::string& schema, const std::string& table,
                               TTableInfo& info) {
  ForEachRow(
      "SELECT INDEX_NAME, COLUMN_NAME, NON_UNIQUE FROM INFORMATION_SCHEMA.STATISTICS"
      " WHERE TABLE_SCHEMA=" +
          Literal(NormalizeName(schema)) + " AND TABLE_NAME=" + Literal(NormalizeName(table)),
      [&info](const TQuery& row) {
        const std::string index = Column(row, "INDEX_NAME");
        const std::string column = Column(row, "COLUMN_NAME");
        // The first row of an index decides its kind, and NON_UNIQUE "0" means unique.
        if (!info.IndexKinds.Contains(index)) {
          info.IndexKinds.Set(index, Column(row, "NON_UNIQUE") == "0" ? "UNIQUE" : "NON_UNIQUE");
        }
        const std::string columns = info.Indexes.Get(index);
        info.Indexes.Set(index, columns.empty() ? column : columns + "," + column);
      });
}

std::vector<TSchemaObject> TDBDictionary::GetRoutines(const std::string& schema) {
  std::vector<TSchemaObject> routines;
  ForEachRow(
      "SELECT ROUTINE_TYPE, ROUTINE_NAME FROM INFORMATION_SCHEMA.ROUTINES WHERE ROUTINE_SCHEMA=" +
          Literal(NormalizeName(schema)) +
          " AND ROUTINE_TYPE IN ('PROCEDURE', 'FUNCTION') ORDER BY ROUTINE_NAME, ROUTINE_TYPE",
      [&routines](const TQuery& row) {
        // Routines have no owning table, so the third field is empty. Triggers put their table
        // there.
        routines.push_back({Column(row, "ROUTINE_TYPE"), Column(row, "ROUTINE_NAME"), ""});
      });
  return routines;
}

std::vector<TSchemaObject> TDBDictionary::GetTriggers(const std::string& schema) {
  std::vector<TSchemaObject> triggers;
  ForEachRow(
      "SELECT TRIGGER_NAME, EVENT_OBJECT_TABLE FROM INFORMATION_SCHEMA.TRIGGERS WHERE "
      "TRIGGER_SCHEMA=" +
          Literal(NormalizeName(schema)) + " ORDER BY EVENT_OBJECT_TABLE, ACTION_ORDER",
      [&triggers](const TQuery& row) {
        triggers.push_back(
            {"TRIGGER", Column(row, "TRIGGER_NAME"), Column(row, "EVENT_OBJECT_TABLE")});
      });
  return triggers;
}

// This version always throws, naming the provider and the object it cannot read.
TObjectDefinition TDBDictionary::GetObjectDefinition(const std::string& schema,
                                                     const TSchemaObject& object) {
  throw Error("The " + GetProviderName() + " dictionary cannot read the statement of " +
              object.Kind + " " + schema + "." + object.Name);
}

TNameValueList TDBDictionary::GetDBFieldTypes(const std::string& schema, const std::string& table) {
  GetLogger("Global").Info("TDBDictionary.GetDBFieldTypes: " + schema + "." + table);
  TNameValueList types;
  ForEachRow(
      "SELECT COLUMN_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, NUMERIC_PRECISION, NUMERIC_SCALE"
      " FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA=" +
          Literal(NormalizeName(schema)) + " AND TABLE_NAME=" + Literal(NormalizeName(table)) +
          " ORDER BY ORDINAL_POSITION",
      [&types](const TQuery& row) {
        types.Set(Column(row, "COLUMN_NAME"),
                  GenericTypeText(Column(row, "DATA_TYPE"), Column(row, "CHARACTER_MAXIMUM_LENGTH"),
                                  Column(row, "NUMERIC_PRECISION"), Column(row, "NUMERIC_SCALE")));
      });
  return types;
}

std::unique_ptr<TTableInfo> TDBDictionary::GetTableInfo(const std::string& schema,
                                                        const std::string& table) {
  GetLogger("Global").Info("TDBDictionary.GetTableInfo: " + schema + "." + table);
  auto info = std::make_unique<TTableInfo>();
  info->Schema = schema;
  info->TableName = table;
  ForEachRow(
      "SELECT COLUMN_NAME, DATA_TYPE, COLUMN_DEFAULT, IS_NULLABLE, CHARACTER_MAXIMUM_LENGTH,"
      " NUMERIC_PRECISION, NUMERIC_SCALE FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA=" +
          Literal(NormalizeName(schema)) + " AND TABLE_NAME=" + Literal(NormalizeName(table)) +
          " ORDER BY ORDINAL_POSITION",
      [&info](const TQuery& row) {
        const std::string name = Column(row, "COLUMN_NAME");
        info->FieldNames.push_back(name);
        info->FieldTypes.Set(
            name, GenericTypeText(Column(row, "DATA_TYPE"), Column(row, "CHARACTER_MAXIMUM_LENGTH"),
                                  Column(row, "NUMERIC_PRECISION"), Column(row, "NUMERIC_SCALE")));
        // "-1" marks NOT NULL and "0" nullable. Every column's auto-increment flag starts at "0",
        // and a NULL default becomes an empty string.
        info->NotNulls.Set(name, Column(row, "IS_NULLABLE") == "NO" ? "-1" : "0");
        info->AutoIncrements.Set(name, "0");
        info->DefaultValues.Set(name, Column(row, "COLUMN_DEFAULT"));
      });
  // Indexes are added to the same description, and then GetTableDetails adds the rest.
  GetIndexes(schema, table, *info);
  GetTableDetails(schema, table, *info);
  return info;
}

// Only single-column unique indexes count: an index on "email" is kept, one on "a,b" is skipped. A
// temporary description collects the index rows.
std::vector<std::string> TDBDictionary::GetUniqueKeyColumns(const std::string& schema,
                                                            const std::string& table) {
  TTableInfo info;
  GetIndexes(schema, table, info);
  std::vector<std::string> columns;
  for (const auto& [index, kind] : info.IndexKinds.Items()) {
    if (kind != "UNIQUE") continue;
    const std::string indexColumns = info.Indexes.Get(index);
    if (!indexColumns.empty() && indexColumns.find(',') == std::string::npos) {
      columns.push_back(indexColumns);
    }
  }
  return columns;
}

std::string TDBDictionary::GetDropTableSql(const std::string& schema, const std::string& table) {
  return "drop table " + GetQualifiedName(schema, table);
}

// access, sqlite and dbf have no schemas; any other provider name, in any letter case, has them.
bool TDBDictionary::HasSchemas() const {
  const std::string provider = Lower(providerName_);
  return provider != "access" && provider != "sqlite" && provider != "dbf";
}

// Order of choice: the selected schema, then the current database unless it is a system schema,
// then the first non-system database sorted without regard to case, else the current one. For
// example, with current "mysql" and databases {"Sales", "information_schema", "app"}, the sorted
// list is app, information_schema, Sales, so "app" is returned.
std::string TDBDictionary::DefaultSchema() {
  if (!SelectedSchema.empty()) return SelectedSchema;
  const std::string current = GetCurrentDatabase();
  if (!current.empty() && !IsSystemSchema(current)) return current;
  std::vector<std::string> names = GetDatabases();
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
  const auto user = std::find_if_not(names.begin(), names.end(), IsSystemSchema);
  return user != names.end() ? *user : current;
}

std::string TDBDictionary::GetDatabaseName() const { return Conn().Params().Database; }

std::string TDBDictionary::GetQualifiedName(const std::string& schema,
                                            const std::string& table) const {
  return Helper().GetQualifiedName(schema, table);
}

std::string TDBDictionary::GetSelectSql(const std::string& schema, const std::string& table) const {
  return "select * from " + GetQualifiedName(schema, table);
}

std::string TDBDictionary::GetCountSql(const std::string& schema, const std::string& table) const {
  return "select count(1) from " + GetQualifiedName(schema, table);
}

// An explicit column list also picks up invisible columns, which "select *" leaves out.
std::string TDBDictionary::GetSelectColumnsSql(const std::string& schema,
                                               const std::string& table) {
  const std::vector<std::string> names = GetFieldNames(schema, table);
  // A table the dictionary cannot see is left to the server, whose error then names it.
  if (names.empty()) return GetSelectSql(schema, table);
  return "select " + Helper().QuoteNameList(names) + " from " + GetQualifiedName(schema, table);
}

std::vector<std::string> TDBDictionary::GetFieldNames(const std::string& schema,
                                                      const std::string& table) {
  std::vector<std::string> names;
  std::string sql;
  // Any failure, including a missing connection, leaves an empty list instead of raising. The log
  // line then shows whatever statement had been built, possibly empty.
  try {
    // INFORMATION_SCHEMA lists the invisible columns too, which "select *" leaves out.
    sql = "SELECT COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA=" +
          Literal(NormalizeName(schema)) + " AND TABLE_NAME=" + Literal(NormalizeName(table)) +
          " ORDER BY ORDINAL_POSITION";
    ForEachRow(sql, [&names](const TQuery& row) { names.push_back(Column(row, "COLUMN_NAME")); });
  } catch (const std::exception&) {
    // A table that cannot be read simply has no columns to offer.
  }
  GetLogger("Global").Info("TDBDictionary.GetFieldNames: " + sql);
  return names;
}

bool TDBDictionary::CanCountRecords(const std::string& statement) const {
  return Helper().CanCountRecords(connection_, statement);
}

// For user "root", server "db1", port 3306 and database "shop" this gives "root@db1:3306:shop".
// With an empty database the trailing ':' is dropped, giving "root@db1:3306".
std::string TUniDBDictionary::GetConnectionName() const {
  const auto& params = Conn().Params();
  std::string text;
  if (!params.UserName.empty()) text += params.UserName + "@";
  if (!params.Server.empty()) text += params.Server + ":";
  if (params.Port > 0) text += std::to_string(params.Port) + ":";
  text += params.Database;
  if (!text.empty() && text.back() == ':') text.pop_back();
  return text;
}

std::vector<std::string> TUniDBDictionary::GetTableNames(const std::string& schema) {
  return GetTableNamesOfTypes(schema, {"TABLE"});
}

std::vector<std::string> TUniDBDictionary::GetViewNames(const std::string& schema) {
  return GetTableNamesOfTypes(schema, {"VIEW"});
}

std::vector<std::string> TUniDBDictionary::GetTableNamesOfTypes(
    const std::string& schema, const std::vector<std::string>& types) {
  std::string typeList;
  // Each type is quoted separately and joined with commas: {"TABLE", "VIEW"} gives 'TABLE','VIEW'.
  for (const auto& type : types) typeList += (typeList.empty() ? "" : ",") + Literal(type);
  std::vector<std::string> names;
  ForEachRow("SELECT TABLE_NAME FROM INFORMATION_SCHEMA.TABLES WHERE TABLE_SCHEMA=" +
                 Literal(NormalizeName(schema)) + " AND TABLE_TYPE IN (" + typeList + ")",
             [&names](const TQuery& row) { names.push_back(Column(row, "TABLE_NAME")); });
  return names;
}

}  // namespace ferrox

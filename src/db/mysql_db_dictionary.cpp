/*
 * Answers dictionary questions for a MySQL-family server with INFORMATION_SCHEMA queries and SHOW
 * CREATE statements. Each query runs through ForEachRow, and columns are read by name. Schema and
 * table names enter the SQL as Literal values. GetTableInfo joins COLUMNS and STATISTICS rows into
 * one TTableInfo, whose flags are "-1" for true and "0" for false. MariaDB's default texts pass
 * through the free helpers here, so both servers give the same defaults.
 */
#include "db/mysql_db_dictionary.h"

#include <algorithm>
#include <cctype>

#include "dac/connection.h"
#include "dac/query.h"
#include "db/db_helper.h"
#include "db/sql_object_text.h"
#include "log/log.h"

namespace ferrox {

namespace {

std::string Lower(std::string_view text) {
  // Lowers byte by byte. The cast to unsigned char keeps std::tolower defined for bytes above 127.
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

std::string Column(const TQuery& query, const char* name) {
  const int index = query.FieldIndex(name);
  // A missing column and SQL NULL both give an empty string, so callers cannot tell them apart
  // from an empty value.
  if (index < 0 || query.IsNull(index)) return "";
  return std::string(query.Value(index));
}

/// The text of a single-quoted SQL literal without its quotes: doubled quotes and backslash
/// escapes undone the way the server reads them.
std::string UnquoteLiteral(std::string_view literal) {
  std::string text;
  // The caller passes text of at least two characters whose first and last are the quotes.
  const std::string_view body = literal.substr(1, literal.size() - 2);
  for (size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    // Example: 'it''s' -> it's, and 'a\nb' -> a, newline, b.
    if (c == '\'' && i + 1 < body.size() && body[i + 1] == '\'') {
      text += '\'';
      ++i;
    } else if (c == '\\' && i + 1 < body.size()) {
      // This branch runs only when a character follows the backslash. A backslash at the very end
      // falls to the plain branch and is kept.
      const char next = body[++i];
      switch (next) {
        case '0':
          text += '\0';
          break;
        case 'b':
          text += '\b';
          break;
        case 'n':
          text += '\n';
          break;
        case 'r':
          text += '\r';
          break;
        case 't':
          text += '\t';
          break;
        case 'Z':
          text += '\x1a';
          break;
        // Like the server, \% and \_ keep their backslash, since they matter only in LIKE
        // patterns. Any other escaped character stands for itself.
        case '%':
        case '_':
          text += '\\';
          text += next;
          break;
        default:
          text += next;
          break;
      }
    } else {
      text += c;
    }
  }
  return text;
}

/// "current_timestamp()" -> "CURRENT_TIMESTAMP", "current_timestamp(3)" ->
/// "CURRENT_TIMESTAMP(3)"; nothing for any other text.
bool CurrentTimestampForm(std::string_view text, std::string& form) {
  static constexpr std::string_view kName = "current_timestamp(";
  // The text must be at least one character longer than the name so it can end in ")", so a bare
  // "current_timestamp" fails here. The name part is compared ignoring case.
  if (text.size() < kName.size() + 1 || Lower(text.substr(0, kName.size())) != kName ||
      text.back() != ')') {
    return false;
  }
  const std::string_view digits = text.substr(kName.size(), text.size() - kName.size() - 1);
  // Only digits may stand between the parentheses, so "current_timestamp(x)" is rejected.
  if (!std::all_of(digits.begin(), digits.end(),
                   [](unsigned char c) { return std::isdigit(c) != 0; })) {
    return false;
  }
  form = digits.empty() ? "CURRENT_TIMESTAMP" : "CURRENT_TIMESTAMP(" + std::string(digits) + ")";
  return true;
}

}  // namespace

std::string MysqlFormOfColumnDefault(std::string_view text, bool isNull, bool mariaDB) {
  // The checks run in order. SQL NULL comes first for either server, so a MySQL value passes
  // through only when present. Examples for MariaDB: the word NULL -> empty, 'abc' -> abc,
  // current_timestamp(6) -> CURRENT_TIMESTAMP(6), 0 -> 0.
  if (isNull) return "";
  if (!mariaDB) return std::string(text);
  if (Lower(text) == "null") return "";
  if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') return UnquoteLiteral(text);
  std::string form;
  if (CurrentTimestampForm(text, form)) return form;
  return std::string(text);
}

bool ExtraMarksAutoIncrement(std::string_view extra) {
  size_t pos = 0;
  while (pos < extra.size()) {
    // Words end at a space or a comma, and the empty word inside ", " is skipped by end > pos.
    // Example: "auto_increment, INVISIBLE" -> the first word matches -> true. "on update
    // current_timestamp" -> false.
    const size_t end = std::min(extra.find_first_of(" ,", pos), extra.size());
    if (end > pos && Lower(extra.substr(pos, end - pos)) == "auto_increment") return true;
    pos = end + 1;
  }
  return false;
}

bool TMysqlDBDictionary::IsMariaDB() const {
  // Decided from the server version text that the connection reports.
  return Lower(Conn().ServerVersion()).find("mariadb") != std::string::npos;
}

std::vector<std::string> TMysqlDBDictionary::GetGeneratedColumns(const std::string& schema,
                                                                 const std::string& table) {
  std::vector<std::string> names;
  // The three LIKE patterns catch virtual, stored and persistent generated columns. Rows come in
  // column order.
  ForEachRow("select COLUMN_NAME from INFORMATION_SCHEMA.COLUMNS where TABLE_SCHEMA=" +
                 Literal(schema) + " and TABLE_NAME=" + Literal(table) +
                 " and (EXTRA like '%VIRTUAL%' or EXTRA like '%STORED GENERATED%' or EXTRA like"
                 " '%PERSISTENT%') order by ORDINAL_POSITION",
             [&names](const TQuery& row) { names.push_back(Column(row, "COLUMN_NAME")); });
  return names;
}

std::vector<TSchemaObject> TMysqlDBDictionary::GetEvents(const std::string& schema) {
  std::vector<TSchemaObject> events;
  ForEachRow("select EVENT_NAME from INFORMATION_SCHEMA.EVENTS where EVENT_SCHEMA=" +
                 Literal(schema) + " order by EVENT_NAME",
             [&events](const TQuery& row) {
               events.push_back({"EVENT", Column(row, "EVENT_NAME"), ""});
             });
  return events;
}

std::vector<std::pair<std::string, std::string>> TMysqlDBDictionary::GetViewDependencies(
    const std::string& schema) {
  std::vector<std::pair<std::string, std::string>> links;
  // The table is looked up first because querying it on a server without it would fail. An empty
  // or "0" count returns no links.
  const std::string present = Conn().QueryScalar(
      "select count(*) from INFORMATION_SCHEMA.TABLES where TABLE_SCHEMA='information_schema'"
      " and TABLE_NAME='VIEW_TABLE_USAGE'");
  if (present == "0" || present.empty()) return links;
  // The join with VIEWS keeps only used objects that are views themselves. Each pair is therefore
  // (view, view it reads), both in the given schema.
  ForEachRow(
      "select u.VIEW_NAME, u.TABLE_NAME from INFORMATION_SCHEMA.VIEW_TABLE_USAGE u join "
      "INFORMATION_SCHEMA.VIEWS v on v.TABLE_SCHEMA = u.TABLE_SCHEMA and v.TABLE_NAME = "
      "u.TABLE_NAME where u.VIEW_SCHEMA=" +
          Literal(schema) + " and u.TABLE_SCHEMA=" + Literal(schema),
      [&links](const TQuery& row) {
        links.emplace_back(Column(row, "VIEW_NAME"), Column(row, "TABLE_NAME"));
      });
  return links;
}

TObjectDefinition TMysqlDBDictionary::GetObjectDefinition(const std::string& schema,
                                                          const TSchemaObject& object) {
  const std::string kind = Lower(object.Kind);
  // Any kind not named below, "view" included, reads the "Create View" column. A trigger's text
  // comes from "SQL Original Statement".
  const char* column = "Create View";
  if (kind == "procedure") column = "Create Procedure";
  if (kind == "function") column = "Create Function";
  if (kind == "trigger") column = "SQL Original Statement";
  if (kind == "event") column = "Create Event";
  const std::string name = QuoteSqlName(schema) + "." + QuoteSqlName(object.Name);
  TObjectDefinition definition;
  bool found = false;
  // The lower-cased kind goes into the statement, followed by the quoted schema and name. Columns
  // the result lacks, such as sql_mode for a view, read as empty through Column.
  ForEachRow("show create " + kind + " " + name, [&](const TQuery& row) {
    found = true;
    definition.Statement = Column(row, column);
    definition.SqlMode = Column(row, "sql_mode");
    definition.TimeZone = Column(row, "time_zone");
  });
  // No row, or a NULL or empty statement column, means the text was withheld. Both cases end in
  // the error.
  if (!found || definition.Statement.empty()) {
    throw Error("The server does not show the statement of " + kind + " " + name +
                " to this user (it needs to own it or be allowed to read its definition)");
  }
  return definition;
}

std::vector<std::string> TMysqlDBDictionary::GetDatabases() {
  std::vector<std::string> names;
  ForEachRow("select SCHEMA_NAME from INFORMATION_SCHEMA.SCHEMATA",
             [&names](const TQuery& row) { names.push_back(Column(row, "SCHEMA_NAME")); });
  return names;
}

// Taken from the connection's open parameters rather than asked of the server.
std::string TMysqlDBDictionary::GetCurrentDatabase() const { return Conn().Params().Database; }

std::vector<std::string> TMysqlDBDictionary::GetTableNames(const std::string& schema) {
  // MariaDB lists a system-versioned table under its own type; it is a base table all the same.
  return GetTableNamesOfTypes(schema, {"BASE TABLE", "SYSTEM VERSIONED"});
}

TNameValueList TMysqlDBDictionary::GetDBFieldTypes(const std::string& schema,
                                                   const std::string& table) {
  GetLogger("Global").Info("TMysqlDBDictionary.GetDBFieldTypes: " + schema + "." + table);
  TNameValueList types;
  ForEachRow("SELECT COLUMN_NAME, COLUMN_TYPE FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA=" +
                 Literal(schema) + " and TABLE_NAME =" + Literal(table),
             [&types](const TQuery& row) {
               // Lower-cased, so type texts compare alike however the server cased them; this also
               // lowers enum member texts.
               types.Set(Column(row, "COLUMN_NAME"), Lower(Column(row, "COLUMN_TYPE")));
             });
  return types;
}

std::unique_ptr<TTableInfo> TMysqlDBDictionary::GetTableInfo(const std::string& schema,
                                                             const std::string& table) {
  GetLogger("Global").Info("TMysqlDBDictionary.GetTableInfo: " + schema + "." + table);
  auto info = std::make_unique<TTableInfo>();
  info->Schema = schema;
  info->TableName = table;
  const bool mariaDB = IsMariaDB();

  ForEachRow(
      "SELECT COLUMN_NAME, DATA_TYPE, COLUMN_DEFAULT, IS_NULLABLE, CHARACTER_MAXIMUM_LENGTH, "
      "NUMERIC_PRECISION, NUMERIC_SCALE, EXTRA FROM INFORMATION_SCHEMA.COLUMNS WHERE "
      "TABLE_SCHEMA=" +
          Literal(schema) + " and TABLE_NAME =" + Literal(table),
      [&info, mariaDB](const TQuery& row) {
        const std::string name = Column(row, "COLUMN_NAME");
        const std::string type = Lower(Column(row, "DATA_TYPE"));
        std::string typeText = type;
        if (type.find("decimal") != std::string::npos ||
            type.find("numeric") != std::string::npos) {
          // DATA_TYPE "decimal" with precision 10 and scale 2 -> "decimal(10,2)". char, varchar,
          // enum and varbinary get their maximum length, as in "varchar(255)". Other types stay
          // bare, such as "int".
          typeText +=
              "(" + Column(row, "NUMERIC_PRECISION") + "," + Column(row, "NUMERIC_SCALE") + ")";
        } else if (type == "char" || type == "varchar" || type == "enum" || type == "varbinary") {
          typeText += "(" + Column(row, "CHARACTER_MAXIMUM_LENGTH") + ")";
        }
        info->FieldNames.push_back(name);
        info->FieldTypes.Set(name, typeText);
        // IS_NULLABLE "NO" marks the column NOT NULL. The auto-increment flag comes from the words
        // of EXTRA.
        info->NotNulls.Set(name, Column(row, "IS_NULLABLE") == "NO" ? "-1" : "0");
        info->AutoIncrements.Set(name, ExtraMarksAutoIncrement(Column(row, "EXTRA")) ? "-1" : "0");
        // The raw value and its null flag go to MysqlFormOfColumnDefault, which must tell SQL NULL
        // from text; Column would merge the two.
        const int defaultIndex = row.FieldIndex("COLUMN_DEFAULT");
        info->DefaultValues.Set(name, MysqlFormOfColumnDefault(row.Value(defaultIndex),
                                                               row.IsNull(defaultIndex), mariaDB));
      });

  ForEachRow(
      "SELECT INDEX_NAME,COLUMN_NAME,NON_UNIQUE  FROM INFORMATION_SCHEMA.STATISTICS  WHERE "
      "TABLE_SCHEMA = " +
          Literal(schema) + " and TABLE_NAME=" + Literal(table),
      [&info](const TQuery& row) {
        const std::string index = Column(row, "INDEX_NAME");
        const std::string column = Column(row, "COLUMN_NAME");
        // Primary-key columns go only to PrimaryKeys and never into Indexes.
        if (index == "PRIMARY") {
          info->PrimaryKeys.Set(column, "-1");
          return;
        }
        // An index's columns are appended in the order the rows arrive: rows (ix, a) then (ix, b)
        // give "a,b". NON_UNIQUE "0" marks a unique index, and the kind is rewritten on each row
        // of the index.
        const std::string columns = info->Indexes.Get(index);
        info->Indexes.Set(index, columns.empty() ? column : columns + "," + column);
        info->IndexKinds.Set(index, Column(row, "NON_UNIQUE") != "0" ? "NON_UNIQUE" : "UNIQUE");
      });
  return info;
}

}  // namespace ferrox

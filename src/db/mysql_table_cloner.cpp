/*
 * Turns a MySQL-family source table into statements that recreate it on a target. Prepare parses
 * SHOW CREATE TABLE and retypes columns where the program's type rule differs. It keeps the
 * primary key, and at most one index leading with the AUTO_INCREMENT column, inside CREATE TABLE;
 * every other index becomes a separate ALTER TABLE. Foreign keys are set aside with renamed
 * constraints. With a target connection, collations and the engine are fitted to what the target
 * offers, and each replacement leaves a note. The target's collation list is read once per cloner.
 */
#include "db/mysql_table_cloner.h"

#include <algorithm>
#include <map>

#include "dac/connection.h"
#include "dac/query.h"
#include "db/db_field_type_map.h"
#include "db/db_helper.h"
#include "db/scoped_sql_mode.h"
#include "db/table_info_mapper.h"
#include "base/text.h"
#include "platform/error.h"

namespace ferrox {

namespace {

std::string Literal(TConnection& connection, const std::string& text) {
  // Escapes through the given connection and adds the single quotes.
  return "'" + connection.EscapeString(text) + "'";
}

std::string ValueOf(const TQuery& query, int index) {
  return query.IsNull(index) ? std::string() : std::string(query.Value(index));
}

/// The text after the first quoted name of a part: "CONSTRAINT `c` CHECK (x)" -> " CHECK (x)".
std::string AfterFirstName(const std::string& text) {
  const size_t begin = text.find('`');
  if (begin == std::string::npos) return text;
  for (size_t i = begin + 1; i < text.size(); ++i) {
    if (text[i] != '`') continue;
    // A doubled backquote is an escaped backquote inside the name: "`a``b` int" -> " int". Text
    // with no backquote comes back whole, and a name never closed gives an empty string.
    if (i + 1 < text.size() && text[i + 1] == '`') {
      ++i;
    } else {
      return text.substr(i + 1);
    }
  }
  return "";
}

bool IsMariaDB(TConnection& connection) {
  return LowerCase(connection.ServerVersion()).find("mariadb") != std::string::npos;
}

/// A column whose type the program's rule changes: the type as the source writes it and the one
/// the target gets.
struct TTypeChange {
  std::string From;
  std::string To;
};

/// The columns of the source table whose type the program's rule for a MySQL target changes.
std::map<std::string, TTypeChange> ChangedColumnTypes(TConnection& connection,
                                                      const std::string& schema,
                                                      const std::string& table) {
  TNameValueList written;
  TNameValueList rule;
  TQuery query(connection);
  query.Open(
      "SELECT COLUMN_NAME, COLUMN_TYPE, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH FROM "
      "INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA=" +
          Literal(connection, schema) + " AND TABLE_NAME=" + Literal(connection, table) +
          " ORDER BY ORDINAL_POSITION",
      TQueryProtocol::Text);
  // written keeps the type as the server shows it. rule gets the text that MysqlColumnTypeText
  // builds from the column type, data type and length, which is what the map converts.
  while (query.Next()) {
    const std::string column = ValueOf(query, 0);
    written.Set(column, ValueOf(query, 1));
    rule.Set(column, MysqlColumnTypeText(ValueOf(query, 1), ValueOf(query, 2), ValueOf(query, 3)));
  }
  TDBFieldTypeMap map;
  map.SetSourceDBType("mysql");
  map.SetDestDBType("mysql");
  std::map<std::string, TTypeChange> changed;
  // Converting MySQL to MySQL exposes only the rule's own changes. A column is reported only when
  // the result differs from its written type, ignoring case.
  const TNameValueList converted = map.ConvertTypes(rule);
  for (const auto& [column, type] : converted.Items())
    if (LowerCase(type) != LowerCase(written.Get(column)))
      changed[column] = {written.Get(column), type};
  return changed;
}

/// The column definition with its leading type replaced.
std::string ReplaceColumnType(const std::string& definition, const TTypeChange& change) {
  // Example: "`a` int(11) NOT NULL" with From "int(11)" and To "int". rest is " int(11) NOT NULL"
  // and typeStart is 1, so the result is "`a` int NOT NULL". Any spaces before the type become
  // one.
  const std::string rest = AfterFirstName(definition);
  const size_t typeStart = rest.find_first_not_of(' ');
  // The written type must start the text after the name. If it does not, the definition raises an
  // error instead of going out unchanged.
  if (typeStart == std::string::npos || rest.size() - typeStart < change.From.size() ||
      !SameText(rest.substr(typeStart, change.From.size()), change.From))
    throw Error("Cannot find the type " + change.From + " in the column definition " + definition);
  return definition.substr(0, definition.size() - rest.size()) + " " + change.To +
         rest.substr(typeStart + change.From.size());
}

}  // namespace

std::string TMysqlTableCloner::TForeignKeyToAdd::ReferencedSchema() const {
  // A key that names no referenced schema refers to the source table's schema.
  return Key.ReferencedSchema.empty() ? SourceSchema : Key.ReferencedSchema;
}

std::string TMysqlTableCloner::TForeignKeyToAdd::Sql(const std::string& referencedSchema,
                                                     const std::string& referencedTable) const {
  // The referenced schema and table are parameters, so the caller decides where the reference
  // points. The key's columns and Rest are copied as parsed.
  return "ALTER TABLE " + QualifiedSqlName(TargetSchema, TargetTable) + " ADD CONSTRAINT " +
         QuoteSqlName(Key.Name) + " FOREIGN KEY " + Key.Columns + " REFERENCES " +
         QualifiedSqlName(referencedSchema, referencedTable) + " " + Key.Rest;
}

TMysqlTableCloner::TMysqlTableCloner(TConnection& source, TConnection* target)
    : source_(source), target_(target) {}

std::string TMysqlTableCloner::RenamedConstraint(const std::string& name) const {
  // MySQL names unnamed checks and foreign keys "<table>_chk_<n>" and "<table>_ibfk_<n>", and
  // such names are unique per schema: a copy beside its source needs names of its own.
  for (const char* infix : {"_chk_", "_ibfk_"}) {
    const std::string prefix = sourceTable_ + infix;
    // Example: source "orders", target "orders2". "orders_chk_1" -> "orders2_chk_1" and
    // "orders_ibfk_3" -> "orders2_ibfk_3", while "orders_chk_" alone and "items_chk_1" stay.
    if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0)
      return targetTable_ + name.substr(sourceTable_.size());
  }
  return name;
}

void TMysqlTableCloner::Prepare(const std::string& sourceSchema, const std::string& sourceTable,
                                const std::string& targetSchema, const std::string& targetTable) {
  // The table names must be set before the renaming below uses them. The lists are cleared so a
  // second Prepare starts empty.
  sourceTable_ = sourceTable;
  targetTable_ = targetTable;
  createSql_.clear();
  indexSqls_.clear();
  foreignKeys_.clear();
  notes_.clear();

  std::string statement;
  {
    // The server writes the statement after the session's mode: ANSI_QUOTES would quote names
    // with double quotes, NO_TABLE_OPTIONS and its kin would leave parts out.
    const TScopedSqlMode plain(&source_, "");
    // The block closes both the query and the mode scope before the next queries run on the
    // source.
    TQuery show(source_);
    show.Open("SHOW CREATE TABLE " + QualifiedSqlName(sourceSchema, sourceTable),
              TQueryProtocol::Text);
    // The statement is in the second column of SHOW CREATE TABLE. A missing row or column is an
    // error.
    if (!show.Next() || show.FieldCount() < 2)
      throw Error("SHOW CREATE TABLE gave nothing for " +
                  QualifiedSqlName(sourceSchema, sourceTable));
    statement = ValueOf(show, 1);
  }
  const TMysqlTableDefinition definition = TMysqlTableDefinition::Parse(statement);
  const auto typeChanges = ChangedColumnTypes(source_, sourceSchema, sourceTable);
  // Empty when no column's EXTRA mentions auto_increment; otherwise the name of the column found.
  const std::string autoIncrement = source_.QueryScalar(
      "SELECT COLUMN_NAME FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA=" +
      Literal(source_, sourceSchema) + " AND TABLE_NAME=" + Literal(source_, sourceTable) +
      " AND EXTRA LIKE '%auto_increment%'");

  const std::string target = QualifiedSqlName(targetSchema, targetTable);
  // MariaDB writes a function-call default bare; MySQL takes it only in parentheses.
  const bool toMysql = target_ && !IsMariaDB(*target_) && IsMariaDB(source_);
  std::vector<std::string> parts;
  for (const auto& column : definition.Columns) {
    const auto change = typeChanges.find(column.Name);
    const std::string text =
        change == typeChanges.end() ? column.Text : ReplaceColumnType(column.Text, change->second);
    parts.push_back(toMysql ? ParenthesizedDefault(text) : text);
  }
  if (!definition.PrimaryKey.empty()) parts.push_back(definition.PrimaryKey);
  // An AUTO_INCREMENT column must lead some index from the start; every other index waits for
  // the rows, which load faster without it.
  bool autoIndexed =
      autoIncrement.empty() || FirstIndexColumn(definition.PrimaryKey) == autoIncrement;
  // Example: id is AUTO_INCREMENT but the primary key leads with code, and the indexes are KEY(id)
  // and KEY(name). KEY(id) stays in CREATE TABLE, and KEY(name) becomes an "ALTER TABLE ... ADD"
  // statement. A later second index on id is also deferred.
  for (const auto& index : definition.Indexes) {
    if (!autoIndexed && FirstIndexColumn(index.Text) == autoIncrement) {
      parts.push_back(index.Text);
      autoIndexed = true;
    } else {
      indexSqls_.push_back("ALTER TABLE " + target + " ADD " +
                           FitCollations(index.Text, targetTable));
    }
  }
  for (const auto& check : definition.Checks) {
    // An unnamed check goes in as written. A named one gets CONSTRAINT and its renamed name, in
    // front of the text that followed the original name.
    parts.push_back(check.Name.empty()
                        ? check.Text
                        : "CONSTRAINT " + QuoteSqlName(RenamedConstraint(check.Name)) +
                              AfterFirstName(check.Text));
  }
  for (const auto& other : definition.Others) parts.push_back(other.Text);
  for (const auto& key : definition.ForeignKeys) {
    // Foreign keys stay out of CREATE TABLE. They are stored under renamed constraint names, and
    // TForeignKeyToAdd::Sql can later write each as an ALTER TABLE.
    TForeignKeyToAdd add{sourceSchema, sourceTable, targetSchema, targetTable, key};
    add.Key.Name = RenamedConstraint(key.Name);
    foreignKeys_.push_back(std::move(add));
  }

  std::string body;
  for (const std::string& part : parts) body += (body.empty() ? "\n  " : ",\n  ") + part;
  // Collations are fitted in the column and key text only. The table options go through
  // FitOptions, which touches only the engine.
  createSql_ = FitCollations("CREATE TABLE " + target + " (" + body + "\n) ", targetTable) +
               FitOptions(definition.Options, targetTable);
}

std::string TMysqlTableCloner::FitCollations(const std::string& text, const std::string& table) {
  if (!target_) return text;
  // Read once per cloner, then reused by later calls, including those of later Prepare runs.
  if (!collationsRead_) {
    TQuery query(*target_);
    query.Open(
        "SELECT COLLATION_NAME, CHARACTER_SET_NAME, IS_DEFAULT FROM "
        "INFORMATION_SCHEMA.COLLATIONS",
        TQueryProtocol::Text);
    while (query.Next()) {
      targetCollations_.push_back(
          {ValueOf(query, 0), ValueOf(query, 1), SameText(ValueOf(query, 2), "Yes")});
    }
    collationsRead_ = true;
  }
  return ReplaceCollations(text, [this, &table](const std::string& collation) {
    const bool known = std::any_of(
        targetCollations_.begin(), targetCollations_.end(),
        [&collation](const TCollationEntry& entry) { return SameText(entry.Name, collation); });
    // A collation the target knows (ignoring case) is kept. An unknown one with no closest match
    // is also kept as written.
    if (known) return collation;
    const std::string closest = ClosestCollation(collation, targetCollations_);
    if (closest.empty()) return collation;
    const std::string note = "The target server has no collation " + collation + "; table " +
                             table + " uses " + closest + " instead.";
    // Each note is recorded once, however many columns use the collation.
    if (std::find(notes_.begin(), notes_.end(), note) == notes_.end()) notes_.push_back(note);
    return closest;
  });
}

std::string TMysqlTableCloner::FitOptions(const std::string& options, const std::string& table) {
  if (!target_) return options;
  const size_t at = LowerCase(options).find("engine=");
  // 7 is the length of "engine=", and the name runs to the next space or the end. Example:
  // "ENGINE=Aria DEFAULT CHARSET=utf8mb4" -> engine "Aria".
  if (at == std::string::npos) return options;
  const size_t end = options.find(' ', at);
  const std::string engine =
      options.substr(at + 7, end == std::string::npos ? std::string::npos : end - at - 7);
  const std::string supported = target_->QueryScalar(
      "SELECT COUNT(*) FROM INFORMATION_SCHEMA.ENGINES WHERE ENGINE=" + Literal(*target_, engine) +
      " AND SUPPORT IN ('YES','DEFAULT')");
  if (supported != "0") return options;
  notes_.push_back("The target server has no engine " + engine + "; table " + table +
                   " uses the server's default engine.");
  // Any count other than "0" has already returned. Here the clause and the space after it are cut,
  // so the example becomes "DEFAULT CHARSET=utf8mb4".
  return options.substr(0, at) + (end == std::string::npos ? "" : options.substr(end + 1));
}

}  // namespace ferrox

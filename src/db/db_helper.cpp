/*
 * Holds the generic SQL dialect answers and the MySQL overrides: literal escaping, name quoting,
 * qualified names, the upsert statement and the check on whether rows can be counted. QuoteSqlName
 * and QualifiedSqlName quote in the MySQL way without needing a helper object.
 */
#include "db/db_helper.h"

#include "base/text.h"

namespace ferrox {
namespace {

// Copies one character at a time, so the inserted text is never scanned again.
std::string ReplaceAll(const std::string& text, char from, const std::string& to) {
  std::string result;
  result.reserve(text.size());
  for (char c : text) {
    if (c == from) {
      result += to;
    } else {
      result += c;
    }
  }
  return result;
}

}  // namespace

std::string TDBHelper::EscapeString(const std::string& text) const {
  // "O'Brien" becomes "O''Brien".
  return ReplaceAll(text, '\'', "''");
}

std::string TDBHelper::GetStringToDateFunction(TFieldType fieldType) const {
  // Raises an error only when the helper claims a function but does not name one.
  if (HasStringToDateFunction()) {
    throw Error("Class: " + ClassName() + " Should implement GetStringToDateFunction");
  }
  return "";
}

std::string TDBHelper::GetQualifiedName(const std::string& schema, const std::string& table) const {
  const std::string quotedTable = QuoteName(Trim(table));
  const std::string trimmedSchema = Trim(schema);
  // Both names are trimmed before quoting; a blank schema leaves only the table.
  return trimmedSchema.empty() ? quotedTable : QuoteName(trimmedSchema) + "." + quotedTable;
}

std::string TDBHelper::QuoteNameList(const std::vector<std::string>& names) const {
  std::vector<std::string> quoted;
  quoted.reserve(names.size());
  for (const auto& name : names) quoted.push_back(QuoteName(name));
  return JoinTexts(quoted, ",");
}

// Enclosed in backquotes with every inner backquote doubled: a name quoted before.
bool IsBackquoted(const std::string& name) {
  if (name.size() < 2 || name.front() != '`' || name.back() != '`') return false;
  for (std::size_t i = 1; i + 1 < name.size(); ++i) {
    if (name[i] != '`') continue;
    // A backquote right before the closing one has no partner, because pairing it would use up the
    // closing quote; so "`a`b`" is refused and "`a``b`" accepted.
    if (i + 2 >= name.size() || name[i + 1] != '`') return false;
    ++i;
  }
  return true;
}

std::string QuoteSqlName(const std::string& name) {
  return "`" + ReplaceAll(name, '`', "``") + "`";
}

std::string QualifiedSqlName(const std::string& schema, const std::string& table) {
  // A schema made only of spaces and tabs counts as blank; the names are not trimmed.
  if (schema.find_first_not_of(" \t") == std::string::npos) return QuoteSqlName(table);
  return QuoteSqlName(schema) + "." + QuoteSqlName(table);
}

std::string TMysqlDBHelper::QuoteName(const std::string& name) const {
  // A name that is already quoted passes through, so quoting twice does not add a second layer.
  if (IsBackquoted(name)) return name;
  return QuoteSqlName(name);
}

std::string TMysqlDBHelper::EscapeString(const std::string& text) const {
  return ReplaceAll(ReplaceAll(text, '\\', "\\\\"), '\'', "\\'");
}

std::string TMysqlDBHelper::GetUpsertSql(const std::string& schema, const std::string& table,
                                         const std::vector<std::string>& fieldNames,
                                         const std::vector<std::string>& valueTexts,
                                         const std::string& keyField) const {
  std::vector<std::string> names, values, assignments;
  for (std::size_t i = 0; i < fieldNames.size(); ++i) {
    const std::string quoted = QuoteName(fieldNames[i]);
    // A field without a value text gets an empty value.
    const std::string& value = i < valueTexts.size() ? valueTexts[i] : std::string();
    names.push_back(quoted);
    values.push_back(value);
    // The key field is left out of the update list. With fields id and name and key id the
    // statement ends "ON DUPLICATE KEY UPDATE `name`=" followed by name's value.
    if (fieldNames[i] != keyField) assignments.push_back(quoted + "=" + value);
  }
  return "INSERT INTO " + GetQualifiedName(schema, table) + " (" + JoinTexts(names, ",") + ")" +
         "\r\nVALUES (" + JoinTexts(values, ",") + ")" + "\r\nON DUPLICATE KEY UPDATE " +
         JoinTexts(assignments, ",");
}

bool TMysqlDBHelper::CanCountRecords(TConnection* connection, const std::string& statement) const {
  const std::string lower = LowerCase(statement);
  int selects = 0;
  // Counts every occurrence of "select" in the lowercased text, so any word that contains it, such
  // as "selected", is counted too.
  for (auto at = lower.find("select"); at != std::string::npos; at = lower.find("select", at + 6)) {
    ++selects;
  }
  return selects < 2;
}

}  // namespace ferrox

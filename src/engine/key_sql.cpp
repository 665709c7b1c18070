/*
 * Builds the SQL pieces that bound, order and report a table key, and runs the small catalog and
 * first-row queries that feed them. MakeKeySql turns key column names and their field descriptions
 * into a TKeySql. KeyCompare, KeyOrder and KeySelect render that key against literals that
 * SqlLiteral or FirstRowLiterals produced. KeyValueText turns the same literals back into readable
 * text for messages. A text key is compared through its UTF-8 bytes, so its literals arrive as
 * X'..' and must be decoded before they are shown.
 */
#include "engine/key_sql.h"

#include <regex>

#include "dac/connection.h"
#include "dac/field_type.h"
#include "dac/query.h"
#include "db/db_helper.h"
#include "platform/error.h"

namespace ferrox {
namespace {

// Each byte is split into its high and low nibble, each indexing kDigits, so byte 0xAB yields "AB"
// and the bytes 0x01 0xFF give X'01FF'.
std::string HexLiteral(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text = "X'";
  for (unsigned char byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0x0F];
  }
  return text + "'";
}

}  // namespace

std::string SqlLiteral(TConnection& connection, const TFieldDef& field, std::string_view value) {
  if (field.Binary) return HexLiteral(value);
  if (IsNumberColumn(field.MysqlType)) {
    // A number goes in as written, so a BIGINT UNSIGNED is not compared through a double;
    // the text must be a number and nothing else.
    static const std::regex kNumber(R"(-?[0-9]+(\.[0-9]+)?([eE][-+]?[0-9]+)?)");
    const std::string text(value);
    // regex_match must cover the whole text: "-12.5e3" passes, while " 12", "1,000" and "0x10"
    // throw.
    if (!std::regex_match(text, kNumber)) {
      throw Error("The value '" + text + "' of the number column `" + field.Name +
                  "` is no number");
    }
    return text;
  }
  // Every other column is escaped by the connection and wrapped in single quotes.
  return "'" + connection.EscapeString(value) + "'";
}

// A name without a matching field (fields shorter than names) counts as non-text and is used by
// itself, with no byte conversion.
TKeySql MakeKeySql(const std::vector<std::string>& names, const std::vector<TFieldDef>& fields) {
  TKeySql key;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string name = QuoteSqlName(names[i]);
    const bool text = i < fields.size() && ValueClassOf(fields[i].MysqlType, fields[i].Flags,
                                                        fields[i].CharsetNr) == TValueClass::Text;
    key.Names.push_back(names[i]);
    key.Expressions.push_back(text ? "CAST(CONVERT(" + name + " USING utf8mb4) AS BINARY)" : name);
    key.Text.push_back(text);
  }
  return key;
}

std::string KeyTuple(const std::vector<std::string>& names) {
  // A single column gives no parentheses, so one-column messages read `a` rather than (`a`).
  if (names.size() == 1) return QuoteSqlName(names.front());
  std::string text = "(";
  for (std::size_t i = 0; i < names.size(); ++i) {
    text += (i ? "," : "") + QuoteSqlName(names[i]);
  }
  return text + ")";
}

// A composite key becomes a row-value comparison, such as (`a`,`b`) > (5,'x'), which compares
// column by column in key order.
std::string KeyCompare(const TKeySql& key, const std::string& op,
                       const std::vector<std::string>& literals) {
  if (key.Expressions.size() == 1 && literals.size() == 1) {
    return key.Expressions.front() + " " + op + " " + literals.front();
  }
  std::string left = "(", right = "(";
  for (std::size_t i = 0; i < key.Expressions.size(); ++i)
    left += (i ? "," : "") + key.Expressions[i];
  for (std::size_t i = 0; i < literals.size(); ++i) right += (i ? "," : "") + literals[i];
  return left + ") " + op + " " + right + ")";
}

// DESC is applied to every column, so a composite key reverses as a whole.
std::string KeyOrder(const TKeySql& key, bool descending) {
  std::string text;
  for (std::size_t i = 0; i < key.Expressions.size(); ++i) {
    text += (i ? "," : "") + key.Expressions[i] + (descending ? " DESC" : "");
  }
  return text;
}

// The ascending order list is a plain comma list of the expressions, which doubles as the select
// list.
std::string KeySelect(const TKeySql& key) { return KeyOrder(key); }

std::string KeyValueText(const TKeySql& key, const std::vector<std::string>& literals) {
  std::string text;
  for (std::size_t i = 0; i < literals.size(); ++i) {
    std::string value = literals[i];
    // A text key's bound is the hexadecimal of its UTF-8 bytes: shown as the text it is.
    if (i < key.Text.size() && key.Text[i] && value.size() >= 3 && value.front() == 'X') {
      // The substring drops the leading X' and the trailing quote; each pair of digits is parsed
      // base 16 into one byte, so X'4142' becomes the two bytes 0x41 0x42 inside quotes.
      const std::string hex = value.substr(2, value.size() - 3);
      std::string bytes;
      for (std::size_t at = 0; at + 1 < hex.size(); at += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
      }
      value = "'" + bytes + "'";
    }
    text += (i ? ", " : "") + value;
  }
  return literals.size() == 1 ? text : "(" + text + ")";
}

std::vector<std::string> PrimaryKeyColumns(TConnection& connection, const std::string& schema,
                                           const std::string& table) {
  // SchemaOrCurrent fills in a schema when none is given; both names are escaped into the literal
  // text, and SEQ_IN_INDEX keeps the columns in key order.
  const std::string sql =
      "SELECT COLUMN_NAME FROM INFORMATION_SCHEMA.STATISTICS WHERE TABLE_SCHEMA = '" +
      connection.EscapeString(connection.SchemaOrCurrent(schema)) + "' AND TABLE_NAME = '" +
      connection.EscapeString(table) + "' AND INDEX_NAME = 'PRIMARY' ORDER BY SEQ_IN_INDEX";
  TQuery query(connection);
  query.Open(sql, TQueryProtocol::Text);
  std::vector<std::string> names;
  while (query.Next()) names.emplace_back(query.Value(0));
  return names;
}

std::vector<TFieldDef> DescribeColumns(TConnection& connection, const std::string& sql) {
  TQuery query(connection);
  query.Describe(sql);
  return query.Fields();
}

// Only the first row is read; a NULL column becomes the bare word NULL rather than a quoted
// literal.
std::vector<std::string> FirstRowLiterals(TConnection& connection, const std::string& sql) {
  TQuery query(connection);
  query.Open(sql, TQueryProtocol::Text);
  std::vector<std::string> literals;
  if (query.Next()) {
    for (int column = 0; column < query.FieldCount(); ++column) {
      literals.push_back(query.IsNull(column)
                             ? "NULL"
                             : SqlLiteral(connection, query.Fields()[column], query.Value(column)));
    }
  }
  query.Close();
  return literals;
}

bool ComparesExactly(const TFieldDef& field) {
  return !IsFloatingColumn(field.MysqlType) && !IsEnumOrSetColumn(field.Flags);
}

}  // namespace ferrox

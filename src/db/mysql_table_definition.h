#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ferrox {

/// A CREATE TABLE statement as MySQL and MariaDB write it for SHOW CREATE TABLE, split into the
/// parts a copy creates at different times: columns, primary key, checks and table options with
/// the table; other indexes after the rows; foreign keys once every table of a set is filled.
/// Each part keeps the server's own text, so nothing the server wrote is lost in translation.
struct TMysqlTableDefinition {
  /// A column, an index, a check or any other part of the definition, with its name.
  struct TPart {
    std::string Name;
    std::string Text;
  };
  /// "CONSTRAINT `n` FOREIGN KEY (cols) REFERENCES [`schema`.]`table` rest".
  struct TForeignKey {
    std::string Name;
    /// The referencing columns with their parentheses.
    std::string Columns;
    /// Empty when the statement leaves it out: the table's own schema.
    std::string ReferencedSchema;
    std::string ReferencedTable;
    /// The referenced columns and the ON DELETE and ON UPDATE rules.
    std::string Rest;
  };

  std::string TableName;
  std::vector<TPart> Columns;
  /// "PRIMARY KEY (...)", empty when the table has none.
  std::string PrimaryKey;
  /// Unique, plain, FULLTEXT and SPATIAL indexes as written ("UNIQUE KEY `n` (`a`(10) DESC)").
  std::vector<TPart> Indexes;
  std::vector<TPart> Checks;
  std::vector<TForeignKey> ForeignKeys;
  /// Parts this program does not take apart (periods, for example); they stay with the table.
  std::vector<TPart> Others;
  /// Everything after the closing parenthesis: engine, AUTO_INCREMENT, charset, comment, ...
  std::string Options;

  /// Splits the statement; raises Error when it is not a CREATE TABLE statement.
  static TMysqlTableDefinition Parse(std::string_view statement);
};

/// The identifier a definition part starts with or names first: "`a``b` int" -> "a`b".
std::string FirstQuotedName(std::string_view text);

/// The first column named inside the first parentheses: "KEY `k` (`a`(10),`b`)" -> "a".
std::string FirstIndexColumn(std::string_view text);

/// Calls replace for every "COLLATE name" and "COLLATE=name" outside quotes and comments and puts
/// its answer in place of the name.
std::string ReplaceCollations(std::string_view text,
                              const std::function<std::string(const std::string&)>& replace);

/// The column definition with a function-call default in parentheses ("DEFAULT uuid()" ->
/// "DEFAULT (uuid())"), as MySQL requires and MariaDB does not write; literals, NULL and
/// CURRENT_TIMESTAMP stay as they are.
std::string ParenthesizedDefault(std::string_view column);

/// One collation a server offers.
struct TCollationEntry {
  std::string Name;
  std::string Charset;
  bool IsDefault = false;
};

/// The collation of the available ones that sorts and compares most like the missing one: the
/// same character set (the name before its first "_"), then the same sensitivity ("_bin",
/// "_as_cs", "_cs", "_ai_ci" or "_ci"), then the same Unicode generation ("0900" and "uca1400"
/// are taken as alike), else the character set's default. Empty when the character set is not
/// available at all.
std::string ClosestCollation(const std::string& missing,
                             const std::vector<TCollationEntry>& available);

}  // namespace ferrox

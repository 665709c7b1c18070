#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ferrox {

/// How the server read an object's text: under ANSI_QUOTES "..." is a name, not a string;
/// under NO_BACKSLASH_ESCAPES a backslash in a string is an ordinary character.
struct TSqlLexMode {
  bool AnsiQuotes = false;
  bool NoBackslashEscapes = false;
  /// The mode of an sql_mode text as SHOW CREATE reports it.
  static TSqlLexMode OfSqlMode(std::string_view sqlMode);
};

enum class TSqlTokenKind { Word, QuotedName, String, Comment, Space, Symbol };

/// One piece of a statement's text: where it starts and how long it is.
struct TSqlToken {
  TSqlTokenKind Kind;
  std::size_t Begin;
  std::size_t Length;
};

/// Cuts a statement into words, quoted names, string literals, comments (--, # and /* */,
/// versioned /*! */ comments included), white space and single-character symbols. An
/// unterminated quote or comment runs to the end of the text.
std::vector<TSqlToken> TokenizeSql(std::string_view sql, TSqlLexMode mode);

/// The name a word or quoted-name token stands for (quotes removed, doubled quotes undone).
std::string IdentifierOf(std::string_view sql, const TSqlToken& token);

/// A statement with its schema qualifiers moved to another schema.
struct TSchemaRewrite {
  std::string Sql;
  /// How many qualifiers were changed.
  int Count = 0;
};

/// Changes every qualifier that names schema `from` into `to` (written between backquotes):
/// a word or quoted name, not itself after a dot, directly followed by "." and another name, as
/// in `from`.`t`, from.t and `from`.`t`.`c`. Text in string literals and comments, names
/// elsewhere in a dotted chain and every other token stay exactly as they are.
TSchemaRewrite RewriteSchemaQualifier(std::string_view sql, const std::string& from,
                                      const std::string& to, TSqlLexMode mode);

/// The DEFINER clause of a CREATE statement, found before the object's keyword (VIEW,
/// TRIGGER, PROCEDURE, FUNCTION, EVENT).
struct TDefinerClause {
  bool Found = false;
  /// The account as written (`user`@`host`, a role name or CURRENT_USER).
  std::string Account;
  /// The clause's span in the text, "DEFINER" to the end of the account.
  std::size_t Begin = 0;
  std::size_t End = 0;
};

TDefinerClause FindDefinerClause(std::string_view sql, TSqlLexMode mode);

/// The statement without its DEFINER clause (and the blank after it); unchanged when it has
/// none. Every other clause (SQL SECURITY, ALGORITHM) stays.
std::string WithoutDefiner(std::string_view sql, TSqlLexMode mode);

}  // namespace ferrox

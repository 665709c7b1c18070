/*
 * Reads MySQL statement text as a flat run of tokens and uses it to edit object definitions
 * without touching literals or comments. TokenizeSql walks the text once and decides at each
 * position between white space, a comment, a quoted name, a string and a word; anything else
 * becomes a one-character symbol. The lex mode decides whether double quotes make names and
 * whether backslashes escape. RewriteSchemaQualifier and FindDefinerClause both tokenize first and
 * then match token patterns, copying or cutting the original text at the tokens' offsets, so
 * everything they do not match survives byte for byte.
 */
#include "db/sql_object_text.h"

#include <cctype>

#include "base/text.h"
#include "db/db_helper.h"

namespace ferrox {
namespace {

// Bytes from 0x80 up count as word characters, so a UTF-8 name stays one word; digits count too,
// so 1.5 becomes word, symbol, word.
bool IsWordChar(unsigned char c) {
  return std::isalnum(c) != 0 || c == '_' || c == '$' || c >= 0x80;
}

bool IsSpace(unsigned char c) { return std::isspace(c) != 0; }

/// The end of a quoted run that starts at begin with quote: a doubled quote stays inside, and
/// so does an escaped character where backslashes escape.
std::size_t QuotedEnd(std::string_view sql, std::size_t begin, char quote, bool backslashes) {
  // Example: in 'it''s' the doubled quote is stepped over and the run ends after the last quote;
  // an escape skips the backslash and the character after it.
  std::size_t i = begin + 1;
  while (i < sql.size()) {
    if (backslashes && sql[i] == '\\') {
      i += 2;
      continue;
    }
    if (sql[i] == quote) {
      if (i + 1 < sql.size() && sql[i + 1] == quote) {
        i += 2;
        continue;
      }
      return i + 1;
    }
    ++i;
  }
  return sql.size();
}

/// The end of a comment starting at begin, or begin when none starts there.
std::size_t CommentEnd(std::string_view sql, std::size_t begin) {
  const char c = sql[begin];
  const char next = begin + 1 < sql.size() ? sql[begin + 1] : '\0';
  // Two dashes start a comment only before white space, a control character or the end of the
  // text, so a--b stays a word, two symbols and a word.
  const bool dashes =
      c == '-' && next == '-' &&
      (begin + 2 == sql.size() || IsSpace(static_cast<unsigned char>(sql[begin + 2])) ||
       std::iscntrl(static_cast<unsigned char>(sql[begin + 2])) != 0);
  if (c == '#' || dashes) {
    // A line comment ends before its line feed, which then starts the next white-space token.
    const std::size_t end = sql.find('\n', begin);
    return end == std::string_view::npos ? sql.size() : end;
  }
  if (c == '/' && next == '*') {
    const std::size_t end = sql.find("*/", begin + 2);
    return end == std::string_view::npos ? sql.size() : end + 2;
  }
  return begin;
}

bool IsName(const TSqlToken& token) {
  return token.Kind == TSqlTokenKind::Word || token.Kind == TSqlTokenKind::QuotedName;
}

bool IsSymbol(std::string_view sql, const TSqlToken& token, char symbol) {
  return token.Kind == TSqlTokenKind::Symbol && sql[token.Begin] == symbol;
}

bool IsDigits(std::string_view text) {
  for (const char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c)) == 0) return false;
  }
  return !text.empty();
}

/// The positions of the tokens that are neither white space nor comments.
std::vector<std::size_t> Significant(const std::vector<TSqlToken>& tokens) {
  std::vector<std::size_t> positions;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].Kind != TSqlTokenKind::Space && tokens[i].Kind != TSqlTokenKind::Comment) {
      positions.push_back(i);
    }
  }
  return positions;
}

}  // namespace

TSqlLexMode TSqlLexMode::OfSqlMode(std::string_view sqlMode) {
  TSqlLexMode mode;
  // Flags are trimmed and compared in lower case. Example: "STRICT_TRANS_TABLES,ANSI_QUOTES" sets
  // AnsiQuotes only.
  for (const std::string& flag : SplitText(LowerCase(sqlMode), ',')) {
    const std::string name = Trim(flag);
    // ANSI and ORACLE imply ANSI_QUOTES as the server reports them expanded, but an sql_mode
    // text may carry the combination names alone.
    if (name == "ansi_quotes" || name == "ansi" || name == "oracle") mode.AnsiQuotes = true;
    if (name == "no_backslash_escapes") mode.NoBackslashEscapes = true;
  }
  return mode;
}

std::vector<TSqlToken> TokenizeSql(std::string_view sql, TSqlLexMode mode) {
  std::vector<TSqlToken> tokens;
  std::size_t i = 0;
  while (i < sql.size()) {
    const auto c = static_cast<unsigned char>(sql[i]);
    std::size_t end = i + 1;
    TSqlTokenKind kind = TSqlTokenKind::Symbol;
    if (IsSpace(c)) {
      while (end < sql.size() && IsSpace(static_cast<unsigned char>(sql[end]))) ++end;
      kind = TSqlTokenKind::Space;
    } else if (const std::size_t commentEnd = CommentEnd(sql, i); commentEnd != i) {
      end = commentEnd;
      kind = TSqlTokenKind::Comment;
    } else if (c == '`' || (c == '"' && mode.AnsiQuotes)) {
      end = QuotedEnd(sql, i, static_cast<char>(c), false);
      kind = TSqlTokenKind::QuotedName;
    } else if (c == '\'' || c == '"') {
      end = QuotedEnd(sql, i, static_cast<char>(c), !mode.NoBackslashEscapes);
      kind = TSqlTokenKind::String;
    } else if (IsWordChar(c)) {
      while (end < sql.size() && IsWordChar(static_cast<unsigned char>(sql[end]))) ++end;
      kind = TSqlTokenKind::Word;
    }
    // Each token starts where the last ended, so the tokens cover the text without gaps.
    tokens.push_back({kind, i, end - i});
    i = end;
  }
  return tokens;
}

std::string IdentifierOf(std::string_view sql, const TSqlToken& token) {
  const std::string_view text = sql.substr(token.Begin, token.Length);
  if (token.Kind != TSqlTokenKind::QuotedName || text.empty()) return std::string(text);
  const char quote = text.front();
  // An unterminated quote keeps the rest of the text as the name. Example: `a``b` gives a`b.
  std::string_view body = text.substr(1);
  if (!body.empty() && body.back() == quote) body.remove_suffix(1);
  std::string name;
  for (std::size_t i = 0; i < body.size(); ++i) {
    name += body[i];
    if (body[i] == quote && i + 1 < body.size() && body[i + 1] == quote) ++i;
  }
  return name;
}

TSchemaRewrite RewriteSchemaQualifier(std::string_view sql, const std::string& from,
                                      const std::string& to, TSqlLexMode mode) {
  const std::vector<TSqlToken> tokens = TokenizeSql(sql, mode);
  TSchemaRewrite result;
  std::size_t copied = 0;
  // The qualifier, its dot and the following name must be adjacent tokens, so white space or a
  // comment around the dot leaves the qualifier unchanged.
  for (std::size_t k = 0; k + 2 < tokens.size(); ++k) {
    const TSqlToken& token = tokens[k];
    if (!IsName(token) || !IsSymbol(sql, tokens[k + 1], '.') || !IsName(tokens[k + 2])) continue;
    // Only the first name of a dotted chain can be a schema: in a.b.c the b is skipped.
    if (k > 0 && IsSymbol(sql, tokens[k - 1], '.')) continue;
    const std::string name = IdentifierOf(sql, token);
    // A number such as 1.5 is no name, whatever the schema is called.
    if (token.Kind == TSqlTokenKind::Word && IsDigits(name)) continue;
    // The comparison is exact and case-sensitive. Example: from "db" turns select * from db.t into
    // select * from the quoted new name followed by .t, with Count 1.
    if (name != from) continue;
    result.Sql.append(sql.substr(copied, token.Begin - copied));
    result.Sql += QuoteSqlName(to);
    copied = token.Begin + token.Length;
    ++result.Count;
  }
  result.Sql.append(sql.substr(copied));
  return result;
}

TDefinerClause FindDefinerClause(std::string_view sql, TSqlLexMode mode) {
  const std::vector<TSqlToken> tokens = TokenizeSql(sql, mode);
  // Working on significant tokens lets white space and comments stand between DEFINER, "=" and the
  // account.
  const std::vector<std::size_t> significant = Significant(tokens);
  auto word = [&](std::size_t at) {
    return at < significant.size() && tokens[significant[at]].Kind == TSqlTokenKind::Word
               ? LowerCase(IdentifierOf(sql, tokens[significant[at]]))
               : std::string();
  };
  auto symbol = [&](std::size_t at, char c) {
    return at < significant.size() && IsSymbol(sql, tokens[significant[at]], c);
  };
  auto account = [&](std::size_t at) {
    return at < significant.size() && (IsName(tokens[significant[at]]) ||
                                       tokens[significant[at]].Kind == TSqlTokenKind::String);
  };
  TDefinerClause clause;
  for (std::size_t at = 0; at < significant.size(); ++at) {
    const std::string keyword = word(at);
    // Reaching the object's keyword first means there is no DEFINER clause before it.
    if (keyword == "view" || keyword == "trigger" || keyword == "procedure" ||
        keyword == "function" || keyword == "event") {
      return clause;
    }
    if (keyword != "definer" || !symbol(at + 1, '=') || !account(at + 2)) continue;
    std::size_t last = at + 2;
    // The account is one name or string, CURRENT_USER(), or name@host; a bare CURRENT_USER without
    // parentheses ends at the word.
    if (word(last) == "current_user" && symbol(last + 1, '(') && symbol(last + 2, ')')) {
      last += 2;
    } else if (symbol(last + 1, '@') && account(last + 2)) {
      last += 2;
    }
    const TSqlToken& first = tokens[significant[at]];
    const TSqlToken& end = tokens[significant[last]];
    clause.Found = true;
    clause.Begin = first.Begin;
    clause.End = end.Begin + end.Length;
    const TSqlToken& accountStart = tokens[significant[at + 2]];
    // Example: CREATE DEFINER=`root`@`%` VIEW v gives Account `root`@`%`, Begin at the D of
    // DEFINER and End just after `%`. Account is the raw text, so blanks inside it stay.
    clause.Account = std::string(sql.substr(accountStart.Begin, clause.End - accountStart.Begin));
    return clause;
  }
  return clause;
}

std::string WithoutDefiner(std::string_view sql, TSqlLexMode mode) {
  const TDefinerClause clause = FindDefinerClause(sql, mode);
  if (!clause.Found) return std::string(sql);
  std::size_t end = clause.End;
  while (end < sql.size() && IsSpace(static_cast<unsigned char>(sql[end]))) ++end;
  return std::string(sql.substr(0, clause.Begin)) + std::string(sql.substr(end));
}

}  // namespace ferrox

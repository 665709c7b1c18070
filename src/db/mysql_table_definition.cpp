#include "db/mysql_table_definition.h"

#include <algorithm>
#include <cctype>

#include "base/text.h"
#include "platform/error.h"

namespace ferrox {

namespace {

bool IsQuote(char c) { return c == '\'' || c == '"' || c == '`'; }

/// The position just after the quoted text that starts at begin. Strings may escape with a
/// backslash or a doubled quote; names only with a doubled backquote.
size_t SkipQuoted(std::string_view text, size_t begin) {
  // The quote kind is the character at begin, and a missing closing quote runs to the end.
  // Example: "'it''s'" from 0 skips the doubled quote at 3 and 4 and returns 7.
  const char quote = text[begin];
  for (size_t i = begin + 1; i < text.size(); ++i) {
    // Inside strings a backslash takes the next character with it, so "\'" does not end the
    // string.
    if (quote != '`' && text[i] == '\\') {
      ++i;
    } else if (text[i] == quote) {
      if (i + 1 < text.size() && text[i + 1] == quote) {
        ++i;
      } else {
        return i + 1;
      }
    }
  }
  return text.size();
}

/// The position just after a comment that starts at begin ("/*" ... "*/").
size_t SkipComment(std::string_view text, size_t begin) {
  // An unclosed comment swallows the rest of the text.
  const size_t end = text.find("*/", begin + 2);
  return end == std::string_view::npos ? text.size() : end + 2;
}

bool StartsComment(std::string_view text, size_t at) {
  return at + 1 < text.size() && text[at] == '/' && text[at + 1] == '*';
}

/// The position of the parenthesis that closes the one at open.
size_t MatchingParenthesis(std::string_view text, size_t open) {
  // Depth counts from the parenthesis at open, so the first ")" that brings it back to zero is the
  // match; quotes are skipped whole, so "(')')" matches at 4, and unbalanced text gives npos.
  int depth = 0;
  for (size_t i = open; i < text.size();) {
    if (IsQuote(text[i])) {
      i = SkipQuoted(text, i);
      continue;
    }
    if (StartsComment(text, i)) {
      i = SkipComment(text, i);
      continue;
    }
    if (text[i] == '(') ++depth;
    if (text[i] == ')' && --depth == 0) return i;
    ++i;
  }
  return std::string_view::npos;
}

/// The first position at or after from of c outside quotes and comments.
size_t FindOutsideQuotes(std::string_view text, char c, size_t from = 0) {
  for (size_t i = from; i < text.size();) {
    // A quote of the kind being searched for is not skipped, so a search for "`" finds the first
    // one.
    if (IsQuote(text[i]) && text[i] != c) {
      i = SkipQuoted(text, i);
      continue;
    }
    if (StartsComment(text, i)) {
      i = SkipComment(text, i);
      continue;
    }
    if (text[i] == c) return i;
    ++i;
  }
  return std::string_view::npos;
}

/// The body's parts split at the commas that stand outside parentheses, quotes and comments.
std::vector<std::string> SplitParts(std::string_view body) {
  std::vector<std::string> parts;
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < body.size();) {
    if (IsQuote(body[i])) {
      i = SkipQuoted(body, i);
      continue;
    }
    if (StartsComment(body, i)) {
      i = SkipComment(body, i);
      continue;
    }
    if (body[i] == '(') ++depth;
    if (body[i] == ')') --depth;
    // Only top-level commas split, so "`a` decimal(10,2)" stays one part; an empty trailing piece
    // is dropped.
    if (body[i] == ',' && depth == 0) {
      parts.push_back(Trim(std::string(body.substr(start, i - start))));
      start = i + 1;
    }
    ++i;
  }
  const std::string last = Trim(std::string(body.substr(start)));
  if (!last.empty()) parts.push_back(last);
  return parts;
}

// The character after the words must not be a letter or digit, so "KEY" does not match "KEYS".
bool StartsWithWords(const std::string& text, const std::string& words) {
  return text.size() >= words.size() && SameText(text.substr(0, words.size()), words) &&
         (text.size() == words.size() ||
          !std::isalnum(static_cast<unsigned char>(text[words.size()])));
}

/// The name quoted at begin ("`a``b`" -> "a`b") and the position after it.
std::string ReadQuotedName(std::string_view text, size_t begin, size_t* end) {
  const size_t after = SkipQuoted(text, begin);
  std::string name;
  // Stops before the closing quote; a backquote inside is the first of a doubled pair, so its twin
  // is skipped.
  for (size_t i = begin + 1; i + 1 < after; ++i) {
    name += text[i];
    if (text[i] == '`') ++i;
  }
  if (end) *end = after;
  return name;
}

size_t SkipBlanks(std::string_view text, size_t at) {
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  return at;
}

TMysqlTableDefinition::TForeignKey ParseForeignKey(const std::string& text) {
  TMysqlTableDefinition::TForeignKey key;
  key.Name = FirstQuotedName(text);
  const size_t open = FindOutsideQuotes(text, '(');
  // An npos open passes through as close, so one check covers a missing or an unclosed
  // parenthesis.
  const size_t close = open == std::string::npos ? open : MatchingParenthesis(text, open);
  if (close == std::string::npos) throw Error("Cannot read the foreign key: " + text);
  key.Columns = text.substr(open, close - open + 1);
  size_t at = SkipBlanks(text, close + 1);
  const std::string references = "REFERENCES";
  if (!StartsWithWords(text.substr(at), references))
    throw Error("Cannot read the foreign key: " + text);
  at = SkipBlanks(text, at + references.size());
  size_t end = at;
  std::string first = ReadQuotedName(text, at, &end);
  // A dot straight after the first name means it was the schema. Example: "REFERENCES `s`.`t`
  // (`id`)" gives schema "s", table "t" and Rest "(`id`)".
  if (end < text.size() && text[end] == '.') {
    key.ReferencedSchema = std::move(first);
    key.ReferencedTable = ReadQuotedName(text, end + 1, &end);
  } else {
    key.ReferencedTable = std::move(first);
  }
  key.Rest = Trim(text.substr(end));
  return key;
}

/// The words that tell sorting apart: "_bin", "_as_cs", "_cs", "_ai_ci", "_ci".
std::string Sensitivity(const std::string& collation) {
  const std::string name = LowerCase(collation);
  const auto endsWith = [&name](const std::string& suffix) {
    return name.size() >= suffix.size() &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
  };
  // "_as_cs" is tested before "_cs" because both end in "_cs"; "_ai_ci", "_ci" and any other
  // ending all give "ci", so "latin1_swedish_ci" and "utf8mb4_0900_ai_ci" compare alike.
  if (endsWith("_bin")) return "bin";
  if (endsWith("_as_cs")) return "as_cs";
  if (endsWith("_cs")) return "cs";
  return "ci";
}

bool IsModernUnicode(const std::string& collation) {
  const std::string name = LowerCase(collation);
  // Either marker counts as the newer Unicode generation, so a MySQL "0900" collation and a
  // MariaDB "uca1400" one compare alike.
  return name.find("0900") != std::string::npos || name.find("uca1400") != std::string::npos;
}

}  // namespace

std::string FirstQuotedName(std::string_view text) {
  const size_t begin = text.find('`');
  return begin == std::string_view::npos ? std::string() : ReadQuotedName(text, begin, nullptr);
}

std::string FirstIndexColumn(std::string_view text) {
  // Searching from the first parenthesis skips the index's own name. Example: "KEY `k`
  // (`a`(10),`b`)" is read from "(`a`", giving "a".
  const size_t open = FindOutsideQuotes(text, '(');
  if (open == std::string_view::npos) return "";
  return FirstQuotedName(text.substr(open));
}

TMysqlTableDefinition TMysqlTableDefinition::Parse(std::string_view statement) {
  TMysqlTableDefinition definition;
  // Only the first 40 characters are trimmed and checked, which is enough for the keywords after
  // leading blanks.
  const std::string head = Trim(std::string(statement.substr(0, 40)));
  if (!StartsWithWords(head, "CREATE TABLE"))
    throw Error("Not a CREATE TABLE statement: " + std::string(statement.substr(0, 200)));
  definition.TableName = FirstQuotedName(statement);
  const size_t open = FindOutsideQuotes(statement, '(');
  const size_t close = open == std::string_view::npos ? open : MatchingParenthesis(statement, open);
  if (close == std::string_view::npos)
    throw Error("Cannot read the CREATE TABLE statement: " + std::string(statement.substr(0, 200)));
  // A part's first words decide its kind; only column definitions start with a backquoted name.
  for (std::string& part : SplitParts(statement.substr(open + 1, close - open - 1))) {
    if (part.front() == '`') {
      definition.Columns.push_back({FirstQuotedName(part), std::move(part)});
    } else if (StartsWithWords(part, "PRIMARY KEY")) {
      definition.PrimaryKey = std::move(part);
    } else if (StartsWithWords(part, "CONSTRAINT") || StartsWithWords(part, "CHECK")) {
      // "CONSTRAINT `name`" is followed by what the constraint is.
      size_t at = StartsWithWords(part, "CONSTRAINT") ? SkipBlanks(part, 10) : 0;
      // Stepping over the constraint's quoted name reaches the words that say what it is.
      if (at < part.size() && part[at] == '`') at = SkipBlanks(part, SkipQuoted(part, at));
      if (StartsWithWords(part.substr(at), "FOREIGN KEY")) {
        definition.ForeignKeys.push_back(ParseForeignKey(part));
      } else {
        definition.Checks.push_back({FirstQuotedName(part), std::move(part)});
      }
    } else if (StartsWithWords(part, "UNIQUE") || StartsWithWords(part, "KEY") ||
               StartsWithWords(part, "INDEX") || StartsWithWords(part, "FULLTEXT") ||
               StartsWithWords(part, "SPATIAL")) {
      definition.Indexes.push_back({FirstQuotedName(part), std::move(part)});
    } else {
      definition.Others.push_back({"", std::move(part)});
    }
  }
  definition.Options = Trim(std::string(statement.substr(close + 1)));
  return definition;
}

std::string ReplaceCollations(std::string_view text,
                              const std::function<std::string(const std::string&)>& replace) {
  std::string result;
  const std::string keyword = "COLLATE";
  for (size_t i = 0; i < text.size();) {
    // Quoted text and comments are copied through unchanged, so a COLLATE inside a string or
    // comment is never replaced.
    if (IsQuote(text[i]) || StartsComment(text, i)) {
      // Executable comments ("/*!80023 INVISIBLE */") hold no collation the program changes.
      const size_t end = IsQuote(text[i]) ? SkipQuoted(text, i) : SkipComment(text, i);
      result += text.substr(i, end - i);
      i = end;
      continue;
    }
    // The keyword must not follow a letter, digit or underscore, so a name ending in "collate" is
    // not taken.
    const bool wordStart =
        i == 0 || !(std::isalnum(static_cast<unsigned char>(text[i - 1])) || text[i - 1] == '_');
    if (wordStart && text.size() - i > keyword.size() &&
        SameText(std::string(text.substr(i, keyword.size())), keyword)) {
      size_t at = i + keyword.size();
      size_t nameStart = SkipBlanks(text, at);
      if (nameStart < text.size() && text[nameStart] == '=')
        nameStart = SkipBlanks(text, nameStart + 1);
      size_t nameEnd = nameStart;
      while (nameEnd < text.size() &&
             (std::isalnum(static_cast<unsigned char>(text[nameEnd])) || text[nameEnd] == '_'))
        ++nameEnd;
      // The name must be non-empty and set off from the keyword by blanks or "=", so "COLLATEx"
      // stays. The keyword and separator are copied as written, then the answer:
      // "COLLATE=latin1_bin" keeps "COLLATE=" and appends replace("latin1_bin").
      if (nameEnd > nameStart && nameStart > at) {
        result += text.substr(i, nameStart - i);
        result += replace(std::string(text.substr(nameStart, nameEnd - nameStart)));
        i = nameEnd;
        continue;
      }
    }
    result += text[i];
    ++i;
  }
  return result;
}

std::string ParenthesizedDefault(std::string_view column) {
  const std::string keyword = "DEFAULT";
  for (size_t i = 0; i < column.size();) {
    if (IsQuote(column[i]) || StartsComment(column, i)) {
      i = IsQuote(column[i]) ? SkipQuoted(column, i) : SkipComment(column, i);
      continue;
    }
    const bool wordStart = i > 0 && std::isspace(static_cast<unsigned char>(column[i - 1]));
    if (!wordStart || column.size() - i <= keyword.size() ||
        !SameText(std::string(column.substr(i, keyword.size())), keyword) ||
        !std::isspace(static_cast<unsigned char>(column[i + keyword.size()]))) {
      ++i;
      continue;
    }
    const size_t begin = SkipBlanks(column, i + keyword.size());
    size_t end = begin;
    while (end < column.size() &&
           (std::isalnum(static_cast<unsigned char>(column[end])) || column[end] == '_'))
      ++end;
    const std::string word = LowerCase(std::string(column.substr(begin, end - begin)));
    // Only a name followed at once by "(" is wrapped; a digit start, a default already in
    // parentheses (no name before "("), and the timestamp functions are returned unchanged, so a
    // second call changes nothing.
    if (end == begin || end >= column.size() || column[end] != '(' ||
        std::isdigit(static_cast<unsigned char>(column[begin])) || word == "current_timestamp" ||
        word == "now" || word == "localtimestamp" || word == "localtime")
      return std::string(column);
    const size_t close = MatchingParenthesis(column, end);
    if (close == std::string_view::npos) return std::string(column);
    // Only the first DEFAULT is looked at. Example: "`id` char(36) DEFAULT uuid() NOT NULL"
    // becomes "`id` char(36) DEFAULT (uuid()) NOT NULL".
    return std::string(column.substr(0, begin)) + "(" +
           std::string(column.substr(begin, close + 1 - begin)) + ")" +
           std::string(column.substr(close + 1));
  }
  return std::string(column);
}

std::string ClosestCollation(const std::string& missing,
                             const std::vector<TCollationEntry>& available) {
  // Without an "_" the whole name is taken as the character set.
  const std::string charset = LowerCase(missing.substr(0, missing.find('_')));
  const TCollationEntry* best = nullptr;
  int bestScore = -1;
  for (const TCollationEntry& entry : available) {
    if (LowerCase(entry.Charset) != charset) continue;
    // Sensitivity weighs 4, more than generation (2) and default (1) together. Example: for
    // missing "utf8mb4_0900_ai_ci", a default "utf8mb4_general_ci" scores 1+4 = 5 and
    // "utf8mb4_uca1400_ai_ci" scores 4+2 = 6 and is chosen.
    int score = entry.IsDefault ? 1 : 0;
    if (Sensitivity(entry.Name) == Sensitivity(missing)) score += 4;
    if (IsModernUnicode(entry.Name) == IsModernUnicode(missing)) score += 2;
    // Between equals the shorter name is the general one, not a language's.
    if (score > bestScore ||
        (score == bestScore && best && entry.Name.size() < best->Name.size())) {
      bestScore = score;
      best = &entry;
    }
  }
  return best ? best->Name : "";
}

}  // namespace ferrox

/*
 * Splits a SQL script into statements in one left-to-right scan, then runs them one at a time on a
 * connection. SplitStatements copies characters into the current statement until it meets the
 * delimiter. Quoted spans are copied whole, so a delimiter inside them does not end a statement.
 * Ordinary comments are dropped and executable ones kept. A DELIMITER line is honoured only at a
 * line start while the current statement is still blank, and it changes the delimiter for the rest
 * of the script. Run splits the whole script first, then executes each statement, letting an error
 * callback decide whether to go on.
 */
#include "dac/script_runner.h"

#include "dac/connection.h"

namespace ferrox {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool StartsWithWordNoCase(std::string_view text, std::string_view word) {
  // The text must be longer than the word, because the character right after the word has to be a
  // space or tab; a bare "DELIMITER" at the end of the script is not taken.
  if (text.size() <= word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    char c = text[i];
    // Only the text is upper-cased, so word must be passed in capitals.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != word[i]) return false;
  }
  return text[word.size()] == ' ' || text[word.size()] == '\t';
}

/// End (one past the closing quote) of the quoted text starting at start. Inside '...' and
/// "..." a backslash escapes the next character; in all three kinds a doubled quote stands for
/// itself. An unclosed quote runs to the end of the script.
size_t QuotedEnd(std::string_view script, size_t start) {
  const char quote = script[start];
  size_t i = start + 1;
  while (i < script.size()) {
    const char c = script[i];
    // In backquoted names a backslash is ordinary; elsewhere it skips the next character, and a
    // step past the end just ends the loop and returns the script's size.
    if (c == '\\' && quote != '`') {
      i += 2;
    } else if (c == quote) {
      // A doubled quote is kept as text, so 'it''s' continues after the second quote and closes
      // only at the last one.
      if (i + 1 < script.size() && script[i + 1] == quote) {
        i += 2;
      } else {
        return i + 1;
      }
    } else {
      ++i;
    }
  }
  return script.size();
}

/// When a "DELIMITER xx" line starts at start, sets the delimiter and returns the line's end.
size_t DelimiterLine(std::string_view script, size_t start, std::string& delimiter) {
  size_t i = start;
  while (i < script.size() && (script[i] == ' ' || script[i] == '\t')) ++i;
  // 9 below is the length of "DELIMITER"; the rest of the line is trimmed and its first run of
  // non-space characters becomes the delimiter, so "DELIMITER $$ extra" sets "$$".
  if (!StartsWithWordNoCase(script.substr(i), "DELIMITER")) return std::string_view::npos;
  size_t end = script.find('\n', i);
  if (end == std::string_view::npos) end = script.size();
  std::string_view rest = Trim(script.substr(i + 9, end - i - 9));
  size_t tokenEnd = 0;
  while (tokenEnd < rest.size() && !IsSpace(rest[tokenEnd])) ++tokenEnd;
  // A DELIMITER word followed only by blanks sets nothing, and the line is read as ordinary
  // statement text.
  if (tokenEnd == 0) return std::string_view::npos;
  delimiter.assign(rest.substr(0, tokenEnd));
  // end points at the newline, not past it, so the caller appends that newline and still sees a
  // line start for the next line.
  return end;
}

}  // namespace

std::vector<std::string> TScriptRunner::SplitStatements(std::string_view script) {
  std::vector<std::string> statements;
  std::string delimiter = ";";
  std::string current;
  auto flush = [&] {
    const std::string_view statement = Trim(current);
    if (!statement.empty()) statements.emplace_back(statement);
    current.clear();
  };
  auto separate = [&] {  // a dropped comment still separates the words around it
    if (!current.empty() && !IsSpace(current.back())) current += ' ';
  };

  size_t i = 0;
  const size_t n = script.size();
  while (i < n) {
    // current may hold only whitespace, such as the previous line's newline; a DELIMITER line
    // found here is dropped, never sent to the server.
    if ((i == 0 || script[i - 1] == '\n') && Trim(current).empty()) {
      const size_t lineEnd = DelimiterLine(script, i, delimiter);
      if (lineEnd != std::string_view::npos) {
        current.clear();
        i = lineEnd;
        continue;
      }
    }
    // The delimiter is tested before quotes and comments; near the end of the script compare sees
    // a shorter remainder and reports no match.
    if (script.compare(i, delimiter.size(), delimiter) == 0) {
      flush();
      i += delimiter.size();
      continue;
    }
    const char c = script[i];
    const char next = i + 1 < n ? script[i + 1] : '\0';
    if (c == '\'' || c == '"' || c == '`') {
      const size_t end = QuotedEnd(script, i);
      current.append(script.substr(i, end - i));
      i = end;
    } else if (c == '#' || (c == '-' && next == '-' && (i + 2 >= n || script[i + 2] <= ' '))) {
      const size_t end = script.find('\n', i);
      separate();
      i = end == std::string_view::npos ? n : end;
    } else if (c == '/' && next == '*') {
      size_t end = script.find("*/", i + 2);
      end = end == std::string_view::npos ? n : end + 2;
      const std::string_view body = script.substr(i + 2, end - i - 2);
      if (!body.empty() &&
          (body[0] == '!' || (body.size() > 1 && body[0] == 'M' && body[1] == '!'))) {
        current.append(script.substr(i, end - i));  // executable comment: the server runs it
      } else {
        separate();
      }
      i = end;
    } else {
      current += c;
      ++i;
    }
  }
  // The last statement needs no trailing delimiter.
  flush();
  return statements;
}

int TScriptRunner::Run(TConnection& connection, std::string_view script,
                       const TStatementCallback& onStatement, const TErrorCallback& onError) {
  const std::vector<std::string> statements = SplitStatements(script);
  // Counts the statements the error callback chose to skip; onStatement is not called for them.
  int passedOver = 0;
  for (size_t i = 0; i < statements.size(); ++i) {
    const int index = static_cast<int>(i);
    TExecResult result;
    try {
      result = connection.ExecSQL(statements[i]);
    } catch (const EDatabaseError& error) {
      // Without onError, or when it returns false, the error is rethrown with the 1-based
      // statement number, keeping its code and SQL state, and later statements do not run.
      if (onError && onError(index, statements[i], error)) {
        ++passedOver;
        continue;
      }
      throw EDatabaseError("Statement " + std::to_string(index + 1) + ": " + error.what(),
                           error.ErrorCode(), error.SqlState());
    }
    if (onStatement) onStatement(index, statements[i], result.AffectedRows);
  }
  return passedOver;
}

}  // namespace ferrox

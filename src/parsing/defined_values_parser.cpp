/*
 * Substitutes script-defined values and finds or fills single-ampersand macros. Apply rebuilds the
 * text line by line, diverting DEFINE lines to CollectDefines, which fills defines_. It then
 * replaces each "&&name" through a regex, using FindDefine. defines_ is cleared at each Apply, so
 * Defines() reflects only the last call. FindMacros and ApplyMacros share the ForEachMacro
 * scanner, which skips quoted text and comments and reports each "&name" with its span.
 */
#include "parsing/defined_values_parser.h"

#include <functional>

#include "parsing/regex.h"

namespace ferrox {

namespace {

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Splits as a command line is split: blanks separate words, double quotes group blanks into a
// word and are removed.
std::vector<std::string> SplitWords(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, inWord = false;
  for (char c : text) {
    if (c == '"') {
      // A quote toggles grouping and also marks a word, so "" alone yields an empty word. 'a "b
      // c"' gives the two words a and b c.
      quoted = !quoted;
      inWord = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement that contains from is not scanned
  // again.
  for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

bool IsDefineLine(std::string_view line) {
  const auto start = line.find_first_not_of(" \t");
  // The match is case-sensitive, and DEFINE must be followed by a blank or end the line, so
  // "DEFINEX" is kept as text.
  return start != std::string_view::npos && line.substr(start, 6) == "DEFINE" &&
         (line.size() == start + 6 || line[start + 6] == ' ' || line[start + 6] == '\t');
}

// Calls macro(start, end, name) for every "&name" outside quotes and comments.
void ForEachMacro(std::string_view sql,
                  const std::function<void(size_t, size_t, const std::string&)>& macro) {
  size_t i = 0;
  const size_t n = sql.size();
  while (i < n) {
    const char c = sql[i];
    if (c == '\'' || c == '"' || c == '`') {
      for (++i; i < n && sql[i] != c; ++i) {
        // A backslash skips the next character except inside backticks. An unclosed quote runs to
        // the end of the text.
        if (sql[i] == '\\' && c != '`') ++i;
      }
      ++i;
    } else if (c == '#' || (c == '-' && sql.substr(i, 3) == "-- ")) {
      while (i < n && sql[i] != '\n') ++i;
    } else if (c == '/' && sql.substr(i, 2) == "/*") {
      const auto end = sql.find("*/", i + 2);
      i = end == std::string_view::npos ? n : end + 2;
    } else if (c == '&') {
      // A run of two or more ampersands is skipped whole, so "&&&x" reports no macro.
      if (i + 1 < n && sql[i + 1] == '&') {
        i += 2;
        while (i < n && sql[i] == '&') ++i;
        continue;
      }
      size_t end = i + 1;
      while (end < n && IsNameChar(sql[end])) ++end;
      if (end > i + 1) macro(i, end, std::string(sql.substr(i + 1, end - i - 1)));
      i = end;
    } else {
      ++i;
    }
  }
}

}  // namespace

std::string TDefinedValuesParser::Apply(std::string_view sql) {
  defines_.clear();
  std::string kept;
  size_t start = 0;
  // Using <= lets a text ending in a newline keep its final empty line. Each kept line except the
  // last gets its newline back, while a DEFINE line loses its own.
  while (start <= sql.size()) {
    auto end = sql.find('\n', start);
    const bool last = end == std::string_view::npos;
    if (last) end = sql.size();
    const auto line = sql.substr(start, end - start);
    if (IsDefineLine(line)) {
      CollectDefines(line);
    } else {
      kept.append(line);
      if (!last) kept += '\n';
    }
    if (last) break;
    start = end + 1;
  }
  if (defines_.empty()) return kept;
  // Each reference is replaced as the whole word it is, so "&&tbl" never eats into "&&tbl2".
  static const TRegex reference(R"(&&([\d|\w]+))");
  std::string result;
  std::string_view rest = kept;
  // Unlike macros, references are replaced inside quotes and comments too. An undefined name is
  // copied back exactly as matched.
  while (auto match = reference.Match(rest)) {
    result.append(rest.substr(0, match->Start));
    const std::string* value = FindDefine(match->Groups.at(0));
    if (value) {
      result += *value;
    } else {
      result.append(rest.substr(match->Start, match->End - match->Start));
    }
    rest.remove_prefix(match->End);
  }
  result.append(rest);
  return result;
}

void TDefinedValuesParser::CollectDefines(std::string_view line) {
  std::string text(line.substr(line.find("DEFINE")));
  while (text.find(" =") != std::string::npos) text = ReplaceAll(text, " =", "=");
  while (text.find("= ") != std::string::npos) text = ReplaceAll(text, "= ", "=");
  // Drops the carriage return of a CRLF line so that it does not end the last value.
  if (!text.empty() && text.back() == '\r') text.pop_back();
  for (const auto& word : SplitWords(text)) {
    const auto equals = word.find('=');
    // The split is at the first "=", so a value may itself contain "=". Words with no "=" or no
    // name, such as DEFINE itself, are skipped.
    if (equals == std::string::npos || equals == 0) continue;
    defines_.emplace_back(word.substr(0, equals), word.substr(equals + 1));
  }
}

const std::string* TDefinedValuesParser::FindDefine(const std::string& name) const {
  // The search runs from the back, so the last definition of a name wins.
  for (auto it = defines_.rbegin(); it != defines_.rend(); ++it) {
    if (it->first == name) return &it->second;
  }
  return nullptr;
}

std::vector<std::string> TDefinedValuesParser::FindMacros(std::string_view sql) {
  std::vector<std::string> names;
  ForEachMacro(sql, [&](size_t, size_t, const std::string& name) {
    // The linear check keeps each name once, in order of first appearance.
    for (const auto& known : names) {
      if (known == name) return;
    }
    names.push_back(name);
  });
  return names;
}

std::string TDefinedValuesParser::ApplyMacros(std::string_view sql,
                                              const std::map<std::string, std::string>& values) {
  std::string result;
  size_t copied = 0;
  // copied marks the end of the last replaced macro. A macro without a value is not copied here,
  // but goes out with the next stretch or the final append.
  ForEachMacro(sql, [&](size_t start, size_t end, const std::string& name) {
    const auto value = values.find(name);
    if (value == values.end()) return;
    result.append(sql.substr(copied, start - copied));
    result += value->second;
    copied = end;
  });
  result.append(sql.substr(copied));
  return result;
}

}  // namespace ferrox

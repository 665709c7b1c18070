#include "ui/sql_highlighter.h"

#include <QSet>

namespace ferrox {

namespace {

const QSet<QString>& Keywords() {
  static const QSet<QString> words = [] {
    QSet<QString> set;
    for (const char* word :
         {"add",         "all",      "alter",   "and",    "as",       "asc",     "begin",
          "between",     "by",       "call",    "case",   "commit",   "create",  "database",
          "default",     "define",   "delete",  "desc",   "distinct", "drop",    "else",
          "end",         "exists",   "explain", "from",   "group",    "having",  "if",
          "in",          "index",    "inner",   "insert", "into",     "is",      "join",
          "key",         "left",     "like",    "limit",  "not",      "null",    "offset",
          "on",          "or",       "order",   "outer",  "primary",  "replace", "right",
          "rollback",    "select",   "set",     "show",   "start",    "table",   "then",
          "transaction", "truncate", "union",   "unique", "update",   "use",     "values",
          "view",        "when",     "where",   "with"}) {
      set.insert(QString::fromLatin1(word));
    }
    return set;
  }();
  return words;
}

}  // namespace

TSqlHighlighter::TSqlHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
  keyword_.setForeground(Qt::darkBlue);
  keyword_.setFontWeight(QFont::Bold);
  string_.setForeground(Qt::darkRed);
  number_.setForeground(Qt::darkMagenta);
  comment_.setForeground(Qt::darkGreen);
  comment_.setFontItalic(true);
}

// Block state 1: inside a /* comment that an earlier line opened.
void TSqlHighlighter::highlightBlock(const QString& text) {
  int i = 0;
  const int n = static_cast<int>(text.size());
  setCurrentBlockState(0);
  if (previousBlockState() == 1) {
    const int end = static_cast<int>(text.indexOf(QStringLiteral("*/")));
    if (end < 0) {
      setFormat(0, n, comment_);
      setCurrentBlockState(1);
      return;
    }
    setFormat(0, end + 2, comment_);
    i = end + 2;
  }
  while (i < n) {
    const QChar c = text[i];
    if (c == '\'' || c == '"' || c == '`') {
      int end = i + 1;
      while (end < n && text[end] != c) end += text[end] == '\\' && c != '`' ? 2 : 1;
      if (c != '`') setFormat(i, std::min(end + 1, n) - i, string_);
      i = end + 1;
    } else if (c == '#' || text.mid(i, 3) == QStringLiteral("-- ")) {
      setFormat(i, n - i, comment_);
      return;
    } else if (text.mid(i, 2) == QStringLiteral("/*")) {
      const int end = static_cast<int>(text.indexOf(QStringLiteral("*/"), i + 2));
      if (end < 0) {
        setFormat(i, n - i, comment_);
        setCurrentBlockState(1);
        return;
      }
      setFormat(i, end + 2 - i, comment_);
      i = end + 2;
    } else if (c.isLetter() || c == '_') {
      int end = i;
      while (end < n && (text[end].isLetterOrNumber() || text[end] == '_')) ++end;
      if (Keywords().contains(text.mid(i, end - i).toLower())) setFormat(i, end - i, keyword_);
      i = end;
    } else if (c.isDigit()) {
      int end = i;
      while (end < n && (text[end].isDigit() || text[end] == '.')) ++end;
      setFormat(i, end - i, number_);
      i = end;
    } else {
      ++i;
    }
  }
}

}  // namespace ferrox

/*
 * Colours one block of SQL text at a time with three patterns built once in the constructor: key
 * words, then quoted texts, then a line comment. Later formats overwrite earlier ones, so the
 * order of the passes decides which colour wins.
 */
#include "ui/sql_highlighter.h"

#include <QColor>
#include <QFont>
#include <QTextCharFormat>

namespace ferrox {

TSqlHighlighter::TSqlHighlighter(QTextDocument* document)
    : QSyntaxHighlighter(document),
      keywords_(
          "\\b(create|table|index|unique|on|primary|key|constraint|not|null|default|"
          "auto_increment|charset|collate|select|from|where|insert|into|values|update|set|"
          "delete|drop|alter|add|and|or|as|join|order|by|group)\\b",
          QRegularExpression::CaseInsensitiveOption),
      quoted_("'(?:[^'\\\\]|\\\\.|'')*'|`(?:[^`]|``)*`"),
      comment_("(--|#).*$") {}

void TSqlHighlighter::highlightBlock(const QString& text) {
  QTextCharFormat keyword;
  keyword.setForeground(QColor(Qt::darkBlue));
  keyword.setFontWeight(QFont::Bold);
  QTextCharFormat quoted;
  quoted.setForeground(QColor(Qt::darkRed));
  QTextCharFormat comment;
  comment.setForeground(QColor(Qt::darkGreen));
  comment.setFontItalic(true);
  // Quoted texts go second, so a key word inside quotes, as in 'select', ends up dark red instead
  // of bold blue.
  for (auto [pattern, format] : {std::pair{&keywords_, &keyword}, std::pair{&quoted_, &quoted}}) {
    for (auto it = pattern->globalMatch(text); it.hasNext();) {
      const QRegularExpressionMatch match = it.next();
      setFormat(static_cast<int>(match.capturedStart()), static_cast<int>(match.capturedLength()),
                *format);
    }
  }
  const QRegularExpressionMatch match = comment_.match(text);
  // A "--" or "#" whose first character already has the quoted colour lies inside a quote and is
  // left alone; only the first such marker in the block is tried.
  if (match.hasMatch() &&
      format(static_cast<int>(match.capturedStart())).foreground() != quoted.foreground()) {
    setFormat(static_cast<int>(match.capturedStart()), static_cast<int>(match.capturedLength()),
              comment);
  }
}

}  // namespace ferrox

#pragma once

#include <QRegularExpression>
#include <QSyntaxHighlighter>

class QTextDocument;

namespace ferrox {

/// Colours SQL text: key words, quoted texts and comments.
class TSqlHighlighter : public QSyntaxHighlighter {
  Q_OBJECT

 public:
  explicit TSqlHighlighter(QTextDocument* document);

 protected:
  void highlightBlock(const QString& text) override;

 private:
  QRegularExpression keywords_;
  QRegularExpression quoted_;
  QRegularExpression comment_;
};

}  // namespace ferrox

#pragma once

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

namespace ferrox {

/// Colours SQL text: key words, quoted texts, numbers and comments.
class TSqlHighlighter : public QSyntaxHighlighter {
  Q_OBJECT

 public:
  explicit TSqlHighlighter(QTextDocument* document);

 protected:
  void highlightBlock(const QString& text) override;

 private:
  QTextCharFormat keyword_, string_, number_, comment_;
};

}  // namespace ferrox

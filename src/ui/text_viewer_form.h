#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace ferrox {

/// Shows a text that is too long for a grid cell (caption "Text").
class TTextViewerForm : public QDialog {
  Q_OBJECT

 public:
  explicit TTextViewerForm(QWidget* parent = nullptr);
  /// Puts the text into memLog and shows it modally.
  void ShowText(const QString& text);
  QString Text() const;

 private:
  QPlainTextEdit* memLog_;
};

}  // namespace ferrox

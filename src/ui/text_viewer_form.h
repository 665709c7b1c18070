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
  /// Shows a file's text modally, captioned with its path; a file that cannot be read is
  /// shown as an error naming it.
  static void ShowFile(QWidget* parent, const QString& path);

 private:
  QPlainTextEdit* memLog_;
};

}  // namespace ferrox

#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace ferrox {

/// Shows the program's debug log (caption "Log").
class TLogViewerForm : public QDialog {
  Q_OBJECT

 public:
  /// Fills memLog with what the debug log holds now.
  explicit TLogViewerForm(QWidget* parent = nullptr);

 private:
  QPlainTextEdit* memLog_;
};

/// Shows the debug log modally.
void ShowLogViewer(QWidget* parent);

}  // namespace ferrox

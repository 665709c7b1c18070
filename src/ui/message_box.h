#pragma once

#include <QString>

class QWidget;

namespace ferrox {

/// Every message box of the window goes through this interface, so tests can answer and read
/// them instead of a modal box that waits for a click.
class TMessageBoxes {
 public:
  virtual ~TMessageBoxes() = default;
  virtual void Information(QWidget* parent, const QString& title, const QString& text);
  virtual void Warning(QWidget* parent, const QString& title, const QString& text);
  virtual void Error(QWidget* parent, const QString& title, const QString& text);
  /// OK/Cancel question; true for OK.
  virtual bool Confirm(QWidget* parent, const QString& title, const QString& text);
  /// Yes/No question; true for Yes.
  virtual bool Question(QWidget* parent, const QString& title, const QString& text);
};

/// The message boxes in use: real ones unless a test installed its own.
TMessageBoxes& Messages();
/// Installs replacement boxes (not owned); nullptr restores the real ones.
void SetMessages(TMessageBoxes* boxes);

/// The product name used as the title of plain messages.
inline const char* kProductTitle = "MysqlFerrox";

}  // namespace ferrox

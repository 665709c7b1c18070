#pragma once

#include <QString>

class QWidget;

namespace ferrox {

/// What a file chooser asks: its caption, where it starts (a folder, or a file to preselect),
/// the name filters ("Sql file (*.sql);;All files (*)") and the suffix a typed name without
/// one gets. Every member has a default, so a chooser names only what it sets.
struct TFileQuestion {
  QString Caption = {};
  QString StartPath = {};
  QString Filter = {};
  QString DefaultSuffix = {};
};

/// Every file chooser of the window goes through this interface, so tests can answer it
/// instead of a modal dialog that waits for a click. Each returns the chosen path, or an
/// empty string when the user cancelled.
class TFileDialogs {
 public:
  virtual ~TFileDialogs() = default;
  /// An existing file to read.
  virtual QString OpenFileName(QWidget* parent, const TFileQuestion& question);
  /// A file to write; it may not exist yet.
  virtual QString SaveFileName(QWidget* parent, const TFileQuestion& question);
};

/// The file choosers in use: real dialogs unless a test installed its own.
TFileDialogs& FileDialogs();
/// Installs replacement choosers (not owned); nullptr restores the real dialogs.
void SetFileDialogs(TFileDialogs* dialogs);

}  // namespace ferrox

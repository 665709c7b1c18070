#pragma once

#include <QDialog>

class QPlainTextEdit;
class QWidget;

namespace ferrox {

/// "Database Information": the type and server version of each connected side.
class TDBInfoDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TDBInfoDlg(QWidget* parent = nullptr);

  /// Reads both sides' descriptions again; a side not connected is left out.
  void Fill();
  /// Puts the whole text on the clipboard.
  void Copy();

 private:
  QPlainTextEdit* memInfo_;
};

/// Shows the database information modally (the main window's "Database Information").
void ShowDBInfo(QWidget* parent);

}  // namespace ferrox

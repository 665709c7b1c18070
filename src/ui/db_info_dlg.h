#pragma once

#include <QDialog>
#include <atomic>
#include <memory>
#include <string>

class QPlainTextEdit;
class QWidget;

namespace ferrox {

class TDBObjectFactory;

/// "Database Information": for each connected side its type, server version, where and as
/// whom it is logged on, the current schema, the server's character set and collation and the
/// encryption of the session. What needs the server is read off the UI thread.
class TDBInfoDlg : public QDialog {
  Q_OBJECT

 public:
  explicit TDBInfoDlg(QWidget* parent = nullptr);
  /// Waits for a reading still running, since it works on the sides' connections.
  ~TDBInfoDlg() override;

  /// Reads both sides' descriptions again; a side not connected is left out. Filled tells when
  /// the text is in place.
  void Fill();
  /// Whether a Fill is still reading.
  bool Filling() const { return filling_; }
  /// Puts the whole text on the clipboard.
  void Copy();

 signals:
  void Filled();

 private:
  QPlainTextEdit* memInfo_;
  bool filling_ = false;
  /// Receives the reading's result; gone once the dialog is going away.
  std::unique_ptr<QObject> readContext_;
  /// Set while the reading runs; shared with it.
  std::shared_ptr<std::atomic<bool>> reading_;
};

/// The description lines of an open side: "DB Type", "Version", "Host", "Port", "User",
/// "Database" (the session's current schema, "(none)" without one), "Character Set" and
/// "Collation" (the server's), "Encryption" (the session's TLS version and cipher, or "none").
/// Runs statements on the side's connection; empty when it is not connected.
std::string DescribeDBSide(TDBObjectFactory* factory);

/// Shows the database information modally (the main window's "Database Information").
void ShowDBInfo(QWidget* parent);

}  // namespace ferrox

#pragma once

#include <string>

#include <QDialog>

class QLabel;
class QLineEdit;

namespace ferrox {

class TBatchFileCreator;
class TTaskSession;

/// The outcome of checking the name typed into the Save Session dialog.
struct TSessionFileCheck {
  std::string FileName;  ///< the name as it will be saved (folder and extension completed)
  std::string Error;     ///< empty when the file can be written
};

/// Completes and checks a typed session file name: a bare name (no folder) has its blanks
/// replaced by "_" and goes into the documents folder's "MysqlFerrox" subfolder; a name without
/// extension gets defaultExt. A file that does not exist yet is created and removed again to
/// prove it can be written.
TSessionFileCheck CheckSessionFileName(const std::string& typed, const std::string& defaultExt);

/// "Save Session": the file name, what the session copies, and whether a batch file follows.
class TSessionSaveDlg : public QDialog {
  Q_OBJECT

 public:
  TSessionSaveDlg(const TTaskSession& session, QWidget* parent = nullptr);

  std::string FileName() const;
  bool BatchFileWanted() const { return batchFileWanted_; }

 private:
  void Browse();
  void Accept(bool batchFileWanted);

  const TTaskSession& session_;
  QLineEdit* edtFileName_ = nullptr;
  bool batchFileWanted_ = false;
};

/// Asks about and saves one session.
class TSessionSaver {
 public:
  explicit TSessionSaver(TTaskSession& session) : session_(session) {}

  /// True when the session has something in it, differs from its file, and the user answers
  /// Yes to "Save changed session now?".
  bool AskSave();
  /// The Save Session dialog; on OK the session is saved to the chosen file.
  bool ShowSaveDialog();
  bool BatchFileWanted() const { return batchFileWanted_; }

 private:
  TTaskSession& session_;
  bool batchFileWanted_ = false;
};

/// Saving sessions from the window, with the batch file that may follow.
class TSessionManager {
 public:
  /// creator may be null (no batch files then).
  explicit TSessionManager(TBatchFileCreator* creator) : creator_(creator) {}
  /// The manager of the running application.
  static TSessionManager ForApplication();

  bool SaveIfWanted(TTaskSession& session);
  /// The Save Session dialog, then the batch file dialog when asked for; whether the session's
  /// file exists afterwards.
  bool SaveAs(TTaskSession& session);

 private:
  TBatchFileCreator* creator_;
};

}  // namespace ferrox

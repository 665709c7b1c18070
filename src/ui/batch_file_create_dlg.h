#pragma once

#include <QDialog>
#include <memory>

#include "batch/batch_file_creator.h"

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace ferrox {

class TTaskListForm;

/// "Create Batch File": the session, log and batch file of a script that runs a saved session
/// without the window. "OK" writes the script and shows it in the program's text viewer; "Create &
/// Schedule Task" writes it and hands it to the task list's new-task wizard. The task list is
/// made with the dialog, so its list is loaded by the time the wizard runs.
class TBatchFileCreateDlg : public QDialog, public TBatchFileCreateDialog {
  Q_OBJECT

 public:
  explicit TBatchFileCreateDlg(QWidget* parent = nullptr);
  ~TBatchFileCreateDlg() override;

  bool Execute(TBatchFileCreator& creator, TBatchOptions& options) override;
  /// Shows the options without running the dialog (Execute does this first).
  void Prepare(TBatchFileCreator& creator, TBatchOptions& options);
  TTaskListForm& TaskList() const { return *taskList_; }
  /// Whether "OK" or "Create & Schedule Task" wrote a batch file.
  bool Created() const { return created_; }

  void Ok();
  void CreateAndSchedule();

 protected:
  /// Where subclasses put what they show above the file fields.
  QVBoxLayout& HeadLayout() const { return *head_; }
  /// Shows what the options say beyond the file names.
  virtual void ShowOptions(TBatchOptions& options);

 private:
  QLineEdit* AddFileRow(QGridLayout& files, const char* name, const QString& caption, int row);
  void Browse(QLineEdit* edit);
  /// Copies the fields in and writes the files; false (after saying why) when nothing was
  /// written.
  bool WriteFiles();

  TBatchOptions* options_ = nullptr;
  bool created_ = false;
  QVBoxLayout* head_ = nullptr;
  QLabel* lblSessionFile_ = nullptr;
  QLineEdit* edtSessionFile_ = nullptr;
  QLineEdit* edtLogFile_ = nullptr;
  QLineEdit* edtReportFile_ = nullptr;
  QLineEdit* edtBatchFile_ = nullptr;
  std::unique_ptr<TTaskListForm> taskList_;
};

/// The batch file dialog of a converter between two databases: above the files, each side's
/// kind and its logon parameters with the password masked.
class TLogonBatchFileCreateDlg : public TBatchFileCreateDlg {
  Q_OBJECT

 public:
  explicit TLogonBatchFileCreateDlg(QWidget* parent = nullptr);

 protected:
  void ShowOptions(TBatchOptions& options) override;

 private:
  QLabel* lblSourceKind_ = nullptr;
  QLabel* lblSourceParams_ = nullptr;
  QLabel* lblTargetKind_ = nullptr;
  QLabel* lblTargetParams_ = nullptr;
};

}  // namespace ferrox

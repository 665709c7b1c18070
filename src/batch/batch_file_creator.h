#pragma once

#include <memory>
#include <string>

#include "base/rtti_util.h"
#include "batch/batch_options.h"

namespace ferrox {

class TBatchFileCreator;
class TDBLogonOption;

/// The "Create Batch File" dialog as the core sees it. The window registers its dialog classes
/// by name; the creator makes one per call and hands it the prepared options.
class TBatchFileCreateDialog : public TObject {
 public:
  /// Shows the dialog modally over options (file fields preset by the creator); its "OK" copies
  /// the fields in and calls options.Confirm(). Returns whether a batch file was created.
  virtual bool Execute(TBatchFileCreator& creator, TBatchOptions& options) = 0;
};

/// Makes batch files that run a saved session without the window: prepares the options (empty,
/// or derived from a session file) and lets the dialog class named by DialogClassName() finish
/// them. The connection options of both sides are not owned; either may be absent.
class TBatchFileCreator {
 public:
  /// exeName is the program the scripts start, by default the running executable.
  TBatchFileCreator(TDBLogonOption* sourceOptions, TDBLogonOption* targetOptions,
                    std::string exeName = TBatchOptions::GetExeName());
  virtual ~TBatchFileCreator();
  TBatchFileCreator(const TBatchFileCreator&) = delete;
  TBatchFileCreator& operator=(const TBatchFileCreator&) = delete;

  /// "task" (any case) makes the session file a task file: its label reads "Task File" and it
  /// is passed as "task". Empty in this product.
  std::string KindWord;

  TDBLogonOption* SourceOptions() const { return sourceOptions_; }
  TDBLogonOption* TargetOptions() const { return targetOptions_; }
  const std::string& ExeName() const { return exeName_; }

  /// Opens the dialog with empty file fields; returns whether a batch file was created.
  bool CreateBatchFile();
  /// Opens the dialog with the session file set and the log and batch files derived from it.
  bool CreateBatchFile(const std::string& sessionFile);

  /// Options with empty file fields, the session parameter chosen by KindWord.
  std::unique_ptr<TBatchOptions> NewBatchOptions() const;
  /// Options preset from a session file: the log file and batch file are the same name with
  /// ".log" and ".sh".
  std::unique_ptr<TBatchOptions> NewBatchOptions(const std::string& sessionFile) const;

  /// Whether KindWord is "task" in any case.
  bool IsTaskKind() const;
  /// The label of the session file field: "Session File", or "Task File" for tasks.
  std::string SessionFileLabel() const;

 protected:
  /// The options class of this creator, with nothing but the program and connections set.
  virtual std::unique_ptr<TBatchOptions> CreateOptions() const = 0;
  /// The qualified class name of the dialog, a TBatchFileCreateDialog.
  virtual std::string DialogClassName() const = 0;

 private:
  bool ShowDialog(TBatchOptions& options);

  TDBLogonOption* sourceOptions_;
  TDBLogonOption* targetOptions_;
  std::string exeName_;
};

/// The batch file creator of a converter between two databases: its batch files also write both
/// sides' logons into the session file (TLogonBatchOptions). The application owns one, made at
/// start with the connection options of the two sides' logon handlers.
class TLogonBatchFileCreator : public TBatchFileCreator {
 public:
  using TBatchFileCreator::TBatchFileCreator;

 protected:
  std::unique_ptr<TBatchOptions> CreateOptions() const override;
  /// "ULogonBatchFileCreateDlg.TLogonBatchFileCreateDlg".
  std::string DialogClassName() const override;
};

}  // namespace ferrox

#pragma once

#include <string>

namespace ferrox {

class TDBLogonOption;

/// The extension of a batch file: a POSIX shell script takes the place of a Windows ".bat".
inline constexpr const char* kBatchFileExt = ".sh";

/// fileName with its extension (the part from the last "." of the last name component) replaced
/// by ext, or ext appended when the name has none. Dots in folder names are left alone.
std::string ChangeFileExt(const std::string& fileName, const std::string& ext);

/// value enclosed in double quotes with \, ", $ and ` escaped by a backslash, so a POSIX shell
/// takes every character literally and hands the value on as one word.
std::string ShellDoubleQuote(const std::string& value);

/// The report file a batch script's command line passes as report= (in the double quotes the
/// script writer uses, or as a bare word); empty when the file is no script, cannot be read or
/// names no report.
std::string ScriptReportFile(const std::string& scriptFile);

/// Whether the "OK" of a batch file dialog created the file, and the text to show either way.
struct TBatchFileOutcome {
  bool Created = false;
  /// The validation message when nothing was created, else "File <batch file> Created.".
  std::string Message;
};

/// What a batch file runs: a session file, the log file of its run and the script that starts
/// the program on both. The script is a shell script, "#!/bin/sh" and one command line that
/// passes `SessionParamName`="<session file>" and logfile="<log file>" to the program.
class TBatchOptions {
 public:
  /// exeName is the program the script starts, by default the running executable.
  explicit TBatchOptions(std::string exeName = GetExeName());
  virtual ~TBatchOptions();

  /// The parameter the session file is passed as ("session", "task" for task files).
  std::string SessionParamName = "session";
  std::string SessionFile;
  std::string LogFile;
  /// The JSON report of each run (passed as report=); empty: the script asks for none.
  std::string ReportFile;
  std::string BatchFile;
  /// The message of the last failed Validate, for the caller to show.
  std::string ErrorMessage;
  /// Absolute path of the program the script starts.
  std::string ExeName;

  /// Session, log and batch file must be named; otherwise ErrorMessage names the first missing.
  virtual bool Validate();
  /// Writes the batch file (and whatever else the run needs). Failures to write throw
  /// ferrox::Error naming the file.
  virtual void CreateBatchFile() = 0;

  /// The full path of the running executable. Throws ferrox::Error when it cannot be found.
  static std::string GetExeName();

  /// Sets the session file and derives the others from it: the same name with ".log" for the
  /// log file, ".json" for the report and ".sh" for the batch file.
  void AssignSessionFile(const std::string& sessionFile);
  /// `"<exe>"  <SessionParamName>="<session file>" logfile="<log file>"` and, when a report is
  /// named, ` report="<report file>"`; every value quoted so that the shell takes it literally
  /// whatever characters the names hold.
  std::string GetCommandLine() const;
  /// The whole script: "#!/bin/sh", the command line, each followed by a line break.
  std::string GetBatchFileText() const;
  /// What the dialog's "OK" does once the fields are copied in: Validate, and when that
  /// succeeds CreateBatchFile.
  TBatchFileOutcome Confirm();

 protected:
  /// Writes GetBatchFileText() to BatchFile (replacing it) and makes it executable (0755).
  void WriteBatchFile() const;
};

/// Batch options that also make the session file carry both sides' logons: the run started by
/// the script has no logon parameters and logs on from the session file's "SourceDB" and
/// "TargetDB" sections. The connection options are not owned; either may be absent.
class TLogonBatchOptions : public TBatchOptions {
 public:
  TLogonBatchOptions(TDBLogonOption* sourceOptions, TDBLogonOption* targetOptions,
                     std::string exeName = GetExeName());

  TDBLogonOption* SourceOptions() const { return sourceOptions_; }
  TDBLogonOption* TargetOptions() const { return targetOptions_; }

  /// The connection options of each present side must be valid (their message is taken), then
  /// the file names as in TBatchOptions.
  bool Validate() override;
  /// Writes the source logon as section "SourceDB" and the target logon as "TargetDB" of the
  /// session file (each replacing a section of that name; the password ciphered), then the
  /// script. Because the session file then holds a password that the program can decipher, its
  /// group and other permission bits are removed.
  void CreateBatchFile() override;

  /// The side's kind ("Mysql"); empty when the side is absent.
  std::string GetSourceKind() const;
  std::string GetTargetKind() const;
  /// The side's command-line parameters with the password masked; empty when absent.
  std::string GetSourceParams() const;
  std::string GetTargetParams() const;
  /// The kind followed by " (Source DB)" / " (Target DB)"; empty when the kind is.
  std::string GetSourceTitle() const;
  std::string GetTargetTitle() const;

  /// text with the value of its first password parameter (password="..." outside any quoted
  /// value, e.g. mysql_password="...") replaced by six asterisks; the text unchanged when it has
  /// none. Escaped quotes inside the value are part of it, so no piece of it is left behind.
  static std::string MaskPassword(const std::string& text);

 private:
  TDBLogonOption* sourceOptions_;
  TDBLogonOption* targetOptions_;
};

}  // namespace ferrox

#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "app/run_report.h"
#include "app/terminal_progress.h"
#include "base/cmd_line_params.h"
#include "engine/outputer.h"
#include "log/log_appender.h"

namespace ferrox {

class TConvertSession;
class TConvertSessionObjectFactory;
class TDBObjectFactory;
class TLogger;

/// Writes "[" + time + "] " + line to a stream (standard error), so a run started at a terminal
/// without a "logfile" still tells the user what happens.
class TStreamLogAppender : public TLogAppender {
 public:
  explicit TStreamLogAppender(std::ostream& stream) : stream_(stream) {}
  void Append(const std::string& line) override;
  /// The progress line on the same terminal, erased before a line is written (may be null).
  void SetProgress(TTerminalProgress* progress) { progress_ = progress; }

 private:
  std::ostream& stream_;
  TTerminalProgress* progress_ = nullptr;
};

/// Passes the warnings and errors of another logger (a settings store that cannot be written, a
/// value cut short, a table that could not be created, why an item stopped) on to the command
/// line's logger, leaving its debug lines behind.
class TEngineLogRelay : public TLogAppender {
 public:
  explicit TEngineLogRelay(TLogger& target);
  void Append(const std::string& line) override;

 private:
  TLogger& target_;
};

/// The command line's outputer when there is no log file: every message goes to a stream
/// (standard error) as well as wherever the log outputer sends it; on a terminal the item's
/// progress shows on one line.
class TEchoLogConvertOutputer : public TLogConvertOutputer {
 public:
  explicit TEchoLogConvertOutputer(std::ostream& stream, TTerminalProgress* progress = nullptr)
      : stream_(stream), progress_(progress) {}
  void Output(const std::string& text) override;
  void OnConvertStart(TConvertStatus& status) override;
  void OnRowDone(TConvertStatus& status) override;

 private:
  std::ostream& stream_;
  TTerminalProgress* progress_;
};

/// Runs the process's arguments without a window, writing its progress to the "cmdline"
/// logger (and the file named by "logfile").
class TCmdLineProcessor {
 public:
  explicit TCmdLineProcessor(TConvertSessionObjectFactory& sessionObjectFactory);
  virtual ~TCmdLineProcessor();

  /// Parses the arguments and runs the commands; returns the process exit status. "--help" or
  /// "-h" prints the usage text instead, "--version" the version. An unknown parameter name or
  /// a word without "=" ends the run with the usage text on standard error and status 2.
  int Run(const std::vector<std::string>& arguments);

 protected:
  /// Runs what the parameters ask for; returns the exit status.
  virtual int RunCommands() = 0;
  TLogger& Log() const { return *logger_; }
  const TCmdLineParams& Params() const { return *params_; }
  /// The progress line when standard error is a terminal and no log file is written; else null.
  TTerminalProgress* Progress() const { return progress_.get(); }
  /// The account of this run, written at its end to ReportFile() when one is named.
  TRunReport& Report() { return report_; }
  void SetReportFile(std::string fileName) { reportFile_ = std::move(fileName); }

  TConvertSessionObjectFactory& sessionObjectFactory_;
  std::string logFileName_;

 private:
  bool ParseParams(const std::vector<std::string>& arguments);
  /// After SIGTERM or SIGINT: the log's last line says the run was stopped, and the status is
  /// a failure whatever the commands returned.
  int StoppedBySignal(int status);
  /// Writes the report when one is asked for; a report that cannot be written is an error in
  /// the log and turns a success into a failure. Returns the final exit status.
  int FinishReport(int status);

  std::unique_ptr<TCmdLineParams> params_;
  TLogger* logger_;
  std::unique_ptr<TFileLogAppender> fileAppender_;
  /// Echoes the log to standard error when no "logfile" is given.
  std::unique_ptr<TStreamLogAppender> echoAppender_;
  std::unique_ptr<TTerminalProgress> progress_;
  /// Brings the "Global" logger's warnings into the run's log.
  std::unique_ptr<TEngineLogRelay> engineLogRelay_;
  TRunReport report_;
  std::string reportFile_;
};

/// The command line of a converter between two databases: sessions, workspaces and SQL files.
/// Both sides log on once (from the logon parameters or the session file's "SourceDB" and
/// "TargetDB" sections) before anything runs.
class TDBConvertCmdLineProcessor : public TCmdLineProcessor {
 public:
  TDBConvertCmdLineProcessor(TConvertSessionObjectFactory& sessionObjectFactory,
                             TDBObjectFactory* sourceFactory, TDBObjectFactory* destFactory);

 protected:
  int RunCommands() override;

 private:
  bool LogonSides();
  /// One side's logon from the command line's parameters or the session's section; false (and
  /// logged) when there is none to log on with or the logon fails without an error.
  bool LogonSource(bool fromParams, bool shared);
  bool LogonTarget(bool fromParams);
  /// Logs the server the side reached as it reports itself and keeps it for the report.
  void NoteServer(const std::string& side, TDBObjectFactory& factory, bool alsoTarget);
  bool HasLogonParams() const;
  bool HasSection(const std::string& name) const;
  /// The exit status of running the file (success, or the failure it met).
  int RunSession(const std::string& sessionFile);
  int RunWorkspace(const std::string& workspaceFile);
  int RunSqlFile(const std::string& sqlFile, const std::string& mode);
  /// Reads threads=, bulk=, verify=, resume= and accept_rounding=; what is wrong with them,
  /// empty when they are usable.
  std::string ReadWriteOverrides();
  /// Reads objects= and definer=; what is wrong with them, empty when they are usable.
  std::string ReadObjectOverrides();
  /// Logs the message, shows it and the usage text on standard error; the exit status.
  int UnusableArguments(const std::string& message);

  TDBObjectFactory* sourceFactory_;
  TDBObjectFactory* destFactory_;
  std::string sessionFile_;
  /// threads= (0: as the session says) and bulk= (-1: as the session says).
  int threads_ = 0;
  int bulk_ = -1;
  /// verify=, resume= and accept_rounding= (-1: as the session says).
  int verify_ = -1;
  int resume_ = -1;
  int acceptRounding_ = -1;
  /// fail_on_empty= (-1: as the session says).
  int failOnEmpty_ = -1;
  /// objects= and definer= as given (empty: as the session says).
  std::string objects_;
  std::string definer_;
  /// diff= and compare= (-1: as the session says).
  int differencesOnly_ = -1;
  int compareOnly_ = -1;
};

/// Runs one session file unattended: loads it, runs every item, reports to the log file.
class TConvertSessionCmdHandler {
 public:
  explicit TConvertSessionCmdHandler(TConvertSessionObjectFactory& factory) : factory_(factory) {}
  /// Write settings that replace the session file's (threads 0 and bulk -1 keep them).
  void OverrideWriteSettings(int threads, int bulk) {
    threads_ = threads;
    bulk_ = bulk;
  }
  /// Verify, Resume and AcceptRounding that replace the session file's (-1 keeps them).
  void OverrideChecks(int verify, int resume, int acceptRounding) {
    verify_ = verify;
    resume_ = resume;
    acceptRounding_ = acceptRounding;
  }
  /// FailOnEmpty that replaces the session file's (-1 keeps it).
  void OverrideFailOnEmpty(int failOnEmpty) { failOnEmpty_ = failOnEmpty; }
  /// The schema objects and DEFINER choice that replace the session file's (hasObjects false
  /// and an empty definer keep them).
  void OverrideObjects(bool hasObjects, const std::string& objects, const std::string& definer) {
    hasObjects_ = hasObjects;
    objects_ = objects;
    definer_ = definer;
  }
  /// DifferencesOnly and CompareOnly that replace the session file's (-1 keeps them).
  void OverrideSync(int differencesOnly, int compareOnly) {
    differencesOnly_ = differencesOnly;
    compareOnly_ = compareOnly;
  }
  /// Where the items' progress shows (may be null: nowhere).
  void SetProgress(TTerminalProgress* progress) { progress_ = progress; }
  /// The report that receives what each item did (may be null).
  void SetReport(TRunReport* report) { report_ = report; }
  /// True when every item copied completely. Without a log file the copy's messages are
  /// echoed to standard error.
  bool Run(const std::string& sessionFile, const std::string& logFile);

 private:
  TConvertSessionObjectFactory& factory_;
  int threads_ = 0;
  int bulk_ = -1;
  int verify_ = -1;
  int resume_ = -1;
  int acceptRounding_ = -1;
  int failOnEmpty_ = -1;
  int differencesOnly_ = -1;
  int compareOnly_ = -1;
  TTerminalProgress* progress_ = nullptr;
  TRunReport* report_ = nullptr;
  bool hasObjects_ = false;
  std::string objects_;
  std::string definer_;

  /// Raises an error when objects= or definer= is given for a session without a target schema.
  void ApplyObjectOverrides(TConvertSession& session) const;
};

/// The usage text printed by --help and for unusable arguments.
std::string UsageText();

/// "mysqlferrox " + the program's version + line break, printed by --version.
std::string VersionText();

/// Whether name (in any case) is a parameter the command line reads.
bool IsKnownParameter(const std::string& name);

}  // namespace ferrox

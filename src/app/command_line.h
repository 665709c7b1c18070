#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "base/cmd_line_params.h"
#include "engine/outputer.h"
#include "log/log_appender.h"

namespace ferrox {

class TConvertSessionObjectFactory;
class TDBObjectFactory;
class TLogger;

/// Writes "[" + time + "] " + line to a stream (standard error), so a run started at a terminal
/// without a "logfile" still tells the user what happens.
class TStreamLogAppender : public TLogAppender {
 public:
  explicit TStreamLogAppender(std::ostream& stream) : stream_(stream) {}
  void Append(const std::string& line) override;

 private:
  std::ostream& stream_;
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
/// (standard error) as well as wherever the log outputer sends it.
class TEchoLogConvertOutputer : public TLogConvertOutputer {
 public:
  explicit TEchoLogConvertOutputer(std::ostream& stream) : stream_(stream) {}
  void Output(const std::string& text) override;

 private:
  std::ostream& stream_;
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

  TConvertSessionObjectFactory& sessionObjectFactory_;
  std::string logFileName_;

 private:
  bool ParseParams(const std::vector<std::string>& arguments);

  std::unique_ptr<TCmdLineParams> params_;
  TLogger* logger_;
  std::unique_ptr<TFileLogAppender> fileAppender_;
  /// Echoes the log to standard error when no "logfile" is given.
  std::unique_ptr<TStreamLogAppender> echoAppender_;
  /// Brings the "Global" logger's warnings into the run's log.
  std::unique_ptr<TEngineLogRelay> engineLogRelay_;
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
  bool HasLogonParams() const;
  bool HasSection(const std::string& name) const;
  /// The exit status of running the file (success, or the failure it met).
  int RunSession(const std::string& sessionFile);
  int RunWorkspace(const std::string& workspaceFile);
  int RunSqlFile(const std::string& sqlFile, const std::string& mode);

  TDBObjectFactory* sourceFactory_;
  TDBObjectFactory* destFactory_;
  std::string sessionFile_;
};

/// Runs one session file unattended: loads it, runs every item, reports to the log file.
class TConvertSessionCmdHandler {
 public:
  explicit TConvertSessionCmdHandler(TConvertSessionObjectFactory& factory) : factory_(factory) {}
  /// True when every item copied completely. Without a log file the copy's messages are
  /// echoed to standard error.
  bool Run(const std::string& sessionFile, const std::string& logFile);

 private:
  TConvertSessionObjectFactory& factory_;
};

/// The usage text printed by --help and for unusable arguments.
std::string UsageText();

/// "mysqlferrox " + the program's version + line break, printed by --version.
std::string VersionText();

/// Whether name (in any case) is a parameter the command line reads.
bool IsKnownParameter(const std::string& name);

}  // namespace ferrox

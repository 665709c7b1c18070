#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ferrox {

class TConvertSessionObjectFactory;
class TFileLogAppender;
class TLogger;

/// The process arguments as name=value entries; names found case-insensitively, the first
/// entry winning, values trimmed. Entries without "=" are kept but never read.
class TCmdLineParams {
 public:
  explicit TCmdLineParams(std::vector<std::string> arguments);
  /// The trimmed value of the first entry named name; empty when absent.
  std::string Value(const std::string& name) const;
  bool Has(const std::string& name) const;
  const std::vector<std::string>& Entries() const { return entries_; }

 private:
  std::vector<std::string> entries_;
};

/// Runs the process's arguments without a window, writing its progress to the "cmdline"
/// logger (and the file named by "logfile").
class TCmdLineProcessor {
 public:
  explicit TCmdLineProcessor(TConvertSessionObjectFactory& sessionObjectFactory);
  virtual ~TCmdLineProcessor();

  /// Parses the arguments and runs the commands; returns the process exit status.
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
};

/// The command line of a converter between two databases: sessions, workspaces and SQL files.
class TDBConvertCmdLineProcessor : public TCmdLineProcessor {
 public:
  using TCmdLineProcessor::TCmdLineProcessor;

 protected:
  int RunCommands() override;
};

/// The usage text printed by --help and for unusable arguments.
std::string UsageText();

}  // namespace ferrox

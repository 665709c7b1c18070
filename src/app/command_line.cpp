#include "app/command_line.h"

#include <iostream>

#include "app/app.h"
#include "log/log.h"
#include "log/log_appender.h"
#include "options/name_value_list.h"
#include "options/option_text.h"

namespace ferrox {

TCmdLineParams::TCmdLineParams(std::vector<std::string> arguments)
    : entries_(std::move(arguments)) {}

std::string TCmdLineParams::Value(const std::string& name) const {
  for (const auto& entry : entries_) {
    auto eq = entry.find('=');
    if (eq != std::string::npos && SameText(entry.substr(0, eq), name)) {
      return Trim(entry.substr(eq + 1));
    }
  }
  return "";
}

bool TCmdLineParams::Has(const std::string& name) const {
  for (const auto& entry : entries_) {
    auto eq = entry.find('=');
    if (eq != std::string::npos && SameText(entry.substr(0, eq), name)) return true;
  }
  return false;
}

TCmdLineProcessor::TCmdLineProcessor(TConvertSessionObjectFactory& sessionObjectFactory)
    : sessionObjectFactory_(sessionObjectFactory), logger_(&GetLogger("cmdline")) {}

TCmdLineProcessor::~TCmdLineProcessor() {
  if (fileAppender_) logger_->RemoveAppender(fileAppender_.get());
}

bool TCmdLineProcessor::ParseParams(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return false;
  params_ = std::make_unique<TCmdLineParams>(arguments);
  logFileName_ = params_->Value("logfile");
  fileAppender_ = std::make_unique<TFileLogAppender>(logFileName_);
  fileAppender_->SetThresholdInfo();
  logger_->AddAppender(fileAppender_.get());
  return true;
}

int TCmdLineProcessor::Run(const std::vector<std::string>& arguments) {
  if (!arguments.empty() && (arguments[0] == "--help" || arguments[0] == "-h")) {
    std::cout << UsageText();
    return kExitSuccess;
  }
  if (!ParseParams(arguments)) return kExitUsage;
  try {
    return RunCommands();
  } catch (const std::exception& error) {
    logger_->Error(error.what());
    return kExitFailure;
  }
}

int TDBConvertCmdLineProcessor::RunCommands() {
  const bool hasCommand = !Params().Value("session").empty() ||
                          !Params().Value("workspace").empty() ||
                          !Params().Value("source_sql").empty() ||
                          !Params().Value("dest_sql").empty() || !Params().Value("sql").empty();
  if (!hasCommand) {
    std::cerr << "mysqlferrox: nothing to run: give session=, workspace=, sql=, source_sql= or "
                 "dest_sql=\n\n"
              << UsageText();
    return kExitUsage;
  }
  const std::string message = "Running sessions and scripts is not available in this build.";
  Log().Error(message);
  std::cerr << "mysqlferrox: " << message << '\n';
  return kExitFailure;
}

std::string UsageText() {
  return "Usage: mysqlferrox [name=value ...]\n"
         "\n"
         "Without arguments the main window opens. With arguments the program runs without a\n"
         "window:\n"
         "  session=FILE        run the session file (.uld, .ulq, .ula, .uls)\n"
         "  workspace=FILE      run the session files listed in FILE, one per line\n"
         "  sql=FILE            run an SQL script on the source (else the target) database\n"
         "  source_sql=FILE     run an SQL script on the source database\n"
         "  dest_sql=FILE       run an SQL script on the target database\n"
         "  logfile=FILE        write the run's log to FILE\n"
         "  mysql_server=HOST mysql_port=PORT mysql_database=DB mysql_username=USER\n"
         "  mysql_password=PASSWORD mysql_unicode=1\n"
         "                      log on both sides with these values instead of the session\n"
         "                      file's [SourceDB] and [TargetDB] sections\n"
         "  --help, -h          print this text\n"
         "\n"
         "Exit status: 0 everything succeeded; 1 a logon, session load, script or item failed\n"
         "or copied only partly; 2 the arguments could not be used.\n"
         "\n"
         "Example:\n"
         "  mysqlferrox session=/home/me/Documents/MysqlFerrox/orders.uld "
         "logfile=/tmp/orders.log\n";
}

}  // namespace ferrox

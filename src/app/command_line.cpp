/*
 * Runs the converter without a window. TCmdLineProcessor::Run answers --help and --version and
 * refuses unknown parameter names. ParseParams then connects the "cmdline" logger to a log file,
 * or to standard error with a progress line on a terminal, and relays the "Global" logger's
 * warnings into it. TDBConvertCmdLineProcessor::RunCommands validates the overrides, logs on the
 * source and target sides once, and runs a workspace, one session or an SQL script. Each session
 * goes through TConvertSessionCmdHandler, which copies the command-line overrides into the
 * session's options and adds its item results to the report, and FinishReport writes the report
 * last and settles the exit status.
 */
#include "app/command_line.h"

#include <functional>
#include <future>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string_view>

#include "app/app.h"
#include "app/session_object_factory.h"
#include "base/global_store.h"
#include "base/my_ini_file.h"
#include "base/text.h"
#include "db/sql_executor.h"
#include "engine/convert_session.h"
#include "engine/convert_session_executor.h"
#include "engine/outputer.h"
#include "log/log.h"
#include "log/log_appender.h"
#include "logon/db_logon.h"
#include "logon/db_object_factory.h"
#include "logon/server_identity.h"
#include "options/convert_rows_select_options.h"
#include "options/n_item_set_options.h"
#include "options/schema_contain_options.h"
#include "options/schema_object_options.h"
#include "platform/stop_signal.h"
#include "platform/text_file.h"

namespace ferrox {
namespace {

/// Every parameter name the command line reads (compared without regard to case). Any other
/// name=value, and any word without "=", is refused before anything runs. The short logon
/// names are the ones TMysqlDBLogonOption::LoadFromParams falls back on.
constexpr std::string_view kParameterNames[] = {
    "session",
    "workspace",
    "source_sql",
    "dest_sql",
    "sql",
    "logfile",
    "mysql_server",
    "mysql_port",
    "mysql_database",
    "mysql_username",
    "mysql_password",
    "mysql_unicode",
    "server",
    "port",
    "database",
    "username",
    "password",
    "unicode",
    "threads",
    "bulk",
    "verify",
    "resume",
    "accept_rounding",
    "mysql_ssl_mode",
    "mysql_ssl_ca",
    "mysql_ssl_cert",
    "mysql_ssl_key",
    "mysql_ssl_cipher",
    "ssl_mode",
    "ssl_ca",
    "ssl_cert",
    "ssl_key",
    "ssl_cipher",
    "report",
    "fail_on_empty",
    "objects",
    "definer",
    "diff",
    "compare",
};

/// The first argument the command line does not know: its name, or the whole word when it has
/// no "="; nothing when every argument is known.
std::optional<std::string> FirstUnknownArgument(const std::vector<std::string>& arguments) {
  // Arguments are checked in order and the first unknown one ends the search, so "logfle=a
  // mysql_pasword=b" reports only "logfle".
  for (const auto& argument : arguments) {
    const auto eq = argument.find('=');
    // A bare word is refused whole; --help, -h and --version never get here because Run answers
    // them first.
    if (eq == std::string::npos) return argument;
    // Only the part before the first "=" is checked, so a value may itself hold "=". An argument
    // "=x" gives an empty name, which matches nothing and is reported as "".
    if (!IsKnownParameter(argument.substr(0, eq))) return argument.substr(0, eq);
  }
  return std::nullopt;
}

}  // namespace

// A linear scan with SameText, so "LogFile=..." is accepted as "logfile".
bool IsKnownParameter(const std::string& name) {
  for (const std::string_view known : kParameterNames) {
    if (SameText(name, std::string(known))) return true;
  }
  return false;
}

// The progress display is cleared first so the log line does not share the terminal row with it.
void TStreamLogAppender::Append(const std::string& line) {
  if (progress_) progress_->Clear();
  stream_ << "[" << FormatLogTimeNow() << "] " << line << std::endl;
}

// Echoes the text to the stream as TStreamLogAppender does, then passes it on to
// TLogConvertOutputer so its own logging still happens.
void TEchoLogConvertOutputer::Output(const std::string& text) {
  if (progress_) progress_->Clear();
  stream_ << "[" << FormatLogTimeNow() << "] " << text << std::endl;
  TLogConvertOutputer::Output(text);
}

// The base class sees the start first; the progress display then starts from the status's source
// description and total row count.
void TEchoLogConvertOutputer::OnConvertStart(TConvertStatus& status) {
  TLogConvertOutputer::OnConvertStart(status);
  if (progress_) {
    progress_->Start(status.SourceDescription, status.TotalRows, TTerminalProgress::TClock::now());
  }
}

// Only the progress display moves per row; no log line is written, so a large table does not flood
// the log.
void TEchoLogConvertOutputer::OnRowDone(TConvertStatus& status) {
  if (progress_) progress_->Update(status.ConvertedRows, TTerminalProgress::TClock::now());
}

// The Warn threshold keeps the engine's debug and info lines out of the run's log.
TEngineLogRelay::TEngineLogRelay(TLogger& target) : target_(target) {
  SetThreshold(TLogLevel::Warn);
}

// The level is recovered from the line's prefix, with Warn tried before Error. The prefix is
// stripped and the rest is logged again at that level on the target. A line with neither prefix is
// dropped.
void TEngineLogRelay::Append(const std::string& line) {
  for (const TLogLevel level : {TLogLevel::Warn, TLogLevel::Error}) {
    const std::string prefix = LevelPrefix(level);
    if (line.compare(0, prefix.size(), prefix) == 0) {
      target_.Log(level, line.substr(prefix.size()));
      return;
    }
  }
}

// Each processor logs to the shared "cmdline" logger; the report starts out with the program's
// version.
TCmdLineProcessor::TCmdLineProcessor(TConvertSessionObjectFactory& sessionObjectFactory)
    : sessionObjectFactory_(sessionObjectFactory),
      logger_(&GetLogger("cmdline")),
      report_(FERROX_VERSION) {}

// The loggers keep only raw pointers to the appenders, so each appender is detached before its
// unique_ptr frees it. Otherwise a later log call on "cmdline" or "Global" would reach a freed
// appender.
TCmdLineProcessor::~TCmdLineProcessor() {
  if (fileAppender_) logger_->RemoveAppender(fileAppender_.get());
  if (echoAppender_) logger_->RemoveAppender(echoAppender_.get());
  if (engineLogRelay_) GetLogger("Global").RemoveAppender(engineLogRelay_.get());
}

// Returns false only for an empty argument list, and then attaches no appender; the steps after it
// in Run rely on params_ being set once this returned true.
bool TCmdLineProcessor::ParseParams(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return false;
  params_ = std::make_unique<TCmdLineParams>(arguments);
  logFileName_ = params_->Value("logfile");
  // The file appender is attached whatever logfile= holds; with no log file, an echo to standard
  // error is added below.
  fileAppender_ = std::make_unique<TFileLogAppender>(logFileName_);
  fileAppender_->SetThresholdInfo();
  logger_->AddAppender(fileAppender_.get());
  if (logFileName_.empty()) {
    echoAppender_ = std::make_unique<TStreamLogAppender>(std::cerr);
    // A progress display is made only when standard error is a terminal, so a redirected or piped
    // standard error receives only whole log lines.
    if (StandardErrorIsTerminal()) {
      progress_ = std::make_unique<TTerminalProgress>(std::cerr);
      echoAppender_->SetProgress(progress_.get());
    }
    echoAppender_->SetThresholdInfo();
    logger_->AddAppender(echoAppender_.get());
  }
  // The engine's warnings (the server's warnings of an item, a settings store that cannot be
  // written) belong in the run's log too; its debug lines do not.
  engineLogRelay_ = std::make_unique<TEngineLogRelay>(*logger_);
  GetLogger("Global").AddAppender(engineLogRelay_.get());
  return true;
}

// The checks run in a fixed order: help wins over version, and both win over any other argument.
// So "session=a.uld --help" prints the usage and returns 0 without running anything.
int TCmdLineProcessor::Run(const std::vector<std::string>& arguments) {
  for (const auto& argument : arguments) {
    if (argument == "--help" || argument == "-h") {
      std::cout << UsageText();
      return kExitSuccess;
    }
  }
  for (const auto& argument : arguments) {
    if (argument == "--version") {
      std::cout << VersionText();
      return kExitSuccess;
    }
  }
  // A mistyped name ("logfle=", "mysql_pasword=") would otherwise be ignored beside a session
  // that then runs without what the user asked for. Only the name is shown: a value may be a
  // password.
  if (const auto unknown = FirstUnknownArgument(arguments)) {
    std::cerr << "mysqlferrox: unknown parameter \"" << *unknown << "\"\n\n" << UsageText();
    return kExitUsage;
  }
  // ParseParams fails only for an empty list, which returns 2.
  if (!ParseParams(arguments)) return kExitUsage;
  // Read before RunCommands so that a report is written even if the run throws; RunCommands may
  // still take the session's ReportFile when report= is absent.
  reportFile_ = params_->Value("report");
  // Starts as failure so that an exception from RunCommands leaves status 1.
  int status = kExitFailure;
  try {
    // A stop signal turns any status from RunCommands into 1, even a success.
    status = StoppedBySignal(RunCommands());
  } catch (const std::exception& error) {
    try {
      // Logging can itself throw when the log file cannot be written; the inner handler then falls
      // back to standard error.
      logger_->Error(error.what());
    } catch (const std::exception& logError) {
      // The log file itself cannot be written: the user must still learn why the run ended.
      std::cerr << "mysqlferrox: " << error.what() << "\n";
      // The second message is printed only when it differs, so one cause is not shown twice.
      if (std::string(logError.what()) != error.what()) {
        std::cerr << "mysqlferrox: " << logError.what() << "\n";
      }
    }
  }
  // Reached on every path after ParseParams, so the report covers failed and stopped runs too.
  return FinishReport(status);
}

// Without a report file the status passes unchanged. When the write succeeds the status is kept.
// When the write throws, success turns into failure and any other status is kept: 0 becomes 1, 1
// stays 1, 2 stays 2.
int TCmdLineProcessor::FinishReport(int status) {
  if (reportFile_.empty()) return status;
  const int finalStatus = status == kExitSuccess ? kExitFailure : status;
  try {
    // The report receives the run's status before any change caused by writing it.
    report_.Write(reportFile_, status);
    return status;
  } catch (const std::exception& error) {
    try {
      logger_->Error(error.what());
    } catch (const std::exception&) {
      std::cerr << "mysqlferrox: " << error.what() << "\n";
    }
  }
  return finalStatus;
}

// A signal number of 0 means no stop was asked for; otherwise the stop is logged by signal name
// and the run counts as failed.
int TCmdLineProcessor::StoppedBySignal(int status) {
  const int signalNumber = StopSignalNumber();
  if (signalNumber == 0) return status;
  logger_->Error("The run ended early: " + StopSignalName(signalNumber) + " asked it to stop.");
  return kExitFailure;
}

TDBConvertCmdLineProcessor::TDBConvertCmdLineProcessor(
    TConvertSessionObjectFactory& sessionObjectFactory, TDBObjectFactory* sourceFactory,
    TDBObjectFactory* destFactory)
    : TCmdLineProcessor(sessionObjectFactory),
      sourceFactory_(sourceFactory),
      destFactory_(destFactory) {}

// Returns the first problem as a message for UnusableArguments, or an empty string when every
// override is usable. An absent parameter leaves its member unchanged, so the session's own
// setting applies later.
std::string TDBConvertCmdLineProcessor::ReadWriteOverrides() {
  if (Params().Has("threads")) {
    const std::string text = Params().Value("threads");
    threads_ = TConvertMiscOptions::ParseWriteThreads(text);
    // ParseWriteThreads gives 0 for text it refuses, for example "threads=abc"; the message then
    // names the accepted range.
    if (threads_ == 0) {
      return "threads=" + text + ": give a number from 1 to " +
             std::to_string(TConvertMiscOptions::kMaxWriteThreads) + ".";
    }
  }
  if (Params().Has("bulk")) {
    const std::string text = Params().Value("bulk");
    // Only the exact texts "0" and "1" count; "true", "yes" or " 1" are refused.
    if (text != "0" && text != "1") {
      return "bulk=" + text + ": give 1 (rows in bulk where that is exact) or 0 (INSERT only).";
    }
    bulk_ = text == "1" ? 1 : 0;
  }
  // Each flag parameter is paired with the member it sets. The same 0/1 rule applies to all six,
  // and the first bad one stops the scan.
  for (auto [name, value] : {std::pair{"verify", &verify_},
                             {"resume", &resume_},
                             {"accept_rounding", &acceptRounding_},
                             {"fail_on_empty", &failOnEmpty_},
                             {"diff", &differencesOnly_},
                             {"compare", &compareOnly_}}) {
    if (!Params().Has(name)) continue;
    const std::string text = Params().Value(name);
    if (text != "0" && text != "1") {
      return std::string(name) + "=" + text + ": give 1 (on) or 0 (off).";
    }
    *value = text == "1" ? 1 : 0;
  }
  // Object kinds and definer are checked only after all the write and check overrides have passed.
  return ReadObjectOverrides();
}

std::string TDBConvertCmdLineProcessor::ReadObjectOverrides() {
  // probe exists only to validate the list; the list itself is applied to each session by
  // ApplyObjectOverrides.
  TSchemaObjectOptions probe;
  if (Params().Has("objects")) {
    objects_ = Params().Value("objects");
    // SetObjectList returns the kinds it does not know, and an empty string when all are known.
    if (const std::string unknown = probe.SetObjectList(objects_); !unknown.empty()) {
      return "objects=" + objects_ + ": unknown object kinds " + unknown +
             "; give views, routines, triggers and events, comma separated, or none.";
    }
  }
  if (Params().Has("definer")) {
    definer_ = Params().Value("definer");
    TDefinerChoice choice;
    // The choice is parsed into a local only to reject bad text early; the stored text is parsed
    // again for each session.
    if (!TSchemaObjectOptions::ParseDefiner(definer_, choice)) {
      return "definer=" + definer_ + ": give keep, current or auto.";
    }
  }
  return "";
}

// With a log file there is no echo appender, so the message is also written to standard error
// directly; without one, the log echo already shows it. The usage follows, and the status is 2.
int TDBConvertCmdLineProcessor::UnusableArguments(const std::string& message) {
  Log().Error(message);  // echoed to standard error when there is no log file
  if (!logFileName_.empty()) std::cerr << "mysqlferrox: " << message << "\n";
  std::cerr << "\n" << UsageText();
  return kExitUsage;
}

// Steps run in order: overrides are checked, the SQL file is chosen, the report name is settled,
// an empty request is refused, and then the sides log on before anything runs.
int TDBConvertCmdLineProcessor::RunCommands() {
  if (const std::string problem = ReadWriteOverrides(); !problem.empty()) {
    return UnusableArguments(problem);
  }
  sessionFile_ = Params().Value("session");
  const std::string workspaceFile = Params().Value("workspace");
  std::string sqlFile, sqlMode;
  // The first non-empty one wins in this order, so "source_sql=a.sql sql=b.sql" runs a.sql on the
  // source; an empty "source_sql=" is skipped.
  for (const auto& [name, mode] :
       {std::pair{"source_sql", "source"}, {"dest_sql", "dest"}, {"sql", "check"}}) {
    if (!Params().Value(name).empty()) {
      sqlFile = Params().Value(name);
      sqlMode = mode;
      break;
    }
  }
  // A session may name its report; report= on the command line wins.
  if (!Params().Has("report") && !sessionFile_.empty() &&
      std::filesystem::is_regular_file(sessionFile_)) {
    // The session's [Load] ReportFile is read only when report= is absent and the session file
    // exists.
    try {
      SetReportFile(TMyIniFile(ExpandFileName(sessionFile_)).ReadString("Load", "ReportFile", ""));
    } catch (const std::exception&) {
      // A file that cannot be read names no report; loading the session says what is wrong.
    }
  }
  // Logging on without anything to run would only hide a mistyped parameter.
  if (workspaceFile.empty() && sessionFile_.empty() && sqlFile.empty()) {
    // Refused before logging on, so a request with no work returns 2 without touching any server.
    return UnusableArguments(
        "nothing to run: give session=, workspace=, sql=, source_sql= or dest_sql=.");
  }
  // Logon happens once for the whole run; every session of a workspace uses these connections.
  if (!LogonSides()) return kExitFailure;
  // workspace= wins over session=, and session= wins over an SQL file. With workspace= and
  // session= both given, the session file still supplies the logon sections, but only the
  // workspace runs.
  if (!workspaceFile.empty()) return RunWorkspace(workspaceFile);
  if (!sessionFile_.empty()) return RunSession(sessionFile_);
  return RunSqlFile(sqlFile, sqlMode);
}

// Any parameter whose lower-cased name contains "database" or "server" (mysql_server, server,
// database, mysql_database) makes both sides log on from the command line. "mysql_port=3307" alone
// does not, so the session's sections are used.
bool TDBConvertCmdLineProcessor::HasLogonParams() const {
  for (const auto& entry : Params().Entries()) {
    const std::string name = LowerCase(entry.substr(0, entry.find('=')));
    // Entries without "=" are skipped; Run has already refused such words.
    if (entry.find('=') == std::string::npos) continue;
    if (name.find("database") != std::string::npos || name.find("server") != std::string::npos) {
      return true;
    }
  }
  return false;
}

// Reads the session file's section names on each call and compares them without regard to case;
// with no session file, every section counts as absent.
bool TDBConvertCmdLineProcessor::HasSection(const std::string& name) const {
  if (sessionFile_.empty()) return false;
  TMyIniFile ini(ExpandFileName(sessionFile_));
  for (const auto& section : ini.ReadSections()) {
    if (SameText(section, name)) return true;
  }
  return false;
}

// Command-line values win outright; otherwise [SourceDB] is used. When both sides share one
// factory, a session holding only [TargetDB] still logs on from it. The parameters go along with
// the section, so one such as mysql_ssl_mode can replace the section's value, as the usage text
// describes.
bool TDBConvertCmdLineProcessor::LogonSource(bool fromParams, bool shared) {
  if (fromParams) return sourceFactory_->GetLogon().LogonFromParams(Params());
  if (HasSection("SourceDB")) {
    return sourceFactory_->GetLogon().LogonFromIni(sessionFile_, "SourceDB", &Params());
  }
  if (shared && HasSection("TargetDB")) {
    return sourceFactory_->GetLogon().LogonFromIni(sessionFile_, "TargetDB", &Params());
  }
  Log().Error("Can not logon Source DB, no cmd params, no ini values.");
  return false;
}

// Same order as LogonSource without the shared fallback; LogonSides never calls it for a shared
// factory.
bool TDBConvertCmdLineProcessor::LogonTarget(bool fromParams) {
  if (fromParams) return destFactory_->GetLogon().LogonFromParams(Params());
  if (HasSection("TargetDB")) {
    return destFactory_->GetLogon().LogonFromIni(sessionFile_, "TargetDB", &Params());
  }
  Log().Error("Can not logon Target DB, no cmd params, no ini values.");
  return false;
}

bool TDBConvertCmdLineProcessor::LogonSides() {
  // Without any database factory there is nothing to log on to.
  if (!sourceFactory_ && !destFactory_) return true;
  const bool fromParams = HasLogonParams();
  // One factory for both sides means one connection: only the source side logs on, and it is noted
  // as the target too.
  const bool shared = sourceFactory_ == destFactory_;
  // Runs one side's logon; a failure is logged naming the side (both may name the same
  // database), so the caller only needs the outcome.
  const auto logon = [this](const std::string& side, const std::function<bool()>& connect) {
    // An exception is logged and turned into false, so an error in the source's thread reaches the
    // caller as a result rather than through the future.
    try {
      return connect();
    } catch (const std::exception& error) {
      Log().Error(error.what());
      Log().Error("The logon of the " + side + " side failed.");
      return false;
    }
  };
  const auto sourceSide = [&] {
    // A missing side counts as logged on.
    return !sourceFactory_ || logon("source", [&] { return LogonSource(fromParams, shared); });
  };
  const auto targetSide = [&] {
    // A shared factory skips the target's logon, because the source's logon covers it.
    return !destFactory_ || shared || logon("target", [&] { return LogonTarget(fromParams); });
  };
  // With two sides to log on, they do so at the same time: over a slow link each logon (TCP,
  // TLS, an SSH tunnel's key exchange and login) costs several round trips, and the second
  // need not wait for the first. The log names the servers in a fixed order once both are on.
  const bool bothSides = sourceFactory_ && destFactory_ && !shared;
  // With two separate sides, the source logs on in a new thread while this thread does the target.
  // Otherwise launch::deferred runs the source's logon inside get() on this thread, after
  // targetSide.
  std::future<bool> sourceLogon =
      std::async(bothSides ? std::launch::async : std::launch::deferred, sourceSide);
  const bool targetOn = targetSide();
  // get() waits for the source logon, so both outcomes are known before any server is noted.
  const bool sourceOn = sourceLogon.get();
  // Notes are written after both logons end, so "Source" always comes before "Target" in the log.
  if (sourceFactory_ && sourceOn) NoteServer("Source", *sourceFactory_, shared);
  // The target is noted only when the source also logged on.
  if (destFactory_ && !shared && targetOn && sourceOn) {
    NoteServer("Target", *destFactory_, false);
  }
  return sourceOn && targetOn;
}

void TDBConvertCmdLineProcessor::NoteServer(const std::string& side, TDBObjectFactory& factory,
                                            bool alsoTarget) {
  // ServerIdentity is empty when the server did not identify itself; then nothing is logged and
  // the report gets no server.
  const std::optional<TServerIdentity>& identity = factory.GetLogon().ServerIdentity();
  // The logon succeeded; a server that will not say who it is (the logon warned) still gets
  // copied to.
  if (!identity) return;
  Log().Info(DescribeServerIdentity(side, *identity));
  if (side == "Source") Report().SetSource(*identity);
  // For a shared factory (alsoTarget), the same identity is also recorded and logged as the
  // target.
  if (side == "Target" || alsoTarget) Report().SetTarget(*identity);
  if (alsoTarget) Log().Info(DescribeServerIdentity("Target", *identity));
}

// Reads the workspace as lines, keeps every non-blank line untrimmed as a session file, and runs
// the sessions in order.
int TDBConvertCmdLineProcessor::RunWorkspace(const std::string& workspaceFile) {
  if (!std::filesystem::is_regular_file(workspaceFile)) {
    Log().Error("workspace file: " + workspaceFile + " not exists.");
    return kExitFailure;
  }
  Log().Info(workspaceFile);
  std::vector<std::string> sessionFiles;
  for (const std::string& line : TextLines(ReadTextFile(workspaceFile))) {
    // Every line is a session file as it stands; a blank line names none.
    if (!Trim(line).empty()) sessionFiles.push_back(line);
  }
  // A session that fails, however it fails, does not keep the ones after it from running.
  int succeeded = 0;
  for (const auto& sessionFile : sessionFiles) {
    // A stop signal ends the loop. The sessions not run count as not succeeded, so the result is
    // failure.
    if (StopSignalReceived()) break;
    if (RunSession(sessionFile) == kExitSuccess) ++succeeded;
  }
  const int total = static_cast<int>(sessionFiles.size());
  Log().Info(std::to_string(succeeded) + " of " + std::to_string(total) + " sessions succeeded");
  // For example, 3 sessions with 2 succeeding log "2 of 3 sessions succeeded" and return 1. A
  // workspace with no non-blank lines gives "0 of 0" and returns 0.
  return succeeded == total ? kExitSuccess : kExitFailure;
}

// The file must exist and be recognised by the session object factory before a handler is built.
// Any exception, whether from loading or from running, is logged and gives 1.
int TDBConvertCmdLineProcessor::RunSession(const std::string& sessionFile) {
  if (!std::filesystem::is_regular_file(sessionFile)) {
    Log().Error("session file: " + sessionFile + " not exists.");
    return kExitFailure;
  }
  Log().Info(sessionFile);
  if (!sessionObjectFactory_.IsSessionFile(sessionFile)) {
    Log().Error("invalid session file: " + sessionFile);
    return kExitFailure;
  }
  TConvertSessionCmdHandler handler(sessionObjectFactory_);
  // Members still at their unset values are passed too; the handler decides for each value whether
  // it overrides the session's setting.
  handler.OverrideWriteSettings(threads_, bulk_);
  handler.OverrideChecks(verify_, resume_, acceptRounding_);
  handler.OverrideFailOnEmpty(failOnEmpty_);
  handler.OverrideObjects(Params().Has("objects"), objects_, definer_);
  handler.OverrideSync(differencesOnly_, compareOnly_);
  // Progress is null when standard error is not a terminal or when a log file is used.
  handler.SetProgress(Progress());
  handler.SetReport(&Report());
  try {
    // Success needs Run to return true, which means an executed session with no failed items.
    if (handler.Run(sessionFile, logFileName_)) return kExitSuccess;
    Log().Error("session failed: " + sessionFile);
  } catch (const std::exception& error) {
    Log().Error(error.what());
    Log().Error("session failed to load: " + sessionFile);
  }
  return kExitFailure;
}

int TDBConvertCmdLineProcessor::RunSqlFile(const std::string& sqlFile, const std::string& mode) {
  // dest uses the target factory, while source and check use the source. check falls back to the
  // target when there is no source factory, so "sql=a.sql" with only a target side runs there.
  TDBObjectFactory* factory = mode == "dest" ? destFactory_ : sourceFactory_;
  if (mode == "check" && !factory) factory = destFactory_;
  // A missing factory for the chosen side is an argument problem, hence status 2.
  if (!factory) {
    Log().Error("can not execute sql file, check your parameter sql/source_sql/dest_sql.");
    return kExitUsage;
  }
  Log().Info("start execute sql.");
  int status = kExitSuccess;
  try {
    // Read in binary so that the script's bytes reach the executor unchanged, as one string.
    std::ifstream in(sqlFile, std::ios::binary);
    if (!in) throw Error("Cannot open SQL file \"" + sqlFile + "\"");
    std::ostringstream script;
    script << in.rdbuf();
    Log().Info(script.str());
    // A file that cannot be opened and any exception from the executor both end as status 1 below;
    // "end execute sql." is logged either way.
    factory->GetSqlExecutor().Execute(script.str());
  } catch (const std::exception& error) {
    Log().Error(std::string("exception: ") + error.what());
    status = kExitFailure;
  }
  Log().Info("end execute sql.");
  return status;
}

bool TConvertSessionCmdHandler::Run(const std::string& sessionFile, const std::string& logFile) {
  // Loading can throw; RunSession turns that into a load failure.
  auto session = factory_.NewSessionFromFile(sessionFile);
  std::unique_ptr<TConvertOutputer> outputer;
  // Without a log file, the outputer echoes to standard error with the shared progress display;
  // otherwise the factory's log outputer writes to the log file.
  if (logFile.empty()) {
    outputer = std::make_unique<TEchoLogConvertOutputer>(std::cerr, progress_);
  } else {
    outputer = factory_.NewLogOutputer(sessionFile, logFile);
  }
  // Overrides apply only to TConvertSession sessions; any other kind runs with its own settings.
  // threads_ counts only when above 0, and every other override only when 0 or above, so a
  // negative value keeps the session's value.
  if (auto* convert = dynamic_cast<TConvertSession*>(session.get())) {
    TConvertMiscOptions& misc = convert->MiscOptions();
    if (threads_ > 0) misc.WriteThreads = threads_;
    if (bulk_ >= 0) misc.BulkLoad = bulk_ == 1;
    if (verify_ >= 0) misc.Verify = verify_ == 1;
    if (resume_ >= 0) misc.Resume = resume_ == 1;
    if (acceptRounding_ >= 0) misc.AcceptRounding = acceptRounding_ == 1;
    if (failOnEmpty_ >= 0) misc.FailOnEmpty = failOnEmpty_ == 1;
    // Throws when objects= or definer= is given for a session without a schema container;
    // RunSession reports that as a load failure.
    ApplyObjectOverrides(*convert);
    if (differencesOnly_ >= 0) misc.DifferencesOnly = differencesOnly_ == 1;
    if (compareOnly_ >= 0) misc.CompareOnly = compareOnly_ == 1;
  }
  auto executor = factory_.NewSessionExecutor(sessionFile);
  // The store must not point at this session once it is gone, however the run ends.
  struct TCurrentOptions {
    explicit TCurrentOptions(const TConvertTypeOptions& options) {
      GlobalStore().CurrentConvertTypeOptions = &options;
    }
    ~TCurrentOptions() { GlobalStore().CurrentConvertTypeOptions = nullptr; }
    // Copying is deleted so that exactly one guard clears the pointer.
    TCurrentOptions(const TCurrentOptions&) = delete;
    TCurrentOptions& operator=(const TCurrentOptions&) = delete;
  } current(session->TypeOptions());
  executor->SetSession(session.get());
  executor->SetOutputer(outputer.get());
  // Execute's result alone is not success, because an item can fail while the session as a whole
  // executes.
  const bool executed = executor->Execute();
  // Results are added whatever the outcome, so the report lists the items of a failed session too.
  if (report_) report_->AddItems(executor->ItemResults());
  return executed && executor->FailedItemCount() == 0;
}

void TConvertSessionCmdHandler::ApplyObjectOverrides(TConvertSession& session) const {
  // With neither objects= nor definer= given, the session is left untouched, whatever its kind.
  if (!hasObjects_ && definer_.empty()) return;
  auto* destSet = dynamic_cast<TNItemDestSetOptions*>(&session.DestSetOptions());
  auto* container = destSet ? dynamic_cast<TSchemaContainOptions*>(&destSet->Container()) : nullptr;
  // The overrides fit only a many-table destination whose container is a schema; any other session
  // raises an error that names it.
  if (!container) {
    throw Error(
        "objects= and definer= apply to many-table sessions into a target schema only, "
        "not to " +
        session.DescribeSession());
  }
  TSchemaObjectOptions& options = container->Objects();
  // The list was already checked in ReadObjectOverrides, so the unknown kinds returned here are
  // not looked at.
  if (hasObjects_) options.SetObjectList(objects_);
  // Parses straight into the session's Definer; the text already passed ReadObjectOverrides'
  // check.
  if (!definer_.empty()) TSchemaObjectOptions::ParseDefiner(definer_, options.Definer);
}

// A single line: "mysqlferrox ", then FERROX_VERSION, then a newline.
std::string VersionText() { return std::string("mysqlferrox ") + FERROX_VERSION + "\n"; }

// Printed for --help and after every refused argument. A name that appears here but not in
// kParameterNames is still refused, so the two lists must match.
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
         "  logfile=FILE        write the run's log to FILE (without it: to standard error)\n"
         "  mysql_server=HOST mysql_port=PORT mysql_database=DB mysql_username=USER\n"
         "  mysql_password=PASSWORD mysql_unicode=1\n"
         "                      log on both sides with these values instead of the session\n"
         "                      file's [SourceDB] and [TargetDB] sections\n"
         "  server= port= database= username= password= unicode=\n"
         "                      the same, under short names (the mysql_ names win)\n"
         "  mysql_ssl_mode=MODE TLS for both sides: DISABLED, PREFERRED (the default),\n"
         "                      REQUIRED, VERIFY_CA or VERIFY_IDENTITY; with a session file it\n"
         "                      replaces the sections' SslMode\n"
         "  mysql_ssl_ca=FILE mysql_ssl_cert=FILE mysql_ssl_key=FILE mysql_ssl_cipher=LIST\n"
         "                      the CA the server's certificate must chain to, the client\n"
         "                      certificate and key, the cipher list (also ssl_mode= ... )\n"
         "  threads=N           write each table on N connections to the target (1 to 16;\n"
         "                      the session's WriteThreads, else 1)\n"
         "  bulk=0|1            1: rows in bulk (an INSERT bound to arrays of values, or LOAD\n"
         "                      DATA LOCAL) where that stores exactly what INSERTs would\n"
         "                      (the session's BulkLoad, else 1); 0: INSERT statements only\n"
         "  verify=0|1          1: after each item compare source and target (row counts and\n"
         "                      a checksum of the columns copied unchanged); a difference\n"
         "                      fails the run (the session's Verify, else 0)\n"
         "  resume=0|1          1: copy a table (primary key, Append) only after the highest\n"
         "                      key the target holds, in key order, to finish a run that was\n"
         "                      cut off (the session's Resume, else 0)\n"
         "  diff=0|1            1: compare source and target by key ranges and write only the\n"
         "                      rows that differ (Replace, Upsert; the session's\n"
         "                      DifferencesOnly, else 0)\n"
         "  compare=0|1         1: compare the same way and write nothing; the exit status is\n"
         "                      1 when a table differs (the session's CompareOnly, else 0)\n"
         "  accept_rounding=0|1 1: store values the target column rounds or cuts (decimal\n"
         "                      places, fractional seconds, trailing spaces, float digits)\n"
         "                      and count them in the log; 0: such a row is rejected (the\n"
         "                      session's AcceptRounding, else 0)\n"
         "  report=FILE         at the end of the run, also after a failure or a stop, write\n"
         "                      a JSON report to FILE: the servers reached and each item's\n"
         "                      counts (the session's [Load] ReportFile)\n"
         "  fail_on_empty=0|1   1: an item that read rows but wrote none fails the run (the\n"
         "                      session's FailOnEmpty, else 0)\n"
         "  objects=LIST        many-table sessions into a schema: also create the source\n"
         "                      schema's views, routines, triggers and events on the target\n"
         "                      (a comma-separated list of those words, or none; the\n"
         "                      session's CopyViews, CopyRoutines, CopyTriggers, CopyEvents)\n"
         "  definer=keep|current|auto\n"
         "                      whose name those objects run under: keep the source's\n"
         "                      DEFINER, use the target's current user, or (auto, the\n"
         "                      session's Definer, else auto) keep it where the target\n"
         "                      takes it; SQL SECURITY is always kept\n"
         "  --help, -h          print this text\n"
         "  --version           print the program's version\n"
         "\n"
         "Exit status: 0 everything succeeded; 1 a logon, session load, script or item failed\n"
         "or copied only partly; 2 the arguments could not be used (an unknown parameter\n"
         "name or a word without \"=\" is refused).\n"
         "\n"
         "SIGTERM or SIGINT (Ctrl+C) stops a run as the window's Stop does: the rows sent so\n"
         "far are committed, the log says how many the target holds, and the exit status is\n"
         "1. A second signal ends the program at once.\n"
         "\n"
         "Example:\n"
         "  mysqlferrox session=/home/me/Documents/MysqlFerrox/orders.uld "
         "logfile=/tmp/orders.log\n";
}

}  // namespace ferrox

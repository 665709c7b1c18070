/*
 * Routes lines from named loggers to appenders. Loggers live in a never-freed registry keyed by
 * lower-case name. A logger and each of its appenders hold lists of one another, so whichever is
 * destroyed first removes itself from the other's list. Log builds a line once, with its level
 * prefix, and hands it to every appender whose threshold the level reaches, under one process-wide
 * lock.
 */
#include "log/log.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>

#include <fmt/format.h>

#include "log/log_appender.h"

namespace ferrox {

std::string LevelPrefix(TLogLevel level) {
  switch (level) {
    case TLogLevel::Debug:
      return "[debug]\t";
    case TLogLevel::Info:
      return "[info]\t";
    case TLogLevel::Warn:
      return "[warn]\t";
    case TLogLevel::Error:
      return "[error]\t";
    case TLogLevel::Fatal:
      return "[fatal]\t";
  }
  return "[fatal]\t";  // a value outside the enumeration is treated as the most severe
}

std::string FormatLogTime(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  const auto sinceEpoch = when.time_since_epoch();
  auto secs = duration_cast<seconds>(sinceEpoch);
  // duration_cast truncates toward zero, so 1.250 s before 1970 gives secs = -1 and millis = -250;
  // the step below turns this into -2 s and 750 ms, which is the same instant.
  auto millis = duration_cast<milliseconds>(sinceEpoch - secs).count();
  if (millis < 0) {  // times before 1970: keep the milliseconds within 0..999
    secs -= seconds(1);
    millis += 1000;
  }
  const std::time_t time = static_cast<std::time_t>(secs.count());
  std::tm local{};
  localtime_r(&time, &local);
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}:{:03}", local.tm_year + 1900,
                     local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                     millis);
}

std::string FormatLogTimeNow() { return FormatLogTime(std::chrono::system_clock::now()); }

TLogger::TLogger(std::string name) : name_(std::move(name)) {}

TLogger::~TLogger() {
  // Each appender still attached drops this logger from its list, so that its own destructor never
  // calls Forget on a destroyed logger.
  for (TLogAppender* appender : appenders_) {
    auto& loggers = appender->loggers_;
    loggers.erase(std::remove(loggers.begin(), loggers.end(), this), loggers.end());
  }
}

void TLogger::AddAppender(TLogAppender* appender) {
  if (!appender) return;
  if (std::find(appenders_.begin(), appenders_.end(), appender) != appenders_.end()) return;
  appenders_.push_back(appender);
  // This back link is what lets the appender's destructor call Forget on this logger.
  appender->loggers_.push_back(this);
}

void TLogger::RemoveAppender(TLogAppender* appender) {
  auto it = std::find(appenders_.begin(), appenders_.end(), appender);
  if (it == appenders_.end()) return;
  appenders_.erase(it);
  auto& loggers = appender->loggers_;
  loggers.erase(std::remove(loggers.begin(), loggers.end(), this), loggers.end());
}

void TLogger::Forget(TLogAppender* appender) {
  // Only this side changes, because the calling appender destructor is iterating its own loggers_
  // list.
  appenders_.erase(std::remove(appenders_.begin(), appenders_.end(), appender), appenders_.end());
}

void TLogger::Log(TLogLevel level, const std::string& text) {
  // Write threads and the SSH tunnel log beside the main thread; an appender may pass the line
  // on to another logger (hence recursive). One line at a time is cheap next to writing it.
  static std::recursive_mutex mutex;
  std::lock_guard<std::recursive_mutex> lock(mutex);
  std::string line;
  for (TLogAppender* appender : appenders_) {
    if (level < appender->Threshold()) continue;
    // Levels compare by their values, Debug 0 through Fatal 4. The line is built for the first
    // appender that takes it and is reused for the rest, so a level that no appender takes costs
    // no string work.
    if (line.empty()) line = LevelPrefix(level) + text;
    appender->Append(line);
  }
}

bool TLogger::IsEnabled(TLogLevel level) const {
  return std::any_of(appenders_.begin(), appenders_.end(), [level](const TLogAppender* appender) {
    return level >= appender->Threshold();
  });
}

namespace {

std::string LowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

struct TLoggerRegistry {
  std::mutex mutex;
  std::map<std::string, std::unique_ptr<TLogger>> loggers;  // by lower-case name
};

TLoggerRegistry& Registry() {
  // Never destroyed: code running during static destruction may still log.
  static auto* registry = new TLoggerRegistry;
  return *registry;
}

}  // namespace

TLogger& TLog::GetLogger(const std::string& name) {
  TLoggerRegistry& registry = Registry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  // operator[] inserts an empty slot for a new name. "Global" and "global" share one logger, which
  // keeps the spelling of the first request as its Name.
  auto& slot = registry.loggers[LowerCase(name)];
  if (!slot) slot = std::make_unique<TLogger>(name);
  return *slot;
}

}  // namespace ferrox

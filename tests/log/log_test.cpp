/*
 * Tests the process-wide loggers: lookup by name ignoring case while keeping the first spelling,
 * the level prefixes and time stamps of lines, and how a logged level reaches only appenders whose
 * threshold it meets. Tests also check that destroying either an appender or a logger first leaves
 * the other usable.
 */
#include "log/log.h"

#include <chrono>
#include <ctime>

#include <gtest/gtest.h>

#include "log/log_appender.h"
#include "parsing/regex.h"

namespace ferrox {
namespace {

// Loggers are process-wide; each test attaches its own appenders under a name of its own
// or detaches them (appenders detach themselves when destroyed).

TEST(Log, LevelPrefixesCarryTheLevelWordAndATab) {
  const std::pair<TLogLevel, const char*> cases[] = {
      {TLogLevel::Debug, "[debug]\t"}, {TLogLevel::Info, "[info]\t"},
      {TLogLevel::Warn, "[warn]\t"},   {TLogLevel::Error, "[error]\t"},
      {TLogLevel::Fatal, "[fatal]\t"},
  };
  // Each prefix is the lowercase level word in brackets followed by a tab.
  for (const auto& [level, prefix] : cases) EXPECT_EQ(LevelPrefix(level), prefix);
}

TEST(Log, FormatLogTimeWritesLocalTimeWithMilliseconds) {
  std::tm local{};
  local.tm_year = 2024 - 1900;
  // tm_mon counts from zero, so 2 is March, and tm_year counts from 1900.
  local.tm_mon = 2;
  local.tm_mday = 5;
  local.tm_hour = 7;
  local.tm_min = 8;
  local.tm_sec = 9;
  // A negative tm_isdst lets mktime decide daylight saving, so the value round-trips to the same
  // local time.
  local.tm_isdst = -1;
  const auto when =
      std::chrono::system_clock::from_time_t(std::mktime(&local)) + std::chrono::milliseconds(42);
  // The 42 milliseconds show as three digits after a colon.
  EXPECT_EQ(FormatLogTime(when), "2024-03-05 07:08:09:042");
}

TEST(Log, FormatLogTimeNowHasTheStampForm) {
  EXPECT_TRUE(TRegex(R"(\A\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\z)").IsMatch(FormatLogTimeNow()));
}

TEST(Log, GetLoggerWithoutNameIsGlobal) {
  // The default name and the static TLog lookup both give the Global logger.
  EXPECT_EQ(&GetLogger(), &GetLogger("Global"));
  EXPECT_EQ(&TLog::GetLogger(), &GetLogger("Global"));
  EXPECT_EQ(GetLogger().Name(), "Global");
}

TEST(Log, LoggerNamesIgnoreCase) {
  EXPECT_EQ(&GetLogger("GLOBAL"), &GetLogger("Global"));
  EXPECT_EQ(&GetLogger("CmdLine"), &GetLogger("cmdline"));
  EXPECT_NE(&GetLogger("cmdline"), &GetLogger("Global"));
}

TEST(Log, LoggerKeepsTheNameItWasFirstAskedFor) {
  // The name is unique to this test, because a logger created elsewhere under another spelling
  // would keep that spelling.
  TLogger& logger = GetLogger("FirstSpelling_LogTest");
  EXPECT_EQ(&GetLogger("firstspelling_logtest"), &logger);
  EXPECT_EQ(logger.Name(), "FirstSpelling_LogTest");
}

// The configuration of window mode: debug log, error file and error log on one logger.
TEST(Log, LevelReachesOnlyAppendersWhoseThresholdItMeets) {
  TLogger& logger = GetLogger("Global");
  // Only five short lines are logged, so neither maximum is reached and nothing is trimmed.
  TMemoryLogAppender debugLog(524288);
  TMemoryLogAppender errorLog(1024);
  errorLog.SetThresholdError();
  TMemoryLogAppender infoLog;
  infoLog.SetThresholdInfo();
  logger.AddAppender(&debugLog);
  logger.AddAppender(&errorLog);
  logger.AddAppender(&infoLog);

  logger.Debug("trace");
  logger.Info("note");
  logger.Log(TLogLevel::Warn, "odd");
  logger.Error("broken");
  logger.Log(TLogLevel::Fatal, "dead");

  // Detaching before the checks keeps the process-wide Global logger from holding these stack
  // appenders.
  logger.RemoveAppender(&debugLog);
  logger.RemoveAppender(&errorLog);
  logger.RemoveAppender(&infoLog);

  auto texts = [](const TMemoryLogAppender& appender) {
    std::vector<std::string> result;
    for (const std::string& line : appender.Lines()) {
      result.push_back(line.substr(line.find('\t') + 1));  // drop the time stamp
    }
    return result;
  };
  EXPECT_EQ(texts(debugLog),
            (std::vector<std::string>{"[debug]\ttrace", "[info]\tnote", "[warn]\todd",
                                      "[error]\tbroken", "[fatal]\tdead"}));
  EXPECT_EQ(texts(infoLog), (std::vector<std::string>{"[info]\tnote", "[warn]\todd",
                                                      "[error]\tbroken", "[fatal]\tdead"}));
  EXPECT_EQ(texts(errorLog), (std::vector<std::string>{"[error]\tbroken", "[fatal]\tdead"}));
}

TEST(Log, IsEnabledFollowsTheLowestThreshold) {
  TLogger logger("IsEnabled");
  // With no appender attached, even Fatal is off.
  EXPECT_FALSE(logger.IsEnabled(TLogLevel::Fatal));
  TMemoryLogAppender errors;
  errors.SetThresholdError();
  logger.AddAppender(&errors);
  EXPECT_FALSE(logger.IsEnabled(TLogLevel::Info));
  EXPECT_TRUE(logger.IsEnabled(TLogLevel::Error));
  TMemoryLogAppender infos;
  infos.SetThresholdInfo();
  logger.AddAppender(&infos);
  // The Info appender lowers the bar to Info, but Debug still reaches no one.
  EXPECT_FALSE(logger.IsEnabled(TLogLevel::Debug));
  EXPECT_TRUE(logger.IsEnabled(TLogLevel::Info));
  logger.RemoveAppender(&infos);
  // Removing it leaves only the Error threshold.
  EXPECT_FALSE(logger.IsEnabled(TLogLevel::Info));
}

TEST(Log, RemovedAppenderGetsNoMoreLines) {
  TLogger logger("Remove");
  TMemoryLogAppender memory;
  logger.AddAppender(&memory);
  logger.AddAppender(&memory);  // a second add is ignored: no doubled lines
  logger.Info("one");
  logger.RemoveAppender(&memory);
  logger.Info("two");
  ASSERT_EQ(memory.Lines().size(), 1u);
  EXPECT_TRUE(memory.Lines()[0].ends_with("\t[info]\tone"));
}

TEST(Log, DestroyedAppenderDetachesItself) {
  TLogger logger("Destroyed");
  {
    TMemoryLogAppender memory;
    logger.AddAppender(&memory);
    EXPECT_TRUE(logger.IsEnabled(TLogLevel::Debug));
  }
  // The appender's destructor removed it, so the logger has no appender left.
  EXPECT_FALSE(logger.IsEnabled(TLogLevel::Fatal));
  logger.Error("nobody listens");  // must not touch the freed appender (ASan checks)
}

TEST(Log, AppenderOutlivesLogger) {
  TMemoryLogAppender memory;
  {
    TLogger logger("ShortLived");
    logger.AddAppender(&memory);
    logger.Info("x");
  }
  EXPECT_EQ(memory.Lines().size(), 1u);  // the appender's destructor must not touch the logger
}

}  // namespace
}  // namespace ferrox

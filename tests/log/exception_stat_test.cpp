/*
 * Exercises the error statistics kept during a conversion run. While started, an error log
 * collects logger lines at error level, and HasErrors reports whether any arrived. ReportIfAny
 * hands the given text once to the report hook and clears the errors. The fixture starts the
 * statistics and installs a recording hook before each test, and removes both afterwards.
 */
#include "log/exception_stat.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "log/debug_helper.h"
#include "log/log.h"
#include "log/log_appender.h"

namespace ferrox {
namespace {

// Starts the error log with a recording report hook and stops it again.
class ExceptionStatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TExceptionStat::Start();
    TExceptionStat::ReportHook() = [this](const std::string& text) { reports_.push_back(text); };
  }
  void TearDown() override {
    // The hook captures this fixture, so it is cleared before the fixture goes away and before
    // Stop.
    TExceptionStat::ReportHook() = nullptr;
    TExceptionStat::Stop();
  }
  std::vector<std::string> reports_;
};

TEST_F(ExceptionStatTest, OnlyErrorsCountAndClearingForgetsThem) {
  GetLogger("Global").Debug("detail");
  GetLogger("Global").Info("news");
  GetLogger("Global").Log(TLogLevel::Warn, "warning");
  EXPECT_FALSE(TExceptionStat::HasErrors());
  GetLogger("Global").Error("broken");
  EXPECT_TRUE(TExceptionStat::HasErrors());
  TExceptionStat::ClearErrors();
  EXPECT_FALSE(TExceptionStat::HasErrors());
}

TEST_F(ExceptionStatTest, ReportIfAnyReportsOnceAfterAnErrorAndTheNextRunStartsClean) {
  TExceptionStat::ReportIfAny("Convert Has Exception.");
  EXPECT_TRUE(reports_.empty()) << "a run without errors shows nothing";

  GetLogger("Global").Error("row 7 rejected");
  // The second call finds the errors already cleared by the first, so only one report is recorded.
  TExceptionStat::ReportIfAny("Convert Has Exception.");
  TExceptionStat::ReportIfAny("Convert Has Exception.");
  EXPECT_EQ(reports_, std::vector<std::string>{"Convert Has Exception."});
  EXPECT_FALSE(TExceptionStat::HasErrors());
}

TEST_F(ExceptionStatTest, OutsideTheWindowRunNothingIsReported) {
  // TearDown later calls Stop again on statistics that are already stopped.
  TExceptionStat::Stop();
  EXPECT_EQ(TExceptionStat::ErrorLog(), nullptr);
  GetLogger("Global").Error("command line failure");
  EXPECT_FALSE(TExceptionStat::HasErrors());
  TExceptionStat::ReportIfAny("Convert Has Exception.");
  EXPECT_TRUE(reports_.empty());
}

TEST_F(ExceptionStatTest, StartingTwiceKeepsOneErrorLog) {
  TMemoryLogAppender* first = TExceptionStat::ErrorLog();
  // A second Start keeps the existing log instead of attaching another, so one error gives one
  // line.
  TExceptionStat::Start();
  EXPECT_EQ(TExceptionStat::ErrorLog(), first);
  GetLogger("Global").Error("once");
  EXPECT_EQ(first->Lines().size(), 1u) << "attached once only";
}

TEST_F(ExceptionStatTest, ErrorsLoggedOnWorkerThreadsAreSeen) {
  std::vector<std::thread> workers;
  // Four workers log 800 errors in all while the main thread polls HasErrors, so reads and writes
  // overlap.
  for (int i = 0; i < 4; ++i) {
    workers.emplace_back([] {
      for (int line = 0; line < 200; ++line) GetLogger("Global").Error("worker error");
    });
  }
  for (int check = 0; check < 200; ++check) TExceptionStat::HasErrors();
  for (auto& worker : workers) worker.join();
  TExceptionStat::ReportIfAny("Convert Has Exception.");
  EXPECT_EQ(reports_.size(), 1u);
}

TEST(DebugHelper, KeepsEveryLevelUntilCleared) {
  TDebugHelper::Attach();
  TDebugHelper::Attach();  // attaching again adds no second copy of each line
  // Clearing right after attaching drops any lines that earlier tests left in the process-wide
  // debug log.
  TDebugHelper::ClearDebugLog();
  GetLogger("Global").Debug("first detail");
  GetLogger("Global").Error("then an error");
  const std::string text = TDebugHelper::DebugLogText();
  EXPECT_NE(text.find("[debug]\tfirst detail\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("[error]\tthen an error"), std::string::npos) << text;
  // Debug and error lines both stay, one line each.
  EXPECT_EQ(TDebugHelper::DebugLog().Lines().size(), 2u);
  TDebugHelper::ClearDebugLog();
  EXPECT_EQ(TDebugHelper::DebugLogText(), "");
}

}  // namespace
}  // namespace ferrox

/*
 * Tests for the two conversion outputers. TLogConvertOutputer appends time-stamped CR LF lines to
 * a log file. TProgressConvertOutputer drives a progress bar, three labels and a memo, here
 * recording fakes, and can also log. An outputer is bound to a TConvertStatus with BindStatus.
 * After that, the status's StartStatus, FireRowDone, FireRowError, FireStopMessage and OnEnd reach
 * the outputer, which turns the counts and times into status, percent, notice and end-of-run
 * texts. LogLines and EndedStatus build the inputs and read the log back.
 */
#include "engine/outputer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>

#include "engine/convert_status.h"
#include "engine/recording_controls.h"
#include "parsing/regex.h"
#include "platform/error.h"
#include "support/test_env.h"

namespace ferrox {
namespace {

using testing::ReadFileText;
using testing::TempDir;
using testing::TRecordingLabel;
using testing::TRecordingMemo;
using testing::TRecordingProgressBar;

// The stamped lines of a log file, stamps removed; fails when a line is not stamped.
std::vector<std::string> LogLines(const std::string& path) {
  // A line is a bracketed stamp of date, time and milliseconds, a space, the text and CR LF. The
  // \A anchor makes each match start at the front of what is left, so any stray text between lines
  // fails.
  static const TRegex kLine(R"(\A\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3}\] ([^\r\n]*)\r\n)");
  const std::string text = ReadFileText(path);
  std::vector<std::string> lines;
  std::string_view rest = text;
  while (!rest.empty()) {
    const auto line = kLine.Match(rest);
    // Text that is not a stamped line fails the test, and the lines read so far are returned.
    if (!line) {
      ADD_FAILURE() << "unstamped text in " << text;
      break;
    }
    lines.push_back(line->Groups.empty() ? std::string() : line->Groups[0]);
    // The matched line is dropped and parsing goes on with the rest until all text is consumed.
    rest.remove_prefix(line->End);
  }
  return lines;
}

// A finished run of 2.6 seconds.
TConvertStatus EndedStatus(long long converted, long long errors, long long ignored,
                           bool descriptions) {
  TConvertStatus status;
  // The total counts converted plus error rows; ignored rows are kept apart from it.
  status.TotalRows = converted + errors;
  status.ConvertedRows = converted;
  status.ErrorRows = errors;
  status.IgnoredRows = ignored;
  // Times are in milliseconds: 3600 - 1000 = 2600 ms, which the end lines show as 00:00:03 because
  // seconds are rounded.
  status.StartTime = 1000;
  status.EndTime = 3600;
  if (descriptions) {
    status.SourceDescription = "From Table: src";
    status.DestDescription = "To Table: dst";
  }
  return status;
}

TEST(OutputerTest, WritesStampedCrLfLinesToTheLogFile) {
  TempDir dir;
  TLogConvertOutputer outputer;
  outputer.SetLogFile(dir.File("run.log"));
  outputer.Output("first line");
  outputer.Output("second line");
  // Each Output call becomes one stamped line, in call order.
  EXPECT_EQ(LogLines(dir.File("run.log")), (std::vector<std::string>{"first line", "second line"}));
}

TEST(OutputerTest, AppendsToAnExistingLogFile) {
  TempDir dir;
  testing::WriteFileText(dir.File("run.log"), "earlier\r\n");
  TLogConvertOutputer outputer;
  outputer.SetLogFile(dir.File("run.log"));
  outputer.Output("later");
  const std::string text = ReadFileText(dir.File("run.log"));
  // The earlier text stays first, and the new stamped line follows it directly.
  EXPECT_EQ(text.rfind("earlier\r\n[", 0), 0u) << text;
  EXPECT_TRUE(text.ends_with("] later\r\n")) << text;
}

TEST(OutputerTest, UnwritableLogFileRaisesErrorNamingTheFile) {
  TempDir dir;
  // The folder does not exist and Output does not create it; the error names the path and gives
  // the system's reason.
  const std::string path = dir.File("missing/run.log");
  TLogConvertOutputer outputer;
  outputer.SetLogFile(path);
  try {
    outputer.Output("text");
    ADD_FAILURE() << "no exception";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot write log file \"" + path + "\": No such file or directory");
  }
}

TEST(OutputerTest, WithoutLogFileProgressOutputerOnlyFillsTheMemo) {
  TempDir dir;
  TRecordingMemo memo;
  TProgressConvertOutputer outputer;
  // Only the memo is given. The null controls are skipped, and with no log file set nothing
  // reaches the disk.
  outputer.SetControls(nullptr, nullptr, &memo, nullptr, nullptr);
  outputer.Output("Converting...");
  EXPECT_EQ(memo.lines, (std::vector<std::string>{"Converting..."}));
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(LogConvertOutputerTest, EndLineTexts) {
  struct Case {
    long long converted, errors, ignored;
    const char* text;
  };
  for (const Case& c : {
           // Error rows add ".  N rows can not convert." right after the elapsed time. Ignored
           // rows add "  N rows skipped (already present).". The period after the elapsed time
           // appears only when there are error rows.
           Case{100, 0, 0, "100 records    Elapsed: 00:00:03"},
           Case{97, 3, 0, "97 records    Elapsed: 00:00:03.  3 rows can not convert."},
           Case{95, 0, 5, "95 records    Elapsed: 00:00:03  5 rows skipped (already present)."},
           Case{92, 3, 5,
                "92 records    Elapsed: 00:00:03.  3 rows can not convert.  5 rows skipped "
                "(already present)."},
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TLogConvertOutputer::EndLine(EndedStatus(c.converted, c.errors, c.ignored, true)),
              c.text);
  }
}

TEST(LogConvertOutputerTest, ElapsedTimeShowsHoursMinutesAndRoundedSeconds) {
  TConvertStatus status = EndedStatus(0, 0, 0, false);
  status.StartTime = 0;
  // 3,723,600 ms is 3723.6 s, which is 1 h, 2 min and 3.6 s; the seconds round up to 04.
  status.EndTime = 3723600;  // 1 h 2 min 3.6 s
  EXPECT_EQ(TLogConvertOutputer::EndLine(status), "0 records    Elapsed: 01:02:04");
}

TEST(LogConvertOutputerTest, EndWritesDescriptionsThenTheEndLine) {
  TempDir dir;
  TLogConvertOutputer outputer;
  outputer.SetLogFile(dir.File("run.log"));
  TConvertStatus status = EndedStatus(97, 3, 0, true);
  outputer.BindStatus(status);
  // OnEnd with both descriptions logs the source line, then the target line, then the end line.
  status.OnEnd(status);
  EXPECT_EQ(
      LogLines(dir.File("run.log")),
      (std::vector<std::string>{"From Table: src", "To Table: dst",
                                "97 records    Elapsed: 00:00:03.  3 rows can not convert."}));
}

TEST(LogConvertOutputerTest, EndWithOneDescriptionWritesOnlyTheEndLine) {
  TempDir dir;
  TLogConvertOutputer outputer;
  outputer.SetLogFile(dir.File("run.log"));
  TConvertStatus status = EndedStatus(4, 0, 0, true);
  // With only one description set, neither description is logged.
  status.DestDescription.clear();
  outputer.OnConvertEnd(status);
  EXPECT_EQ(LogLines(dir.File("run.log")),
            (std::vector<std::string>{"4 records    Elapsed: 00:00:03"}));
}

TEST(LogConvertOutputerTest, LogsRowErrorsAndStopMessageButNoProgress) {
  TempDir dir;
  TLogConvertOutputer outputer;
  outputer.SetLogFile(dir.File("run.log"));
  TConvertStatus status;
  status.TotalRows = 10;
  outputer.BindStatus(status);
  EXPECT_EQ(outputer.Status(), &status);
  status.StartStatus();
  status.ConvertedRows = 1;
  // Row progress is not logged; the log file is not even created yet.
  status.FireRowDone();
  EXPECT_FALSE(std::filesystem::exists(dir.File("run.log")));
  status.LastError = "Write Data Error, at:  Row 2";
  status.FireRowError();
  status.StopMessage = "Maximum error count (50) exceeded. ";
  status.FireStopMessage();
  // A row error and a stop message each become one log line, verbatim.
  EXPECT_EQ(LogLines(dir.File("run.log")),
            (std::vector<std::string>{"Write Data Error, at:  Row 2",
                                      "Maximum error count (50) exceeded. "}));
}

class ProgressConvertOutputerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The controls go in this order: bar, status label, memo, percent label and error label.
    outputer.SetControls(&bar, &status, &memo, &percent, &error);
    outputer.BindStatus(convertStatus);
  }

  TRecordingProgressBar bar;
  TRecordingLabel status, percent, error;
  TRecordingMemo memo;
  TProgressConvertOutputer outputer;
  TConvertStatus convertStatus;
};

TEST_F(ProgressConvertOutputerTest, StepKeepsAboutHundredRedrawsAndAtMostEveryHundredRows) {
  struct Case {
    long long total, step;
  };
  for (const Case& c :
       {Case{-1, 1}, Case{0, 1}, Case{50, 1}, Case{99, 1}, Case{100, 1}, Case{101, 2},
        Case{5000, 50}, Case{9999, 100}, Case{10000, 100}, Case{10001, 100}, Case{2000000, 100}}) {
    SCOPED_TRACE(c.total);
    // The step is total / 100 rounded up and clamped to 1..100. So 101 gives 2, 9999 gives 100,
    // and 10001 gives 101, clamped to 100. Unknown (-1) and zero totals give 1.
    EXPECT_EQ(TProgressConvertOutputer::StepFor(c.total), c.step);
  }
}

TEST_F(ProgressConvertOutputerTest, RunRedrawsOnlyOnMultiplesOfTheStep) {
  struct Case {
    long long total, step, redraws;
  };
  for (const Case& c : {Case{50, 1, 51}, Case{5000, 50, 101}, Case{2000000, 100, 20001}}) {
    SCOPED_TRACE(c.total);
    bar.positions.clear();
    convertStatus.TotalRows = c.total;
    convertStatus.StartStatus();
    EXPECT_EQ(outputer.Monitor().Step(), c.step);
    for (long long row = 1; row <= c.total; ++row) {
      convertStatus.ConvertedRows = row;
      convertStatus.FireRowDone();
    }
    // The redraws include position 0 at the start, then one at every multiple of the step. So 5000
    // rows with step 50 give 100 + 1 = 101.
    ASSERT_EQ(static_cast<long long>(bar.positions.size()), c.redraws);
    for (long long i = 0; i < c.redraws; ++i) ASSERT_EQ(bar.positions[i], i * c.step);
    // The last row reaches 100 %.
    EXPECT_EQ(percent.Text(), "100 %");
  }
}

TEST_F(ProgressConvertOutputerTest, UnknownRowCountShowsLowerBoundAndGrowingBar) {
  convertStatus.TotalRows = -1;
  convertStatus.StartStatus();
  for (long long row = 1; row <= 5; ++row) {
    convertStatus.ConvertedRows = row;
    convertStatus.FireRowDone();
  }
  // With an unknown total, the count doubles as a lower bound after ">".
  EXPECT_EQ(status.Text().rfind("5 records / > 5 records    Elapsed: ", 0), 0u) << status.Text();
  EXPECT_TRUE(status.Text().ends_with("    Remaining: 00:00:00")) << status.Text();
  // The bar's maximum stays one above the count, so it never fills while rows may still come.
  EXPECT_EQ(bar.Max(), 6);
  EXPECT_EQ(bar.Position(), 5);
  convertStatus.EndStatus();
  // EndStatus sets the maximum to the final count.
  EXPECT_EQ(bar.Max(), 5);
  EXPECT_EQ(bar.Position(), 5);
}

TEST(ProgressConvertOutputerEndLineTest, EndLineTexts) {
  struct Case {
    long long converted, errors, ignored;
    bool descriptions;
    const char* text;
  };
  for (const Case& c : {
           // The progress end line uses commas and four-space gaps. The descriptions appear only
           // when set. Ignored rows without error rows leave the gap followed by two more spaces
           // before their text.
           Case{100, 0, 0, false, "100 records,    Elapsed: 00:00:03.    "},
           Case{100, 0, 0, true,
                "100 records,    Elapsed: 00:00:03.    From Table: src,    To Table: dst.    "},
           Case{97, 3, 0, true,
                "97 records,    Elapsed: 00:00:03.    From Table: src,    To Table: dst.    3 "
                "rows can not convert."},
           Case{95, 0, 5, false,
                "95 records,    Elapsed: 00:00:03.      5 rows skipped (already present)."},
           Case{92, 3, 5, false,
                "92 records,    Elapsed: 00:00:03.    3 rows can not convert.  5 rows skipped "
                "(already present)."},
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(TProgressConvertOutputer::EndLine(
                  EndedStatus(c.converted, c.errors, c.ignored, c.descriptions)),
              c.text);
  }
}

TEST_F(ProgressConvertOutputerTest, EndWithBadRowsShowsEndLineAndErrorNotice) {
  TempDir dir;
  outputer.SetLogFile(dir.File("run.log"));
  convertStatus = EndedStatus(97, 3, 0, true);
  outputer.BindStatus(convertStatus);
  convertStatus.TotalRows = 100;
  convertStatus.LastError = "Write Data Error, at:  Row 99";
  convertStatus.OnEnd(convertStatus);
  const std::string endLine =
      "97 records,    Elapsed: 00:00:03.    From Table: src,    To Table: dst.    3 rows can "
      "not convert.";
  // On an end with error rows, the end line goes to the status label and its hint, the memo and
  // the log. The error label gets the notice, and the bar and percent show converted rows against
  // the total: 97 of 100.
  EXPECT_EQ(status.Text(), endLine);
  EXPECT_EQ(status.hint, endLine);
  EXPECT_EQ(memo.lines, (std::vector<std::string>{endLine}));
  EXPECT_EQ(LogLines(dir.File("run.log")), (std::vector<std::string>{endLine}));
  EXPECT_EQ(error.Text(), "Error, please see log.    ");
  EXPECT_EQ(error.hint, "Error, please see log.    ");
  EXPECT_EQ(bar.Max(), 100);
  EXPECT_EQ(bar.Position(), 97);
  EXPECT_EQ(percent.Text(), "97 %");
}

TEST_F(ProgressConvertOutputerTest, EndAfterErrorLimitShowsNoticeWithStopMessage) {
  convertStatus = EndedStatus(10, 51, 0, false);
  outputer.BindStatus(convertStatus);
  convertStatus.LastError = "Write Data Error, at:  Row 61";
  convertStatus.StopMessage = "Maximum error count (50) exceeded. ";
  convertStatus.OnEnd(convertStatus);
  // The stop message waits until the end and is appended to the error notice.
  EXPECT_EQ(error.Text(), "Error, please see log.    Maximum error count (50) exceeded. ");
}

TEST_F(ProgressConvertOutputerTest, CleanEndLeavesTheErrorLabelAlone) {
  error.SetText("earlier");
  convertStatus = EndedStatus(100, 0, 0, false);
  outputer.BindStatus(convertStatus);
  convertStatus.OnEnd(convertStatus);
  // With no error rows, the end leaves the error label untouched.
  EXPECT_EQ(error.Text(), "earlier");
  EXPECT_EQ(status.Text(), "100 records,    Elapsed: 00:00:03.    ");
}

TEST_F(ProgressConvertOutputerTest, RowErrorsGoToMemoAndStopMessageWaitsForTheEnd) {
  convertStatus.LastError = "Set Value Error, at  Row 7, Col: 1 [id], Value: x\r\nbad";
  convertStatus.FireRowError();
  convertStatus.StopMessage = "Maximum error count (50) exceeded. ";
  convertStatus.FireStopMessage();
  // A row error goes to the memo verbatim, line break included. The error label is not touched
  // before the end, as textChanges stays 0.
  EXPECT_EQ(memo.lines, (std::vector<std::string>{convertStatus.LastError}));
  EXPECT_EQ(error.textChanges, 0);
}

TEST_F(ProgressConvertOutputerTest, InitClearsMemoAndDisplay) {
  outputer.Output("old run");
  convertStatus.TotalRows = 10;
  convertStatus.StartStatus();
  convertStatus.ConvertedRows = 4;
  convertStatus.FireRowDone();
  error.SetText("old notice");
  // Init clears the memo, resets the bar to 0 and empties all three labels.
  outputer.Init();
  EXPECT_TRUE(memo.lines.empty());
  EXPECT_EQ(bar.Position(), 0);
  for (const TRecordingLabel* label : {&status, &percent, &error}) EXPECT_EQ(label->Text(), "");
}

TEST_F(ProgressConvertOutputerTest, StartRestartsTheClock) {
  outputer.Monitor().SetStartTime(0);
  convertStatus.TotalRows = 10;
  // StartStatus resets the clock to the current time, so the elapsed time starts at 00:00:00.
  convertStatus.StartStatus();
  EXPECT_GT(outputer.Monitor().StartTime(), 0);
  EXPECT_EQ(status.Text(), "0 records / 10 records    Elapsed: 00:00:00    Remaining: 00:00:00");
}

}  // namespace
}  // namespace ferrox

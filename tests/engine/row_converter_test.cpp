/*
 * Tests the grid data converter on in-memory rows. TTestSourceOptions and TTestDestOptions supply
 * a TTestReader, which serves a fake table, keeps its bad-row file in a test folder and can fail
 * value reads for chosen rows, and a TRecordingWriter, which records rows, fails chosen rows at
 * SetValue or Write, and can batch rows and hand chosen ones back through the rejected-row handler
 * at a flush. Prepare wires both into a TConvertItem with row-select and misc options, Run
 * executes the converter, and each test reads status counts, hook calls, captured log lines and
 * the bad file.
 */
#include "engine/row_converter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/bad_file_creator.h"
#include "engine/convert_item.h"
#include "log/log.h"
#include "log/log_appender.h"
#include "options/convert_rows_select_options.h"
#include "options/dest_options.h"
#include "options/fake_session_classes.h"
#include "options/source_options.h"
#include "platform/error.h"
#include "support/test_env.h"

namespace ferrox {
namespace {

using testing::MakeFakeTable;
using testing::TFakeDataReader;
using testing::TFakeTable;

/// An in-memory reader whose bad-row file lives in a test folder and whose value reads can
/// fail for chosen rows.
class TTestReader : public TFakeDataReader {
 public:
  std::string BadFile;
  // Compared with CurrentIndex; a listed row throws when column 1 is read, so column 0 has already
  // been read.
  std::set<long long> FailingReads;
  std::string BadFileName() const override { return BadFile; }
  std::string_view FilteredValue(int column) const override {
    if (column == 1 && FailingReads.count(CurrentIndex())) throw Error("unreadable value");
    return Value(column);
  }
};

/// Records what arrives; fails chosen rows at SetValue or Write; can hold rows in a batch and
/// hand chosen ones back later, the way a multi-row writer does.
class TRecordingWriter : public TDataWriter {
 public:
  std::vector<std::string> Names;
  // Both sets are keyed by SourceRowNumber, which the tests treat as 1-based: failing row 4 puts
  // the values r3c0 to r3c2 in the bad file.
  std::set<long long> FailingSetValues;
  std::set<long long> FailingWrites;
  std::set<long long> RejectedLater;  ///< handed back at the next flush
  int BatchSize = 0;                  ///< 0: rows are final at Write
  std::vector<std::vector<std::string>> Written;
  int BeforeWorkCalls = 0, AfterWorkCalls = 0;
  long long Ignored = 0;

  std::vector<std::string> FieldNames() const override { return Names; }
  void BeforeWork() override { ++BeforeWorkCalls; }
  // The flush here settles a partly filled batch at the end of the run, e.g. rows 9 and 10 when
  // BatchSize is 4.
  void AfterWork() override {
    ++AfterWorkCalls;
    Flush();
  }
  void BeginRecord() override { row_.clear(); }
  void SetValue(int column, std::string_view text) override {
    // Throws before appending, so the failing row's values stay partial.
    if (FailingSetValues.count(SourceRowNumber())) throw Error("cannot convert");
    row_.emplace_back(text);
  }
  void Write() override {
    if (FailingWrites.count(SourceRowNumber())) throw Error("server says no");
    // Each row is queued with its source row number so Flush can hand back rejected rows by
    // number.
    pending_.emplace_back(SourceRowNumber(), row_);
    // BatchSize 0 flushes every row at once; BatchSize 4 flushes after rows 4 and 8, leaving 9 and
    // 10 to AfterWork.
    if (BatchSize == 0 || static_cast<int>(pending_.size()) >= BatchSize) Flush();
  }
  std::string Desc() const override { return "To Table: recorder"; }
  long long IgnoredRows() const override { return Ignored; }

 private:
  // Rows listed in RejectedLater go to the rejected-row handler with a "Duplicate entry" message;
  // all others are appended to Written; the queue is then emptied.
  void Flush() {
    for (auto& [number, values] : pending_) {
      if (RejectedLater.count(number)) {
        RejectedRowHandler()->RowRejected(number, values,
                                          "Duplicate entry for row " + std::to_string(number));
      } else {
        Written.push_back(values);
      }
    }
    pending_.clear();
  }
  std::vector<std::string> row_;
  std::vector<std::pair<long long, std::vector<std::string>>> pending_;
};

class TTestSourceOptions : public TSourceOptions {
 public:
  explicit TTestSourceOptions(TFakeTable table) {
    Construct();
    // Reader dereferences DataReader, so it must hold a TTestReader once Construct has returned.
    Reader().SetTable(std::move(table));
  }
  // The static_cast is only valid while DataReader is the TTestReader made by CreateDataReader;
  // the same holds for writer_ in Recorder.
  TTestReader& Reader() { return static_cast<TTestReader&>(*DataReader); }
  void SaveToFile(const std::string&, const std::string&) override {}
  void LoadFromFile(const std::string&, const std::string&) override {}
  void CreateDataReader() override { DataReader = std::make_unique<TTestReader>(); }
  void PrepareReader() override {}
  std::string GetSourceDescription() const override { return "test rows"; }
  std::string GetItemName() const override { return "items"; }
  void SetItemName(const std::string&) override {}
};

class TTestDestOptions : public TDestOptions {
 public:
  TTestDestOptions() { Construct(); }
  TRecordingWriter& Recorder() { return static_cast<TRecordingWriter&>(*writer_); }
  void SaveToFile(const std::string&, const std::string&) override {}
  void LoadFromFile(const std::string&, const std::string&) override {}
  void CreateWriter() override { writer_ = std::make_unique<TRecordingWriter>(); }
  void PrepareWriter() override {}
  std::string GetDestDescription() const override { return "recorder"; }
  std::string GetItemName() const override { return "recorder"; }
  void AddFieldsFromStruct() override {}
};

class RowConverterTest : public ::testing::Test {
 protected:
  // The appender is a fixture member, so it is removed in TearDown before the fixture goes away.
  void SetUp() override { GetLogger("Global").AddAppender(&log_); }
  void TearDown() override { GetLogger("Global").RemoveAppender(&log_); }

  /// Builds source, target and item for a table of the given size and runs one item.
  void Prepare(int columns, int rows) {
    source_ = std::make_unique<TTestSourceOptions>(MakeFakeTable(columns, rows));
    // Gives the bad-row file a path inside the test home folder.
    source_->Reader().BadFile = home_.Path().string() + "/items_bad.csv";
    dest_ = std::make_unique<TTestDestOptions>();
    // Names col0 to colN-1 give the writer one field per source column.
    for (int column = 0; column < columns; ++column) {
      dest_->Recorder().Names.push_back("col" + std::to_string(column));
    }
    // The item holds pointers to rows_ and misc_, so tests can still change those options between
    // Prepare and Run.
    item_.Configure(source_.get(), dest_.get(), &rows_, &misc_);
    converter_.SetConvertItem(&item_);
  }
  bool Run() { return converter_.Execute(); }
  std::string BadFileText() const { return testing::ReadFileText(source_->Reader().BadFile); }
  int ErrorLines() const {
    int count = 0;
    // Counts captured log lines that contain "[error]".
    for (const auto& line : log_.Lines()) count += line.find("[error]") != std::string::npos;
    return count;
  }

  testing::ScopedHome home_;
  TMemoryLogAppender log_;
  std::unique_ptr<TTestSourceOptions> source_;
  std::unique_ptr<TTestDestOptions> dest_;
  TConvertRowsSelectOptions rows_;
  TConvertMiscOptions misc_;
  TConvertItem item_;
  TGridDataConverter converter_;
};

TEST_F(RowConverterTest, MovesEveryRowAndSettlesTheTotal) {
  Prepare(3, 25);
  EXPECT_TRUE(Run());
  ASSERT_EQ(dest_->Recorder().Written.size(), 25u);
  EXPECT_EQ(dest_->Recorder().Written[24], (std::vector<std::string>{"r24c0", "r24c1", "r24c2"}));
  EXPECT_EQ(converter_.Status().ConvertedRows, 25);
  EXPECT_EQ(converter_.Status().ErrorRows, 0);
  EXPECT_EQ(converter_.Status().TotalRows, 25);
  EXPECT_EQ(dest_->Recorder().BeforeWorkCalls, 1);
  EXPECT_EQ(dest_->Recorder().AfterWorkCalls, 1);
  // No failing rows means no bad file is created at all.
  EXPECT_FALSE(std::filesystem::exists(source_->Reader().BadFile));
}

TEST_F(RowConverterTest, AnEmptySourceStillEndsTheRun) {
  Prepare(2, 0);
  int ends = 0;
  // OnEnd must fire exactly once even when no row is read.
  converter_.Status().OnEnd = [&](TConvertStatus& status) {
    ++ends;
    EXPECT_EQ(status.ConvertedRows, 0);
  };
  EXPECT_TRUE(Run());
  EXPECT_EQ(ends, 1);
}

TEST_F(RowConverterTest, ErrorLimitStopsAfterOneMoreBadRowThanAllowed) {
  Prepare(2, 10);
  misc_.ErrorsToAllow = 3;
  dest_->Recorder().FailingWrites = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  std::vector<std::string> stopMessages;
  converter_.Status().OnStopMessage = [&](TConvertStatus& s) {
    stopMessages.push_back(s.StopMessage);
  };
  Run();
  // All writes fail with 3 errors allowed: the fourth bad row exceeds the allowance and the loop
  // stops after it, so ErrorRows and LoopCount are both 4.
  EXPECT_EQ(converter_.Status().ErrorRows, 4);
  EXPECT_EQ(converter_.LoopCount(), 4);
  // The limit's message, then what the stop left unwritten once the writer has finished.
  ASSERT_EQ(stopMessages.size(), 2u);
  EXPECT_EQ(stopMessages[0], "Maximum error count (3) exceeded. ");
  // The second message comes once the writer has finished and reports that 0 rows were written
  // before the stop.
  EXPECT_EQ(stopMessages[1].rfind("The error limit stopped the item after 0 rows", 0), 0u)
      << stopMessages[1];
}

TEST_F(RowConverterTest, NoLimitReadsToTheEndAndLogsOnlyFiveErrors) {
  Prepare(2, 7);
  // ErrorsToAllow 0 sets no limit, so all seven failing rows are read.
  misc_.ErrorsToAllow = 0;
  dest_->Recorder().FailingWrites = {1, 2, 3, 4, 5, 6, 7};
  int hookCalls = 0;
  converter_.Status().OnRowError = [&](TConvertStatus&) { ++hookCalls; };
  Run();
  EXPECT_EQ(converter_.Status().ErrorRows, 7);
  EXPECT_EQ(hookCalls, 8) << "seven rows and the closing bad-file notice";
  // The hook sees all seven rows plus the bad-file notice, but the log holds only the first five
  // row errors plus the notice, six lines.
  EXPECT_EQ(ErrorLines(), 6) << "five rows and the bad-file notice";
  EXPECT_NE(converter_.Status().LastError.find("Please see the Bad File: "), std::string::npos);
}

TEST_F(RowConverterTest, ReadErrorsStayOutOfTheBadFileButSetValueErrorsGoIn) {
  Prepare(3, 5);
  // Read index 2 fails at read time and is counted but not saved; source row 4 fails at SetValue
  // and its r3 values are saved; 5 rows minus 2 leave 3 converted.
  source_->Reader().FailingReads = {2};
  dest_->Recorder().FailingSetValues = {4};
  Run();
  EXPECT_EQ(converter_.Status().ErrorRows, 2);
  EXPECT_EQ(converter_.Status().ConvertedRows, 3);
  const std::string bad = BadFileText();
  EXPECT_EQ(bad.find("r1c0"), std::string::npos) << bad;
  // Bad-file rows are quoted, comma-separated values ending in CRLF.
  EXPECT_NE(bad.find("\"r3c0\",\"r3c1\",\"r3c2\"\r\n"), std::string::npos) << bad;
}

TEST_F(RowConverterTest, WriteErrorContextListsEveryValue) {
  Prepare(2, 3);
  dest_->Recorder().FailingWrites = {2};
  std::string rowError;
  converter_.Status().OnRowError = [&](TConvertStatus& s) {
    if (rowError.empty()) rowError = s.LastError;
  };
  Run();
  // Row 2 is the 1-based number of table row r1; each value is listed with its column and length,
  // then a blank line and the writer's message.
  EXPECT_EQ(rowError,
            "Write Data Error, at:  Row 2\r\nCol: 0  Value: r1c0  Length: 4\r\n"
            "Col: 1  Value: r1c1  Length: 4\r\n\r\nserver says no");
}

TEST_F(RowConverterTest, RowsABatchRejectsLaterAreCountedReportedAndSaved) {
  Prepare(2, 10);
  dest_->Recorder().BatchSize = 4;
  // Row 2 comes back at the flush after row 4, row 9 at the final flush in AfterWork; their values
  // are table rows r1 and r8.
  dest_->Recorder().RejectedLater = {2, 9};
  std::vector<std::string> errors;
  converter_.Status().OnRowError = [&](TConvertStatus& s) { errors.push_back(s.LastError); };
  Run();
  EXPECT_EQ(converter_.Status().ErrorRows, 2);
  EXPECT_EQ(converter_.Status().ConvertedRows, 8);
  EXPECT_EQ(dest_->Recorder().Written.size(), 8u);
  ASSERT_GE(errors.size(), 2u);
  EXPECT_NE(errors[0].find("Row 2\r\n"), std::string::npos);
  EXPECT_NE(errors[0].find("Duplicate entry for row 2"), std::string::npos);
  const std::string bad = BadFileText();
  EXPECT_NE(bad.find("\"r1c0\",\"r1c1\"\r\n"), std::string::npos) << bad;
  EXPECT_NE(bad.find("\"r8c0\",\"r8c1\"\r\n"), std::string::npos) << bad;
}

TEST_F(RowConverterTest, RejectedRowsCountTowardsTheErrorLimit) {
  Prepare(1, 20);
  misc_.ErrorsToAllow = 1;
  dest_->Recorder().BatchSize = 5;
  dest_->Recorder().RejectedLater = {1, 2, 3};
  Run();
  // Rows 1 to 3 come back at the flush after row 5; three rejections exceed the single error
  // allowed, so the loop ends at 5 rows.
  EXPECT_EQ(converter_.LoopCount(), 5) << "the rejections of the first batch stop the run";
  EXPECT_FALSE(converter_.Status().StopMessage.empty());
}

TEST_F(RowConverterTest, RowRangeSkipsAndLimits) {
  Prepare(1, 30);
  // Skip 10 and load 5 of 30 rows gives table rows r10 to r14; "PART" here and "part" below both
  // select the range.
  rows_.LoadRowsType = "PART";
  rows_.SkipRows = 10;
  rows_.LoadRows = 5;
  Run();
  ASSERT_EQ(dest_->Recorder().Written.size(), 5u);
  EXPECT_EQ(dest_->Recorder().Written[0][0], "r10c0");
  EXPECT_EQ(dest_->Recorder().Written[4][0], "r14c0");
}

TEST_F(RowConverterTest, SkippingAllRowsIsRefused) {
  Prepare(1, 10);
  rows_.LoadRowsType = "part";
  // Skipping all 10 of 10 rows makes Execute throw Error with the counts in its message.
  rows_.SkipRows = 10;
  try {
    Run();
    FAIL() << "expected the skip-rows error";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "Error: Skip rows (10) >= Total rows (10)");
  }
}

TEST_F(RowConverterTest, RowsAddedAfterTheCountAreNotRead) {
  Prepare(1, 120);
  // The reader reports 100 of its 120 rows, and only those 100 are read.
  source_->Reader().SetReportedRowCount(100);
  Run();
  EXPECT_EQ(dest_->Recorder().Written.size(), 100u);
}

TEST_F(RowConverterTest, UnknownCountReadsToTheEnd) {
  Prepare(1, 42);
  // With the count reported as -1, reading goes on until the reader's 42 rows run out.
  source_->Reader().SetReportedRowCount(-1);
  Run();
  EXPECT_EQ(dest_->Recorder().Written.size(), 42u);
}

TEST_F(RowConverterTest, StopFromThePumpEndsTheRunWithoutSettlingTheTotal) {
  Prepare(1, 1000);
  converter_.Status().OnRowDone = [&](TConvertStatus& s) {
    // The stop comes from the OnRowDone hook after 10 rows; TotalRows keeps the reader's 1000
    // instead of being settled to the rows moved.
    if (s.ConvertedRows == 10) converter_.Stop();
  };
  Run();
  EXPECT_EQ(dest_->Recorder().Written.size(), 10u);
  EXPECT_TRUE(converter_.IsStopped());
  EXPECT_EQ(converter_.Status().TotalRows, 1000);
  EXPECT_EQ(dest_->Recorder().AfterWorkCalls, 1) << "a stopped run still finishes its writer";
}

TEST_F(RowConverterTest, PumpRunsWhileRowsMove) {
  Prepare(1, 3);
  int pumps = 0;
  // The pump callback must run at least once during a 3-row run.
  converter_.SetPump([&] { ++pumps; });
  Run();
  EXPECT_GE(pumps, 1);
}

TEST_F(RowConverterTest, ARunWithoutBadRowsKeepsAnEarlierRunsBadFile) {
  Prepare(1, 3);
  dest_->Recorder().FailingWrites = {2};
  Run();
  const std::string earlier = BadFileText();
  EXPECT_NE(earlier, "");
  dest_->Recorder().FailingWrites.clear();
  // The second run has no bad rows, so the first run's bad file is left as it was.
  Run();
  EXPECT_EQ(BadFileText(), earlier);
}

TEST_F(RowConverterTest, ReaderWithMoreColumnsThanTheWriterFailsTheItem) {
  Prepare(3, 2);
  dest_->Recorder().Names.pop_back();
  // Three selected source columns against two writer fields make the run throw before any row is
  // written.
  source_->SelectedColumns = {"0", "1", "2"};
  EXPECT_THROW(Run(), Error);
  EXPECT_TRUE(dest_->Recorder().Written.empty());
}

}  // namespace
}  // namespace ferrox

#include "engine/convert_session_executor.h"

#include <gtest/gtest.h>

#include "app/db_ferrox_session_object_factory.h"
#include "base/rtti_util.h"
#include "engine/convert_session.h"
#include "engine/outputer.h"
#include "options/fake_session_classes.h"
#include "options/simple_item_maps.h"
#include "support/test_env.h"

namespace ferrox {
namespace {

using Texts = std::vector<std::string>;
using testing::TFakeNItemSourceSetOptions;
using testing::TFakeSourceOptions;

/// Keeps every message instead of writing a log file; can stop the run once a row count is
/// reached in an item of a given name.
class RecordingOutputer : public TLogConvertOutputer {
 public:
  Texts Lines;
  TConvertSessionExecutor* StopExecutor = nullptr;
  long long StopAtRow = 0;

  void Output(const std::string& text) override { Lines.push_back(text); }
  void OnRowDone(TConvertStatus& status) override {
    if (StopExecutor && status.ConvertedRows == StopAtRow) StopExecutor->Stop();
  }
};

bool Has(const Texts& lines, const std::string& prefix) {
  for (const auto& line : lines) {
    if (line.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

/// Runs sessions of fake in-memory items. A fake target takes no columns, so items of
/// zero-column tables run to their end and any item with columns fails its column check.
class ConvertSessionExecutorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::RegisterFakeSessionClasses();
    // The real many-to-one map: it moves the source set to each item in turn.
    TRttiUtil::RegisterClass<TNTo1ItemMapOptions>();
    testing::ClearFakeTables();
    testing::SetFakeTable("a", testing::MakeFakeTable(0, 3));
    testing::SetFakeTable("b", testing::MakeFakeTable(0, 5));
    testing::SetFakeTable("wide", testing::MakeFakeTable(2, 5));
    executor_.SetOutputer(&outputer_);
  }

  std::unique_ptr<TConvertSession> TableSet(const Texts& items) {
    auto session = factory_.NewSession(TConvertTypeOptions("TableSetToTable"));
    dynamic_cast<TFakeNItemSourceSetOptions&>(session->SourceSetOptions()).SelectedItems = items;
    return session;
  }

  bool Execute(TConvertSession& session) {
    outputer_.Lines.clear();
    executor_.SetSession(&session);
    return executor_.Execute();
  }

  testing::ScopedHome home_;
  TDBFerroxSessionObjectFactory factory_;
  TConvertSessionExecutor executor_;
  RecordingOutputer outputer_;
};

TEST_F(ConvertSessionExecutorTest, ASessionWithoutItemsSaysStartTotalAndEnd) {
  auto session = factory_.NewSession(TConvertTypeOptions("TableToTable"));
  ASSERT_EQ(session->ItemCount(), 0);
  EXPECT_TRUE(Execute(*session));
  EXPECT_EQ(outputer_.Lines, (Texts{"Start Convert", "Total Convert Records: 0", "End Convert"}));
}

TEST_F(ConvertSessionExecutorTest, AOneItemSessionSaysNoSummary) {
  auto session = factory_.NewSession(TConvertTypeOptions("TableToTable"));
  dynamic_cast<TFakeSourceOptions&>(*session->SourceSetOptions().SourceOptions()).ItemName = "b";
  EXPECT_TRUE(Execute(*session));
  EXPECT_EQ(outputer_.Lines.front(), "Start Convert");
  EXPECT_TRUE(Has(outputer_.Lines, "5 records    Elapsed: "));
  EXPECT_EQ(Texts(outputer_.Lines.end() - 2, outputer_.Lines.end()),
            (Texts{"Total Convert Records: 5", "End Convert"}));
  for (const char* summary : {"Total ", "Converted ", "Succeeded ", "Failed (partly) "}) {
    for (const auto& line : outputer_.Lines) {
      if (line.rfind("Total Convert Records: ", 0) == 0) continue;
      EXPECT_NE(line.rfind(summary, 0), 0u) << line;
    }
  }
}

TEST_F(ConvertSessionExecutorTest, ManyItemsEndWithTheSummaryAndTheFailedLabels) {
  auto session = TableSet({"a", "wide", "b"});
  EXPECT_TRUE(Execute(*session));
  const Texts tail(outputer_.Lines.end() - 8, outputer_.Lines.end());
  EXPECT_EQ(tail, (Texts{"Total Convert Records: 8", "End Convert", "Total 3 tables",
                         "Converted 3 tables", "Succeeded 2 tables", "Failed (partly) 1 tables",
                         "Failed (partly) tables:", "wide"}));
  EXPECT_TRUE(Has(outputer_.Lines, "ReadColumnCount: 2 > WriteColumnCount: 0"));
  EXPECT_EQ(executor_.FailedItemCount(), 1);
}

TEST_F(ConvertSessionExecutorTest, AStopEndsTheItemPartlyAndLeavesTheRestUntried) {
  auto session = TableSet({"a", "b", "a"});
  outputer_.StopExecutor = &executor_;
  outputer_.StopAtRow = 4;  // only "b" has a fourth row
  EXPECT_TRUE(Execute(*session));
  // A stopped run does not end as a finished one: its last line says who stopped it and when.
  const Texts tail(outputer_.Lines.end() - 8, outputer_.Lines.end());
  EXPECT_EQ(tail,
            (Texts{"Total Convert Records: 7", "Total 3 tables", "Converted 2 tables",
                   "Succeeded 1 tables", "Failed (partly) 1 tables", "Failed (partly) tables:", "b",
                   "Stopped by the user after 7 rows; the target holds them. 1 items did "
                   "not run."}));
  EXPECT_FALSE(Has(outputer_.Lines, "End Convert"));

  // The next run goes through every item.
  outputer_.StopExecutor = nullptr;
  EXPECT_TRUE(Execute(*session));
  EXPECT_EQ(Texts(outputer_.Lines.end() - 6, outputer_.Lines.end()),
            (Texts{"Total Convert Records: 11", "End Convert", "Total 3 tables",
                   "Converted 3 tables", "Succeeded 3 tables", "Failed (partly) 0 tables"}));
}

}  // namespace
}  // namespace ferrox

// The table of every column type goes through a whole "TableToTable" session unchanged, with
// source and target sessions in time zones of their own.

#include <gtest/gtest.h>

#include "engine/all_types_table.h"
#include "engine/session_test_support.h"

namespace ferrox {
namespace {

using testing::QuoteIdentifier;

// The bool parameter chooses whether the session is passed through a saved file before running.
class SessionLosslessTest : public testing::SessionTestBase,
                            public ::testing::WithParamInterface<bool> {};

TEST_P(SessionLosslessTest, EveryColumnTypeArrivesUnchanged) {
  testing::all_types::CreateFilledTable(source_.Connection(), "src");
  target_.Connection().ExecSQL(std::string("create table dst ") + testing::all_types::kColumns);
  // The source session runs at +05:00 and the target at -03:00 with sql_mode TRADITIONAL, so every
  // value must arrive unchanged across differing zones and a strict mode.
  app_->SourceDBObjectFactory()->GetConnection().ExecSQL("set session time_zone='+05:00'");
  app_->DestDBObjectFactory()->GetConnection().ExecSQL(
      "set session time_zone='-03:00', sql_mode='TRADITIONAL'");

  auto session = Stored(NewSession("TableToTable", "src", "dst"), GetParam());
  const testing::SessionRun run = Run(*session);
  EXPECT_TRUE(run.Result);
  // The expected count is the number of rows in the all-types table, looked for in both the
  // progress line and the total.
  const std::string rows = std::to_string(std::size(testing::all_types::kRows));
  EXPECT_TRUE(testing::LogHasInOrder(
      run.Log, {"] " + rows + " records", "] Total Convert Records: " + rows + "\r\n"}));
  EXPECT_EQ(run.Log.find("can not convert"), std::string::npos) << run.Log;
  EXPECT_EQ(run.Log.find("skipped"), std::string::npos) << run.Log;
  EXPECT_EQ(run.Items.at(0).Status, "Success");
  EXPECT_EQ(target_.Connection().QueryScalar("select count(*) from dst"), rows);
  // DifferingColumns gives an empty string when every column of every row matches.
  EXPECT_EQ(testing::all_types::DifferingColumns(
                source_.Connection(), "src",
                QuoteIdentifier(target_.Schema()) + "." + QuoteIdentifier("dst")),
            "");
  // The sides' own session settings are back.
  EXPECT_EQ(app_->DestDBObjectFactory()->GetConnection().QueryScalar("select @@time_zone"),
            "-03:00");
}

// Instances are named "InCode" for false and "FromFile" for true.
INSTANTIATE_TEST_SUITE_P(Stored, SessionLosslessTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "FromFile" : "InCode"; });

}  // namespace
}  // namespace ferrox

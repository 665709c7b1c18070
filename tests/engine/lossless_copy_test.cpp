// Every MySQL column type with its edge values survives a copy reader -> writer unchanged, with
// each strategy the MySQL writer uses.

#include <gtest/gtest.h>

#include "app/startup.h"
#include "dac/test_database.h"
#include "engine/all_types_table.h"
#include "engine/db_reader.h"
#include "engine/db_writer.h"
#include "engine/register_engine_classes.h"
#include "engine/writer_test_support.h"
#include "log/log.h"
#include "log/log_appender.h"

namespace ferrox {
namespace {

using testing::NamedStrategyWriter;
using testing::RecordingRejectedRowHandler;
using testing::StructOfTable;
using testing::TestDatabase;

using namespace testing::all_types;

/// A write path: the strategy, and for the multi-row one whether it may use LOAD DATA.
struct WritePath {
  const char* Name;
  const char* Strategy;
  bool Bulk;
};

void PrintTo(const WritePath& path, std::ostream* out) { *out << path.Name; }

class LosslessCopyTest : public ::testing::TestWithParam<WritePath> {
 protected:
  void SetUp() override {
    RegisterCoreClasses();
    RegisterEngineClasses();
  }
  TestDatabase db_{"lossless"};
};

TEST_P(LosslessCopyTest, EveryColumnTypeArrivesUnchanged) {
  TConnection& setup = db_.Connection();
  CreateFilledTable(setup, "src");
  setup.ExecSQL(std::string("create table dst ") + kColumns);

  // Source and target sessions in zones of their own: TIMESTAMP values must keep their instant.
  auto source = db_.NewConnection();
  auto target = db_.NewConnection();
  source->ExecSQL("set session time_zone='+05:00'");
  target->ExecSQL("set session time_zone='-03:00', sql_mode='TRADITIONAL'");

  TUniDBReader reader;
  reader.SetConnection(source.get());
  reader.SetSchemaName(db_.Schema());
  reader.SetTableName("src");
  reader.SetSQL("select * from `" + db_.Schema() + "`.`src`");
  auto structure = StructOfTable(*target, db_.Schema(), "dst", "Append");
  const WritePath path = GetParam();
  auto statements = [&target](const std::string& kind) {
    return std::stoll(target->QueryScalar(
        "select variable_value from information_schema.session_status where variable_name='" +
        kind + "'"));
  };
  const long long loadsBefore = statements("COM_LOAD");
  const long long insertsBefore = statements("COM_INSERT");
  NamedStrategyWriter writer(path.Strategy);
  writer.SetWriteSettings({1, path.Bulk});
  writer.SetConnection(target.get());
  writer.SetTableStruct(structure.get());
  RecordingRejectedRowHandler handler;
  writer.SetRejectedRowHandler(&handler);

  TMemoryLogAppender log;
  GetLogger("Global").AddAppender(&log);
  writer.SetNullsFromSource(reader.ProvidesNulls());
  reader.Open();
  // As the row converter does: the bytes columns' values come as hexadecimal text.
  std::vector<bool> binary;
  for (int i = 0; i < reader.ColumnCount(); ++i) binary.push_back(reader.IsBinaryColumn(i));
  writer.SetBinarySourceColumns(binary);
  writer.BeforeWork();
  long long rowNumber = 0;
  for (; reader.HasNext(); reader.Next()) {
    writer.SetSourceRowNumber(++rowNumber);
    writer.BeginRecord();
    for (int i = 0; i < reader.ColumnCount(); ++i) writer.SetValue(i, reader.Value(i));
    writer.Write();
  }
  reader.Close();
  writer.AfterWork();
  GetLogger("Global").RemoveAppender(&log);

  // Nothing was clipped or truncated on the way (the server would have warned).
  EXPECT_EQ(log.GetText().find("server Warning"), std::string::npos) << log.GetText();
  EXPECT_TRUE(handler.Rows.empty()) << handler.Rows.front().Error;
  EXPECT_EQ(writer.IgnoredRows(), 0);
  EXPECT_EQ(rowNumber, static_cast<long long>(std::size(kRows)));
  EXPECT_EQ(DifferingColumns(setup, "src", "dst"), "") << "columns that differ";
  EXPECT_EQ(setup.QueryScalar("select count(*) from dst"), std::to_string(std::size(kRows)));
  // The rows took the path named, not a fallback.
  if (path.Bulk) {
    EXPECT_GT(statements("COM_LOAD"), loadsBefore);
    EXPECT_EQ(statements("COM_INSERT"), insertsBefore);
  } else {
    EXPECT_EQ(statements("COM_LOAD"), loadsBefore);
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, LosslessCopyTest,
                         ::testing::Values(WritePath{"MultiRowInsert", "values_array", false},
                                           WritePath{"LoadDataLocal", "values_array", true},
                                           WritePath{"OneByOne", "one_by_one", false}),
                         [](const ::testing::TestParamInfo<WritePath>& info) {
                           return std::string(info.param.Name);
                         });

}  // namespace
}  // namespace ferrox

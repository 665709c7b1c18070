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

/// A write path: the strategy, and for the multi-row one whether it goes in bulk and how.
struct WritePath {
  const char* Name;
  const char* Strategy;
  bool Bulk;
  TBulkWay Way = TBulkWay::Arrays;
};

void PrintTo(const WritePath& path, std::ostream* out) { *out << path.Name; }

/// How many LOAD DATA and INSERT statements a session has run, and how many of them were
/// prepared ones.
struct TStatementCounts {
  explicit TStatementCounts(TConnection& connection)
      : Connection(connection),
        Loads(Count("COM_LOAD")),
        Inserts(Count("COM_INSERT")),
        Executes(Count("COM_STMT_EXECUTE")) {}

  long long Count(const std::string& kind) const {
    return std::stoll(Connection.QueryScalar(
        "select variable_value from information_schema.session_status where variable_name='" +
        kind + "'"));
  }
  /// The rows took the path named, not a fallback.
  void ExpectPathTaken(const WritePath& path) const {
    if (path.Bulk && path.Way == TBulkWay::LoadData) {
      EXPECT_GT(Count("COM_LOAD"), Loads);
      EXPECT_EQ(Count("COM_INSERT"), Inserts);
    } else if (path.Bulk) {
      // Every INSERT was a prepared one bound to arrays: none went again as SQL text.
      EXPECT_EQ(Count("COM_LOAD"), Loads);
      EXPECT_GT(Count("COM_STMT_EXECUTE"), Executes);
      EXPECT_EQ(Count("COM_INSERT") - Inserts, Count("COM_STMT_EXECUTE") - Executes);
    } else {
      EXPECT_EQ(Count("COM_LOAD"), Loads);
    }
  }

  TConnection& Connection;
  long long Loads, Inserts, Executes;
};

struct TCopied {
  long long Read = 0;
  long long Ignored = 0;
};

/// Copies src into dst of the test schema on the path given, as a copy's writer does.
TCopied CopyTable(TestDatabase& db, TConnection& source, TConnection& target, const WritePath& path,
                  RecordingRejectedRowHandler& handler, TMemoryLogAppender& log) {
  TUniDBReader reader;
  reader.SetConnection(&source);
  reader.SetSchemaName(db.Schema());
  reader.SetTableName("src");
  reader.SetSQL("select * from `" + db.Schema() + "`.`src`");
  auto structure = StructOfTable(target, db.Schema(), "dst", "Append");
  NamedStrategyWriter writer(path.Strategy);
  writer.SetWriteSettings({1, path.Bulk, false, path.Way});
  writer.SetConnection(&target);
  writer.SetTableStruct(structure.get());
  writer.SetRejectedRowHandler(&handler);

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
  return {rowNumber, writer.IgnoredRows()};
}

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

  const WritePath path = GetParam();
  TStatementCounts before(*target);
  TMemoryLogAppender log;
  RecordingRejectedRowHandler handler;
  const TCopied copied = CopyTable(db_, *source, *target, path, handler, log);

  // Nothing was clipped or truncated on the way (the server would have warned).
  EXPECT_EQ(log.GetText().find("server Warning"), std::string::npos) << log.GetText();
  EXPECT_TRUE(handler.Rows.empty()) << handler.Rows.front().Error;
  EXPECT_EQ(copied.Ignored, 0);
  EXPECT_EQ(copied.Read, static_cast<long long>(std::size(kRows)));
  EXPECT_EQ(DifferingColumns(setup, "src", "dst"), "") << "columns that differ";
  EXPECT_EQ(setup.QueryScalar("select count(*) from dst"), std::to_string(std::size(kRows)));
  // The rows took the path named, not a fallback.
  before.ExpectPathTaken(path);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, LosslessCopyTest,
    ::testing::Values(WritePath{"MultiRowInsert", "values_array", false},
                      WritePath{"LoadDataLocal", "values_array", true, TBulkWay::LoadData},
                      WritePath{"ArrayBoundInsert", "values_array", true},
                      WritePath{"OneByOne", "one_by_one", false}),
    [](const ::testing::TestParamInfo<WritePath>& info) { return std::string(info.param.Name); });

// Text columns of other character sets than the one the program sends (latin1, ucs2) beside
// utf8mb4 ones: each stores its own encoding of the same characters on every path.
TEST_P(LosslessCopyTest, TextArrivesInEachColumnsCharacterSet) {
  TConnection& setup = db_.Connection();
  const std::string columns =
      "(id int primary key, l varchar(40) character set latin1, u varchar(40) character set "
      "utf8mb4, w text character set ucs2, b varbinary(40))";
  setup.ExecSQL("create table src " + columns);
  setup.ExecSQL("create table dst " + columns);
  setup.ExecSQL(
      "insert into src values (1, 'Müller ß é', 'Müller ß é 😀', 'Ωμέγα é', x'c3bc00ff'), "
      "(2, 'tab\\there \\\\ back', 'line\\nbreak', NULL, x'5c09')");
  auto source = db_.NewConnection();
  auto target = db_.NewConnection();
  TStatementCounts before(*target);
  TMemoryLogAppender log;
  RecordingRejectedRowHandler handler;
  EXPECT_EQ(CopyTable(db_, *source, *target, GetParam(), handler, log).Read, 2);
  EXPECT_TRUE(handler.Rows.empty()) << handler.Rows.front().Error;
  EXPECT_EQ(setup.QueryScalar("select group_concat(concat_ws(':', id, hex(l), hex(u), hex(w), "
                              "hex(b)) order by id) from dst"),
            setup.QueryScalar("select group_concat(concat_ws(':', id, hex(l), hex(u), hex(w), "
                              "hex(b)) order by id) from src"));
  before.ExpectPathTaken(GetParam());
}

}  // namespace
}  // namespace ferrox

/*
 * Checks TMysqlWriter and the TUniDBWriter strategies against a live test database. Each test
 * builds a table, then a writer over target_ with a table struct read from that table and a write
 * mode. BeforeWork picks, or is told, a strategy and prepares the session and table; WriteRow
 * feeds numbered rows; AfterWork flushes and commits. Results are read through the separate
 * observer_ connection, so uncommitted rows stay invisible, and a RecordingRejectedRowHandler
 * collects the rows the server refused.
 */
#include "engine/db_writer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/startup.h"
#include "base/rtti_util.h"
#include "dac/test_database.h"
#include "db/sql_creator.h"
#include "engine/register_engine_classes.h"
#include "engine/write_strategy.h"
#include "engine/writer_test_support.h"
#include "log/log.h"
#include "log/log_appender.h"

namespace ferrox {
namespace {

using testing::NamedStrategyWriter;
using testing::RecordingRejectedRowHandler;
using testing::StructOfTable;
using testing::TestDatabase;
using testing::WriteRow;

class DBWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterCoreClasses();
    // Engine classes are registered as well, because writers and strategies are created by name.
    RegisterEngineClasses();
    // observer_ reads results and target_ carries the writer's work. Both are connections apart
    // from db_.Connection(), which only sets tables up.
    observer_ = db_.NewConnection();
    target_ = db_.NewConnection();
  }

  void Exec(const std::string& sql) { db_.Connection().ExecSQL(sql); }
  std::string Scalar(const std::string& sql) { return observer_->QueryScalar(sql); }
  // Counts through observer_, so rows target_ has not yet committed do not show.
  long long Count(const std::string& table) {
    return std::stoll(Scalar("select count(*) from `" + db_.Schema() + "`.`" + table + "`"));
  }
  /// A writer of the class into the table with the mode, over the target connection.
  template <class TWriter = TMysqlWriter, class... Args>
  std::unique_ptr<TWriter> Writer(const std::string& table, const std::string& mode,
                                  Args&&... args) {
    // The struct is kept in structs_ because the writer is given only a pointer to it. Tests that
    // need a key field set it on structs_.back() before BeforeWork.
    structs_.push_back(StructOfTable(*target_, db_.Schema(), table, mode));
    // Extra arguments go to the writer's constructor, such as the strategy name for
    // NamedStrategyWriter.
    auto writer = std::make_unique<TWriter>(std::forward<Args>(args)...);
    writer->SetConnection(target_.get());
    writer->SetTableStruct(structs_.back().get());
    return writer;
  }

  TestDatabase db_{"writer"};
  std::unique_ptr<TConnection> observer_;
  std::unique_ptr<TConnection> target_;
  std::vector<std::unique_ptr<TTableStruct>> structs_;
};

TEST_F(DBWriterTest, MysqlWriterIsCreatedByName) {
  auto writer = TRttiUtil::CreateObjectAs<TDataWriter>("UMysqlWriter.TMysqlWriter");
  // Creating by the dotted name gives an object whose ClassName is the part after the dot.
  EXPECT_EQ(writer->ClassName(), "TMysqlWriter");
}

// Append and Replace use values_array unless a column is ftBlob or ftVarBytes; ftMemo and ftBytes
// do not force the change. Update and Upsert go one_by_one here, and the mode is matched without
// regard to case.
TEST_F(DBWriterTest, ChooseStrategyFollowsModeAndBinaryObjects) {
  struct Case {
    std::string Mode;
    TFieldType Extra;
    std::string Strategy;
  };
  const Case cases[] = {
      {"Append", TFieldType::ftString, "values_array"},
      {"Replace", TFieldType::ftMemo, "values_array"},
      {"append", TFieldType::ftBytes, "values_array"},
      {"Append", TFieldType::ftBlob, "one_by_one"},
      {"Replace", TFieldType::ftVarBytes, "one_by_one"},
      {"Update", TFieldType::ftString, "one_by_one"},
      {"Upsert", TFieldType::ftString, "one_by_one"},
  };
  for (const auto& c : cases) {
    // A hand-built struct with no connection is enough for ChooseStrategy to decide.
    TTableStruct structure;
    structure.FieldNames = {"id", "x"};
    structure.FieldTypes["id"] = TFieldType::ftInteger;
    structure.FieldTypes["x"] = c.Extra;
    structure.WriteMode = c.Mode;
    TMysqlWriter writer;
    writer.SetTableStruct(&structure);
    writer.ChooseStrategy();
    EXPECT_EQ(writer.StrategyName(), c.Strategy) << c.Mode << " " << FieldTypeName(c.Extra);
  }
}

TEST_F(DBWriterTest, StrategiesAreCreatedByName) {
  // A name not on the list falls back to TOneByOneExecutor, as "anything" shows.
  const std::pair<const char*, const char*> cases[] = {
      {"loader", "TLoaderExecutor"},
      {"batch_operate", "TBatchOperateExecutor"},
      {"values_array", "TValuesArrayExecutor"},
      {"simple_upsert", "TSimpleUpsertExecutor"},
      {"one_by_one", "TOneByOneExecutor"},
      {"anything", "TOneByOneExecutor"},
  };
  for (const auto& [name, className] : cases) {
    EXPECT_EQ(TUniDBWriter::NewStrategy(name)->ClassName(), className) << name;
  }
}

TEST_F(DBWriterTest, WithoutFieldNamesBeforeWorkFails) {
  TTableStruct structure;
  TMysqlWriter writer;
  writer.SetTableStruct(&structure);
  writer.SetConnection(target_.get());
  try {
    // BeforeWork on a struct with no field names raises this exact message.
    writer.BeforeWork();
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "FieldNames is not init.");
  }
}

/// A write path of Append: INSERTs or bulk chunks (and which way), on one connection or several.
struct AppendPath {
  const char* Name;
  bool Bulk;
  // Threads is the number of connections that share the chunks; Way matters only when Bulk is set.
  int Threads;
  TBulkWay Way = TBulkWay::Arrays;
};

// Lets gtest print a parameter by its name in failure output.
void PrintTo(const AppendPath& path, std::ostream* out) { *out << path.Name; }

// Append sends rows in chunks of about a megabyte (INSERT statements, or in bulk: INSERTs
// bound to arrays of values or LOAD DATA), all in one transaction that commits when the writer
// finishes.
class ChunkedAppend : public DBWriterTest, public ::testing::WithParamInterface<AppendPath> {};

TEST_P(ChunkedAppend, RowsGoInMegabyteChunksCommittedAtTheEnd) {
  Exec("create table t (id int primary key, name varchar(1000))");
  const AppendPath path = GetParam();
  // Each path shows in a different session counter: plain INSERTs in COM_INSERT, LOAD DATA in
  // COM_LOAD, and arrays bound to a prepared INSERT in COM_STMT_EXECUTE.
  const std::string counter = !path.Bulk                       ? "COM_INSERT"
                              : path.Way == TBulkWay::LoadData ? "COM_LOAD"
                                                               : "COM_STMT_EXECUTE";
  // Read on target_, whose session runs the single-connection writer, so the counter's growth is
  // the number of chunks sent.
  auto statements = [&] {
    return std::stoll(
        target_->QueryScalar("select variable_value from information_schema.session_status "
                             "where variable_name='" +
                             counter + "'"));
  };
  const long long before = statements();
  auto writer = Writer("t", "Append");
  // One connection, with the path's bulk setting and way.
  writer->SetWriteSettings({1, path.Bulk, false, path.Way});
  writer->BeforeWork();
  ASSERT_EQ(writer->StrategyName(), "values_array");
  // Rows of about 1 KB: 2,500 of them make three chunks. Each name starts with its row's key,
  // so a value that lands in another row (the row that starts a chunk) shows.
  const std::string filler(990, 'x');
  for (int i = 0; i < 2500; ++i) {
    WriteRow(*writer, i + 1, {std::to_string(i), std::to_string(i) + filler});
  }
  EXPECT_EQ(Count("t"), 0) << "sent, not committed yet";
  writer->AfterWork();
  EXPECT_EQ(Count("t"), 2500);
  // Every name must be its own id followed by 990 x's, so no row took a value from a neighbour.
  EXPECT_EQ(Scalar("select count(*) from t where name = concat(id, repeat('x', 990))"), "2500");
  EXPECT_EQ(writer->WrittenRows(), 2500);
  // 2500 rows of about 1 KB make about 2.5 MB, which splits into three chunks of about a megabyte,
  // each counted as one statement.
  EXPECT_EQ(statements() - before, 3);
  EXPECT_EQ(writer->IgnoredRows(), 0);
}

INSTANTIATE_TEST_SUITE_P(Paths, ChunkedAppend,
                         ::testing::Values(AppendPath{"Insert", false, 1},
                                           AppendPath{"LoadData", true, 1, TBulkWay::LoadData},
                                           AppendPath{"BoundArrays", true, 1}),
                         [](const ::testing::TestParamInfo<AppendPath>& info) {
                           return std::string(info.param.Name);
                         });

class AppendPaths : public DBWriterTest, public ::testing::WithParamInterface<AppendPath> {};

// A value the column cannot hold exactly (too long, out of range) is refused on
// every path: exactly those rows reach the handler with their values, every other row arrives
// once, and the counts say so.
TEST_P(AppendPaths, RowsWithValuesTheColumnCannotHoldAreRejectedExactly) {
  // name varchar(5), small tinyint and pad varchar(1000) each give one row a value it cannot hold.
  Exec("create table t (id int primary key, name varchar(5), small tinyint, pad varchar(1000))");
  RecordingRejectedRowHandler handler;
  auto writer = Writer("t", "Append");
  // With more than one thread, several connections share the chunks.
  writer->SetWriteSettings({GetParam().Threads, GetParam().Bulk, false, GetParam().Way});
  writer->SetRejectedRowHandler(&handler);
  writer->BeforeWork();
  // About 2.8 MB: three chunks, so several connections share them.
  const std::string pad(900, 'p');
  // Row 700 has a seven-letter name for varchar(5), row 1500 has 1800 characters of pad for
  // varchar(1000), and row 2100 holds 300, beyond tinyint's range of -128 to 127. 3000 rows less
  // these three leave 2997.
  for (int i = 1; i <= 3000; ++i) {
    const std::string name = i == 700 ? "toolong" : "ok";
    const std::string small = i == 2100 ? "300" : "1";
    WriteRow(*writer, i, {std::to_string(i), name, small, i == 1500 ? pad + pad : pad});
  }
  writer->AfterWork();
  EXPECT_EQ(Count("t"), 2997);
  EXPECT_EQ(writer->WrittenRows(), 2997);
  // Refused values count as rejections, not as ignored rows.
  EXPECT_EQ(writer->IgnoredRows(), 0);
  std::vector<long long> rejected;
  for (const auto& row : handler.Rows) rejected.push_back(row.Number);
  // Several connections may hand rows back in any order, so the numbers are sorted first.
  std::sort(rejected.begin(), rejected.end());
  EXPECT_EQ(rejected, (std::vector<long long>{700, 1500, 2100}));
  for (const auto& row : handler.Rows) {
    ASSERT_EQ(row.Values.size(), 4u);
    // Here the id equals the row number, so the first value proves the handler got that row's own
    // values.
    EXPECT_EQ(row.Values[0], std::to_string(row.Number));
  }
  EXPECT_EQ(Scalar("select count(*) from t where id in (700, 1500, 2100)"), "0");
}

INSTANTIATE_TEST_SUITE_P(
    Paths, AppendPaths,
    ::testing::Values(AppendPath{"Insert", false, 1},
                      AppendPath{"LoadData", true, 1, TBulkWay::LoadData},
                      AppendPath{"LoadDataTwoConnections", true, 2, TBulkWay::LoadData},
                      AppendPath{"BoundArrays", true, 1},
                      AppendPath{"BoundArraysTwoConnections", true, 2},
                      AppendPath{"InsertTwoConnections", false, 2}),
    [](const ::testing::TestParamInfo<AppendPath>& info) { return std::string(info.param.Name); });

// A duplicate key in Append keeps the existing row. It counts the new row as ignored rather than
// rejected, gives nothing to the handler, and logs the count to the Global logger.
TEST_F(DBWriterTest, ExistingKeyIsSkippedAndCountedAsIgnored) {
  Exec("create table t (id int primary key, name varchar(20))");
  Exec("insert into t values (2, 'old')");
  auto writer = Writer("t", "Append");
  RecordingRejectedRowHandler handler;
  writer->SetRejectedRowHandler(&handler);
  TMemoryLogAppender log;
  GetLogger("Global").AddAppender(&log);
  writer->BeforeWork();
  for (int i = 1; i <= 3; ++i) WriteRow(*writer, i, {std::to_string(i), "new"});
  writer->AfterWork();
  GetLogger("Global").RemoveAppender(&log);
  EXPECT_EQ(Count("t"), 3);
  EXPECT_EQ(Scalar("select name from t where id=2"), "old");
  EXPECT_EQ(writer->IgnoredRows(), 1);
  EXPECT_EQ(writer->WrittenRows(), 2);
  EXPECT_TRUE(handler.Rows.empty());
  EXPECT_NE(log.GetText().find("1 rows were not inserted by the server (existing keys)"),
            std::string::npos)
      << log.GetText();
}

TEST_F(DBWriterTest, RejectedRowOfABatchIsHandedBackAndTheOthersArrive) {
  Exec("create table t (id int primary key, name varchar(20))");
  // The trigger makes the server refuse any row named 'poison', so a single row inside a batch
  // fails while the rest of that batch must still arrive.
  Exec(
      "create trigger refuse before insert on t for each row "
      "if new.name = 'poison' then signal sqlstate '45000' set message_text = 'poisoned row'; "
      "end if");
  auto writer = Writer("t", "Append");
  RecordingRejectedRowHandler handler;
  writer->SetRejectedRowHandler(&handler);
  writer->BeforeWork();
  for (int i = 0; i < 500; ++i) {
    // The flush runs inside the 500th Write and must not fail it.
    EXPECT_NO_THROW(WriteRow(*writer, i + 1, {std::to_string(i), i == 250 ? "poison" : "good"}));
  }
  WriteRow(*writer, 501, {"1000", "poison"});  // rejected at the final flush
  writer->AfterWork();
  // 501 rows written, less the two poisoned ones, leave 499.
  EXPECT_EQ(Count("t"), 499);
  ASSERT_EQ(handler.Rows.size(), 2u);
  // Row 251 carries id 250, because the ids start at 0 while row numbers start at 1.
  EXPECT_EQ(handler.Rows[0].Number, 251);
  EXPECT_EQ(handler.Rows[0].Values, (std::vector<std::string>{"250", "poison"}));
  // The handler receives the trigger's message text.
  EXPECT_NE(handler.Rows[0].Error.find("poisoned row"), std::string::npos);
  EXPECT_EQ(handler.Rows[1].Number, 501);
  EXPECT_EQ(Scalar("select count(*) from t where name='poison'"), "0");
}

TEST_F(DBWriterTest, RejectedRowWithoutHandlerFailsTheFlushAfterTheGoodRows) {
  Exec("create table t (id int primary key, p geometry)");
  // Forces values_array onto a geometry column. With no handler, the bad row makes AfterWork raise
  // an error naming geometry, yet rows 1 and 3 are committed.
  auto writer = Writer<NamedStrategyWriter>("t", "Append", "values_array");
  writer->BeforeWork();
  WriteRow(*writer, 1, {"1", "null"});
  WriteRow(*writer, 2, {"2", "0102"});  // no geometry
  WriteRow(*writer, 3, {"3", "null"});
  try {
    writer->AfterWork();
    FAIL() << "no error";
  } catch (const Error& error) {
    EXPECT_NE(std::string(error.what()).find("geometry"), std::string::npos) << error.what();
  }
  EXPECT_EQ(Count("t"), 2);
}

// Update writes each row on its own and commits after every 50 rows. The observer therefore sees
// nothing until the 50th row, and then sees the count jump by 50.
TEST_F(DBWriterTest, UpdateCommitsEveryFiftyRows) {
  Exec("create table t (id int primary key, v int) engine=InnoDB");
  // seq_1_to_120 is a MariaDB sequence table of 1 to 120, so every id exists with v set to 0.
  Exec("insert into t select seq, 0 from seq_1_to_120");
  auto writer = Writer("t", "Update");
  // Update needs the key field, which is set on the struct after it was read and before
  // BeforeWork.
  structs_.back()->KeyField = "id";
  writer->BeforeWork();
  ASSERT_EQ(writer->StrategyName(), "one_by_one");
  auto updated = [&] { return std::stoll(Scalar("select count(*) from t where v=1")); };
  for (int i = 0; i < 120; ++i) {
    WriteRow(*writer, i + 1, {std::to_string(i + 1), "1"});
    // i is zero-based: at i == 48 only 49 rows are written and none committed, and at i == 49 the
    // 50th row brings the commit.
    if (i == 48) {
      EXPECT_EQ(updated(), 0);
    }
    if (i == 49) {
      EXPECT_EQ(updated(), 50);
    }
    if (i == 98) {
      EXPECT_EQ(updated(), 50);
    }
    if (i == 99) {
      EXPECT_EQ(updated(), 100);
    }
  }
  // The last 20 rows wait for AfterWork to commit them.
  EXPECT_EQ(updated(), 100);
  writer->AfterWork();
  EXPECT_EQ(updated(), 120);
}

TEST_F(DBWriterTest, UpdateWithoutKeyFieldIsRefused) {
  Exec("create table t (id int primary key, v int)");
  Exec("insert into t values (1, 0), (2, 0)");
  auto writer = Writer("t", "Update");
  // Without a KeyField, BeforeWork raises and no row changes.
  EXPECT_THROW(writer->BeforeWork(), Error);
  EXPECT_EQ(Scalar("select sum(v) from t"), "0");
}

// The blob column makes Append choose one_by_one, which converts each text by the column's type.
// For the int column, "(15)" and " 7 " become 15 and 7, while "N/A" and "--" become NULL. An empty
// text into bigint or date is NULL, and so are "null" and "(null)" into varchar. The non-hex blob
// text "zz" is stored as its own bytes, 7A7A in hex.
TEST_F(DBWriterTest, OneByOneConvertsValuesByFieldType) {
  Exec(
      "create table t (id int primary key, n int, big bigint, flag tinyint(1), d date, "
      "s varchar(10), b blob)");
  auto writer = Writer("t", "Append");
  writer->BeforeWork();
  ASSERT_EQ(writer->StrategyName(), "one_by_one");
  WriteRow(*writer, 1, {"1", "(15)", "123456789012", "yes", "1900-01-01", "null", "00FF"});
  WriteRow(*writer, 2, {"2", "N/A", "-5", "true", "2020-02-29", "", ""});
  WriteRow(*writer, 3, {"3", "--", "", "0", "1900-01-02", "x", "zz"});
  WriteRow(*writer, 4, {"4", " 7 ", "9223372036854775807", "5", "", "(null)", "null"});
  writer->AfterWork();
  // Packs every row into one string, with N for NULL and the blob in hex, so a single comparison
  // covers all the values.
  const std::string rows = Scalar(
      "select group_concat(concat_ws('|', id, ifnull(n,'N'), ifnull(big,'N'), ifnull(flag,'N'), "
      "ifnull(d,'N'), ifnull(s,'N'), ifnull(hex(b),'N')) order by id separator ';') from t");
  EXPECT_EQ(rows,
            "1|15|123456789012|0|N|N|00FF;2|N|-5|1|2020-02-29||;3|N|N|0|1900-01-02|x|7A7A;"
            "4|7|9223372036854775807|5|N|N|N");
}

// One row fails; its date columns are logged once, and the writer carries on with the next row.
TEST_F(DBWriterTest, FailedOneByOneRowLogsItsDatesOnce) {
  Exec("create table t (id int primary key, d date, b blob)");
  auto writer = Writer("t", "Append");
  TMemoryLogAppender log;
  GetLogger("Global").AddAppender(&log);
  writer->BeforeWork();
  for (int i = 0; i < 3; ++i)
    WriteRow(*writer, i + 1, {std::to_string(i), "2020-01-0" + std::to_string(i + 1), ""});
  // Row index 3: no such day, which the strict session refuses.
  EXPECT_THROW(WriteRow(*writer, 4, {"3", "2020-02-30", ""}), Error);
  WriteRow(*writer, 5, {"9", "2020-01-05", ""});
  writer->AfterWork();
  GetLogger("Global").RemoveAppender(&log);
  const std::string text = log.GetText();
  // The log line names the writer method and lists each date field as name=>"value".
  const std::string expected = "In TUniDBWriter.Write, All Date: d=>\"2020-02-30\"    ";
  const size_t at = text.find(expected);
  ASSERT_NE(at, std::string::npos) << text;
  // No second "All Date" line may follow the first.
  EXPECT_EQ(text.find("All Date", at + expected.size()), std::string::npos) << text;
  EXPECT_EQ(Count("t"), 4);
  // The table and RowCounter both leave out the refused row: three rows before it and one after.
  EXPECT_EQ(writer->RowCounter(), 4);
}

// Replace clears the table in BeforeWork, once. Every row written after that is kept, even one
// from a second source item reusing row number 1.
TEST_F(DBWriterTest, ReplaceTruncatesOncePerDestination) {
  Exec("create table t (id int primary key, name varchar(20))");
  Exec("insert into t values (1, 'old'), (2, 'old')");
  auto writer = Writer("t", "Replace");
  writer->BeforeWork();
  EXPECT_EQ(Count("t"), 0);
  // Two source items into one shared destination: BeforeWork ran for the first only.
  WriteRow(*writer, 1, {"1", "first item"});
  WriteRow(*writer, 1, {"2", "second item"});
  writer->AfterWork();
  EXPECT_EQ(Count("t"), 2);
  EXPECT_EQ(Scalar("select group_concat(name order by id) from t"), "first item,second item");
}

// InnoDB will not truncate a table that another table references, so Replace must clear parent
// with a delete instead. child has no rows, so the delete succeeds.
TEST_F(DBWriterTest, ReplaceFallsBackToDeleteWhenTruncateIsRefused) {
  Exec("create table parent (id int primary key) engine=InnoDB");
  Exec(
      "create table child (id int primary key, parent_id int, "
      "foreign key (parent_id) references parent(id)) engine=InnoDB");
  Exec("insert into parent values (1), (2)");
  auto writer = Writer("parent", "Replace");
  writer->BeforeWork();
  EXPECT_EQ(Count("parent"), 0);
  WriteRow(*writer, 1, {"5"});
  writer->AfterWork();
  EXPECT_EQ(Scalar("select group_concat(id) from parent"), "5");
}

// t references itself with ON DELETE CASCADE, and child refers to t in a different way in each
// case. A restricting reference lets the server refuse the delete, while cascading or NULL-setting
// references make the writer refuse before clearing. A child with no reference lets t be cleared,
// and a view as target is refused even in Append. In every case child's row must stay 10:1.
TEST_F(DBWriterTest, ReplaceNeverChangesRowsOfOtherTablesNorWritesThroughAView) {
  const struct {
    const char* name;
    const char* other;  // the table or view beside the target, and its rows
    const char* mode;
    const char* writeTo;
    const char* refusal;  // empty: the target is cleared
  } cases[] = {
      {"restricting reference",
       "child (id int primary key, p int, foreign key (p) references t (id))", "Replace", "t",
       "Cannot delete or update a parent row"},
      {"cascading reference",
       "child (id int primary key, p int, foreign key (p) references t (id) on delete cascade)",
       "Replace", "t", "Replace refused for"},
      {"reference setting NULL",
       "child (id int primary key, p int, foreign key (p) references t (id) on delete set null)",
       "Replace", "t", "Replace refused for"},
      {"reference of the table to itself", "child (id int primary key, p int)", "Replace", "t", ""},
      {"view over the table", "child (id int primary key, p int)", "Append", "v",
       "is a view, not a table"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The view and child are dropped before t, since both depend on it.
    Exec("drop view if exists v");
    Exec("drop table if exists child");
    Exec("drop table if exists t");
    Exec(
        "create table t (id int primary key, up int, foreign key (up) references t (id) on "
        "delete cascade) engine=InnoDB");
    Exec("insert into t values (1, null), (2, 1)");
    // c.other is child's definition, created fresh for each case.
    Exec(std::string("create table ") + c.other + " engine=InnoDB");
    Exec("insert into child values (10, 1)");
    Exec("create view v as select id, up from t");
    auto writer = Writer(c.writeTo, c.mode);
    // An empty refusal means the target must be cleared.
    if (*c.refusal == '\0') {
      writer->BeforeWork();
      writer->AfterWork();
      EXPECT_EQ(Count("t"), 0);
    } else {
      try {
        writer->BeforeWork();
        ADD_FAILURE() << "the writer started";
      } catch (const Error& error) {
        EXPECT_NE(std::string(error.what()).find(c.refusal), std::string::npos) << error.what();
      }
      // A refused start leaves both rows of t in place.
      EXPECT_EQ(Count("t"), 2);
    }
    EXPECT_EQ(Scalar("select group_concat(concat(id, ':', ifnull(p, 'null'))) from child"), "10:1");
  }
}

// BeforeWork switches the writer's session to +00:00, and AfterWork puts back the zone and
// sql_mode set before it. Reading through observer_ at +00:00 shows the timestamp exactly as
// written.
TEST_F(DBWriterTest, SessionRunsAtUtcWhileWritingAndIsRestoredAfter) {
  Exec("create table t (id int primary key, ts timestamp(6) null)");
  target_->ExecSQL("set session time_zone='+05:00', sql_mode='STRICT_ALL_TABLES,NO_ZERO_DATE'");
  auto writer = Writer("t", "Append");
  writer->BeforeWork();
  EXPECT_EQ(target_->QueryScalar("select @@session.time_zone"), "+00:00");
  WriteRow(*writer, 1, {"1", "2021-06-01 12:00:00.000001"});
  writer->AfterWork();
  EXPECT_EQ(target_->QueryScalar("select @@session.time_zone"), "+05:00");
  EXPECT_EQ(target_->QueryScalar("select @@session.sql_mode"), "STRICT_ALL_TABLES,NO_ZERO_DATE");
  observer_->ExecSQL("set session time_zone='+00:00'");
  EXPECT_EQ(Scalar("select ts from t"), "2021-06-01 12:00:00.000001");
}

/// The three strategies the MySQL writer never picks do the same work when named.
class OtherStrategyTest : public DBWriterTest, public ::testing::WithParamInterface<const char*> {};

// Each column needs its own conversion: a decimal beyond double precision, microseconds, a quote,
// CR LF and a backslash in text, hex bytes, and a NULL double on row 7. All 2500 rows must match.
TEST_P(OtherStrategyTest, WritesEveryRowWithItsValues) {
  Exec(
      "create table t (id int primary key, n decimal(30,10), d datetime(6), s text, "
      "b varbinary(10), f double)");
  auto writer = Writer<NamedStrategyWriter>("t", "Append", GetParam());
  structs_.back()->KeyField = "id";
  RecordingRejectedRowHandler handler;
  writer->SetRejectedRowHandler(&handler);
  writer->BeforeWork();
  // The writer must really run the named strategy, not the one ChooseStrategy would pick.
  ASSERT_STREQ(writer->Strategy()->ClassName().c_str(),
               TUniDBWriter::NewStrategy(GetParam())->ClassName().c_str());
  for (int i = 0; i < 2500; ++i) {
    WriteRow(*writer, i + 1,
             {std::to_string(i), "12345678901234567890.0123456789", "2020-01-02 03:04:05.000006",
              "it's\r\n\\", "00FF", i == 7 ? "null" : "0.1"});
  }
  writer->AfterWork();
  EXPECT_TRUE(handler.Rows.empty());
  EXPECT_EQ(Count("t"), 2500);
  EXPECT_EQ(Scalar("select count(*) from t where n = 12345678901234567890.0123456789 and "
                   "d = '2020-01-02 03:04:05.000006' and s = 'it\\'s\\r\\n\\\\' and "
                   "b = 0x00FF and (f = 0.1 or (id = 7 and f is null))"),
            "2500");
}

INSTANTIATE_TEST_SUITE_P(ByName, OtherStrategyTest,
                         ::testing::Values("loader", "batch_operate", "simple_upsert"));

// Existing ids 1 and 2 are updated in place and id 3 is inserted.
TEST_F(DBWriterTest, SimpleUpsertUpdatesExistingRowsAndInsertsNewOnes) {
  Exec("create table t (id int primary key, name varchar(20))");
  Exec("insert into t values (1, 'old'), (2, 'same')");
  auto writer = Writer<NamedStrategyWriter>("t", "Upsert", "simple_upsert");
  structs_.back()->KeyField = "id";
  writer->BeforeWork();
  WriteRow(*writer, 1, {"1", "new"});
  WriteRow(*writer, 2, {"2", "same"});
  WriteRow(*writer, 3, {"3", "added"});
  writer->AfterWork();
  EXPECT_EQ(Scalar("select group_concat(name order by id) from t"), "new,same,added");
}

// batch_operate sends the rows together, yet hands only row 2, whose bytes are no geometry, back
// to the handler with its values.
TEST_F(DBWriterTest, BatchRowsTheServerRejectsGoToTheHandler) {
  Exec("create table t (id int primary key, p geometry)");
  auto writer = Writer<NamedStrategyWriter>("t", "Append", "batch_operate");
  RecordingRejectedRowHandler handler;
  writer->SetRejectedRowHandler(&handler);
  writer->BeforeWork();
  WriteRow(*writer, 1, {"1", "null"});
  WriteRow(*writer, 2, {"2", "0102"});
  WriteRow(*writer, 3, {"3", "null"});
  writer->AfterWork();
  EXPECT_EQ(Count("t"), 2);
  ASSERT_EQ(handler.Rows.size(), 1u);
  EXPECT_EQ(handler.Rows[0].Number, 2);
  EXPECT_EQ(handler.Rows[0].Values, (std::vector<std::string>{"2", "0102"}));
}

}  // namespace
}  // namespace ferrox

/*
 * Checks the SQL-script writer against a live MySQL table. Each test describes table t in a table
 * structure and pushes rows of texts through BeforeWork, BeginRecord, SetValue, Write and
 * AfterWork. It then either runs the script back into the database or compares its text with what
 * the SQL creator renders. Write mode decides whether the script opens with a delete of the whole
 * table, and the file name and encoding decide where and how the text lands.
 */
#include "engine/sql_writer.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>

#include "app/startup.h"
#include "dac/query.h"
#include "dac/script_runner.h"
#include "dac/test_database.h"
#include "db/sql_creator.h"
#include "platform/encoding.h"
#include "support/test_env.h"

namespace ferrox {
namespace {

using testing::ReadFileText;
using testing::TempDir;
using testing::TestDatabase;

using TRows = std::vector<std::vector<std::string>>;

class SqlWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterCoreClasses();
    // The five columns cover an integer, text, binary, a nullable long text and a fixed-point
    // number; each has a matching field type in the structure below.
    db_.Connection().ExecSQL(
        "create table t (id int, name varchar(50), data varbinary(10), note text null, "
        "amount decimal(10,2))");
    dest_.SetDBType("Mysql");
    dest_.Schema = db_.Schema();
    dest_.TableName = "t";
    dest_.FieldNames = {"id", "name", "data", "note", "amount"};
    dest_.FieldTypes = {{"id", TFieldType::ftInteger},
                        {"name", TFieldType::ftWideString},
                        {"data", TFieldType::ftVarBytes},
                        {"note", TFieldType::ftWideMemo},
                        {"amount", TFieldType::ftFMTBcd}};
  }

  /// Writes the rows to a file through a SQL writer; returns the file's path.
  std::string WriteRows(const std::string& name, const std::string& encoding, const TRows& rows) {
    TSqlWriter writer;
    writer.SetTableStruct(&dest_);
    writer.SetFileName(dir_.File(name));
    writer.SetEncoding(encoding);
    writer.BeforeWork();
    for (const auto& row : rows) {
      writer.BeginRecord();
      for (size_t i = 0; i < row.size(); ++i) writer.SetValue(static_cast<int>(i), row[i]);
      writer.Write();
    }
    writer.AfterWork();
    // The expanded name is returned because the given name may hold date macros that the writer
    // replaces.
    return writer.ExpandedFileName();
  }

  TRows TableRows() {
    TQuery query(db_.Connection());
    // hex(data) turns the binary column into comparable text, and "note is null" tells a NULL note
    // from an empty one, since both read back as the same empty text.
    query.Open("select id, name, hex(data), note is null, note, amount from t order by id",
               TQueryProtocol::Text);
    TRows rows;
    while (query.Next()) {
      std::vector<std::string> row;
      for (int i = 0; i < query.FieldCount(); ++i) row.emplace_back(query.Value(i));
      rows.push_back(std::move(row));
    }
    return rows;
  }

  TestDatabase db_{"sqlwriter"};
  TTableStruct dest_;
  TempDir dir_;
};

TEST_F(SqlWriterTest, AFileOfStatementsLoadsTheSameRows) {
  // A row already in the table shows that Replace mode's leading delete clears it before the
  // script's inserts run.
  db_.Connection().ExecSQL("insert into t (id) values (99)");
  dest_.WriteMode = "Replace";
  // Row 1 carries both quote kinds, a CRLF, a trailing backslash and the text null, which becomes
  // a SQL NULL. Row 2 holds placeholder-like text that must come through literally.
  const TRows rows = {
      {"1", "it's \"q\"\r\nline\\", "0AFF00", "null", "12.50"},
      {"2", "holds :p_note_0 and :p_id_0", "", "\xC3\xA9\xF0\x9F\x98\x80", "-1.00"},
  };
  const std::string path = WriteRows("out.sql", "UTF-8", rows);
  const std::string text = ReadFileText(path);
  const std::string deleteLine = "delete from `" + db_.Schema() + "`.`t`;\r\n";
  ASSERT_EQ(text.substr(0, deleteLine.size()), deleteLine);
  // Running the script is the real check: row 99 is gone and both rows read back unchanged.
  TScriptRunner::Run(db_.Connection(), text);
  EXPECT_EQ(TableRows(),
            (TRows{
                {"1", "it's \"q\"\r\nline\\", "0AFF00", "1", "", "12.50"},
                {"2", "holds :p_note_0 and :p_id_0", "", "0", "\xC3\xA9\xF0\x9F\x98\x80", "-1.00"},
            }));
}

TEST_F(SqlWriterTest, EveryRowIsTheCreatorsStatementWithItsValues) {
  dest_.WriteMode = "Append";
  const TRows rows = {{"1", "a", "0A", "x", "1.5"}, {"2", "b", "", "null", "2"}};
  const std::string text = ReadFileText(WriteRows("append.sql", "UTF-8", rows));
  TSqlCreator creator;
  creator.SetTableStruct(&dest_);
  // In Append mode every row is the creator's write statement ended by ";" and CRLF, with each
  // field's value rendered into it by index in turn.
  const std::string statement = creator.GetWriteSql() + ";\r\n";
  std::string expected;
  for (const auto& row : rows) {
    std::string line = statement;
    for (size_t i = 0; i < row.size(); ++i) {
      line = creator.RenderValue(line, static_cast<int>(i), row[i]);
    }
    expected += line;
  }
  EXPECT_EQ(text, expected);
  EXPECT_EQ(text.find("delete from"), std::string::npos);
}

TEST_F(SqlWriterTest, DateMacrosNameTheFileAndBigEndianTextFollowsItsMark) {
  dest_.WriteMode = "Replace";
  // The clock is read before and after writing, so a run that crosses midnight still matches one
  // of the two expected names.
  const std::time_t before = std::time(nullptr);
  const std::string path =
      WriteRows("dump_#yyyy#-#mm#-#dd#.sql", "Unicode Big Endian", {{"1", "a", "", "n", "1"}});
  const std::time_t after = std::time(nullptr);
  std::vector<std::string> names;
  for (std::time_t t : {before, after}) {
    std::tm local{};
    localtime_r(&t, &local);
    char name[32];
    std::strftime(name, sizeof(name), "dump_%Y-%m-%d.sql", &local);
    names.push_back(dir_.File(name));
  }
  EXPECT_TRUE(path == names[0] || path == names[1]) << path;
  ASSERT_TRUE(std::filesystem::exists(path));
  const std::string bytes = ReadFileText(path);
  // Unicode Big Endian output opens with a two-byte mark, and the text after it is UTF-16BE.
  ASSERT_EQ(bytes.substr(0, 2), "\xFE\xFF");
  const std::string text = ConvertEncoding(bytes.substr(2), "UTF-16BE", "UTF-8");
  EXPECT_EQ(text.substr(0, 12), "delete from ");
  EXPECT_NE(text.find("insert into"), std::string::npos);
}

TEST_F(SqlWriterTest, NeedsASampleAndRefusesToStartWithoutAStructure) {
  TSqlWriter writer;
  EXPECT_TRUE(writer.NeedSourceSample());
  writer.SetTableStruct(&dest_);
  EXPECT_EQ(writer.FieldNames(), dest_.FieldNames);
  TTableStruct source;
  source.TableName = "src";
  source.FieldNames = {"id"};
  source.FieldTypes = {{"id", TFieldType::ftInteger}};
  // A source structure supplies the table name, here replacing t with src.
  writer.InitBySourceTableStruct(source);
  EXPECT_EQ(writer.TableName(), "src");
  TSqlWriter unset;
  unset.SetFileName(dir_.File("never.sql"));
  // Without a structure, BeforeWork throws, and it does so before the output file is created.
  EXPECT_THROW(unset.BeforeWork(), Error);
  EXPECT_FALSE(std::filesystem::exists(dir_.File("never.sql")));
}

}  // namespace
}  // namespace ferrox

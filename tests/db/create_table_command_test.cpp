/*
 * Tests TCreateTableCommand with TScriptedDialog standing in for the window, so no UI is needed.
 * FieldTypesFromNames turns bare column names into unique "name=type" pairs. ExecuteWithFieldTypes
 * loads field types from a TTableCreateHelper into the dialog; the dialog's ShowModalDialog then
 * creates the table through TMysqlTableCreator and TUniSqlExecutor on a TestDatabase schema.
 */
#include "db/create_table_command.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dac/query.h"
#include "dac/test_database.h"
#include "db/db_dictionary.h"
#include "db/sql_executor.h"
#include "db/table_create_helper.h"
#include "db/table_creator.h"

namespace ferrox {
namespace {

using testing::TestDatabase;

/// Stands in for the window's dialog: keeps what the command loads and, when shown, creates
/// the table from it as OK does.
class TScriptedDialog : public TCreateTableDialog {
 public:
  void SetTableCreator(TTableCreator* creator) override { creator_ = creator; }
  void SetDictionary(TDBDictionary*) override {}
  void SetSchema(const std::string& schema) override { schema_ = schema; }
  // Needs SetTableCreator to have run first, as it calls creator_. The name is stored already
  // cleaned, which is what GetTableName then reports.
  void SetTableName(const std::string& name) override { table_ = creator_->CleanTableName(name); }
  std::string GetTableName() const override { return table_; }
  void LoadTableInfo(const TTableInfo&) override {}
  void LoadFieldTypes(const TNameValueList& fieldTypes) override { fieldTypes_ = fieldTypes; }
  bool ShowModalDialog() override {
    TTableInfo info;
    info.Schema = schema_;
    info.TableName = table_;
    for (const auto& [name, type] : fieldTypes_.Items()) {
      info.FieldNames.push_back(name);
      info.FieldTypes.Set(name, type);
    }
    // info is a local, so the creator may use it only until CreateTable returns.
    creator_->SetTableInfo(&info);
    return creator_->CreateTable();
  }

 private:
  TTableCreator* creator_ = nullptr;
  std::string schema_;
  std::string table_;
  TNameValueList fieldTypes_;
};

std::vector<std::string> Names(const TNameValueList& list) {
  std::vector<std::string> names;
  for (const auto& [name, value] : list.Items()) names.push_back(name + "=" + value);
  return names;
}

/// "name type" of every column of the table, in order, joined by ",".
std::string ColumnsOf(TConnection& connection, const std::string& table) {
  TQuery query(connection);
  query.Open(
      "SELECT GROUP_CONCAT(CONCAT(COLUMN_NAME, ' ', COLUMN_TYPE) ORDER BY ORDINAL_POSITION) "
      "FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA=DATABASE() AND TABLE_NAME='" +
          table + "'",
      TQueryProtocol::Text);
  std::string columns;
  while (query.Next()) columns = std::string(query.Value(0));
  return columns;
}

// Empty names become Field_<position>, and repeats get _2, _3. Matching ignores case: in
// {"a","a_2","A"}, "A" clashes with "a" and "A_2" clashes with "a_2", so it becomes "A_3".
TEST(CreateTableCommandTest, BareColumnNamesGetTheDefaultTypeAndUniqueNames) {
  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {{}, {}},
      {{"", "x", ""}, {"Field_0=t", "x=t", "Field_2=t"}},
      {{"a", "a", "a"}, {"a=t", "a_2=t", "a_3=t"}},
      {{"a", "a_2", "A"}, {"a=t", "a_2=t", "A_3=t"}},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(Names(TCreateTableCommand::FieldTypesFromNames(test.names, "t")), test.expected);
  }
}

TEST(CreateTableCommandTest, FieldTypesCreateTheHelpersTableThroughTheDialog) {
  TestDatabase db("create_cmd");
  TMysqlTableCreator creator;
  TUniSqlExecutor executor(&db.Connection());
  creator.SetExecutor(&executor);
  TTableCreateHelper helper;
  helper.TargetSchema = db.Schema();
  helper.TargetTable = "Bare Names";
  helper.FieldNames = {"", "code", "code"};
  TCreateTableCommand command(std::make_unique<TScriptedDialog>());
  command.SetTableCreator(&creator);
  command.SetCreateHelper(&helper);

  // "Bare Names" is cleaned to "bare_names". With FieldTypes still empty, the names go through the
  // same renaming as above, and each gets varchar(255).
  ASSERT_TRUE(command.ExecuteWithFieldTypes());

  EXPECT_EQ(command.GetTableName(), "bare_names");
  EXPECT_EQ(ColumnsOf(db.Connection(), "bare_names"),
            "Field_0 varchar(255),code varchar(255),code_2 varchar(255)");

  // Mapped column types take the place of the bare names.
  helper.TargetTable = "typed";
  // Once FieldTypes has an entry, it replaces the bare FieldNames: "typed" gets only column n.
  helper.FieldTypes.Set("n", "int");
  ASSERT_TRUE(command.ExecuteWithFieldTypes());
  EXPECT_EQ(ColumnsOf(db.Connection(), "typed"), "n int(11)");
}

}  // namespace
}  // namespace ferrox

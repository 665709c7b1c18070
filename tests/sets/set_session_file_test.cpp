// Session files of many-table sessions survive a load and a save unchanged, including the
// values older files wrote ("#" separators, numeric load types, lists in "Tables"), and names
// with commas and blanks.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/app.h"
#include "logon/db_object_factory.h"
#include "app/session_object_factory.h"
#include "app/startup.h"
#include "base/global_store.h"
#include "engine/convert_session.h"
#include "logon/db_logon.h"
#include "options/item_map_columns.h"
#include "options/n_item_set_options.h"
#include "options/nton_item_map_options.h"
#include "options/schema_choice_options.h"
#include "options/schema_contain_options.h"
#include "options/table_options.h"
#include "options/table_source_options.h"
#include "platform/error.h"
#include "sets/set_session_support.h"
#include "support/test_env.h"

namespace ferrox {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::TempDir;
using testing::TestDatabase;
using Names = std::vector<std::string>;

// Each test gets its own temporary home, folder and pair of schemas. Members are built in
// declaration order, so home_ redirects HOME and XDG_CONFIG_HOME before anything else exists, and
// they are torn down in reverse.
class SetSessionFileTest : public ::testing::Test {
 protected:
  // The target schema holds only t_keys, so the tests can tell a target that exists from one still
  // to be created. Both factories log on from a written ini file before any session is loaded, and
  // a failed logon ends SetUp through ASSERT_TRUE.
  void SetUp() override {
    testing::CreateSourceTables(source_);
    target_.Connection().ExecSQL("create table t_keys (id int)");
    RegisterCoreClasses();
    auto& app = TMysqlFerrox::Create({"anything=1"}, "/usr/bin/mysqlferrox");
    const std::string logon = dir_.File("logon.ini");
    testing::WriteFileText(logon, testing::LogonSections(source_.Schema(), target_.Schema()));
    ASSERT_TRUE(app.SourceDBObjectFactory()->GetLogon().LogonFromIni(logon, "SourceDB"));
    ASSERT_TRUE(app.DestDBObjectFactory()->GetLogon().LogonFromIni(logon, "TargetDB"));
  }
  // Freeing the instance lets the next test's SetUp create a fresh one.
  void TearDown() override { TMysqlFerrox::FreeInstance(); }

  // Puts the "[Load]" section header before the body and builds the session through the factory.
  // An error while reading the file comes out as an exception, which the empty-set test relies on.
  std::unique_ptr<TConvertSession> Load(const std::string& name, const std::string& body) {
    const std::string file = dir_.File(name);
    testing::WriteFileText(file, "[Load]\n" + body);
    return GlobalStore().RequireSessionObjectFactory().NewSessionFromFile(file);
  }

  // Saves, reloads and saves again: the reloaded session is the same, and the text is stable.
  void ExpectSurvivesSaveAndLoad(TConvertSession& session, const std::string& extension) {
    const std::string first = dir_.File("first." + extension);
    const std::string second = dir_.File("second." + extension);
    session.SaveToFile(first);
    // Reloads through the same factory call that Load uses, so the comparison covers only what the
    // saved file holds.
    auto reloaded = GlobalStore().RequireSessionObjectFactory().NewSessionFromFile(first);
    // IsSame is checked in both directions, so neither session's comparison alone decides the
    // result.
    EXPECT_TRUE(session.IsSame(*reloaded));
    EXPECT_TRUE(reloaded->IsSame(session));
    // Saving the reloaded session must give the same bytes as the first save. Overwriting the
    // first file with it and comparing again shows that repeated saves keep the text fixed.
    reloaded->SaveToFile(second);
    EXPECT_EQ(testing::ReadFileText(second), testing::ReadFileText(first));
    reloaded->SaveToFile(first);
    EXPECT_EQ(testing::ReadFileText(first), testing::ReadFileText(second));
  }

  std::string Src() const { return source_.Schema(); }
  std::string Dst() const { return target_.Schema(); }

  // Declared first, so the environment change is in place before the temporary folder and schemas
  // are made.
  testing::ScopedHome home_;
  TempDir dir_;
  TestDatabase source_{"setfsrc"};
  TestDatabase target_{"setfdst"};
};

// SelectedItems mixes a blank and a comma as separators and quotes the odd name. TableMaps entries
// are "flag;source;target" joined by "|"; the entry flagged 0 (t_types) is left out of Items,
// which is why two of the three remain. FieldsMaps is a comma list of name=value pairs, and the
// quoted pair keeps the commas of both its name and its date format.
TEST_F(SetSessionFileTest, ManyToManySessionSurvivesSaveAndLoad) {
  auto session =
      Load("a.ula",
           "ConvertType=TableSetToTableSet\nSourceType=TableSet\nDestType=TableSet\n"
           "SourceSchema=" +
               Src() +
               "\nSelectedItems=t_keys \"order items, 2024\",t_types\n"
               "DestSchema=" +
               Dst() +
               "\nLoadType=Struct Only\n"
               "TableMaps=-1;t_keys;keys copy|0;t_types;x|-1;order items, 2024;To Be Created\n"
               "FieldsMaps=\"order items, 2024=-1;line no;line no;;0|-1;item, name;n;mmm d, "
               "yyyy;-1\",t_keys=-1;id;id;;0\n");
  auto& itemMap = dynamic_cast<TNToNItemMapOptions&>(session->ItemMapOptions());
  EXPECT_EQ(itemMap.Items, (std::vector<TItemMapItem>{{true, "t_keys", "keys copy"},
                                                      {true, "order items, 2024", kToBeCreated}}));
  EXPECT_EQ(itemMap.GetItemCount(), 2);
  auto& fields = dynamic_cast<TTableItemMapDestColumnOptions&>(itemMap.DestColumn()).FieldsMaps;
  EXPECT_EQ(fields.Get("order items, 2024"),
            "-1;line no;line no;;0|-1;item, name;n;mmm d, yyyy;-1");
  auto& sourceSet = dynamic_cast<TNItemSourceSetOptions&>(session->SourceSetOptions());
  EXPECT_EQ(sourceSet.GetItemNames(), (Names{"t_keys", "order items, 2024", "t_types"}));
  EXPECT_EQ(sourceSet.GetItemDescription(0), Src());
  auto& destSet = dynamic_cast<TNItemDestSetOptions&>(session->DestSetOptions());
  auto& container = dynamic_cast<TSchemaContainOptions&>(destSet.Container());
  EXPECT_EQ(container.LoadType(), "Struct Only");
  // TableList holds the tables already in the target schema, which SetUp left with only t_keys.
  // IsNewItem("T_KEYS") being false shows the lookup ignores case.
  EXPECT_THAT(container.TableList(), ElementsAre("t_keys"));
  EXPECT_FALSE(container.IsNewItem("T_KEYS"));
  EXPECT_TRUE(container.IsNewItem("t_types"));
  // A backslash and a slash in a target name each become an underscore: "a\b/c" gives "a_b_c".
  EXPECT_EQ(container.TargetItemName("a\\b/c"), "a_b_c");
  ExpectSurvivesSaveAndLoad(*session, "ula");
}

// Each name carries one of the characters the file formats use as separators or quotes. A quote
// inside a quoted value is written twice, as in "q""t`". FieldsMaps quotes again around values
// that are already quoted, doubling every inner quote once more.
TEST_F(SetSessionFileTest, NamesWithListSeparatorsSurviveSaveAndLoad) {
  for (const char* name : {"x;y", "k=v", "h#1|2", "q\"t`"}) {
    source_.Connection().ExecSQL("create table " + testing::QuoteIdentifier(name) + " (id int)");
  }
  auto session =
      Load("n.ula",
           "ConvertType=TableSetToTableSet\nSourceType=TableSet\nDestType=TableSet\n"
           "SourceSchema=" +
               Src() + "\nSelectedItems=\"x;y\",k=v,h#1|2,\"q\"\"t`\"\nDestSchema=" + Dst() +
               "\nLoadType=Replace\n"
               "TableMaps=-1;\"x;y\";\"k=v\"|-1;\"k=v\";To Be Created|-1;\"h#1|2\";\"q\"\"t`\"|"
               "-1;\"q\"\"t`\";t_keys\n"
               "FieldsMaps=\"\"\"\"x;y\"\"=-1;id;id;;0\",\"\"\"q\"\"\"\"t`\"\"=-1;id;id;;0\"\"\n");
  auto& itemMap = dynamic_cast<TNToNItemMapOptions&>(session->ItemMapOptions());
  EXPECT_EQ(itemMap.Items, (std::vector<TItemMapItem>{{true, "x;y", "k=v"},
                                                      {true, "k=v", kToBeCreated},
                                                      {true, "h#1|2", "q\"t`"},
                                                      {true, "q\"t`", "t_keys"}}));
  auto& fields = dynamic_cast<TTableItemMapDestColumnOptions&>(itemMap.DestColumn()).FieldsMaps;
  EXPECT_EQ(fields.Get("x;y"), "-1;id;id;;0");
  EXPECT_EQ(fields.Get("q\"t`"), "-1;id;id;;0");
  ExpectSurvivesSaveAndLoad(*session, "ula");
}

// The older form writes "#" instead of ";" inside TableMaps and FieldsMaps, a number as LoadType,
// and one "Schema" key for both sides. Here 0 reads back as "Replace", and FieldsMaps comes back
// with ";" separators.
TEST_F(SetSessionFileTest, OlderManyToManyValuesAreReadAndKeptThroughASave) {
  auto session =
      Load("old.ula",
           "ConvertType=TableSetToTableSet\nSourceType=TableSet\nDestType=TableSet\n"
           "Schema=" +
               Src() +
               "\nLoadType=0\n"
               "TableMaps=-1#t_keys#To Be Created|-1#order items, 2024#odd copy|0#t_types#t\n"
               "FieldsMaps=t_keys=-1#id#id##0|-1#code#code##0\n");
  auto& sourceSet = dynamic_cast<TNItemSourceSetOptions&>(session->SourceSetOptions());
  // With no SelectedItems, the items are the TableMaps entries flagged -1, so t_types (flag 0) is
  // missing.
  EXPECT_EQ(sourceSet.GetItemNames(), (Names{"t_keys", "order items, 2024"}))
      << "no SelectedItems: the included entries of TableMaps";
  auto& itemMap = dynamic_cast<TNToNItemMapOptions&>(session->ItemMapOptions());
  EXPECT_EQ(itemMap.Items.size(), 2u);
  EXPECT_EQ(itemMap.Items[1].DestItem, "odd copy");
  auto& fields = dynamic_cast<TTableItemMapDestColumnOptions&>(itemMap.DestColumn()).FieldsMaps;
  EXPECT_EQ(fields.Get("t_keys"), "-1;id;id;;0|-1;code;code;;0");
  auto& destSet = dynamic_cast<TNItemDestSetOptions&>(session->DestSetOptions());
  EXPECT_EQ(dynamic_cast<TSchemaContainOptions&>(destSet.Container()).LoadType(), "Replace");
  EXPECT_EQ(destSet.GetItemDescription(0), Src()) << "\"Schema\" serves both sides";
  // Without "MapColumns=" the item options keep their defaults: every column is copied.
  EXPECT_FALSE(sourceSet.SourceOptions()->MapColumns);
  EXPECT_EQ(sourceSet.SourceOptions()->GetItemName(), "t_keys");
  // 5 is the column count CreateSourceTables gives t_keys (id, code, name, qty and note), the
  // first item the source options point at.
  EXPECT_EQ(sourceSet.SourceOptions()->ColumnNames.size(), 5u);
  ExpectSurvivesSaveAndLoad(*session, "ula");
}

// Blanks outside quotes separate SelectedItems here. Columns=2|1 comes back as SelectedColumns
// {"1","0"}, each number one lower, and the selection is checked again after SelectItem(0).
TEST_F(SetSessionFileTest, ManyToOneSessionSurvivesSaveAndLoad) {
  auto session = Load("p.uls",
                      "ConvertType=TableSetToTable\nSourceType=TableSet\nDestType=Table\n"
                      "SourceSchema=" +
                          Src() +
                          "\nShowViews=0\n"
                          "SelectedItems=\"order items, 2024\" t_keys\nColumns=2|1\nMapColumns=1\n"
                          "DestSchema=" +
                          Dst() +
                          "\nDestTable=t_keys\nLoadType=1\n"
                          "DestFields=name#varchar(20)#x#-\n");
  auto& sourceSet = dynamic_cast<TNItemSourceSetOptions&>(session->SourceSetOptions());
  EXPECT_EQ(sourceSet.GetItemNames(), (Names{"order items, 2024", "t_keys"}))
      << "a quoted name keeps its comma and blank; a blank outside quotes separates";
  EXPECT_EQ(sourceSet.SourceOptions()->SelectedColumns, (Names{"1", "0"}));
  EXPECT_EQ(sourceSet.SourceOptions()->SetType, "SetTypeNTo1");
  sourceSet.SelectItem(0);
  EXPECT_EQ(sourceSet.SourceOptions()->SelectedColumns, (Names{"1", "0"}))
      << "a many-to-one copy keeps its column selection for every table";
  ExpectSurvivesSaveAndLoad(*session, "uls");
}

// The file names a source schema and a target table but has neither SelectedItems nor TableMaps,
// so the set is empty and loading throws. FAIL() runs only when no exception came.
TEST_F(SetSessionFileTest, ASetWithoutItemsCannotBeLoaded) {
  try {
    Load("empty.uls",
         "ConvertType=TableSetToTable\nSourceType=TableSet\nDestType=Table\n"
         "SourceSchema=" +
             Src() + "\nDestTable=t_keys\n");
    FAIL() << "a set naming no table loaded";
  } catch (const Error& error) {
    EXPECT_THAT(error.what(), HasSubstr("List index out of bounds (0)"));
  }
}

// Only b and c are included, so included index 0 maps to position 1 of Items and index 1 to
// position 2. A third included index does not exist and throws an Error naming the method and the
// index.
TEST_F(SetSessionFileTest, GetOriginIndexCountsOnlyIncludedItems) {
  TNToNItemMapOptions map;
  map.Items = {{false, "a", "x"}, {true, "b", "y"}, {true, "c", "z"}};
  EXPECT_EQ(map.GetItemCount(), 2);
  EXPECT_EQ(map.GetOriginIndex(0), 1);
  EXPECT_EQ(map.GetOriginIndex(1), 2);
  try {
    map.GetOriginIndex(2);
    FAIL();
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "TNToNItemMapOptions.GetOriginIndex(2)");
  }
}

}  // namespace
}  // namespace ferrox

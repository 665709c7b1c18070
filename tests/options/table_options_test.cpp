// Session-file keys and read rules of the table and query sources and the table target. The
// application is created without a logon: the options only need its (unconnected) sides.

#include <gtest/gtest.h>

#include <functional>

#include "app/app.h"
#include "app/startup.h"
#include "options/table_dest_options.h"
#include "options/table_options.h"
#include "options/table_source_options.h"
#include "platform/error.h"
#include "platform/ini_file.h"
#include "support/test_env.h"

namespace ferrox {
namespace {

using Texts = std::vector<std::string>;

using testing::ErrorOf;

class TableOptionsTest : public ::testing::Test {
 protected:
  // TearDown frees the instance created here, so each test's Create starts without one left over.
  void SetUp() override {
    RegisterCoreClasses();
    TMysqlFerrox::Create({"x=1"}, "/usr/bin/mysqlferrox");
  }
  void TearDown() override { TMysqlFerrox::FreeInstance(); }

  /// A session file holding the lines under "[Load]".
  std::string FileWith(const std::string& lines) {
    const std::string file = dir_.File("s" + std::to_string(++count_) + ".uld");
    // Lines are expected to end in CRLF.
    testing::WriteFileText(file, "[Load]\r\n" + lines);
    return file;
  }
  std::string Key(const std::string& file, const std::string& key) {
    // Returning "(missing)" lets tests tell an absent key from one written with an empty value.
    return TIniFile(file).ReadString("Load", key, "(missing)");
  }

  testing::ScopedHome home_;
  testing::TempDir dir_;
  int count_ = 0;
};

// A side's own key wins, and the shared Schema or Table fills in only a missing side. In case 2,
// SourceSchema=src leaves the dest schema at "shop", and DestTable=copy leaves the source table at
// "orders". In case 3, Table=x is ignored.
TEST_F(TableOptionsTest, TableAndSchemaStandInForMissingSideKeys) {
  const struct {
    const char* lines;
    const char* sourceSchema;
    const char* destSchema;
    const char* sourceTable;
    const char* destTable;
  } cases[] = {
      {"Schema=shop\r\nTable=orders\r\n", "shop", "shop", "orders", "orders"},
      {"Schema=shop\r\nTable=orders\r\nSourceSchema=src\r\nDestTable=copy\r\n", "src", "shop",
       "orders", "copy"},
      {"SourceSchema=a\r\nDestSchema=b\r\nSourceTable=t1\r\nDestTable=t2\r\nTable=x\r\n", "a", "b",
       "t1", "t2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lines);
    const std::string file = FileWith(c.lines);
    TTableSourceOptions source;
    source.LoadFromFile(file, "Load");
    TTableDestOptions dest;
    dest.LoadFromFile(file, "Load");
    EXPECT_EQ(source.Schema(), c.sourceSchema);
    EXPECT_EQ(source.TableName(), c.sourceTable);
    EXPECT_EQ(dest.Schema(), c.destSchema);
    EXPECT_EQ(dest.TableName(), c.destTable);
  }
}

// Line breaks are saved as "{<br>}" so the query fits one key, and the load restores them exactly.
// RunnableSql drops only the closing ";".
TEST_F(TableOptionsTest, AQueryKeepsItsLinesAndRunsWithoutItsClosingSemicolon) {
  const std::string sql = "select id,\r\n  name\r\nfrom orders\r\nwhere id > 2;";
  TQuerySourceOptions query;
  query.SetSql(sql);
  EXPECT_EQ(query.RunnableSql(), "select id,\r\n  name\r\nfrom orders\r\nwhere id > 2");
  const std::string file = FileWith("");
  query.SaveToFile(file, "Load");
  EXPECT_EQ(Key(file, "Sql"), "select id,{<br>}  name{<br>}from orders{<br>}where id > 2;");
  TQuerySourceOptions loaded;
  loaded.LoadFromFile(file, "Load");
  EXPECT_EQ(loaded.Sql(), sql);
  EXPECT_TRUE(loaded.IsSame(query));
  EXPECT_EQ(loaded.GetItemName(), "Data");

  // Closing ";" and the blanks round the text go.
  loaded.SetSql("  select 1;; \r\n");
  EXPECT_EQ(loaded.RunnableSql(), "select 1");
}

// Each case must throw an Error whose message holds the phrase. In case 2, the ";" inside quotes
// does not count, but the ";" after "as a" still splits off the delete.
TEST_F(TableOptionsTest, AQueryThatIsNotOneQueryIsRefusedNamingIt) {
  const struct {
    const char* sql;
    const char* message;
  } cases[] = {
      {"select * from src; insert into other values (1)", "holds 2 statements"},
      {"select ';' as a; -- done\n delete from t;", "holds 2 statements"},
      {"delete from t", "is no query that returns rows"},
      {"update t set a = 1;", "is no query that returns rows"},
      {"  ;  ", "is empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    TQuerySourceOptions query;
    query.SetSql(c.sql);
    EXPECT_NE(ErrorOf([&] { query.RunnableSql(); }).find(c.message), std::string::npos);
  }
  // Quotes, backquotes and comments hold no statement end; "(" and WITH start queries too.
  TQuerySourceOptions query;
  query.SetSql("select 'a;b', `c;d` /* ; */ from t -- ;\n;");
  EXPECT_EQ(query.RunnableSql(), "select 'a;b', `c;d`  from t");
  // Texts starting with "(", WITH, VALUES or TABLE are accepted unchanged.
  for (const char* sql : {"(select 1) union (select 2)", "WITH x AS (select 1) select * from x",
                          "values (1)", "table t"}) {
    query.SetSql(sql);
    EXPECT_EQ(query.RunnableSql(), sql);
  }
}

TEST_F(TableOptionsTest, AQueryIsDescribedInFullBelow85Characters) {
  TQuerySourceOptions query;
  // head is 30 + 40 = 70 characters, padded with 14 or 15 "y" to reach 84 or 85.
  const std::string head = "select * from t where name = '" + std::string(40, 'x');
  const std::string of84 = head + std::string(84 - head.size(), 'y');
  const std::string of85 = head + std::string(85 - head.size(), 'y');
  query.SetSql(of84);
  EXPECT_EQ(query.GetSourceDescription(), of84);
  query.SetSql(of85);
  EXPECT_EQ(query.GetSourceDescription(), of85.substr(0, 80) + " ...");
}

// Every case sets the key "id", yet UpdateKey is written only for Update and Upsert. An empty load
// type is written as Replace's code 1. "Struct Only" writes no LoadType and so reads back as
// Append.
TEST_F(TableOptionsTest, LoadTypeIsWrittenAsItsCodeWithTheKeyOnlyForUpdateAndUpsert) {
  const struct {
    const char* loadType;
    const char* code;       // "(missing)": no "LoadType" written
    const char* updateKey;  // "(missing)": no "UpdateKey" written
    const char* readBack;
  } cases[] = {
      {"Append", "0", "(missing)", "Append"}, {"Replace", "1", "(missing)", "Replace"},
      {"Update", "2", "id", "Update"},        {"Upsert", "3", "id", "Upsert"},
      {"", "1", "(missing)", "Replace"},      {"Struct Only", "(missing)", "(missing)", "Append"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.loadType);
    TTableDestOptions dest;
    dest.SetTableName("orders");
    dest.SetLoadType(c.loadType);
    dest.SetUpdateKey("id");
    const std::string file = FileWith("");
    dest.SaveToFile(file, "Load");
    EXPECT_EQ(Key(file, "LoadType"), c.code);
    EXPECT_EQ(Key(file, "UpdateKey"), c.updateKey);
    TTableDestOptions loaded;
    loaded.LoadFromFile(file, "Load");
    EXPECT_EQ(loaded.LoadType(), c.readBack);
    EXPECT_EQ(loaded.GetUpdateKey(), std::string(c.updateKey) == "(missing)" ? "" : "id");
  }
}

// Code 7 matches no load type, so the value set before loading stays.
TEST_F(TableOptionsTest, AnUnknownLoadTypeCodeKeepsTheLoadType) {
  TTableDestOptions dest;
  dest.SetLoadType("Upsert");
  dest.LoadFromFile(FileWith("DestTable=t\r\nLoadType=7\r\n"), "Load");
  EXPECT_EQ(dest.LoadType(), "Upsert");
}

// The separator inside an entry is taken from the text: ";", "#", "," or "*". Entries are split on
// "|" into name, type, format and null-if.
TEST_F(TableOptionsTest, DestFieldsAreReadWithTheSeparatorTheTextUses) {
  const struct {
    const char* text;
    Texts names;
    Texts formats;
    Texts nullIfs;
  } cases[] = {
      {"a;date;yyyy-mm-dd;N/A|b;int;;", {"a", "b"}, {"yyyy-mm-dd", ""}, {"N/A", ""}},
      {"a#date#yyyy-mm-dd#N/A|b#int##-", {"a", "b"}, {"yyyy-mm-dd", ""}, {"N/A", "-"}},
      {"a,date,dd/mm/yyyy,|b,int,,0", {"a", "b"}, {"dd/mm/yyyy", ""}, {"", "0"}},
      {"a*date*yyyy*|b*int**", {"a", "b"}, {"yyyy", ""}, {"", ""}},
      // Three parts: name, type, null-if; the second field gets no format.
      {"a;datetime;yyyy-mm-dd hh:nn:ss;NULL|b;int;-",
       {"a", "b"},
       {"yyyy-mm-dd hh:nn:ss", ""},
       {"NULL", "-"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TTableDestOptions dest;
    dest.LoadFromFile(FileWith(std::string("DestFields=") + c.text + "\r\n"), "Load");
    ASSERT_EQ(dest.FieldNames, c.names);
    // Names are asserted first with ASSERT, so the index loop stays within formats and nullIfs.
    for (int i = 0; i < dest.GetFieldCount(); ++i) {
      EXPECT_EQ(dest.GetFieldFormat(i), c.formats[i]) << i;
      EXPECT_EQ(dest.GetFieldNullIf(i), c.nullIfs[i]) << i;
    }
  }
}

// "Fields" is read only when DestFields is absent. An entry with two parts, as "y;text", throws
// with the exact message.
TEST_F(TableOptionsTest, FieldsStandsInForMissingDestFieldsAndShortEntriesFail) {
  TTableDestOptions dest;
  dest.LoadFromFile(FileWith("Fields=x;int;;|y;text;;\r\n"), "Load");
  EXPECT_EQ(dest.FieldNames, (Texts{"x", "y"}));
  EXPECT_EQ(ErrorOf([&] { dest.LoadFromFile(FileWith("DestFields=x;int;;|y;text\r\n"), "Load"); }),
            "TTableDestOptions.LoadFromFile, Parse Fields Error.");
}

TEST_F(TableOptionsTest, DestFieldsAreWrittenAsNameTypeFormatAndNullIf) {
  TTableDestOptions dest;
  dest.SetTableName("orders");
  // Each field gives name, format, null-if and a flag. The type slot is written empty.
  dest.AddStoredField({"created", "yyyy-mm-dd", "N/A", false});
  dest.AddStoredField({"amount", "", "0", false});
  const std::string file = FileWith("");
  dest.SaveToFile(file, "Load");
  // Without a logon the structure knows no column types.
  EXPECT_EQ(Key(file, "DestFields"), "created;;yyyy-mm-dd;N/A|amount;;;0");
  TTableDestOptions loaded;
  loaded.LoadFromFile(file, "Load");
  EXPECT_TRUE(loaded.IsSame(dest));
}

// Table and schema names are trimmed. The description is "DB: ..., Table: name", with "schema."
// before the name once a schema is set.
TEST_F(TableOptionsTest, TableDescriptionsNameTheSchemaWhenSet) {
  TTableSourceOptions source;
  TTableDestOptions dest;
  source.SetTableName(" orders ");
  dest.SetTableName(" orders_copy ");
  EXPECT_EQ(source.GetItemName(), "orders");
  EXPECT_EQ(dest.GetItemName(), "orders_copy");
  EXPECT_TRUE(source.GetSourceDescription().ends_with(", Table: orders"));
  EXPECT_TRUE(source.GetSourceDescription().starts_with("DB: "));
  source.SetSchema(" shop ");
  dest.SetSchema("archive");
  EXPECT_TRUE(source.GetSourceDescription().ends_with(", Table: shop.orders"));
  EXPECT_TRUE(dest.GetDestDescription().ends_with(", Table: archive.orders_copy"));
}

}  // namespace
}  // namespace ferrox

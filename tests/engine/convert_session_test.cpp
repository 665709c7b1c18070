/*
 * Tests TConvertSession objects built by TDBFerroxSessionObjectFactory with fake option classes,
 * over one fake table of 4 columns and 3 rows. The tests cover the order of the six option
 * objects, a save and load for each session kind with its file extension, reading the kind from
 * the extension, when a session counts as blank, NewEmpty, and the description text. Source, Dest
 * and ItemMap cast to the fake classes by reference, so they throw std::bad_cast if a session
 * holds other classes.
 */
#include "engine/convert_session.h"

#include <gtest/gtest.h>

#include "app/db_ferrox_session_object_factory.h"
#include "options/convert_rows_select_options.h"
#include "options/fake_session_classes.h"
#include "platform/ini_file.h"
#include "support/test_env.h"

namespace ferrox {
namespace {

using Texts = std::vector<std::string>;
using testing::TFakeDestOptions;
using testing::TFakeItemMapOptions;
using testing::TFakeNItemDestSetOptions;
using testing::TFakeNItemSourceSetOptions;
using testing::TFakeSourceOptions;

// A set kind still answers SourceOptions with the options of its selected item, so this also works
// for TableSet sessions.
TFakeSourceOptions& Source(TConvertSession& session) {
  return dynamic_cast<TFakeSourceOptions&>(*session.SourceSetOptions().SourceOptions());
}
TFakeDestOptions& Dest(TConvertSession& session) {
  return dynamic_cast<TFakeDestOptions&>(*session.DestSetOptions().DestOptions());
}
TFakeItemMapOptions& ItemMap(TConvertSession& session) {
  return dynamic_cast<TFakeItemMapOptions&>(session.ItemMapOptions());
}

class ConvertSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::RegisterFakeSessionClasses();
    testing::ClearFakeTables();
    testing::SetFakeTable("orders", testing::MakeFakeTable(4, 3));
  }

  testing::ScopedHome home_;
  testing::TempDir dir_;
  TDBFerroxSessionObjectFactory factory_;
};

// Models lists type, source set, target set, item map, row selection and misc options in this
// order. The item map points at this session's own source and target sets.
TEST_F(ConvertSessionTest, SixOptionObjectsInSavingOrder) {
  auto session = factory_.NewSession(TConvertTypeOptions("TableSetToTableSet"));
  const auto models = session->Models();
  ASSERT_EQ(models.size(), 6u);
  EXPECT_EQ(models[0], &session->TypeOptions());
  EXPECT_EQ(models[1], &session->SourceSetOptions());
  EXPECT_EQ(models[2], &session->DestSetOptions());
  EXPECT_EQ(models[3], &session->ItemMapOptions());
  EXPECT_EQ(models[4], &session->RowsSelectOptions());
  EXPECT_EQ(models[5], &session->MiscOptions());
  EXPECT_EQ(session->ItemMapOptions().SourceSet(), &session->SourceSetOptions());
  EXPECT_EQ(session->ItemMapOptions().DestSet(), &session->DestSetOptions());
}

// Each kind is saved under its own extension, loaded again, and compared option by option.
TEST_F(ConvertSessionTest, EveryKindSurvivesSaveAndLoad) {
  const struct {
    const char* kind;
    const char* extension;
  } cases[] = {{"TableToTable", ".uld"},
               {"QueryToTable", ".ulq"},
               {"TableSetToTable", ".uls"},
               {"TableSetToTableSet", ".ula"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    auto session = factory_.NewSession(TConvertTypeOptions(c.kind));
    session->TypeOptions().SourceStoreType = "store";
    // SelectItem(0) makes the per-item source options refer to orders, so the ItemName check after
    // loading holds for set kinds too.
    if (auto* set = dynamic_cast<TFakeNItemSourceSetOptions*>(&session->SourceSetOptions())) {
      set->SelectedItems = {"orders", "lines"};
      set->SelectItem(0);
    } else {
      Source(*session).ItemName = "orders";
    }
    Source(*session).SelectedColumns = {"3", "1"};
    Source(*session).MapColumns = true;
    if (auto* set = dynamic_cast<TFakeNItemDestSetOptions*>(&session->DestSetOptions())) {
      set->DestSchema = "archive";
    } else {
      Dest(*session).DestTable = "orders_copy";
      // The second argument is passed as an empty value; the fields are added as b before a to
      // check that their order survives the file.
      Dest(*session).AddStoredField({"b", "", "", false});
      Dest(*session).AddStoredField({"a", "", "", false});
    }
    ItemMap(*session).TableMaps = "orders=orders_copy";
    session->RowsSelectOptions().LoadRowsType = "Part";
    session->RowsSelectOptions().LoadRows = 10;
    session->RowsSelectOptions().SkipRows = 2;
    session->MiscOptions().ErrorsToAllow = 0;
    session->MiscOptions().LogFile = "/tmp/run.log";

    const std::string file = dir_.File(std::string("s") + c.extension);
    session->SaveToFile(file);
    auto loaded = factory_.NewSessionFromFile(file);
    EXPECT_TRUE(loaded->IsSame(*session));
    EXPECT_TRUE(loaded->TypeOptions().IsSame(session->TypeOptions()));
    EXPECT_EQ(Source(*loaded).ItemName, "orders");
    EXPECT_EQ(Source(*loaded).SelectedColumns, (Texts{"3", "1"}));
    // The four column names are not stored in the file; they come back from the fake table orders,
    // which has 4 columns.
    EXPECT_EQ(Source(*loaded).ColumnNames.size(), 4u);  // refreshed after loading
    EXPECT_EQ(loaded->DestSetOptions().GetItemDescription(0),
              session->DestSetOptions().GetItemDescription(0));
    EXPECT_EQ(Dest(*loaded).FieldNames, Dest(*session).FieldNames);
    EXPECT_EQ(ItemMap(*loaded).TableMaps, "orders=orders_copy");
    EXPECT_TRUE(loaded->RowsSelectOptions().IsSame(session->RowsSelectOptions()));
    EXPECT_EQ(loaded->MiscOptions().ErrorsToAllow, 0);
    EXPECT_EQ(loaded->MiscOptions().LogFile, "/tmp/run.log");
  }
}

// An empty ConvertType is filled from the extension, so .uls gives TableSetToTable with source
// TableSet and target Table. SelectedItems supplies the single item.
TEST_F(ConvertSessionTest, KindIsTakenFromTheExtensionWhenTheFileLeavesItEmpty) {
  const std::string file = dir_.File("old.uls");
  testing::WriteFileText(file, "[Load]\nConvertType=\nSelectedItems=orders\nSourceTable=orders\n");
  auto session = factory_.NewSessionFromFile(file);
  EXPECT_EQ(session->TypeOptions().ConvertType, "TableSetToTable");
  EXPECT_EQ(session->TypeOptions().SourceType, "TableSet");
  EXPECT_EQ(session->TypeOptions().DestType, "Table");
  EXPECT_EQ(session->ItemCount(), 1);
  // Filling in the kind while loading does not mark the session as changed.
  EXPECT_FALSE(session->IsChanged());
}

// Each case sets a source item, a target table, both, or neither. Only sessions with both filled
// are not blank. For TableSetToTable, a target alone still leaves the session blank until some
// table is selected.
TEST_F(ConvertSessionTest, IsBlankUntilATargetAndAnItemAreChosen) {
  const struct {
    const char* kind;
    const char* sourceItem;  // the table (1 to 1) or the one selected item (N to 1)
    const char* destItem;
    bool blank;
  } cases[] = {
      {"TableToTable", "", "", true},
      {"TableToTable", "orders", "", true},
      {"TableToTable", "", "orders_copy", true},
      {"TableToTable", "orders", "orders_copy", false},
      {"TableSetToTable", "", "all_orders", true},  // no source table chosen yet
      {"TableSetToTable", "orders", "all_orders", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " '" + c.sourceItem + "' -> '" + c.destItem + "'");
    auto session = factory_.NewSession(TConvertTypeOptions(c.kind));
    if (auto* set = dynamic_cast<TFakeNItemSourceSetOptions*>(&session->SourceSetOptions())) {
      if (*c.sourceItem) set->SelectedItems = {c.sourceItem};
    } else {
      Source(*session).ItemName = c.sourceItem;
    }
    Dest(*session).DestTable = c.destItem;
    EXPECT_EQ(session->IsBlank(), c.blank);
    if (c.blank) {
      // A session with a file name is never blank.
      session->SaveToFile(dir_.File("blank.uld"));
      EXPECT_FALSE(session->IsBlank());
    }
  }
}

// NewEmpty keeps the kind but drops the changes: SourceType comes back as TableSet, ErrorsToAllow
// goes back to 50, and there is no file name.
TEST_F(ConvertSessionTest, NewEmptyIsAFreshSessionOfTheSameKind) {
  auto session = factory_.NewSession(TConvertTypeOptions("TableSetToTable"));
  session->MiscOptions().ErrorsToAllow = 3;
  session->TypeOptions().SourceType = "";
  session->SaveToFile(dir_.File("s.uls"));

  auto fresh = session->NewEmpty();
  auto* empty = dynamic_cast<TConvertSession*>(fresh.get());
  ASSERT_NE(empty, nullptr);
  EXPECT_TRUE(
      empty->TypeOptions().IsSame(TConvertTypeOptions("TableSetToTable", "TableSet", "Table")));
  EXPECT_EQ(empty->SourceSetOptions().ClassName(), "TFakeNItemSourceSetOptions");
  EXPECT_EQ(empty->MiscOptions().ErrorsToAllow, 50);
  EXPECT_EQ(empty->SessionFileName(), "");
  EXPECT_EQ(empty->SectionName(), "Load");
  EXPECT_EQ(empty->DefaultExt(), "uls");
  // The recent file list still holds the file saved by the old session of the same kind.
  EXPECT_EQ(empty->RecentFiles(), Texts{dir_.File("s.uls")});
}

// The description is "From : " with the source, a CRLF, then "To : " with the target. A source set
// lists its selected items joined by commas, and a target set gives its schema.
TEST_F(ConvertSessionTest, DescriptionNamesSourceAndTarget) {
  auto table = factory_.NewSession(TConvertTypeOptions("TableToTable"));
  Source(*table).ItemName = "orders";
  Dest(*table).DestTable = "orders_copy";
  EXPECT_EQ(table->DescribeSession(), "From : orders\r\nTo : orders_copy");

  auto set = factory_.NewSession(TConvertTypeOptions("TableSetToTableSet"));
  dynamic_cast<TFakeNItemSourceSetOptions&>(set->SourceSetOptions()).SelectedItems = {"a", "b"};
  dynamic_cast<TFakeNItemDestSetOptions&>(set->DestSetOptions()).DestSchema = "archive";
  EXPECT_EQ(set->DescribeSession(), "From : a,b\r\nTo : archive");
}

}  // namespace
}  // namespace ferrox

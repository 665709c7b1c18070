/*
 * Tests how the session object factory picks option classes for a conversion kind, and how it
 * builds, saves and reloads sessions. SetUp registers the fake session classes, so every class the
 * factory creates by qualified name resolves to a fake whose class name a test can check. The
 * cardinality cases check the source set, dest set and item map together, because all three follow
 * from the same kind. The file tests check that a file's own section marker decides its kind
 * before its extension does. They also check that missing or unrecognised files fail with messages
 * that name the file.
 */
#include "app/session_object_factory.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/db_ferrox_session_object_factory.h"
#include "engine/convert_session.h"
#include "options/convert_rows_select_options.h"
#include "options/fake_session_classes.h"
#include "platform/ini_file.h"
#include "support/test_env.h"

namespace ferrox {
namespace {

using testing::TFakeDestOptions;
using testing::TFakeItemMapOptions;
using testing::TFakeNItemSourceSetOptions;
using testing::TFakeSourceOptions;

using testing::ErrorOf;

// SetUp registers the fake classes and empties the fake tables, so each test starts from the same
// registry and data. TearDown registers them again because a test may replace a registration with
// TRttiUtil::RegisterCreator, and later tests would otherwise get the replaced creator.
class SessionObjectFactoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::RegisterFakeSessionClasses();
    testing::ClearFakeTables();
  }
  void TearDown() override { testing::RegisterFakeSessionClasses(); }

  testing::ScopedHome home_;
  testing::TempDir dir_;
  TDBFerroxSessionObjectFactory factory_;
};

// Each row gives one kind and the classes its three option objects must have. A 1-to-1 kind gets
// 1-item source and dest sets, N-to-1 gets an N-item source set with a 1-item dest set, and N-to-N
// gets N-item sets on both sides.
TEST_F(SessionObjectFactoryTest, OptionObjectsFollowTheSessionsCardinality) {
  const struct {
    const char* kind;
    const char* sourceSetClass;
    const char* sourceType;  // of the source options inside the set
    const char* setType;
    const char* destSetClass;
    const char* itemMapClass;
  } cases[] = {
      {"TableToTable", "TFake1ItemSourceSetOptions", "TFakeTableSourceOptions", "SetType1To1",
       "TFake1ItemDestSetOptions", "TFake1To1ItemMapOptions"},
      {"QueryToTable", "TFake1ItemSourceSetOptions", "TFakeQuerySourceOptions", "SetType1To1",
       "TFake1ItemDestSetOptions", "TFake1To1ItemMapOptions"},
      {"TableSetToTable", "TFakeNItemSourceSetOptions", "TFakeTableSourceOptions", "SetTypeNTo1",
       "TFake1ItemDestSetOptions", "TFakeNTo1ItemMapOptions"},
      {"TableSetToTableSet", "TFakeNItemSourceSetOptions", "TFakeTableSourceOptions", "SetTypeNToN",
       "TFakeNItemDestSetOptions", "TFakeNToNItemMapOptions"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    TConvertTypeOptions type(c.kind);
    auto sourceSet = factory_.NewSourceSetOptions(type);
    EXPECT_EQ(sourceSet->ClassName(), c.sourceSetClass);
    // The expected item type comes from the kind's first five characters: QueryToTable starts with
    // Query, and every other kind in the table starts with Table.
    EXPECT_EQ(sourceSet->ItemType(),
              std::string(c.kind).substr(0, 5) == "Query" ? "Query" : "Table");
    ASSERT_NE(sourceSet->SourceOptions(), nullptr);
    EXPECT_EQ(sourceSet->SourceOptions()->ClassName(), c.sourceType);
    EXPECT_EQ(sourceSet->SourceOptions()->SetType, c.setType);

    auto destSet = factory_.NewDestSetOptions(type);
    EXPECT_EQ(destSet->ClassName(), c.destSetClass);
    EXPECT_EQ(destSet->ItemType(), "Table");
    ASSERT_NE(destSet->DestOptions(), nullptr);
    EXPECT_EQ(destSet->DestOptions()->ClassName(), "TFakeDestOptions");

    auto itemMap = factory_.NewItemMapOptions(type);
    EXPECT_EQ(itemMap->ClassName(), c.itemMapClass);
    // The reference dynamic_cast throws std::bad_cast if the factory made another class, which
    // fails the test. The fake records the type options it received, so the next lines check that
    // the factory passed the same kind on.
    auto& fakeMap = dynamic_cast<TFakeItemMapOptions&>(*itemMap);
    ASSERT_TRUE(fakeMap.TypeOptionsGiven);
    EXPECT_TRUE(fakeMap.GivenTypeOptions.IsSame(type));
  }
}

// TableToTableSet pairs a single source with a set destination, which none of the three
// cardinalities covers, so every factory method refuses it.
TEST_F(SessionObjectFactoryTest, AKindMatchingNoCardinalityIsRefusedWithItsDescription) {
  TConvertTypeOptions type("TableToTableSet");
  // Each method reports the same description: the kind, the source and dest types, and an empty
  // store type. Only the method name before it changes.
  const std::string description =
      " Error ConvertTypeOptions: ConvertType: TableToTableSet, SourceType: Table, "
      "DestType: TableSet, SourceStoreType: ";
  EXPECT_EQ(ErrorOf([&] { factory_.NewSourceSetOptions(type); }),
            "TConvertSessionObjectFactory.NewSourceSetOptions" + description);
  EXPECT_EQ(ErrorOf([&] { factory_.NewDestSetOptions(type); }),
            "TConvertSessionObjectFactory.NewDestSetOptions" + description);
  EXPECT_EQ(ErrorOf([&] { factory_.NewItemMapOptions(type); }),
            "TConvertSessionObjectFactory.NewItemMapOptions" + description);
  // NewSession fails with the NewSourceSetOptions message, so it builds the source set before any
  // other option object that would also refuse this kind.
  EXPECT_EQ(ErrorOf([&] { factory_.NewSession(type); }),
            "TConvertSessionObjectFactory.NewSourceSetOptions" + description);
}

// Role objects are created by qualified name and then checked against the base class their role
// needs.
TEST_F(SessionObjectFactoryTest, RoleObjectsAreCheckedForTheirBaseClass) {
  EXPECT_EQ(factory_.NewSourceOptions("Table_Origin")->ClassName(), "TFakeTableSourceOptions");
  EXPECT_EQ(factory_.NewSourceOptions("Query")->ClassName(), "TFakeQuerySourceOptions");
  EXPECT_EQ(factory_.NewDestOptions("Table")->ClassName(), "TFakeDestOptions");

  // Registering another creator under the qualified name used for Table sources makes the factory
  // build an unrelated class. The base class check then raises with the real class name, and
  // TearDown restores the fake registration afterwards.
  TRttiUtil::RegisterCreator("UTableSourceOptions.TTableSourceOptions",
                             [] { return std::make_unique<testing::TSomething>(); });
  EXPECT_EQ(ErrorOf([&] { factory_.NewSourceOptions("Table"); }),
            "Cast Error: TObject to TSourceOptions, Real type: TSomething");
  // The dest check rejects an options class that has the wrong base, not only classes that are
  // unrelated to options.
  TRttiUtil::RegisterCreator("UTableDestOptions.TTableDestOptions",
                             [] { return std::make_unique<TFakeNItemSourceSetOptions>(); });
  EXPECT_EQ(ErrorOf([&] { factory_.NewDestOptions("Table"); }),
            "Cast Error: TObject to TDestOptions, Real type: TFakeNItemSourceSetOptions");
}

// A QueryToTable session takes its section name, default extension and file filter from the query
// kind's file setting. A new session has no file name yet.
TEST_F(SessionObjectFactoryTest, NewSessionTakesTheKindsFileSetting) {
  auto session = factory_.NewSession(TConvertTypeOptions("QueryToTable"));
  EXPECT_EQ(session->SectionName(), "Load");
  EXPECT_EQ(session->DefaultExt(), "ulq");
  EXPECT_EQ(session->Filter(), "Import From Query Session(*.ulq)|*.ulq");
  EXPECT_TRUE(session->SessionFileName().empty());
}

// CopyTable has no file setting, so its section name is empty and SaveToFile writes into a section
// named Convert. Loading the file back gives equal type options and still no section name.
TEST_F(SessionObjectFactoryTest, AKindWithoutFileSettingSavesIntoSectionConvert) {
  auto session = factory_.NewSession(TConvertTypeOptions("CopyTable", "Table", "Table"));
  EXPECT_EQ(session->SectionName(), "");
  const std::string file = dir_.File("copy.ses");
  session->SaveToFile(file);
  TIniFile ini(file);
  // Comparing the whole list checks that Convert is the only section written.
  EXPECT_EQ(ini.ReadSections(), std::vector<std::string>{"Convert"});
  EXPECT_EQ(ini.ReadString("Convert", "ConvertType", ""), "CopyTable");
  EXPECT_TRUE(session->RecentFiles().empty());  // no recent list without a setting

  auto loaded = factory_.NewSessionFromFile(file);
  EXPECT_TRUE(loaded->TypeOptions().IsSame(session->TypeOptions()));
  EXPECT_EQ(loaded->SectionName(), "");
}

// The .txt extension names no session kind, so IsSessionFile rejects the file. NewSessionFromFile
// still loads it as a query session because the section name inside the file says so.
TEST_F(SessionObjectFactoryTest, ATextFileWhoseSectionNamesAQuerySessionLoadsAsOne) {
  const std::string file = dir_.File("orders.txt");
  testing::WriteFileText(file,
                         testing::ReadFileText(testing::TestDataFile("options/query_session.txt")));
  // Registering a fake table under the query's text lets loading resolve the query's columns; the
  // ColumnNames check below expects them as col0 and col1.
  testing::SetFakeTable("select id, name from customers", testing::MakeFakeTable(2, 3));
  ASSERT_FALSE(factory_.IsSessionFile(file));

  auto session = factory_.NewSessionFromFile(file);
  EXPECT_EQ(session->TypeOptions().ConvertType, "QueryToTable");
  EXPECT_EQ(session->TypeOptions().SourceType, "Query");
  EXPECT_EQ(session->TypeOptions().DestType, "Table");
  EXPECT_EQ(session->SessionFileName(), file);
  auto* source = session->SourceSetOptions().SourceOptions();
  EXPECT_EQ(source->ClassName(), "TFakeQuerySourceOptions");
  EXPECT_EQ(source->GetItemName(), "select id, name from customers");
  EXPECT_EQ(source->SelectedColumns, (std::vector<std::string>{"1", "0"}));
  EXPECT_TRUE(source->MapColumns);
  EXPECT_EQ(source->ColumnNames, (std::vector<std::string>{"col0", "col1"}));
  EXPECT_EQ(session->DestSetOptions().GetItemDescription(0), "customers_copy");
  // IsPart holds because the file limits the rows, read back as LoadRows 100 and SkipRows 5.
  EXPECT_TRUE(session->RowsSelectOptions().IsPart());
  EXPECT_EQ(session->RowsSelectOptions().LoadRows, 100);
  EXPECT_EQ(session->RowsSelectOptions().SkipRows, 5);
  EXPECT_EQ(session->MiscOptions().ErrorsToAllow, 7);
  EXPECT_EQ(session->MiscOptions().LogFile, "/tmp/query.log");
}

// The data file is expected to carry a section marker in unusual letter case with CRLF line ends.
// The marker is still found, so the kind comes out as TableToTable and the values have no stray
// carriage returns.
TEST_F(SessionObjectFactoryTest, SectionMarkersAreFoundInAnyCaseAndCRLFFiles) {
  const std::string file = dir_.File("table.uld");
  testing::WriteFileText(file,
                         testing::ReadFileText(testing::TestDataFile("options/table_session.uld")));
  auto session = factory_.NewSessionFromFile(file);
  EXPECT_EQ(session->TypeOptions().ConvertType, "TableToTable");
  EXPECT_EQ(session->SourceSetOptions().SourceOptions()->GetItemName(), "orders");
  EXPECT_EQ(session->DestSetOptions().GetItemDescription(0), "orders copy");
  EXPECT_EQ(session->MiscOptions().ErrorsToAllow, 0);
}

// The .uld extension on its own gives a table session, as the next test shows. Here the file's
// Load section names QueryToTable, so the section decides the kind and SectionName returns Load.
TEST_F(SessionObjectFactoryTest, TheFilesOwnSectionWinsOverItsExtension) {
  const std::string file = dir_.File("really_a_query.uld");
  testing::WriteFileText(file,
                         "[Load]\nConvertType=QueryToTable\nSourceType=Query\nDestType=Table\n");
  auto session = factory_.NewSessionFromFile(file);
  EXPECT_EQ(session->TypeOptions().ConvertType, "QueryToTable");
  EXPECT_EQ(session->SourceSetOptions().SourceOptions()->ClassName(), "TFakeQuerySourceOptions");
  EXPECT_EQ(session->SectionName(), "Load");
}

// Neither a file with no section nor one whose only section is not a known marker names a kind.
// Both fall back to the .uld extension's kind, TableToTable, even when the unknown section's keys
// say QueryToTable.
TEST_F(SessionObjectFactoryTest, AFileWithoutSectionMarkerLoadsAsTheKindOfItsExtension) {
  const struct {
    const char* name;
    const char* content;
  } cases[] = {
      {"plain.uld", "; no section at all\nSourceTable=orders\n"},
      {"other.uld", "[Other]\nConvertType=QueryToTable\nSourceType=Query\nDestType=Table\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir_.File(c.name);
    testing::WriteFileText(file, c.content);
    auto session = factory_.NewSessionFromFile(file);
    EXPECT_EQ(session->SourceSetOptions().SourceOptions()->ClassName(), "TFakeTableSourceOptions");
    EXPECT_EQ(session->TypeOptions().ConvertType, "TableToTable");
    EXPECT_EQ(session->TypeOptions().SourceType, "Table");
    EXPECT_EQ(session->TypeOptions().DestType, "Table");
  }
}

// A missing path fails naming the file. An existing file whose extension and content both name no
// kind fails with its own message, which also names the file.
TEST_F(SessionObjectFactoryTest, AMissingOrUnknownFileFailsNamingIt) {
  const std::string missing = dir_.File("missing.uld");
  EXPECT_EQ(ErrorOf([&] { factory_.NewSessionFromFile(missing); }),
            "Session file \"" + missing + "\" does not exist");

  const std::string unknown = dir_.File("notes.txt");
  testing::WriteFileText(unknown, "just some notes\n");
  EXPECT_EQ(ErrorOf([&] { factory_.NewSessionFromFile(unknown); }),
            "\"" + unknown + "\" is not a session file: it names no session kind");
}

}  // namespace
}  // namespace ferrox

/*
 * Tests the tables of TDBFerroxSessionObjectFactory: session files recognised by exact extension,
 * extension-to-kind lookup ignoring case, the dialog settings of each kind, the class registered
 * for each type and role on both sides with its failure texts, and the static items-word and
 * file-type helpers.
 */
#include "app/db_ferrox_session_object_factory.h"

#include <gtest/gtest.h>

#include <functional>

#include "support/test_env.h"

namespace ferrox {
namespace {

class DBFerroxSessionObjectFactoryTest : public ::testing::Test {
 protected:
  testing::ScopedHome home_;
  TDBFerroxSessionObjectFactory factory_;
};

using testing::ErrorOf;

// Only the last extension counts and it must be lowercase, so "ORDERS.ULD" and "orders.uld.bak"
// are rejected, even though the extension lookup alone would accept ".ULD"; "/data/uld" has no dot
// at all.
TEST_F(DBFerroxSessionObjectFactoryTest, SessionFilesAreRecognisedByExactExtension) {
  const struct {
    const char* fileName;
    bool isSession;
  } cases[] = {
      {"/data/orders.uld", true},  {"orders.ulq", true},  {"/a b/all.ula", true},
      {"similar.uls", true},       {"ORDERS.ULD", false}, {"orders.Uld", false},
      {"/data/orders.txt", false}, {"orders", false},     {"orders.uld.bak", false},
      {"/data/uld", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(factory_.IsSessionFile(c.fileName), c.isSession) << c.fileName;
  }
}

// The leading dot is part of the key, so "uld" is unknown; unknown extensions give an empty kind.
TEST_F(DBFerroxSessionObjectFactoryTest, ExtensionLookupIgnoresCase) {
  const std::pair<const char*, const char*> cases[] = {
      {".uld", "TableToTable"},
      {".ULD", "TableToTable"},
      {".ulq", "QueryToTable"},
      {".ula", "TableSetToTableSet"},
      {".Uls", "TableSetToTable"},
      {".txt", ""},
      {"uld", ""},
  };
  for (const auto& [extension, kind] : cases) {
    EXPECT_EQ(factory_.GetConvertTypeOfExtension(extension), kind) << extension;
  }
}

// Each kind has a registry key, a filter of the form "Description(*.ext)|*.ext", the extension
// without a dot, and the section "Load"; an unknown or differently cased kind gives an empty
// setting.
TEST_F(DBFerroxSessionObjectFactoryTest, FileSettingsOfTheFourKinds) {
  const struct {
    const char* kind;
    TSessionFileSetting setting;
  } cases[] = {
      {"TableToTable", {"TableSessions", "Import From Table Session(*.uld)|*.uld", "uld", "Load"}},
      {"QueryToTable", {"QuerySessions", "Import From Query Session(*.ulq)|*.ulq", "ulq", "Load"}},
      {"TableSetToTableSet",
       {"AllSessions", "Batch Tables Import Session(*.ula)|*.ula", "ula", "Load"}},
      {"TableSetToTable",
       {"SimilarTablesSessions", "Similar Tables To 1 Table Import Session(*.uls)|*.uls", "uls",
        "Load"}},
      {"tabletotable", {}},  // kinds are looked up by exact case
      {"ViewToTable", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    TSessionFileSetting setting = factory_.GetSessionFileSetting(c.kind);
    EXPECT_EQ(setting.RegistryKey, c.setting.RegistryKey);
    EXPECT_EQ(setting.Filter, c.setting.Filter);
    EXPECT_EQ(setting.DefaultExt, c.setting.DefaultExt);
    EXPECT_EQ(setting.SectionName, c.setting.SectionName);
  }
}

// The plain "Table" source area is ShowDataSourceUIPackage, while "Table_Origin" names the table's
// own area; both use TableSourceOptions, and "Query" differs from it only in the controller and
// options.
TEST_F(DBFerroxSessionObjectFactoryTest, RoleTablesNameTheClassOfEachRole) {
  const struct {
    bool source;
    const char* type;
    const char* role;
    const char* className;
  } cases[] = {
      {true, "Table_Origin", "SourceUIPackage", "TableSourceUIPackage"},
      {true, "Table_Origin", "SourceOptions", "TableSourceOptions"},
      {true, "Query_Origin", "SourceController", "QuerySourceController"},
      {true, "Table", "SourceUIPackage", "ShowDataSourceUIPackage"},
      {true, "Table", "SourceOptions", "TableSourceOptions"},
      {true, "Query", "SourceOptions", "QuerySourceOptions"},
      {true, "Query", "SourceController", "ShowDataSourceController"},
      {true, "Table", "SourceSetChoiceOptions", "SchemaChoiceOptions"},
      {true, "Table", "SourceSetChoiceController", "SchemaChoiceController"},
      {false, "Table", "DestUIPackage", "TableDestUIPackage"},
      {false, "Table", "DestOptions", "TableDestOptions"},
      {false, "Table", "DestController", "TableDestController"},
      {false, "Table", "DestSetContainOptions", "SchemaContainOptions"},
      {false, "Table", "DestSetContainController", "SchemaContainController"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + "/" + c.role);
    EXPECT_EQ(c.source ? factory_.GetSourceTypeClass(c.type, c.role)
                       : factory_.GetDestTypeClass(c.type, c.role),
              c.className);
  }
  // "TableDestOptions" becomes "UTableDestOptions.TTableDestOptions": a "U" unit and a "T" class
  // joined by a dot.
  EXPECT_EQ(TConvertSessionObjectFactory::QualifiedClassName("TableDestOptions"),
            "UTableDestOptions.TTableDestOptions");
}

// Asking one side for a role of the other side gives "TryGetValue False", while a type with no
// class for a role of that side, "Table_Origin" on the target side among them, gives "Result
// Empty"; both texts end with type/role.
TEST_F(DBFerroxSessionObjectFactoryTest, RoleLookupFailuresNameTypeAndRole) {
  const std::string prefix = "TConvertSessionObjectFactory.";
  EXPECT_EQ(ErrorOf([&] { factory_.GetSourceTypeClass("Table", "DestOptions"); }),
            prefix + "GetSourceTypeClass TryGetValue False Error SourceType/ClassType: " +
                "Table/DestOptions");
  EXPECT_EQ(ErrorOf([&] { factory_.GetSourceTypeClass("TableSet", "SourceOptions"); }),
            prefix + "GetSourceTypeClass Result Empty Error SourceType/ClassType: " +
                "TableSet/SourceOptions");
  EXPECT_EQ(ErrorOf([&] { factory_.GetDestTypeClass("Table", "SourceOptions"); }),
            prefix + "GetDestTypeClass TryGetValue False Error DestType/ClassType: " +
                "Table/SourceOptions");
  EXPECT_EQ(ErrorOf([&] { factory_.GetDestTypeClass("Query", "DestOptions"); }),
            prefix + "GetDestTypeClass Result Empty Error DestType/ClassType: Query/DestOptions");
  // The target tables have no "_Origin" types.
  EXPECT_EQ(ErrorOf([&] { factory_.GetDestTypeClass("Table_Origin", "DestOptions"); }),
            prefix + "GetDestTypeClass Result Empty Error DestType/ClassType: " +
                "Table_Origin/DestOptions");
}

// The set type is matched by exact case, and anything unmatched, the empty string included, falls
// back to "files"; file types are also matched exactly, so "txt" and "Text" are not file types.
TEST_F(DBFerroxSessionObjectFactoryTest, ItemsWordAndFileTypes) {
  const std::pair<const char*, const char*> words[] = {{"TableSet", "tables"},
                                                       {"MongoCollectionSet", "collections"},
                                                       {"FileSet", "files"},
                                                       {"tableset", "files"},
                                                       {"", "files"}};
  for (const auto& [setType, word] : words) {
    EXPECT_EQ(TConvertSessionObjectFactory::GetItemsWord(setType), word) << setType;
  }
  for (const char* type : {"Txt", "Csv", "Tsv", "Ini", "Excel", "Xml", "Json", "Rdf"}) {
    EXPECT_TRUE(TConvertSessionObjectFactory::IsFileType(type)) << type;
  }
  for (const char* type : {"Table", "Query", "TableSet", "txt", "Text", ""}) {
    EXPECT_FALSE(TConvertSessionObjectFactory::IsFileType(type)) << type;
  }
}

}  // namespace
}  // namespace ferrox

/*
 * Checks how TConvertTypeOptions derives a source type, a target type and a cardinality from a
 * conversion kind name. It also checks how the object describes, saves, loads and compares itself,
 * and how empty types are filled in from the kind. The one-argument constructor splits the kind at
 * its first "To", while the four-argument constructor sets every field as given. The round trip
 * writes through SaveToFile and reads the keys back with TIniFile; on loading, a missing section
 * or a missing file leaves all four fields empty.
 */
#include "options/convert_type_options.h"

#include <gtest/gtest.h>

#include "options/convert_rows_select_options.h"
#include "platform/ini_file.h"
#include "support/test_env.h"

namespace ferrox {
namespace {

TEST(ConvertTypeOptionsTest, KindNameGivesTypesAndCardinality) {
  // Each row pairs a kind name with the types and cardinality expected from it; no row has more
  // than one of the three flags true.
  const struct {
    const char* kind;
    const char* sourceType;
    const char* destType;
    bool is1To1, isNTo1, isNToN;
  } cases[] = {
      {"TableToTable", "Table", "Table", true, false, false},
      {"QueryToTable", "Query", "Table", true, false, false},
      {"TableSetToTable", "TableSet", "Table", false, true, false},
      {"TableSetToTableSet", "TableSet", "TableSet", false, false, true},
      // A set target fed by a single source matches no cardinality.
      {"TableToTableSet", "Table", "TableSet", false, false, false},
      // The split is at the first "To".
      {"TxtToTableToX", "Txt", "TableToX", true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    TConvertTypeOptions type(c.kind);
    EXPECT_EQ(type.ConvertType, c.kind);
    EXPECT_EQ(type.SourceType, c.sourceType);
    EXPECT_EQ(type.DestType, c.destType);
    // The kind-only constructor leaves SourceStoreType empty in every row.
    EXPECT_EQ(type.SourceStoreType, "");
    EXPECT_EQ(type.Is1To1(), c.is1To1);
    EXPECT_EQ(type.IsNTo1(), c.isNTo1);
    EXPECT_EQ(type.IsNToN(), c.isNToN);
  }
}

TEST(ConvertTypeOptionsTest, ItemTypeOfASetIsTheTextBeforeSet) {
  const std::pair<const char*, const char*> cases[] = {{"TableSet", "Table"},
                                                       {"MongoCollectionSet", "MongoCollection"},
                                                       {"Table", "Table"},
                                                       {"SetOfX", ""}};
  // IsSetType is expected true whenever "Set" appears anywhere in the text, so "SetOfX" counts as
  // a set even though its item type is empty; "Table" has no "Set" and is its own item type.
  for (const auto& [type, item] : cases) {
    EXPECT_EQ(ItemTypeOfSet(type), item) << type;
    EXPECT_EQ(IsSetType(type), std::string(type).find("Set") != std::string::npos) << type;
  }
}

TEST(ConvertTypeOptionsTest, DescribeNamesAllFourFields) {
  TConvertTypeOptions type("TableSetToTable", "TableSet", "Table", "Store");
  EXPECT_EQ(type.Describe(),
            "ConvertType: TableSetToTable, SourceType: TableSet, DestType: Table, "
            "SourceStoreType: Store");
  // A default object still prints all four labels, each followed by an empty value.
  EXPECT_EQ(TConvertTypeOptions().Describe(),
            "ConvertType: , SourceType: , DestType: , SourceStoreType: ");
}

TEST(ConvertTypeOptionsTest, SaveAndLoadRoundTrip) {
  testing::TempDir dir;
  const std::string file = dir.File("s.uld");
  TConvertTypeOptions saved("QueryToTable", "Query", "Table", "Store");
  // Saving writes the four keys in the order checked below, under the section name as given.
  saved.SaveToFile(file, "Load");
  TIniFile ini(file);
  EXPECT_EQ(ini.ReadSection("Load"),
            (std::vector<std::string>{"ConvertType", "SourceType", "DestType", "SourceStoreType"}));

  // Starting from a different kind shows that loading overwrites every field rather than only the
  // stored ones.
  TConvertTypeOptions loaded("TableToTable");
  loaded.LoadFromFile(file, "load");  // section names ignore case
  EXPECT_TRUE(loaded.IsSame(saved));
  EXPECT_EQ(loaded.SourceStoreType, "Store");

  // Missing keys read as empty texts, replacing what the object held.
  loaded.LoadFromFile(file, "Other");
  EXPECT_TRUE(loaded.IsSame(TConvertTypeOptions()));
  // A file that does not exist reads like a missing section, leaving all four fields empty.
  loaded.LoadFromFile(dir.File("missing.uld"), "Load");
  EXPECT_TRUE(loaded.IsSame(TConvertTypeOptions()));
}

TEST(ConvertTypeOptionsTest, IsSameComparesEveryFieldWithCase) {
  const TConvertTypeOptions base("TableToTable", "Table", "Table", "S");
  EXPECT_TRUE(base.IsSame(TConvertTypeOptions("TableToTable", "Table", "Table", "S")));
  // The first field differs here only in the case of one letter, and that alone makes the objects
  // differ.
  EXPECT_FALSE(base.IsSame(TConvertTypeOptions("tableToTable", "Table", "Table", "S")));
  EXPECT_FALSE(base.IsSame(TConvertTypeOptions("TableToTable", "Query", "Table", "S")));
  EXPECT_FALSE(base.IsSame(TConvertTypeOptions("TableToTable", "Table", "table", "S")));
  EXPECT_FALSE(base.IsSame(TConvertTypeOptions("TableToTable", "Table", "Table", "")));
  // Comparing with an option object of another class throws Error instead of returning false.
  EXPECT_THROW(base.IsSame(TConvertMiscOptions()), Error);
}

TEST(ConvertTypeOptionsTest, TypesMissingFromAFileAreFilledFromTheKind) {
  TConvertTypeOptions partial("TableSetToTable", "", "", "");
  // WithTypesFromKind returns a new object in which empty type fields are filled from the kind, so
  // "TableSetToTable" gives "TableSet" and "Table".
  TConvertTypeOptions filled = partial.WithTypesFromKind();
  EXPECT_TRUE(filled.IsSame(TConvertTypeOptions("TableSetToTable", "TableSet", "Table")));
  // A source type that is already set ("Query") is kept even though the kind says "Table"; only
  // the empty target type is filled.
  TConvertTypeOptions kept =
      TConvertTypeOptions("TableToTable", "Query", "", "").WithTypesFromKind();
  EXPECT_TRUE(kept.IsSame(TConvertTypeOptions("TableToTable", "Query", "Table")));
}

}  // namespace
}  // namespace ferrox

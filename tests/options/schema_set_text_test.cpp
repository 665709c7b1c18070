// The texts many-table sessions keep in one INI value: name lists, "TableMaps" and field maps.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "options/delimited_text.h"
#include "options/fake_session_classes.h"
#include "options/fields_map_translator.h"
#include "options/item_map_item.h"
#include "platform/error.h"
#include "platform/ini_file.h"
#include "support/test_env.h"

namespace ferrox {
namespace {

using testing::TempDir;
using testing::TFakeDestOptions;
using testing::TFakeTableSourceOptions;

using Names = std::vector<std::string>;

// The value as the profile reader gives it back after a write.
std::string ThroughIniFile(const std::string& value) {
  TempDir dir;
  const std::string file = dir.File("s.ini");
  // Writes the value to a temporary file and reads it back, so a test sees exactly what the INI
  // reader returns.
  TIniFile(file).WriteString("Load", "Key", value);
  return TIniFile(file).ReadString("Load", "Key", "");
}

TEST(DelimitedTextTest, NamesSurviveAWriteAndReadThroughTheIniFile) {
  const Names cases[] = {
      {"plain"},           {"two words"},
      {"comma, inside"},   {"quote \" inside", "x"},
      {"a", "b c", "d,e"}, {"first blank", "last, comma"},
      {"", "after empty"},
  };
  for (const auto& names : cases) {
    // ProtectQuotedValue is applied before writing so that the joined text comes back from the INI
    // reader unchanged.
    const std::string written = ProtectQuotedValue(JoinDelimitedText(names));
    EXPECT_EQ(SplitDelimitedText(ThroughIniFile(written), false), names) << written;
    // The blank-separating mode is only checked when the first name is not empty.
    if (!names.front().empty()) {
      EXPECT_EQ(SplitDelimitedText(ThroughIniFile(written), true), names) << written;
    }
  }
}

TEST(DelimitedTextTest, BlanksOutsideQuotesSeparateOnlyWhereAsked) {
  // Quotes keep "c d" whole in both modes; when blanks separate, "a b" splits and a run of blanks
  // counts as one separator.
  EXPECT_EQ(SplitDelimitedText("a b,\"c d\"  e", true), (Names{"a", "b", "c d", "e"}));
  EXPECT_EQ(SplitDelimitedText("a b,\"c d\"", false), (Names{"a b", "c d"}));
  EXPECT_EQ(SplitDelimitedText("", true), Names{});
  // Names with blanks are quoted and inner quotes are doubled, while a plain name stays bare.
  EXPECT_EQ(JoinDelimitedText({"a", "b c", "say \"hi\""}), "a,\"b c\",\"say \"\"hi\"\"\"");
}

TEST(DelimitedTextTest, BooleanTextsAreIntegersOrTrueFalse) {
  // Any nonzero integer is true, and both "TRUE" and "false" are accepted whatever their case.
  EXPECT_TRUE(StrToBool("-1"));
  EXPECT_TRUE(StrToBool("7"));
  EXPECT_TRUE(StrToBool("TRUE"));
  EXPECT_FALSE(StrToBool("0"));
  EXPECT_FALSE(StrToBool("false"));
  try {
    StrToBool("yes");
    FAIL() << "yes is no boolean text";
  } catch (const Error& error) {
    EXPECT_STREQ(error.what(), "'yes' is not a valid boolean value");
  }
}

TEST(TableMapsTest, WrittenItemsReadBackAndExcludedOnesAreDropped) {
  const std::vector<TItemMapItem> items = {
      {true, "a b", "To Be Created"}, {false, "skip", "x"}, {true, "c,d", "target"}};
  // Each item is an include flag, a source and a target; flags are written as -1 or 0, with ";"
  // between fields and "|" between items.
  const std::string text = FormatTableMaps(items);
  EXPECT_EQ(text, "-1;a b;To Be Created|0;skip;x|-1;c,d;target");
  // Reading drops the excluded item, so only the first and third come back.
  EXPECT_EQ(ParseTableMaps(ThroughIniFile(text)), (std::vector<TItemMapItem>{items[0], items[2]}));
}

TEST(TableMapsTest, HashSeparatorsOfOlderFilesReadLikeSemicolons) {
  // Older files put "#" between fields; "True" also counts as an include flag, and the 0 item is
  // dropped.
  EXPECT_EQ(ParseTableMaps("-1#a#b|0#c#d|True#e#To Be Created"),
            (std::vector<TItemMapItem>{{true, "a", "b"}, {true, "e", "To Be Created"}}));
  // With a ";" present, "#" is part of the names.
  EXPECT_EQ(ParseTableMaps("-1;a#1;b#2"), (std::vector<TItemMapItem>{{true, "a#1", "b#2"}}));
}

TEST(TableMapsTest, EveryNameReadsBackAsItself) {
  const std::string names[] = {"x;y",     "a|b",  "k=v",         "h#1",   "say \"hi\"",      "\"",
                               "back`q`", "it's", "x;y|z=\"#`'", "plain", "two words, comma"};
  for (const auto& name : names) {
    // Each name, with its separators, quotes or "=", must come back intact both through TableMaps
    // and as the source part of a field-map entry.
    const std::vector<TItemMapItem> items = {{true, name, name}, {true, "y", name + "2"}};
    const std::string text = FormatTableMaps(items);
    EXPECT_EQ(ParseTableMaps(ThroughIniFile(text)), items) << text;
    // The split falls at the "=" after the name, which may be quoted, so an "=" inside a quoted
    // name stays part of the name.
    const auto [source, map] = SplitFieldsMapEntry(QuoteMapName(name) + "=-1;a=b;c;;0");
    EXPECT_EQ(source, name);
    EXPECT_EQ(map, "-1;a=b;c;;0");
  }
  // Names without separators or quotes are written as older files wrote them.
  EXPECT_EQ(QuoteMapName("order items, 2024"), "order items, 2024");
  EXPECT_EQ(QuoteMapName("x;y"), "\"x;y\"");
  // A bare name from an older file still splits into name and map.
  EXPECT_EQ(SplitFieldsMapEntry("old=-1;a;a;;0"),
            (std::pair<std::string, std::string>{"old", "-1;a;a;;0"}));
}

TEST(TableMapsTest, AMalformedEntryIsNamedWithItsKeyAndPosition) {
  // Each message is checked only as a prefix, which names the key, the 1-based entry number and
  // the entry text.
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"-1;a;b|-1;c",
       "\"TableMaps\" entry 2 (\"-1;c\"): expected include flag;source "
       "table;target table, found 2 fields"},
      {"-1;a;b|-1;c;d;e", "\"TableMaps\" entry 2 (\"-1;c;d;e\"): expected"},
      {"yes;a;b",
       "\"TableMaps\" entry 1 (\"yes;a;b\"): the include flag: 'yes' is not a valid "
       "boolean value"},
      {"-1;\"a;b", "\"TableMaps\" entry 1 (\"-1;\"a;b\"): a quoted name has no closing"},
      {"-1;;b", "\"TableMaps\" entry 1 (\"-1;;b\"): no source table"},
  };
  for (const auto& c : cases) {
    try {
      ParseTableMaps(c.text);
      ADD_FAILURE() << c.text << " was read";
    } catch (const Error& error) {
      EXPECT_THAT(error.what(), ::testing::StartsWith(c.message)) << c.text;
    }
  }
}

class FieldsMapStringTranslatorTest : public ::testing::Test {
 protected:
  // The source has three columns, and the target starts with no fields.
  void SetUp() override { source_.ColumnNames = {"id", "d_when", "name"}; }
  TFakeTableSourceOptions source_;
  TFakeDestOptions dest_;
};

TEST_F(FieldsMapStringTranslatorTest, MapStringListsEveryColumnWithItsTargetField) {
  // SelectedColumns holds column indexes as text, so "name" is unselected and its entry gets flag
  // 0 and no target.
  source_.SelectedColumns = {"0", "1"};
  dest_.AddDetectedField({"key", "", "", true});
  dest_.AddDetectedField({"d_at", "mmm d, yyyy", "", false});
  // Each entry is selected;source;target;format;field flag, and the format appears only on the
  // date field "d_at".
  EXPECT_EQ(TFieldsMapStringTranslator(source_, dest_).FieldMapToString(),
            "-1;id;key;;-1|-1;d_when;d_at;mmm d, yyyy;0|0;name;;;0");
}

TEST_F(FieldsMapStringTranslatorTest, ASelectionWithGapsKeepsEachColumnsOwnTarget) {
  // The first column is unselected, so the two targets belong to columns 1 and 2, not 0 and 1.
  const std::string map = "0;id;;;0|-1;d_when;d_x;dd.mm.yyyy;0|-1;name;title;;-1";
  TFieldsMapStringTranslator translator(source_, dest_);
  translator.FieldMapFromString(map);
  EXPECT_EQ(source_.SelectedColumns, (Names{"1", "2"}));
  EXPECT_EQ(dest_.FieldNames, (Names{"d_x", "title"}));
  EXPECT_EQ(dest_.GetFieldFormat(0), "dd.mm.yyyy");
  EXPECT_TRUE(dest_.IsFieldFlagged(1));
  // Writing back gives the same text, with the unselected column included.
  EXPECT_EQ(translator.FieldMapToString(), map);
}

TEST_F(FieldsMapStringTranslatorTest, FormatsStayOnlyOnDateFieldsAndShortEntriesFail) {
  TFieldsMapStringTranslator translator(source_, dest_);
  // Entries may stop after the target; the format on "amount" is dropped because it is no date
  // field.
  translator.FieldMapFromString("-1;id;amount;#.##|-1;d_when;d_at");
  EXPECT_EQ(dest_.FieldNames, (Names{"amount", "d_at"}));
  EXPECT_EQ(dest_.GetFieldFormat(0), "");
  EXPECT_FALSE(dest_.IsFieldFlagged(0));
  // Fewer than three fields, or a flag that is no boolean text, throws Error.
  EXPECT_THROW(translator.FieldMapFromString("-1;id"), Error);
  EXPECT_THROW(translator.FieldMapFromString("maybe;id;x"), Error);
  // An empty map clears both the selection and the target fields.
  translator.FieldMapFromString("");
  EXPECT_TRUE(source_.SelectedColumns.empty());
  EXPECT_EQ(dest_.GetFieldCount(), 0);
}

}  // namespace
}  // namespace ferrox

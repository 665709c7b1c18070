/*
 * Tests the expansion of DEFINE lines and macros in SQL text. Apply records each "DEFINE
 * name=value" line, removes those lines, and replaces each "&&name" that has a definition. Defines
 * then returns what was recorded. The static FindMacros and ApplyMacros handle single-ampersand
 * names, using a value map the caller supplies.
 */
#include "parsing/defined_values_parser.h"

#include <gtest/gtest.h>

namespace ferrox {
namespace {

// The name field becomes the test's name through the lambda passed to INSTANTIATE_TEST_SUITE_P.
struct DefineCase {
  const char* name;
  const char* sql;
  const char* expected;
};

class DefinedValuesParserTest : public ::testing::TestWithParam<DefineCase> {};

TEST_P(DefinedValuesParserTest, ReplacesDefinedReferencesAndLeavesTheDefineLinesOut) {
  TDefinedValuesParser parser;
  EXPECT_EQ(parser.Apply(GetParam().sql), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DefinedValuesParserTest,
    ::testing::Values(
        DefineCase{"Plain", "DEFINE tbl=orders\nselect * from &&tbl", "select * from orders"},
        DefineCase{"BlanksRoundEquals", "DEFINE tbl = orders\nselect * from &&tbl",
                   "select * from orders"},
        DefineCase{"QuotedValueAndIndentedLine", "  DEFINE a=1 b=\"x y\"\nselect &&a, '&&b'",
                   "select 1, 'x y'"},
        // A name is replaced as the whole word: &&tbl2 is not &&tbl followed by "2".
        DefineCase{"WholeWordOnly", "DEFINE tbl=t\nDEFINE tbl2=u\nselect * from &&tbl2, &&tbl",
                   "select * from u, t"},
        DefineCase{"UndefinedKept", "DEFINE a=1\nselect &&b, &&a", "select &&b, 1"},
        // Case-sensitive: a "define" line is no definition.
        DefineCase{"LowerCaseDefineIsNoDefinition", "define a=1\nselect &&a",
                   "define a=1\nselect &&a"},
        DefineCase{"NoDefines", "select 1 && 0", "select 1 && 0"}),
    [](const ::testing::TestParamInfo<DefineCase>& info) { return info.param.name; });

// A DEFINE line after the SQL still counts. Blanks around "=" are trimmed, and all pairs are kept
// in line order.
TEST(DefinedValuesParserDefines, KeepsEveryNameValueOfTheDefineLines) {
  TDefinedValuesParser parser;
  parser.Apply("DEFINE a=1 b= 2\nselect 1\nDEFINE c =3");
  const TDefinedValuesParser::TDefines expected{{"a", "1"}, {"b", "2"}, {"c", "3"}};
  EXPECT_EQ(parser.Defines(), expected);
}

// Quoted, backquoted and commented names are skipped, as are "&&z" and a bare "&". The repeated
// "id" is reported once, in first-seen order.
TEST(DefinedValuesParserMacros, FindsSingleAmpersandNamesOutsideQuotesAndComments) {
  EXPECT_EQ(TDefinedValuesParser::FindMacros(
                "select * from &tbl where a = &id and b = '&no' and c & 3 and d && e "
                "and f = &id -- &neither\n/* &nor */ and `&x` = \"&y\" and g=&&z"),
            (std::vector<std::string>{"tbl", "id"}));
}

// An empty value replaces the macro with nothing. A macro with no value, or one inside quotes, is
// kept as written.
TEST(DefinedValuesParserMacros, ReplacesEachMacroByItsValue) {
  EXPECT_EQ(
      TDefinedValuesParser::ApplyMacros("select &a, &b, &a, '&a', &c", {{"a", "1"}, {"b", ""}}),
      "select 1, , 1, '&a', &c");
}

}  // namespace
}  // namespace ferrox

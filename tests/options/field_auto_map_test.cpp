// The rule that pairs source and target columns when no field map is stored.
#include "options/field_auto_map.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ferrox {
namespace {

using ::testing::ElementsAreArray;
using Names = std::vector<std::string>;

// Each expected entry is the target index paired with that source column, or -1. For example,
// {"x","id"} against {"a","id"} gives {-1, 1}: one name match turns position pairing off, so "x"
// stays unpaired.
TEST(FieldAutoMap, PairsByNameThenByMadeNameAndByPositionOnlyWhenNoNameMatches) {
  const struct {
    const char* name;
    Names sources;
    Names targets;
    std::vector<int> expected;
  } cases[] = {
      {"same names in another order", {"id", "a", "b"}, {"b", "id", "a"}, {1, 2, 0}},
      {"case and blanks do not matter", {" ID", "Name "}, {"name", "id"}, {1, 0}},
      {"extra target columns stay unpaired", {"id", "a"}, {"x", "a", "y", "id"}, {3, 1}},
      {"a source column without a target is left out",
       {"id", "gone", "a"},
       {"a", "id"},
       {1, -1, 0}},
      {"'.', ':' and '\\' become '_'", {"a.b", "c:d", "e\\f"}, {"e_f", "a_b", "c_d"}, {1, 2, 0}},
      {"an exact name wins over a made one", {"a.b", "a_b"}, {"a_b"}, {-1, 0}},
      {"each target takes one source", {"a", "A"}, {"a"}, {0, -1}},
      {"no name matches: by position", {"x", "y", "z"}, {"a", "b"}, {0, 1, -1}},
      {"one name matches: no position pairing", {"x", "id"}, {"a", "id"}, {-1, 1}},
      {"no target columns", {"a"}, {}, {-1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // SCOPED_TRACE tags each failure with the row's name, since all rows share one assertion.
    EXPECT_THAT(AutoMapFields(c.sources, c.targets), ElementsAreArray(c.expected));
  }
}

TEST(FieldAutoMap, MakeFieldNameReplacesPeriodColonAndBackslash) {
  // Only '.', ':' and '\\' are replaced; blanks and '-' stay as they are.
  EXPECT_EQ(MakeFieldName("s.t:u\\v w-x"), "s_t_u_v w-x");
}

}  // namespace
}  // namespace ferrox

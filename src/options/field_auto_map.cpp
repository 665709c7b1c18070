/*
 * Pairs source column names with target column names in up to three passes that share one taken
 * flag per target. The first pass matches exact names without regard to case. The second turns
 * ".", ":" and "\" into "_" before matching. Only if neither pass matched anything, the third
 * pairs columns by position.
 */
#include "options/field_auto_map.h"

#include <algorithm>
#include <functional>

#include "base/text.h"

namespace ferrox {

std::string MakeFieldName(const std::string& name) {
  std::string field = name;
  std::replace_if(
      field.begin(), field.end(), [](char c) { return c == '.' || c == ':' || c == '\\'; }, '_');
  return field;
}

std::vector<int> AutoMapFields(const std::vector<std::string>& sourceNames,
                               const std::vector<std::string>& targetNames) {
  // -1 marks a source column with no target, and a later pass only fills slots still at -1; taken
  // keeps a target from being given to two sources.
  std::vector<int> targetOf(sourceNames.size(), -1);
  std::vector<bool> taken(targetNames.size(), false);
  // Exact names first, so a column named "a_b" keeps its own target even when an earlier "a.b"
  // would also be made into that name.
  const auto pass = [&](const std::function<std::string(const std::string&)>& form) {
    for (std::size_t s = 0; s < sourceNames.size(); ++s) {
      if (targetOf[s] >= 0) continue;
      const std::string name = form(Trim(sourceNames[s]));
      for (std::size_t t = 0; t < targetNames.size(); ++t) {
        if (!taken[t] && SameText(name, targetNames[t])) {
          targetOf[s] = static_cast<int>(t);
          taken[t] = true;
          break;
        }
      }
    }
  };
  pass([](const std::string& name) { return name; });
  pass(MakeFieldName);
  if (std::any_of(targetOf.begin(), targetOf.end(), [](int target) { return target >= 0; })) {
    return targetOf;
  }
  // Example: 5 source and 3 target names with no name match give 0, 1, 2, -1, -1.
  const std::size_t paired = std::min(sourceNames.size(), targetNames.size());
  for (std::size_t i = 0; i < paired; ++i) targetOf[i] = static_cast<int>(i);
  return targetOf;
}

}  // namespace ferrox

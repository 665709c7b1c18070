/*
 * Cleans target item names by turning each backslash or "/" into "_", e.g. "a/b" into "a_b".
 */
#include "options/set_choice_options.h"

namespace ferrox {

std::string TDestSetContainOptions::TargetItemName(const std::string& name) const {
  std::string target = name;
  for (char& c : target) {
    if (c == '\\' || c == '/') c = '_';
  }
  return target;
}

}  // namespace ferrox

#pragma once

#include <string>
#include <vector>

namespace ferrox {

/// The field map's own form of a column name: every ".", ":" and "\" replaced by "_", the
/// characters a target column name rarely holds.
std::string MakeFieldName(const std::string& name);

/// Pairs source columns with target columns when no field map is stored, by the same rule the
/// field map page offers: the target column of the same name (without regard to case), else the
/// one named MakeFieldName of the source name; only when no source name matches any target
/// column at all, the target column at the source column's position. Source names are taken
/// trimmed; each target column receives one source column at most, the earliest that names it.
/// Returns, for each source column, the index of its target column, or -1 when it has none.
std::vector<int> AutoMapFields(const std::vector<std::string>& sourceNames,
                               const std::vector<std::string>& targetNames);

}  // namespace ferrox

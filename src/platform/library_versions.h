#pragma once

#include <string>
#include <utility>
#include <vector>

namespace ferrox {

/// The libraries the core is built on, each with the version in use at run time where the
/// library reports one (otherwise the version it was built against): for the about box.
std::vector<std::pair<std::string, std::string>> CoreLibraryVersions();

}  // namespace ferrox

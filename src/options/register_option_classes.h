#pragma once

namespace ferrox {

/// Registers the option classes the session object factory creates by name: table and query
/// sources, table targets, the one-item sets and the simple item maps.
void RegisterOptionClasses();

}  // namespace ferrox

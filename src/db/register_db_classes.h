#pragma once

namespace ferrox {

/// Makes the MySQL classes of the database layer (helper, dictionary) creatable by name.
/// Safe to call more than once.
void RegisterDBClasses();

}  // namespace ferrox

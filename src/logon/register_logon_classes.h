#pragma once

namespace ferrox {

/// Makes the logon classes known to the class registry: the MySQL connection options (and the
/// MySQL database helper, whose test statement the logon uses). Called once at start.
void RegisterLogonClasses();

}  // namespace ferrox

#pragma once

#include <string>

namespace ferrox {

class TConnection;

/// A table as a session reads or writes it: the connection of its side (not owned) and its
/// schema and name as the session names them.
struct TTableLocation {
  TConnection* Connection = nullptr;
  std::string Schema;
  std::string Table;
};

}  // namespace ferrox

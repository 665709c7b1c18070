#pragma once

#include <string>

namespace ferrox {

class TConnection;
class TDBDictionary;
class TUniSqlExecutor;

/// What the table creators use of one database side: its type, dictionary, statement executor
/// and connection. Nothing is owned; the side outlives the creator.
struct TDBSideParts {
  std::string DBType;
  TDBDictionary* Dictionary = nullptr;
  TUniSqlExecutor* Executor = nullptr;
  TConnection* Connection = nullptr;
};

}  // namespace ferrox

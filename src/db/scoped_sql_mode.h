#pragma once

#include <string>

namespace ferrox {

class TConnection;

/// Runs a session under another sql_mode for the lifetime of the object and gives it its own
/// mode back afterwards. A null connection is left alone.
class TScopedSqlMode {
 public:
  TScopedSqlMode(TConnection* connection, const std::string& mode);
  ~TScopedSqlMode();
  TScopedSqlMode(const TScopedSqlMode&) = delete;
  TScopedSqlMode& operator=(const TScopedSqlMode&) = delete;

 private:
  TConnection* connection_;
  std::string saved_;
};

}  // namespace ferrox

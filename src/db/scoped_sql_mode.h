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

/// The whole sql_mode a copy writes under: strict, so a value the column cannot hold exactly is
/// an error and never stored changed; zero dates and a 0 in an auto-increment column kept; and
/// none of the server's own flags that change values in transit (EMPTY_STRING_IS_NULL,
/// PAD_CHAR_TO_FULL_LENGTH, NO_BACKSLASH_ESCAPES, ORACLE and the like).
const std::string& CopyWriteSqlMode();
/// The sql_mode a copy reads under: the session's own (a query source may rely on it) less the
/// flags that change values as they are read or break the literals the copy sends.
std::string CopyReadSqlMode(const std::string& sessionMode);

}  // namespace ferrox

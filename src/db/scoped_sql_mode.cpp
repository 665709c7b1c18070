/*
 * Switches a session's sql_mode for a scope and supplies the modes a copy writes and reads under.
 * The constructor reads the session's mode before setting the new one. The destructor sets that
 * saved text back only while the connection still reports itself connected, and logs a failure
 * instead of letting it leave the destructor.
 */
#include "db/scoped_sql_mode.h"

#include "dac/connection.h"
#include "log/log.h"
#include "base/text.h"

namespace ferrox {

const std::string& CopyWriteSqlMode() {
  static const std::string mode = "STRICT_ALL_TABLES,NO_AUTO_VALUE_ON_ZERO,NO_ENGINE_SUBSTITUTION";
  return mode;
}

std::string CopyReadSqlMode(const std::string& sessionMode) {
  std::vector<std::string> kept;
  for (const auto& part : SplitText(sessionMode, ',')) {
    const std::string name = Trim(part);
    // Each comma-separated flag is trimmed and dropped if empty or one of these three, so "
    // ANSI_QUOTES, NO_BACKSLASH_ESCAPES," gives "ANSI_QUOTES".
    if (name.empty() || name == "PAD_CHAR_TO_FULL_LENGTH" || name == "EMPTY_STRING_IS_NULL" ||
        name == "NO_BACKSLASH_ESCAPES") {
      continue;
    }
    kept.push_back(name);
  }
  return JoinTexts(kept, ",");
}

TScopedSqlMode::TScopedSqlMode(TConnection* connection, const std::string& mode)
    : connection_(connection) {
  if (!connection_) return;
  saved_ = connection_->QueryScalar("select @@session.sql_mode");
  connection_->ExecSQL("set session sql_mode='" + connection_->EscapeString(mode) + "'");
}

TScopedSqlMode::~TScopedSqlMode() {
  if (!connection_ || !connection_->Connected()) return;
  try {
    connection_->ExecSQL("set session sql_mode='" + connection_->EscapeString(saved_) + "'");
  } catch (const std::exception& error) {
    // A session that cannot take its mode back is lost anyway; the next statement says so.
    GetLogger("Global").Error(std::string("Restoring the session's sql_mode: ") + error.what());
  }
}

}  // namespace ferrox

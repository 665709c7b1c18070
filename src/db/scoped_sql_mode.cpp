#include "db/scoped_sql_mode.h"

#include "dac/connection.h"
#include "log/log.h"

namespace ferrox {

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

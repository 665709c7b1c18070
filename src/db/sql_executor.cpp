#include "db/sql_executor.h"

#include "dac/script_runner.h"
#include "log/log.h"

namespace ferrox {

bool TUniSqlExecutor::Execute(const std::string& script) {
  GetLogger("Global").Debug(script);
  if (!connection_) throw Error("TUniSqlExecutor.Execute: no connection");
  // The runner stops at the first failing statement and raises the server's message.
  TScriptRunner::Run(*connection_, script);
  return true;
}

}  // namespace ferrox

#pragma once

#include <string>

#include "base/rtti_util.h"

namespace ferrox {

class TConnection;

/// Runs a script of statements.
class TSqlExecutor : public TObject {
 public:
  /// Runs every statement in order; raises Error with the server's message at the first
  /// failing statement.
  virtual bool Execute(const std::string& script) = 0;
};

/// Runs scripts on a connection through the data-access layer's script runner, which splits
/// the text at delimiters (quotes, comments and DELIMITER lines respected).
class TUniSqlExecutor : public TSqlExecutor {
 public:
  explicit TUniSqlExecutor(TConnection* connection = nullptr) : connection_(connection) {}
  void SetConnection(TConnection* connection) { connection_ = connection; }
  bool Execute(const std::string& script) override;

 private:
  TConnection* connection_;
};

}  // namespace ferrox

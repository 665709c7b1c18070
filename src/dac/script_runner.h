#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dac/database_error.h"

namespace ferrox {

class TConnection;

/// Splits SQL scripts into statements and runs them in order.
class TScriptRunner {
 public:
  /// Told after each statement that ran: its 0-based index, its text, its affected rows.
  using TStatementCallback =
      std::function<void(int index, const std::string& statement, uint64_t affectedRows)>;
  /// Told when a statement fails; returns true to go on with the next statement, false to stop.
  using TErrorCallback =
      std::function<bool(int index, const std::string& statement, const EDatabaseError& error)>;

  /// The statements of a script, trimmed, in order. A statement ends at the delimiter (";" at
  /// first) outside quotes, backquotes and comments; a line "DELIMITER xx" sets another
  /// delimiter. Comments are left out, except /*! ... */ comments, which the server runs.
  static std::vector<std::string> SplitStatements(std::string_view script);

  /// Runs the statements of the script on the connection, in order. At the first failure it
  /// throws EDatabaseError "Statement n: " + the server's message (n counting from 1), unless
  /// onError says to go on. Returns the number of statements that failed and were passed over.
  static int Run(TConnection& connection, std::string_view script,
                 const TStatementCallback& onStatement = {}, const TErrorCallback& onError = {});
};

}  // namespace ferrox

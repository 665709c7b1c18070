#pragma once

#include <string>

#include "platform/error.h"

namespace ferrox {

/// A failure reported by the server or the client library: the message as the library gives it
/// (callers add their own context), the MySQL error number and the SQLSTATE.
class EDatabaseError : public Error {
 public:
  EDatabaseError(const std::string& message, unsigned errorCode, std::string sqlState = "HY000")
      : Error(message), errorCode_(errorCode), sqlState_(std::move(sqlState)) {}

  /// The MySQL error number (1045 access denied, 2002 cannot connect, 2013 lost connection...).
  unsigned ErrorCode() const { return errorCode_; }
  /// The five-character SQLSTATE.
  std::string SqlState() const { return sqlState_; }

 private:
  unsigned errorCode_;
  std::string sqlState_;
};

}  // namespace ferrox

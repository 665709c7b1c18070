#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dac/prepared_statement.h"

namespace ferrox {

class TConnection;

/// A value of one row for an array-bound statement: its bytes, or NULL.
struct TArrayValue {
  const char* Data = nullptr;
  unsigned long Length = 0;
  bool Null = false;
};

/// A prepared statement run once for many rows: every parameter is bound to an array holding
/// a value per row, and the server runs the statement for all of them from one packet of
/// binary values (MariaDB 10.2 and later). Nothing is escaped or parsed as SQL text on the
/// way, so the server stores each value as a bound parameter of a single INSERT would. Values
/// are text in the connection's character set (utf8mb4) or, for the parameters marked as
/// bytes, binary data. The connection must outlive it.
class TArrayStatement {
 public:
  explicit TArrayStatement(TConnection& connection);
  ~TArrayStatement();
  TArrayStatement(const TArrayStatement&) = delete;
  TArrayStatement& operator=(const TArrayStatement&) = delete;

  /// Prepares the statement ("?" marks its parameters); bytesParams marks the parameters
  /// sent as binary data (one flag per parameter). Throws EDatabaseError.
  void Prepare(std::string_view sql, std::vector<bool> bytesParams);
  /// Whether the server runs a statement for arrays of values (after Prepare).
  bool Supported() const;

  /// Runs the statement for rows rows, value(row, param) giving each value (its bytes must
  /// stay valid during the call). Returns the affected rows of all of them. Throws
  /// EDatabaseError (the server runs all rows or none of them as one statement).
  uint64_t Execute(size_t rows, const std::function<TArrayValue(size_t, size_t)>& value);
  /// Warnings of the last execution.
  unsigned WarningCount() const { return warningCount_; }

  /// The bytes the values of one row add to the statement's packet beyond their own: a
  /// length prefix and an indicator each (an upper bound).
  static constexpr size_t kOverheadPerValue = 10;

 private:
  TConnection& connection_;
  std::unique_ptr<st_mysql_stmt, TStatementCloser> statement_;
  std::vector<bool> bytesParams_;
  // Column-wise arrays handed to the client library, reused from call to call.
  std::vector<std::vector<const char*>> pointers_;
  std::vector<std::vector<unsigned long>> lengths_;
  std::vector<std::vector<char>> indicators_;
  unsigned warningCount_ = 0;
};

}  // namespace ferrox

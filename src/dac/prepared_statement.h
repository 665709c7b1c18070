#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct st_mysql_stmt;

namespace ferrox {

class TConnection;
class EDatabaseError;

/// The statement handle's error state as an exception.
EDatabaseError StatementError(st_mysql_stmt* statement);

/// Closes a statement handle.
struct TStatementCloser {
  void operator()(st_mysql_stmt* statement) const;
};

/// A server-side prepared statement with typed parameters, run again and again with new
/// values. Values are sent apart from the statement text, so no value needs escaping and bytes
/// arrive exactly. The connection must outlive it.
class TPreparedStatement {
 public:
  explicit TPreparedStatement(TConnection& connection);
  ~TPreparedStatement();
  TPreparedStatement(const TPreparedStatement&) = delete;
  TPreparedStatement& operator=(const TPreparedStatement&) = delete;

  /// Prepares the statement ("?" marks its parameters); every parameter starts as NULL.
  /// Throws EDatabaseError.
  void Prepare(std::string_view sql);
  int ParamCount() const { return static_cast<int>(params_.size()); }

  // Parameter values (0-based index); they stay set for later executions until changed.
  void SetNull(int index);
  void SetInt64(int index, int64_t value);
  void SetUInt64(int index, uint64_t value);
  void SetDouble(int index, double value);
  /// Text in the connection's character set (utf8mb4).
  void SetText(int index, std::string_view value);
  /// Bytes, sent as binary data whatever they hold.
  void SetBytes(int index, std::string_view value);

  /// Runs the statement with the current values; returns the affected rows. Any result set it
  /// returns is read and dropped. Throws EDatabaseError.
  uint64_t Execute();
  /// Warnings of the last execution.
  unsigned WarningCount() const { return warningCount_; }
  uint64_t InsertId() const { return insertId_; }
  /// Rows the last UPDATE's where clause found, changed or not (see TExecResult).
  uint64_t MatchedRows() const { return matchedRows_; }

 private:
  enum class TKind { Null, Int64, UInt64, Double, Text, Bytes };
  struct TParam {
    TKind Kind = TKind::Null;
    int64_t Int = 0;
    double Double = 0;
    std::string Data;
    unsigned long Length = 0;
  };

  TParam& Param(int index);

  TConnection& connection_;
  std::unique_ptr<st_mysql_stmt, TStatementCloser> statement_;
  std::vector<TParam> params_;
  unsigned warningCount_ = 0;
  uint64_t insertId_ = 0;
  uint64_t matchedRows_ = 0;
};

}  // namespace ferrox

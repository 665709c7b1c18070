#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/rtti_util.h"
#include "engine/data_writer.h"

namespace ferrox {

class TConnection;
class TPreparedStatement;
class TSqlCreator;
class TRejectedRowHandler;

/// How a write strategy sends rows: it turns each row's text values into what the destination
/// receives. Created by the database writer when work begins, freed when work ends. Calls:
/// SetDataSet, Start; per row BeginRow, SetValue for each column, Write; Finish.
class TDBWriteExecutor : public TObject {
 public:
  ~TDBWriteExecutor() override;

  /// Prepares the statement and the batch or transaction.
  virtual void Start() = 0;
  /// Sends what is pending and commits.
  virtual void Finish() = 0;
  /// The row with this 0-based index is complete.
  virtual void Write(long long row) = 0;
  /// A value of the row being filled; the view is valid only during the call.
  virtual void SetValue(long long row, int column, std::string_view text) = 0;
  /// The connection statements run on (not owned).
  virtual void SetDataSet(TConnection* connection) { connection_ = connection; }
  /// A new row starts: whatever a failed earlier row left half-filled is dropped.
  virtual void BeginRow() {}

  void SetSqlCreator(TSqlCreator* creator) { sqlCreator_ = creator; }
  void SetFieldNames(const std::vector<std::string>* names) { fieldNames_ = names; }
  /// Where rows go that a batch held and the server then rejected (may be null: the flush
  /// then fails with the first rejected row's error once the good rows are in).
  void SetRejectedRowHandler(TRejectedRowHandler* handler) { rejectedRowHandler_ = handler; }
  /// The source row number (1-based) of the row being filled, kept with a row a batch holds.
  void SetSourceRowNumber(long long rowNumber) { sourceRowNumber_ = rowNumber; }
  /// How many connections and which statements a strategy that can choose may use.
  void SetWriteSettings(const TWriteSettings& settings) { settings_ = settings; }

  int BatchSize() const { return batchSize_; }
  /// Rows the server skipped without an error (sent minus affected).
  virtual long long IgnoredRows() const { return ignoredRows_; }
  /// Rows of batches the server rejected and that went to the rejected-row handler.
  long long RejectedRows() const { return rejectedRows_; }
  /// Statements sent that carried rows (for tests and figures).
  virtual long long StatementsSent() const { return statementsSent_; }
  /// Rows the server confirmed as stored (committed where the strategy uses transactions).
  virtual long long WrittenRows() const { return writtenRows_; }
  /// Rows of an UPDATE whose key matched no row of the target.
  long long NotMatchedRows() const { return notMatchedRows_; }
  /// Values stored rounded or cut with the session's consent.
  virtual long long ChangedValues() const { return changedValues_; }
  /// The rejected-row handler asked the copy to stop at a row (the error limit is passed):
  /// no row after it may be sent.
  bool StopRequested() const { return stopRequested_; }

 protected:
  TConnection& Connection() const;
  TSqlCreator& SqlCreator() const;
  int ColumnCount() const;
  /// Hands a rejected row to the handler, or keeps its error for RaiseFirstRejected.
  void RejectRow(long long rowNumber, const std::vector<std::string>& values,
                 const std::string& sql, const std::string& error);
  /// Refuses a value the target column would round, cut or pad, unless the session accepts
  /// such changes (then it is counted).
  void CheckValueFits(int column, std::string_view text);
  /// Fails with the first rejected row's statement and error when there was no handler.
  void RaiseFirstRejected();
  /// Logs the server's warnings of the last statement on the connection, up to 10 per item
  /// (safe from several write threads).
  void LogServerWarnings(const std::string& context, unsigned warningCount,
                         TConnection& connection);
  void LogServerWarnings(const std::string& context, unsigned warningCount) {
    LogServerWarnings(context, warningCount, Connection());
  }
  /// What an INSERT ends with so that a row whose key exists is skipped while every value
  /// error stays an error; empty where the target has no such form.
  std::string SkipExistingKeysTail() const;
  /// Whether the target table's engine can roll back (InnoDB) or not (MyISAM, Aria, MEMORY).
  bool TargetIsTransactional() const;
  /// "TABLE_SCHEMA = '...' AND TABLE_NAME = '...'" naming the target table in the server's
  /// INFORMATION_SCHEMA, its columns qualified by alias ("t.") where given.
  std::string TargetTableIs(const std::string& alias = "") const;
  /// The unique keys (the primary key included) of the target table.
  int UniqueKeyCount() const;
  /// Whether every character column of the target table stores utf8mb4, the text the program
  /// sends: such columns take the bytes as they come.
  bool TargetTextIsUtf8mb4() const;
  /// The largest statement the target takes, less room for the protocol's own bytes.
  size_t StatementBudget() const;
  /// The text a row too large for any statement is rejected with.
  std::string RowTooLargeText(size_t rowBytes) const;
  /// Ends the item: the target's session is gone after what was sent.
  [[noreturn]] void ConnectionLost(const std::string& sql, const std::string& error) const;

  TConnection* connection_ = nullptr;
  TSqlCreator* sqlCreator_ = nullptr;
  const std::vector<std::string>* fieldNames_ = nullptr;
  int batchSize_ = 1;
  TRejectedRowHandler* rejectedRowHandler_ = nullptr;
  long long sourceRowNumber_ = 0;
  long long ignoredRows_ = 0;
  long long rejectedRows_ = 0;
  long long statementsSent_ = 0;
  long long writtenRows_ = 0;
  long long notMatchedRows_ = 0;
  long long changedValues_ = 0;
  TWriteSettings settings_;
  std::mutex warningsMutex_;
  int warningsLogged_ = 0;
  std::string firstRejected_;
  std::atomic<bool> stopRequested_{false};
};

/// One typed parameter value, as a strategy binds it.
struct TParamValue {
  enum class TKind { Null, Int, Double, Text, Bytes };
  TKind Kind = TKind::Null;
  int64_t Int = 0;
  double Double = 0;
  std::string Data;
};

/// The rules that turn a text value into a typed parameter for a column of the target.
struct TParamRules {
  /// Empty, "-", "--" and "N/A" give null for numbers.
  bool NumberNullMarkers = true;
  /// Dates of a format the server cannot read go through the date parser into ISO text
  /// (for statements without a text-to-date call).
  bool DatesThroughParser = false;
};

/// Converts a column's text into a parameter value; throws Error when it cannot be converted.
/// dateTrace (may be null) collects the texts of date columns.
void ConvertParamValue(TSqlCreator& creator, int column, std::string_view text,
                       const TParamRules& rules, TParamValue& value, std::string* dateTrace);
/// Binds the value to a parameter of the statement.
void BindParamValue(TPreparedStatement& statement, int index, const TParamValue& value);

/// A statement with ":" + parameter-name places turned into "?" places.
struct TPlaceholderSql {
  std::string Text;
  /// For each "?" in order, the column whose value it takes.
  std::vector<int> Columns;
};
/// Replaces every parameter place of the creator's columns (outside quotes and backquotes) by
/// "?".
TPlaceholderSql ToPlaceholders(const std::string& sql, const TSqlCreator& creator);

/// Whether a database error means the session is gone (nothing more can run on it).
bool IsConnectionLost(unsigned errorCode);

}  // namespace ferrox

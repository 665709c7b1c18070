#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data_reader.h"

namespace ferrox {

class TConnection;
class TQuery;
class TDBHelper;

/// A reader over the result of SQL run on a database: a table's rows ("Table") or a query's
/// ("Query"). Keeps the statement, the names of the source and the counted rows.
class TDBReader : public TDataReader {
 public:
  long long RowCount() const override { return rowCount_; }
  int ColumnCount() const override { return static_cast<int>(columnNames_.size()); }
  /// "From Table: " + schema + "." + table (without the schema when none is set), or
  /// "From Query: " + the SQL text.
  std::string Desc() const override;
  /// The lower-case table name + "_bad.csv" in the "MysqlFerrox" documents folder (created
  /// when missing). A "/" of the name becomes "_", so no table name leads out of the folder.
  std::string BadFileName() const override;
  /// Rows the client asks for per round trip.
  virtual void SetFetchRows(int rows) = 0;
  virtual int FetchRows() const = 0;

  /// "Table" or "Query".
  void SetSourceKind(const std::string& kind) { sourceKind_ = kind; }
  const std::string& SourceKind() const { return sourceKind_; }
  void SetSQL(const std::string& sql) { sql_ = sql; }
  const std::string& SQL() const { return sql_; }
  void SetSchemaName(const std::string& schema) { schema_ = schema; }
  const std::string& SchemaName() const { return schema_; }
  void SetTableName(const std::string& table) { table_ = table; }
  const std::string& TableName() const { return table_; }
  bool IsTableSource() const { return sourceKind_ == "Table"; }

 protected:
  std::string sourceKind_ = "Table";
  std::string sql_;
  std::string schema_;
  std::string table_;
  long long rowCount_ = 0;
  std::vector<std::string> columnNames_;
};

/// The database reader over a connection: counts the rows of its statement, then streams the
/// result forward-only, row by row, so memory stays flat however many rows there are.
///
/// Every value is text. Binary values (binary strings, blobs, BIT, GEOMETRY) are upper-case
/// hexadecimal without prefix, so every byte survives as text and the writers turn it back into
/// the same bytes; date and time values keep the server's own text (fractional seconds, zero
/// dates, negative and long times); a FLOAT is the shortest text that reads back as the same
/// float; every other value is the server's text. NULL reads as "null" with IsNull true.
///
/// While open the reader's session runs with time_zone '+00:00', so TIMESTAMP values keep
/// their instant whatever the session zone; Close restores the zone the session had.
class TUniDBReader : public TDBReader {
 public:
  TUniDBReader();
  ~TUniDBReader() override;

  /// The connection to read through (not owned; it must outlive the reader). Also makes the
  /// MySQL database helper. The connection runs nothing else while the reader is open.
  virtual void SetConnection(TConnection* connection);
  /// Counts the rows of the SQL text ("select count(1) from (" + SQL + ") a") on the
  /// connection; -1 when that fails. Only while no result streams on the connection.
  virtual void CountRows();

  /// Runs the SQL text: statements before the last one are run in turn, the last one's rows
  /// are counted (a table source's only) and then streamed. Errors are logged and raised.
  void Open() override;
  /// Closes the result (reading and dropping rows not fetched yet) and restores the session's
  /// time zone.
  void Close() override;
  /// Opens the SQL text limited to the first rows (the stored text stays as it is, so a later
  /// Open reads every row); failures leave the reader without rows. A query source's text is
  /// one query, limited through a derived table.
  void OpenFirst(int rows) override;
  void GotoIndex(int index) override;
  bool HasNext() const override { return hasRow_; }
  void Next() override;
  std::string ColumnName(int column) const override;
  std::string_view Value(int column) const override;
  bool IsNull(int column) const override;
  bool IsBinaryColumn(int column) const override;
  bool ProvidesNulls() const override { return true; }
  /// Stored and reported as the source options set it. Rows stream one at a time from the
  /// server, so there is no client-side buffer for the number to size.
  void SetFetchRows(int rows) override { fetchRows_ = rows; }
  int FetchRows() const override { return fetchRows_; }

  TDBHelper* DBHelper() const { return helper_.get(); }
  TConnection* Connection() const { return connection_; }
  /// The count statement of an SQL text.
  static std::string CountSql(const std::string& sql);

 private:
  /// Runs the statements of sql before its last one; returns the last one.
  std::string RunLeadingStatements(const std::string& sql);
  void CountRowsOf(const std::string& sql);
  /// The first rows of a query through a derived table with a limit, so closing the sample does
  /// not read and drop the rest of a large result; no rows when the query cannot stand there.
  void OpenQuerySample(int rows);
  void OpenQuery(const std::string& sql);
  void FillColumnNames();
  void StartFirstRow();
  void UseUtcTimeZone();
  void RestoreTimeZone();
  void CheckConnection() const;

  TConnection* connection_ = nullptr;
  std::unique_ptr<TQuery> query_;
  std::unique_ptr<TDBHelper> helper_;
  int fetchRows_ = 50;
  bool hasRow_ = false;
  /// The session's time zone before the reader opened; set while the reader holds it at UTC.
  bool zoneSaved_ = false;
  std::string savedZone_;
  std::string savedMode_;
  /// Per column, the hexadecimal text of the current row's binary value.
  mutable std::vector<std::string> hexTexts_;
};

}  // namespace ferrox

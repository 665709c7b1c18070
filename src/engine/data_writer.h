#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/rtti_util.h"

namespace ferrox {

class TTableStruct;
class TRejectedRowHandler;

/// How a database writer sends rows.
/// How chunks of rows travel where the target stores them in bulk.
enum class TBulkWay {
  /// One INSERT bound to arrays of values a chunk where the server runs such a statement
  /// (MariaDB), else LOAD DATA LOCAL.
  Arrays,
  /// LOAD DATA LOCAL.
  LoadData,
};

struct TWriteSettings {
  /// Connections to the target the rows are written on (1: the logon's own).
  int Threads = 1;
  /// Rows go in bulk (one statement a chunk whose warnings are read) where that stores exactly
  /// what INSERTs would.
  bool Bulk = true;
  /// Values the target column rounds or cuts (decimal places, fractional seconds, trailing
  /// spaces, float digits) are stored so and counted; without it such a row is rejected.
  bool AcceptRounding = false;
  TBulkWay BulkWay = TBulkWay::Arrays;
};

/// Rows of a sample: each row a list of value texts in column order.
using TSampleRowList = std::vector<std::vector<std::string>>;

/// Stores the rows of one item, value by value, as text. Calls come in this order:
/// BeforeWork; per row SetSourceRowNumber, BeginRecord, SetValue for every column, Write;
/// AfterWork.
class TDataWriter : public TObject {
 public:
  /// The destination column names, in order.
  virtual std::vector<std::string> FieldNames() const = 0;
  virtual void BeforeWork() {}
  virtual void AfterWork() {}
  virtual void BeginRecord() {}
  /// The value of destination column i (0-based); the view is valid only during the call.
  virtual void SetValue(int column, std::string_view text) {}
  virtual void Write() {}
  virtual std::string Desc() const { return ""; }
  virtual bool NeedInitBySourceTableStruct() const { return true; }
  virtual void InitBySourceTableStruct(TTableStruct& sourceStruct) {}
  virtual bool NeedSourceSample() const { return false; }
  virtual void ReadSourceSample(const TSampleRowList& sample) {}

  std::string Describe() const {
    return "DataWriter class " + ClassName() + "\r\n Desc: " + Desc();
  }
  int WriteColumnCount() const { return static_cast<int>(FieldNames().size()); }

  /// The source row the next record comes from (1-based), kept with rows a batch holds so a
  /// row the server rejects later can be named.
  void SetSourceRowNumber(long long rowNumber) { sourceRowNumber_ = rowNumber; }
  long long SourceRowNumber() const { return sourceRowNumber_; }
  /// Where rows go that a batch statement had accepted but the server rejected afterwards.
  void SetRejectedRowHandler(TRejectedRowHandler* handler) { rejectedRowHandler_ = handler; }
  TRejectedRowHandler* RejectedRowHandler() const { return rejectedRowHandler_; }
  /// Rows the server skipped without an error (an existing key under "insert ignore").
  virtual long long IgnoredRows() const { return 0; }
  /// Rows the destination confirmed as stored so far; -1 when the writer cannot tell (then the
  /// rows handed to it count).
  virtual long long WrittenRows() const { return -1; }
  /// Rows of an update whose key matched no destination row.
  virtual long long NotMatchedRows() const { return 0; }
  /// Values stored rounded or cut because the session accepts it (TWriteSettings).
  virtual long long ChangedValues() const { return 0; }
  /// The source tells NULL apart from every text (see TDataReader::ProvidesNulls): a value is
  /// then NULL only when it is SourceNullValue() or matches the field's own null-if text, and
  /// texts such as "null" or "1900-01-01" are stored as they are.
  virtual void SetNullsFromSource(bool exact) {}
  /// Which values arrive as the hexadecimal text of their bytes (see
  /// TDataReader::IsBinaryColumn), by destination column: those are decoded, and every other
  /// value is text, stored as its own bytes even in a bytes column.
  virtual void SetBinarySourceColumns(const std::vector<bool>& binary) {}
  /// Whether a "Replace" clears the target before writing (it does unless an earlier item of
  /// the same run already cleared that target).
  void SetClearsTarget(bool clears) { clearsTarget_ = clears; }
  bool ClearsTarget() const { return clearsTarget_; }
  void SetWriteSettings(const TWriteSettings& settings) { writeSettings_ = settings; }
  const TWriteSettings& WriteSettings() const { return writeSettings_; }

 protected:
  bool clearsTarget_ = true;
  TWriteSettings writeSettings_;
  long long sourceRowNumber_ = 0;
  TRejectedRowHandler* rejectedRowHandler_ = nullptr;
};

/// Told about every row a writer sent in a batch that the server then rejected: by then the
/// reader has moved on, so the row comes back with its own values.
class TRejectedRowHandler {
 public:
  virtual ~TRejectedRowHandler() = default;
  /// rowNumber: the source row (1-based); values: what was written for each destination
  /// column; error: the server's message for this row. Returns whether the copy must stop at
  /// this row (the error limit is passed): the writer then sends no row that came after it,
  /// and commits what it stored before it.
  virtual bool RowRejected(long long rowNumber, const std::vector<std::string>& values,
                           const std::string& error) = 0;
};

}  // namespace ferrox

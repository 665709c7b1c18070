#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dac/field_type.h"

struct st_mysql_res;

namespace ferrox {

class TConnection;

/// One column of a query's result, as the server describes it.
struct TFieldDef {
  std::string Name;      // the name or alias in the result
  std::string OrgName;   // the column's own name, empty for expressions
  std::string Table;     // the table or its alias
  std::string OrgTable;  // the table's own name
  std::string Schema;
  unsigned MysqlType = 0;  // MYSQL_TYPE_...
  unsigned Flags = 0;      // NOT_NULL_FLAG, UNSIGNED_FLAG, ...
  unsigned CharsetNr = 0;  // 63 = binary
  unsigned long Length = 0;
  unsigned Decimals = 0;
  TFieldType DataType = TFieldType::ftUnknown;
  bool Unsigned = false;
  /// The values are bytes, not text (binary strings and blobs, bit, geometry).
  bool Binary = false;
};

/// How a query's rows travel. The text protocol hands the server's own text of every value; it
/// cannot give FLOAT exactly (the server writes 6 significant digits), so Auto switches to the
/// binary protocol when the result holds a FLOAT column, and renders every other value there
/// exactly as the text protocol would. A FLOAT is then written as the shortest text that reads
/// back as the same float ("16777216", "3.4028235e+38"), without the fixed decimals or
/// zero padding a FLOAT(M,D) or ZEROFILL column shows in the text protocol.
/// Compare goes by the binary protocol and gives each FLOAT and DOUBLE value as its IEEE bytes
/// (4 or 8, the machine's order) instead of text: equal values give equal bytes and neither end
/// spends time writing their digits; integers read without ZEROFILL's padding; every other
/// value reads as in Binary. For comparing values, not for showing or writing them.
enum class TQueryProtocol { Auto, Text, Binary, Compare };

/// Frees a result set handle (reading and dropping the rows not fetched yet).
struct TResultCloser {
  void operator()(st_mysql_res* result) const;
};

/// A forward-only query that streams its rows from the server one at a time, so memory stays
/// flat however many rows there are. Values are views into the current row, valid until the
/// next Next or Close, never copied. While it is open its connection can run nothing else;
/// the connection must outlive it (closing the connection closes the query).
class TQuery {
 public:
  explicit TQuery(TConnection& connection);
  ~TQuery();
  TQuery(const TQuery&) = delete;
  TQuery& operator=(const TQuery&) = delete;

  /// Runs the statement and gets ready to fetch its rows (closing any earlier result first).
  /// A statement without a result set has no fields and no rows. Throws EDatabaseError.
  void Open(std::string_view sql, TQueryProtocol protocol = TQueryProtocol::Auto);
  /// The result columns of the statement without running it: the server only prepares it, so
  /// nothing it would do happens and none of its rows are computed. No fields when the
  /// statement has no result set. Leaves the query closed. Throws EDatabaseError when the
  /// server cannot prepare the statement.
  void Describe(std::string_view sql);
  /// Reads and drops the rows not fetched yet; safe to call when closed.
  void Close();
  bool Active() const { return active_; }
  /// The protocol the open result travels by (Text or Binary).
  TQueryProtocol Protocol() const { return protocol_; }

  const std::vector<TFieldDef>& Fields() const { return fields_; }
  int FieldCount() const { return static_cast<int>(fields_.size()); }
  /// Index of the field of that name, compared without regard to ASCII case; -1 when absent.
  int FieldIndex(std::string_view name) const;
  /// The field of that name, or nullptr.
  const TFieldDef* FindField(std::string_view name) const;

  /// Fetches the next row; false at the end. Throws EDatabaseError when the fetch fails
  /// (a lost connection, a statement killed mid-way).
  bool Next();
  bool IsNull(int column) const;
  /// The value's text as the server writes it (raw bytes for binary columns, and for FLOAT and
  /// DOUBLE values under TQueryProtocol::Compare); empty for NULL.
  std::string_view Value(int column) const;
  /// Whether the current values of this column and another query's column are the same (both
  /// NULL included): their texts are equal. Numbers and times that came by the binary protocol
  /// are compared as they arrived, without writing their texts.
  bool SameValue(int column, const TQuery& other, int otherColumn) const;
  uint64_t RowsFetched() const { return rowsFetched_; }
  /// The rows a statement without a result set changed (the server's affected rows).
  uint64_t AffectedRows() const { return affectedRows_; }

 private:
  struct TBinaryResult;

  void OpenText(std::string_view sql);
  /// Prepares the statement; false when the server cannot prepare it (then nothing has run).
  bool PrepareBinary(std::string_view sql);
  /// comparing: bound for comparing values (TQueryProtocol::Compare).
  void ExecuteBinary(bool comparing);
  bool NextText();
  bool NextBinary();
  void CheckColumn(int column) const;
  void ReadFields(st_mysql_res* metadata);
  void DrainConnection();

  TConnection& connection_;
  bool active_ = false;
  TQueryProtocol protocol_ = TQueryProtocol::Text;
  std::vector<TFieldDef> fields_;
  uint64_t rowsFetched_ = 0;
  uint64_t affectedRows_ = 0;

  // Text protocol: the streaming result and the current row.
  std::unique_ptr<st_mysql_res, TResultCloser> result_;
  char** row_ = nullptr;
  unsigned long* lengths_ = nullptr;

  // Binary protocol: the statement and one buffer per column.
  std::unique_ptr<TBinaryResult> binary_;
};

}  // namespace ferrox

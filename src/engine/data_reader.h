#pragma once

#include <string>

#include "base/rtti_util.h"

namespace ferrox {

/// A forward cursor over source rows: column names, each value of the current row as text,
/// a row count and a description. Indexes of rows are 1-based once open; columns are 0-based.
class TDataReader : public TObject {
 public:
  virtual int CurrentIndex() const { return currentIndex_; }
  /// Where the cursor stands, for error texts.
  virtual std::string PositionText() const { return " Row " + std::to_string(CurrentIndex()); }
  virtual bool HasHeaderLine() const { return hasHeaderLine_; }
  virtual std::string Describe() const;
  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual void Reopen() { Open(); }
  /// Opens for a sample of the first n rows.
  virtual void OpenFirst(int rows) { Open(); }
  /// Moves forward until the current index is n.
  virtual void GotoIndex(int index) = 0;
  /// A current row exists (not past the end).
  virtual bool HasNext() const = 0;
  virtual void Next() = 0;
  virtual std::string ColumnName(int column) const = 0;
  virtual std::string_view Value(int column) const = 0;
  /// Whether column i of the current row is NULL. Value then gives the text "null", which the
  /// writers also read as NULL; a writer that can tell prefers this answer, so a real text
  /// "null" from a reader that knows better is not taken for NULL.
  virtual bool IsNull(int column) const { return false; }
  /// The reader tells NULL apart from every text (a database reader): its values for NULL are
  /// SourceNullValue(), and the writer takes other texts as they are.
  virtual bool ProvidesNulls() const { return false; }
  /// The value as handed to the writer.
  virtual std::string_view FilteredValue(int column) const { return Value(column); }
  /// Whether the column's values are bytes, handed over as the hexadecimal text of those bytes
  /// (a binary string, blob or BIT column of a database); any other column's values are text.
  virtual bool IsBinaryColumn(int column) const { return false; }
  /// Rows expected; -1 when unknown.
  virtual long long RowCount() const = 0;
  virtual int ColumnCount() const = 0;
  bool IsRowCountUnknown() const { return RowCount() == -1; }
  virtual std::string Desc() const = 0;
  /// Path of the bad-row file for this source.
  virtual std::string BadFileName() const = 0;

 protected:
  bool hasHeaderLine_ = false;
  int currentIndex_ = 0;
};

}  // namespace ferrox

#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/data_reader.h"

namespace ferrox {

/// A reader that passes everything to a wrapped reader (not owned); base of the decorators.
class TFilterDataReader : public TDataReader {
 public:
  explicit TFilterDataReader(TDataReader* reader) : reader_(reader) {}

  int CurrentIndex() const override { return reader_->CurrentIndex(); }
  std::string PositionText() const override { return reader_->PositionText(); }
  bool HasHeaderLine() const override { return reader_->HasHeaderLine(); }
  std::string Describe() const override;
  void Open() override { reader_->Open(); }
  void Close() override { reader_->Close(); }
  void Reopen() override { reader_->Reopen(); }
  void OpenFirst(int rows) override { reader_->OpenFirst(rows); }
  void GotoIndex(int index) override { reader_->GotoIndex(index); }
  bool HasNext() const override { return reader_->HasNext(); }
  void Next() override { reader_->Next(); }
  std::string ColumnName(int column) const override { return reader_->ColumnName(column); }
  std::string_view Value(int column) const override { return reader_->Value(column); }
  bool IsNull(int column) const override { return reader_->IsNull(column); }
  bool ProvidesNulls() const override { return reader_->ProvidesNulls(); }
  bool IsBinaryColumn(int column) const override { return reader_->IsBinaryColumn(column); }
  std::string_view FilteredValue(int column) const override {
    return reader_->FilteredValue(column);
  }
  long long RowCount() const override { return reader_->RowCount(); }
  int ColumnCount() const override { return reader_->ColumnCount(); }
  std::string Desc() const override { return reader_->Desc(); }
  std::string BadFileName() const override { return reader_->BadFileName(); }

  TDataReader* Wrapped() const { return reader_; }

 protected:
  TDataReader* reader_;
};

/// Yields only the selected source columns, in the order chosen for the destination.
class TPartColumnDataReader : public TFilterDataReader {
 public:
  /// selection: source column indexes as decimal texts; a text that is not a number raises Error.
  TPartColumnDataReader(TDataReader* reader, const std::vector<std::string>& selection);

  int ColumnCount() const override { return static_cast<int>(columns_.size()); }
  std::string ColumnName(int column) const override;
  std::string_view Value(int column) const override;
  bool IsNull(int column) const override;
  bool IsBinaryColumn(int column) const override;
  std::string_view FilteredValue(int column) const override;

 private:
  int SourceColumn(int column) const;
  std::vector<int> columns_;
};

/// Owns the current column-subset reader; asking for a new one frees the previous one.
class TPartColumnDataReaderAdapter {
 public:
  TDataReader* GetReader(TDataReader* reader, const std::vector<std::string>& selection);

 private:
  std::unique_ptr<TPartColumnDataReader> current_;
};

/// A row range: LoadRows rows after SkipRows rows of the wrapped reader.
class TPartRowDataReader : public TFilterDataReader {
 public:
  /// firstRow = SkipRows + 1, rowLimit = LoadRows.
  TPartRowDataReader(TDataReader* reader, long long rowLimit, long long firstRow);

  /// The rows left after the skipped ones, at most the limit, never below 0. When the wrapped
  /// reader cannot count its rows the range is the limit itself: the converter stops after
  /// that many rows or at the end of the source, whichever comes first.
  long long RowCount() const override;
  /// Moves to the range's row; the first move fails when a source of unknown size ends
  /// within the rows to skip.
  void GotoIndex(int index) override;
  int CurrentIndex() const override;

 private:
  long long rowLimit_;
  long long firstRow_;
};

}  // namespace ferrox

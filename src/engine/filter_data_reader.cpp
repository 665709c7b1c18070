/*
 * Shows only part of a wrapped reader. TPartColumnDataReader maps each output column to a source
 * column index parsed from text. TPartRowDataReader shifts row indexes past the skipped rows and
 * bounds the row count. The adapter keeps only the latest column reader alive.
 */
#include "engine/filter_data_reader.h"

#include <algorithm>
#include <charconv>

#include "platform/error.h"

namespace ferrox {

std::string TFilterDataReader::Describe() const {
  return "FilterDataReader class " + ClassName() + "\r\n " + reader_->Describe();
}

TPartColumnDataReader::TPartColumnDataReader(TDataReader* reader,
                                             const std::vector<std::string>& selection)
    : TFilterDataReader(reader) {
  columns_.reserve(selection.size());
  for (const auto& text : selection) {
    int column = 0;
    // The end check rejects trailing characters, so "3a" fails; a leading blank or plus sign also
    // fails to parse.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), column);
    if (error != std::errc() || end != text.data() + text.size()) {
      throw Error("'" + text + "' is not a valid integer value");
    }
    columns_.push_back(column);
  }
}

int TPartColumnDataReader::SourceColumn(int column) const {
  // Only the output index is checked here; the mapped source index goes to the wrapped reader
  // unchanged.
  if (column < 0 || column >= ColumnCount()) {
    throw Error("List index out of bounds (" + std::to_string(column) + ")");
  }
  return columns_[column];
}

std::string TPartColumnDataReader::ColumnName(int column) const {
  return reader_->ColumnName(SourceColumn(column));
}

std::string_view TPartColumnDataReader::Value(int column) const {
  return reader_->Value(SourceColumn(column));
}

bool TPartColumnDataReader::IsBinaryColumn(int column) const {
  return reader_->IsBinaryColumn(SourceColumn(column));
}

bool TPartColumnDataReader::IsNull(int column) const {
  return reader_->IsNull(SourceColumn(column));
}

std::string_view TPartColumnDataReader::FilteredValue(int column) const {
  return reader_->FilteredValue(SourceColumn(column));
}

TDataReader* TPartColumnDataReaderAdapter::GetReader(TDataReader* reader,
                                                     const std::vector<std::string>& selection) {
  // Replacing the reader frees the previous one, so a pointer returned by an earlier call must not
  // be used after the next call.
  current_.reset();
  current_ = std::make_unique<TPartColumnDataReader>(reader, selection);
  return current_.get();
}

TPartRowDataReader::TPartRowDataReader(TDataReader* reader, long long rowLimit, long long firstRow)
    : TFilterDataReader(reader), rowLimit_(rowLimit), firstRow_(firstRow) {}

long long TPartRowDataReader::RowCount() const {
  // Counting the unknown -1 as a number would give a range of 0 rows, and the run would copy
  // nothing without a word.
  if (reader_->IsRowCountUnknown()) return std::max(rowLimit_, 0LL);
  // With 100 rows, firstRow 11 and limit 50, the count is min(90, 50) = 50; with limit 200 it is
  // 90; with firstRow 150 it is -49, clamped to 0.
  long long count = std::min(reader_->RowCount() + 1 - firstRow_, rowLimit_);
  return std::max(count, 0LL);
}

void TPartRowDataReader::GotoIndex(int index) {
  // Index 1 maps to source row firstRow_, so with 10 rows skipped, index 1 reads source row 11.
  reader_->GotoIndex(static_cast<int>(index + firstRow_ - 1));
  // A source of unknown size (a query, which is not counted) shows only here that the rows to
  // skip were all it had; it fails as a counted source fails before reading.
  const long long rowsRead = reader_->CurrentIndex() - 1;
  if (index == 1 && firstRow_ > 1 && reader_->IsRowCountUnknown() && !reader_->HasNext() &&
      rowsRead > 0) {
    throw Error("Error: Skip rows (" + std::to_string(firstRow_ - 1) + ") >= Total rows (" +
                std::to_string(rowsRead) + ")");
  }
}

int TPartRowDataReader::CurrentIndex() const {
  // This is the inverse of GotoIndex: with firstRow 11, source row 11 reads as index 1.
  return static_cast<int>(reader_->CurrentIndex() - firstRow_ + 1);
}

}  // namespace ferrox

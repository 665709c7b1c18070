#pragma once

#include <memory>

namespace ferrox {

class TBadFileCreator;
class TConvertMiscOptions;
class TConvertRowsSelectOptions;
class TDataReader;
class TDataWriter;
class TDestOptions;
class TPartRowDataReader;
class TSourceOptions;

/// The working set of the item being converted: the session's current source and target
/// options, the reader and writer they give, and the item's bad-row file.
class TConvertItem {
 public:
  TConvertItem();
  ~TConvertItem();

  /// Points the item at the session's current options (references, not owned).
  void Configure(TSourceOptions* source, TDestOptions* dest, TConvertRowsSelectOptions* rows,
                 TConvertMiscOptions* misc);

  /// Gets reader and writer ready: source and target prepare themselves, the row range is
  /// applied, the writer learns the source structure and sample it asks for.
  void Prepare();
  /// Once the reader is open: a row range must leave rows to read, the bad-row file follows
  /// the reader, and the reader may not have more columns than the writer.
  void DoAfterDataReaderOpen();

  TSourceOptions* SourceOptions() const { return source_; }
  TDestOptions* DestOptions() const { return dest_; }
  TConvertRowsSelectOptions* RowsSelectOptions() const { return rows_; }
  TConvertMiscOptions* MiscOptions() const { return misc_; }
  TDataReader* DataReader() const { return reader_; }
  TDataWriter* DataWriter() const { return writer_; }
  TBadFileCreator& BadFileCreator() const { return *badFileCreator_; }
  /// The writer is shared by several items and this one is not the first.
  bool SharesEarlierWriter() const;

 private:
  void ApplyRowSelection();
  /// Fails when the rows would go into the very table they are read from: clearing or writing
  /// it would destroy the source.
  void CheckNotItsOwnTarget() const;
  /// Without a stored field list, each source column goes to the target column of its name
  /// (AutoMapFields); a source column without one is left out, with a warning in the log.
  void PairColumnsByName();
  /// Fails when the rows to skip are all the source has (a source of unknown size passes).
  void CheckSkipRows(const TDataReader& source) const;

  TSourceOptions* source_ = nullptr;
  TDestOptions* dest_ = nullptr;
  TConvertRowsSelectOptions* rows_ = nullptr;
  TConvertMiscOptions* misc_ = nullptr;
  TDataReader* reader_ = nullptr;
  TDataWriter* writer_ = nullptr;
  std::unique_ptr<TPartRowDataReader> rowRangeReader_;
  TDataReader* rangeSource_ = nullptr;  ///< the reader the row range reads from
  std::unique_ptr<TBadFileCreator> badFileCreator_;
};

}  // namespace ferrox

#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/db_writer.h"

namespace ferrox {

class TBadFileCreator;
class TConnection;
class TConvertStatus;
class TCopyVerifier;
class TConvertMiscOptions;
class TConvertRowsSelectOptions;
class TDataReader;
class TDataWriter;
class TDiffSync;
struct TTableStruct;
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
  /// For a "Replace" item of a many-table run whose table foreign keys link to others: checks
  /// the item as Prepare and the writer do, then empties its target table, writing nothing.
  /// The item's own turn later fills the table without clearing it again.
  void EmptyTargetAhead();
  /// The run's target tables, and whether the coming item's statements run with foreign key
  /// checks off (its table is in a cycle of foreign keys).
  void SetRunTables(std::set<std::string> tables);
  void SetChecksOff(bool off) { setContext_.ChecksOff = off; }
  /// The item's turn is over: foreign key checks are back as they were.
  void EndItem();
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

  /// Compares the item's source and target over the copied rows (the session asked to
  /// verify) and puts what it found into the status; a failure to compare is a difference.
  void Verify(TConvertStatus& status);
  bool VerifyWanted() const;
  /// Where the item resumed (empty: it did not).
  const std::string& ResumeNote() const { return resumeNote_; }
  /// What comparing by key ranges found, for the log and for the end line (empty: the item was
  /// not compared so).
  const std::string& SyncNote() const { return syncNote_; }
  const std::string& SyncText() const { return syncText_; }
  /// A compare-only item found the target different from the source.
  bool CompareFoundDifferences() const { return compareDiffers_; }

  /// A run of the session's items begins: no target has been cleared by it yet.
  void BeginRun();
  /// The writer has started this item (and cleared its target when the item replaces): a
  /// later item of the run into the same target adds to it instead of clearing it again.
  void WriterStarted();

 private:
  void ApplyRowSelection();
  /// Turns the target session's foreign key checks off for an item in a cycle of foreign keys.
  void TurnChecksOff();
  /// Fails when the rows would go into the very table they are read from: clearing or writing
  /// it would destroy the source.
  void CheckNotItsOwnTarget() const;
  /// Fails when the target is a view: its rows are other tables' rows, which clearing or
  /// writing through it would change.
  void CheckTargetIsNoView() const;
  /// Without a stored field list, each source column goes to the target column of its name
  /// (AutoMapFields); a source column without one is left out, with a warning in the log.
  void PairColumnsByName();
  /// "schema.table" of the target, empty when the rows go to no database table.
  std::string TargetKey() const;
  /// Fails when the rows to skip are all the source has (a source of unknown size passes).
  void CheckSkipRows(const TDataReader& source) const;
  /// Copying only the differences, or comparing only, was asked for.
  bool SyncWanted() const;
  /// Compares the item by key ranges; deletes what a Replace must and narrows the reader to the
  /// rows to write, which go the Upsert way. An item that cannot be compared so is copied in
  /// full (the log says why), or fails when it was only to be compared.
  void PrepareSync();
  /// Writes the item's rows as Upsert on its key, until EndSync.
  void UseUpsert(TTableStruct& structure, const std::string& key);
  /// The writer's load type back as the session has it; the source's snapshot ended.
  void EndSync();

  TSourceOptions* source_ = nullptr;
  TDestOptions* dest_ = nullptr;
  TConvertRowsSelectOptions* rows_ = nullptr;
  TConvertMiscOptions* misc_ = nullptr;
  TDataReader* reader_ = nullptr;
  TDataWriter* writer_ = nullptr;
  std::unique_ptr<TPartRowDataReader> rowRangeReader_;
  TDataReader* rangeSource_ = nullptr;  ///< the reader the row range reads from
  std::unique_ptr<TBadFileCreator> badFileCreator_;
  /// The target's field list was made by PairColumnsByName for an earlier item: several
  /// source items into one target pair their own columns each.
  bool fieldsPairedByName_ = false;
  std::vector<std::string> selectionBeforePairing_;
  std::set<std::string> clearedTargets_;
  TSetWriteContext setContext_;
  /// The session's foreign_key_checks before the item turned them off; empty when it did not.
  std::string savedChecks_;
  TConnection* checksConnection_ = nullptr;
  std::unique_ptr<TCopyVerifier> verifier_;
  std::string resumeNote_;
  std::unique_ptr<TDiffSync> sync_;
  std::string syncNote_;
  std::string syncText_;
  bool compareDiffers_ = false;
  TTableStruct* upsertStruct_ = nullptr;
  std::string savedWriteMode_;
  std::string savedKeyField_;
};

}  // namespace ferrox

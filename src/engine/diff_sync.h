#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/range_compare.h"

namespace ferrox {

class TConvertRowsSelectOptions;
class TDestOptions;
class TSourceOptions;

/// Rows of one kind a comparison found: the first keys (for the log), the keys it noted one by
/// one and whole key ranges.
struct TKeyFinds {
  long long Rows = 0;
  std::vector<std::vector<std::string>> Shown;
  std::vector<std::vector<std::string>> Keys;
  std::vector<TRange> Ranges;
};

/// Compares a table source with its target table by key ranges and makes the item write only
/// what differs. Each range ends before the source's 10,000th key from its start, looked up as
/// the comparison gets there. A range is compared either row by row (both servers stream key and
/// compared values in key order at the same time and the client merges the two streams) or by
/// its counts and checksums on both servers, with the same SQL as verify (counts and sums of a
/// CRC32 per row); a range whose count or checksum differs is halved down to about 1,000 rows,
/// which are then compared row by row. The first range is merged, the second checksummed, and
/// the faster way goes on; once most rows so far lay in differing stretches, the rest of the
/// table is merged row by row in one pass. Source rows missing from the target or different
/// there are then read once more, by their keys, and written; target rows the source lacks are
/// deleted when the item replaces.
///
/// The source is read in one snapshot (a consistent-snapshot transaction on its connection from
/// the first comparison until the object goes), so the rows written are the rows compared.
class TDiffSync {
 public:
  TDiffSync(TSourceOptions& source, TDestOptions& dest, const TConvertRowsSelectOptions* rows);
  ~TDiffSync();
  TDiffSync(const TDiffSync&) = delete;
  TDiffSync& operator=(const TDiffSync&) = delete;

  /// Describes both sides; the reason the item cannot be compared by key ranges (no usable key
  /// on either side, a query source, a converted column ...), empty when it can.
  std::string Describe(bool compareOnly);
  /// Opens the source's snapshot and compares the whole source with the whole target.
  void Compare();
  /// Deletes the target rows the source lacks; the rows deleted.
  long long DeleteTargetOnlyRows();
  /// Narrows the source reader's statement to the rows to write (to none when writing nothing).
  void NarrowReader(bool writeNothing);

  bool Differs() const { return inserts_.Rows > 0 || updates_.Rows > 0 || targetOnly_.Rows > 0; }
  /// The first target key column: the key the upsert statements name.
  const std::string& TargetKeyColumn() const { return targetKey_.front(); }
  /// For the log: the rows to insert, update and delete with their first keys.
  std::string FoundText(bool compareOnly, bool deletes) const;
  /// For the item's end line: ranges compared and differing, rows inserted, updated, deleted.
  std::string EndText(bool compareOnly, bool deletes, long long deleted) const;

 private:
  /// Ranges compared row by row by one merge, how many of them differed, their source rows and
  /// the source rows of blocks of about 1,000 (the size halving stops at) in which a row differed.
  struct TMergeCount {
    long long Ranges = 0;
    long long Differing = 0;
    long long SourceRows = 0;
    long long DifferingSourceRows = 0;
  };

  /// Compares a range of about kRangeRows source rows by its counts and checksums, then looks
  /// into it where they differ; how long the counts and checksums took.
  std::chrono::steady_clock::duration CompareTop(const TRange& range);
  void Examine(const TRange& range, const TComparison& found);
  /// Compares a range row by row; whether any row differs.
  bool CompareRows(const TRange& range);
  /// Compares a range row by row by merging both servers' streams in key order; with
  /// rowsPerRange, the rows found are noted in ranges of that many source rows each, else as
  /// one range.
  TMergeCount MergeRows(const TRange& range, long long rowsPerRange);
  /// Counts the ranges of a merge among those compared.
  void AddMerge(const TMergeCount& merged);
  /// Notes the rows found in a range compared row by row.
  void NoteRowFinds(const TRange& range, std::vector<std::vector<std::string>>& toWrite,
                    long long inserted, long long updated);
  /// Whether most source rows compared so far lay in ranges that differed down to the rows
  /// (after at least one whole range), so checksums would mostly be wasted.
  bool DenseDifferences() const;
  std::string KeysText(const TKeyFinds& finds, const TKeySql& key) const;
  /// Notes a whole range of one side's rows, and its first keys while few are shown.
  void AddRange(TKeyFinds& finds, const TSide& side, const TRange& range, long long rows) const;

  TSourceOptions& source_;
  TDestOptions& dest_;
  const TConvertRowsSelectOptions* rows_;
  TSide from_;
  TSide to_;
  std::vector<std::string> targetKey_;
  /// Per key column: how the client orders its values (see MergeRows); empty when the key's
  /// values cannot be ordered on the client, so ranges are compared through a key lookup.
  std::vector<int> mergeOrder_;
  std::vector<TColumnCompare> plan_;
  std::string readerSql_;
  bool snapshotOpen_ = false;
  /// What stands for a long value in the rows compared one by one: the same on both servers.
  std::string (*longDigest_)(const std::string& bytes) = nullptr;
  /// CHECKSUM TABLE found the whole tables equal, so no range after the first was read.
  bool wholeTablesEqual_ = false;
  long long rangesCompared_ = 0;
  long long rangesDiffered_ = 0;
  long long rowByRowRanges_ = 0;
  long long rowsCompared_ = 0;
  long long rowsInDifferingRanges_ = 0;
  /// Why the rest of the table was merged row by row in one pass; empty when it was not.
  std::string restNote_;
  long long compareMs_ = 0;
  TKeyFinds inserts_;
  TKeyFinds updates_;
  /// Source rows written by whole ranges: runs of more than 250 differing rows one after
  /// another, and ranges whose keys would have been too many to hold.
  std::vector<TRange> writeRanges_;
  /// Source rows written one by one: the keys of rows missing or different in the target.
  std::vector<std::vector<std::string>> writeKeys_;
  TKeyFinds targetOnly_;
};

}  // namespace ferrox

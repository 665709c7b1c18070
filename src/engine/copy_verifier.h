#pragma once

#include <string>
#include <vector>

namespace ferrox {

class TConnection;
class TConvertRowsSelectOptions;
class TDestOptions;
class TSourceOptions;

/// What comparing an item's source and target found.
struct TVerifyOutcome {
  bool Verified = false;
  /// For the item's end line: "verified (...)" or "NOT verified: " + what differs.
  std::string Summary;
  /// For the log: the rows compared, which columns were checksummed and which by count only,
  /// and what it cost.
  std::string Detail;
};

/// Compares what an item copied, after the copy, with the same SQL on both servers, so no row
/// travels twice: the row count, and an order-independent checksum (the sum of a CRC32 per row)
/// over the copied columns' values, read through one expression on both sides where the types
/// differ (an INT in a BIGINT, a VARCHAR(20) in a VARCHAR(40)). Columns converted by a format
/// or a null-if text, or into a type of another kind, are compared by count only, and the end
/// line says which and why. Key ranges are bounded and ordered alike on both servers whatever
/// their collations (text keys by their UTF-8 bytes).
///
/// The whole target is compared when the item filled it (Replace, an empty target, a resumed
/// copy); otherwise (Append into rows already there, Update, Upsert) the target rows within the
/// key range of the copied source rows. Whole tables defined alike are first compared by
/// CHECKSUM TABLE and their counts, several times faster than building each row's text; only
/// equal answers are taken from it, anything else goes to the row comparison. When the two differ
/// and the rows have a key, the range is split in halves, again and again, down to the first
/// differing key range.
class TCopyVerifier {
 public:
  /// Before the copy writes anything (and before a resume narrows the source's statement):
  /// notes the statement that reads the whole source and whether the target holds rows.
  void BeforeCopy(TSourceOptions& source, TDestOptions& dest);
  /// The copy resumed after rows an earlier run wrote: the whole source is compared with the
  /// whole target.
  void SetResumed(bool resumed) { resumed_ = resumed; }
  /// The copy wrote only the rows that differed: the whole source is compared, with the whole
  /// target when the item replaces (a sync then deletes what the source lacks).
  void SetSynced(bool wholeTarget) {
    synced_ = true;
    syncedWholeTarget_ = wholeTarget;
  }
  /// Compares source and target over the copied rows.
  TVerifyOutcome Verify(TSourceOptions& source, TDestOptions& dest,
                        const TConvertRowsSelectOptions* rows) const;

 private:
  std::string sourceSql_;
  bool targetHadRows_ = false;
  bool resumed_ = false;
  bool synced_ = false;
  bool syncedWholeTarget_ = false;
};

}  // namespace ferrox

#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/key_sql.h"

namespace ferrox {

class TConnection;
class TDestOptions;
struct TFieldDef;

/// The session of a comparison: time_zone '+00:00', so TIMESTAMP values and bounds read as the
/// same instant on servers in different zones (as during the copy), and an empty sql_mode, so no
/// server flag pads CHAR values or makes '' a NULL while values are compared. Both are given
/// back when the object goes.
class TCompareSession {
 public:
  explicit TCompareSession(TConnection& connection);
  ~TCompareSession();
  TCompareSession(const TCompareSession&) = delete;
  TCompareSession& operator=(const TCompareSession&) = delete;

 private:
  TConnection& connection_;
  std::string savedZone_;
  std::string savedMode_;
};

/// How one copied column is compared: an expression per side whose texts are equal exactly
/// when the values are, or (CountOnlyKind set) why the column is compared by count only.
struct TColumnCompare {
  std::string SourcePart;
  std::string TargetPart;
  /// The values themselves, NULL where the column is: equal bytes (and both NULL) exactly when
  /// the parts are equal. For comparing a row's columns one by one on the client.
  std::string SourceValue;
  std::string TargetValue;
  /// "converted" or "types differ"; empty when the values are compared.
  std::string CountOnlyKind;
  /// What converts it: "by its format 'yyyy-mm-dd'", "a DECIMAL value in a FLOAT column".
  std::string CountOnlyWhy;
  /// Values of either column may be long (a TEXT, a BLOB, a VARCHAR over 1,024 bytes): sent
  /// whole for every row compared on the client they would cost more to move, over a real
  /// network above all, than a digest of their bytes that stands for them.
  bool LongValues = false;
  bool Compared() const { return CountOnlyKind.empty(); }
};

/// One side of a comparison: where its rows are, the compared columns and the key.
struct TSide {
  TConnection* Connection = nullptr;
  std::string From;  ///< a table, or the source's statement as a derived table
  /// The table the rows are; empty when they are a query's.
  std::string Schema;
  std::string Table;
  std::vector<std::string> Columns;
  TKeySql Key;
  /// The text of a row's compared values (their parts between commas); empty when no column
  /// is compared by value.
  std::string RowText;
};

/// Bounds of a key range as literals; an empty bound is open.
struct TRange {
  std::vector<std::string> Low;
  bool LowInclusive = true;
  std::vector<std::string> High;
  bool HighInclusive = true;
};

struct TTally {
  long long Count = 0;
  std::string Sum;
};

struct TComparison {
  TTally Source;
  TTally Target;
  bool Differs() const { return Source.Count != Target.Count || Source.Sum != Target.Sum; }
};

/// Decides per column pair how its values are compared. Values of compatible types compare by
/// value through one expression on both sides (an INT in a BIGINT, a VARCHAR(20) in a
/// VARCHAR(40) or a TEXT, DECIMAL(10,2) in DECIMAL(12,2), DATETIME in DATETIME(3), a number in
/// a text column); a column with a format or a null-if text, or of a type the source's values
/// are converted into, is compared by count only.
std::vector<TColumnCompare> PlanColumns(const TSide& source, const TSide& target,
                                        const TDestOptions& dest);
/// Puts the row texts of the plan's compared columns into both sides.
void SetRowTexts(TSide& source, TSide& target, const std::vector<TColumnCompare>& plan);
/// The key of the side's key columns, described on its server.
TKeySql SideKey(const TSide& side, const std::vector<std::string>& names);

/// "a > x AND a <= y": the range's condition; empty for the whole key range.
std::string RangeCondition(const TSide& side, const TRange& range);
/// The range for messages: "`id` from 5 to before 9".
std::string RangeText(const TKeySql& key, const TRange& range);
/// Counts and checksums of both sides over a range, on two connections at once.
TComparison CompareRange(const TSide& source, const TSide& target, const TRange& range);
/// Whether CHECKSUM TABLE finds the two whole tables equal, where it can stand for comparing
/// them (both are tables defined alike, every column copied into its namesake and compared):
/// found gets both counts and checksums; otherwise note says why it was not asked or did not
/// answer "equal". Only an equal answer is taken: anything else leaves the answer to the
/// comparison of rows.
bool ChecksumTablesMatch(const TSide& source, const TSide& target,
                         const std::vector<TColumnCompare>& plan, TComparison& found,
                         std::string& note);
/// The key of the side's row at that position of the range in key order, as literals.
std::vector<std::string> KeyAt(const TSide& side, const TRange& range, long long offset,
                               bool descending = false);
/// Halves the differing range while one half still differs: the first such half each time.
TRange NarrowDown(const TSide& source, const TSide& target, TRange range, TComparison found);
/// The range cut at a key: the part below it, and the part from it on.
std::pair<TRange, TRange> SplitRange(const TRange& range, const std::vector<std::string>& key);
/// What is left of a whole range's count and sum after one part of it.
TTally RestOf(const TTally& whole, const TTally& part);

/// One row of a range compared row by row: its key as literals, the key's value text (equal on
/// both sides for equal keys) and a digest of its compared values.
struct TRowDigest {
  std::vector<std::string> Key;
  std::string Match;
  std::string Digest;
};

/// The side's rows of a range in key order, each as its key, match text and digest; source says
/// which of the plan's expressions the side reads through.
std::vector<TRowDigest> RowDigests(const TSide& side, const std::vector<TColumnCompare>& plan,
                                   bool source, const TRange& range);

}  // namespace ferrox

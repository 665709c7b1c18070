#include "engine/copy_resume.h"

#include <chrono>
#include <map>
#include <vector>

#include "dac/connection.h"
#include "dac/query.h"
#include "engine/db_reader.h"
#include "engine/db_writer.h"
#include "engine/key_sql.h"
#include "engine/range_compare.h"
#include "options/convert_rows_select_options.h"
#include "options/dest_options.h"
#include "base/text.h"
#include "options/source_options.h"
#include "platform/error.h"

namespace ferrox {
namespace {

[[noreturn]] void Refuse(const TSourceOptions& source, const std::string& why) {
  throw Error("Cannot resume the copy of " + source.GetSourceDescription() + ": " + why +
              " Nothing was written. Run it without resume.");
}

/// The target column each source key column is copied into; refuses a key column left out.
std::vector<std::string> TargetKeyNames(const TSourceOptions& source, const TDestOptions& dest,
                                        const std::vector<std::string>& sourceKey) {
  std::vector<std::string> names;
  for (const auto& key : sourceKey) {
    std::string target;
    for (std::size_t i = 0; i < source.SelectedColumns.size() && i < dest.FieldNames.size(); ++i) {
      const auto position = static_cast<std::size_t>(StrToInt(source.SelectedColumns[i]));
      if (position < source.ColumnNames.size() && SameText(source.ColumnNames[position], key)) {
        target = dest.FieldNames[i];
        break;
      }
    }
    if (target.empty()) {
      Refuse(source, "its key column `" + key +
                         "` is not copied, so the target's keys cannot "
                         "tell which rows arrived.");
    }
    names.push_back(target);
  }
  return names;
}

void CheckMode(const TSourceOptions& source, const TDestOptions& dest,
               const TConvertRowsSelectOptions* rows) {
  if (!source.ReadTable()) {
    Refuse(source, "a query source has no key to continue after.");
  }
  if (rows && rows->IsPart()) {
    Refuse(source,
           "it copies a row range (LoadRowsType Part), which is counted by position, "
           "not by key.");
  }
  const auto* writer = dynamic_cast<const TDBWriter*>(dest.Writer());
  if (!writer || !dest.WriteTable()) Refuse(source, "its rows go to a file, not a table.");
  if (!SameText(writer->ImportMode(), "Append")) {
    Refuse(source, "it is copied in " + writer->ImportMode() +
                       " mode; only Append leaves the rows of the earlier run in place.");
  }
  if (dest.SeveralItems) {
    Refuse(source,
           "several source tables go into one target, so the target's highest key "
           "need not be this table's.");
  }
}

/// Target rows below the resume point are compared as a whole first; a range that differs
/// is halved down to ranges of at most this many source rows, which are compared row by row.
constexpr long long kRowsByRow = 1000;
/// Separate gaps a resume fills at most; more make the statement that reads them unwieldy.
constexpr std::size_t kMaxGaps = 1000;

/// What the target holds of the source's rows up to the resume point, found by comparing key
/// ranges: counts and checksums of a range, then of its halves where they differ, then row by
/// row. Rows the target lacks are noted as key ranges to copy; a target row the source lacks,
/// or one whose values differ, refuses the resume.
class TPrefixCheck {
 public:
  TPrefixCheck(const TSourceOptions& item, const TSide& source, const TSide& target,
               const std::vector<TColumnCompare>& plan)
      : item_(item), source_(source), target_(target), plan_(plan) {}

  /// Compares the rows up to and including the key highest.
  void Run(const std::vector<std::string>& highest) {
    TRange range;
    range.High = highest;
    Examine(range, Compare(range));
  }

  const std::vector<TRange>& Gaps() const { return gaps_; }
  long long MissingRows() const { return missingRows_; }
  long long SourceRows() const { return sourceRows_; }
  int Comparisons() const { return comparisons_; }

 private:
  TComparison Compare(const TRange& range) {
    ++comparisons_;
    TComparison found = CompareRange(source_, target_, range);
    if (comparisons_ == 1) sourceRows_ = found.Source.Count;
    return found;
  }

  void Examine(const TRange& range, const TComparison& found) {
    if (!found.Differs()) {
      gapAtEnd_ = false;
      return;
    }
    if (found.Target.Count == 0) {
      AddGap(range, found.Source.Count, true);
      gapAtEnd_ = true;
      return;
    }
    if (found.Source.Count <= kRowsByRow) {
      CompareRows(range, found);
      return;
    }
    const std::vector<std::string> middle = KeyAt(source_, range, found.Source.Count / 2);
    if (middle.empty()) {  // the source changed meanwhile: no halving, compare what is there
      CompareRows(range, found);
      return;
    }
    const auto [low, high] = SplitRange(range, middle);
    // Only the lower half is read; the upper half's count and sum are what is left.
    const TComparison lowFound = Compare(low);
    Examine(low, lowFound);
    Examine(high, {RestOf(found.Source, lowFound.Source), RestOf(found.Target, lowFound.Target)});
  }

  /// A gap that starts where the one before ended (nothing between them in key order) widens it.
  void AddGap(const TRange& range, long long rows, bool atRangeStart) {
    if (atRangeStart && gapAtEnd_ && !gaps_.empty()) {
      gaps_.back().High = range.High;
      gaps_.back().HighInclusive = range.HighInclusive;
      missingRows_ += rows;
      return;
    }
    if (gaps_.size() == kMaxGaps) {
      Refuse(item_, "the target lacks source rows below the resume point in more than " +
                        std::to_string(kMaxGaps) + " separate key ranges.");
    }
    gaps_.push_back(range);
    missingRows_ += rows;
  }

  /// A small range row by row: rows the target lacks become gaps (runs of neighbouring rows
  /// one gap each); a differing row or one the source lacks refuses.
  void CompareRows(const TRange& range, const TComparison& found) {
    if (found.Target.Count > found.Source.Count + kRowsByRow) {
      Refuse(item_, "the target holds " + std::to_string(found.Target.Count) +
                        " rows in the key range " + RangeText(target_.Key, range) +
                        ", where the source has " + std::to_string(found.Source.Count) + ".");
    }
    std::vector<TRowDigest> targetRows = RowDigests(target_, plan_, false, range);
    std::map<std::string, std::size_t> targetByKey;
    for (std::size_t i = 0; i < targetRows.size(); ++i) targetByKey[targetRows[i].Match] = i;
    TRange run;
    long long runRows = 0;
    bool runAtStart = false;
    const auto closeRun = [&] {
      if (runRows > 0) AddGap(run, runRows, runAtStart);
      runRows = 0;
      gapAtEnd_ = false;
    };
    bool first = true;
    for (const TRowDigest& row : RowDigests(source_, plan_, true, range)) {
      const auto match = targetByKey.find(row.Match);
      if (match == targetByKey.end()) {
        if (runRows == 0) {
          run.Low = row.Key;
          runAtStart = first;
        }
        run.High = row.Key;
        ++runRows;
        first = false;
        continue;
      }
      first = false;
      closeRun();
      if (targetRows[match->second].Digest != row.Digest) {
        Refuse(item_, "the target's row with the key " + KeyTuple(target_.Key.Names) + " = " +
                          KeyValueText(target_.Key, targetRows[match->second].Key) +
                          " differs from the source's.");
      }
      targetByKey.erase(match);
    }
    const bool endsInGap = runRows > 0;
    closeRun();
    gapAtEnd_ = endsInGap;
    for (const TRowDigest& row : targetRows) {
      if (targetByKey.count(row.Match)) {
        Refuse(item_, "the target holds a row the source lacks, with the key " +
                          KeyTuple(target_.Key.Names) + " = " + KeyValueText(target_.Key, row.Key) +
                          ".");
      }
    }
  }

  const TSourceOptions& item_;
  const TSide& source_;
  const TSide& target_;
  const std::vector<TColumnCompare>& plan_;
  std::vector<TRange> gaps_;
  long long missingRows_ = 0;
  long long sourceRows_ = 0;
  int comparisons_ = 0;
  /// The last range examined (in key order) ended in a gap.
  bool gapAtEnd_ = false;
};

/// Both sides of the item for comparing: the source's statement and the target table, over
/// the copied columns, with the source's key and the target columns it is copied into.
void DescribeSides(const TSourceOptions& source, const TDestOptions& dest, const TDBReader& reader,
                   const TTableLocation& from, const TTableLocation& to,
                   const std::vector<std::string>& sourceKey,
                   const std::vector<std::string>& targetKey, TSide& sourceSide,
                   TSide& targetSide) {
  sourceSide.Connection = from.Connection;
  sourceSide.From = "(" + reader.SQL() + ") a";
  targetSide.Connection = to.Connection;
  targetSide.Schema = Trim(to.Schema);
  targetSide.Table = Trim(to.Table);
  targetSide.From = QualifiedSqlName(targetSide.Schema, targetSide.Table);
  for (std::size_t i = 0; i < source.SelectedColumns.size() && i < dest.FieldNames.size(); ++i) {
    const auto position = static_cast<std::size_t>(StrToInt(source.SelectedColumns[i]));
    if (position >= source.ColumnNames.size()) continue;
    sourceSide.Columns.push_back(source.ColumnNames[position]);
    targetSide.Columns.push_back(dest.FieldNames[i]);
  }
  sourceSide.Key = SideKey(sourceSide, sourceKey);
  targetSide.Key = SideKey(targetSide, targetKey);
}

std::string GapsText(const TKeySql& key, const std::vector<TRange>& gaps) {
  constexpr std::size_t kShown = 5;
  std::string text;
  for (std::size_t i = 0; i < gaps.size() && i < kShown; ++i) {
    text += (i ? "; " : "") + RangeText(key, gaps[i]);
  }
  if (gaps.size() > kShown) text += "; and " + std::to_string(gaps.size() - kShown) + " more";
  return text;
}

}  // namespace

std::string TCopyResume::Apply(TSourceOptions& source, TDestOptions& dest,
                               const TConvertRowsSelectOptions* rows) {
  const auto started = std::chrono::steady_clock::now();
  CheckMode(source, dest, rows);
  const TTableLocation from = *source.ReadTable();
  const TTableLocation to = *dest.WriteTable();
  const std::vector<std::string> sourceKey =
      PrimaryKeyColumns(*from.Connection, from.Schema, Trim(from.Table));
  if (sourceKey.empty()) Refuse(source, "the table has no primary key.");
  auto& reader = dynamic_cast<TDBReader&>(*source.DataReader);
  const std::vector<std::string> targetKey = TargetKeyNames(source, dest, sourceKey);
  // Both sessions compare keys and values in UTC (as the copy reads and writes them), so a
  // TIMESTAMP key read on a target in another time zone bounds the same rows on the source.
  TCompareSession sourceSession(*from.Connection);
  TCompareSession targetSession(*to.Connection);
  TSide sourceSide, targetSide;
  DescribeSides(source, dest, reader, from, to, sourceKey, targetKey, sourceSide, targetSide);
  for (const auto& field :
       DescribeColumns(*from.Connection, "SELECT " + KeyOrder(MakeKeySql(sourceKey, {})) +
                                             " FROM " + sourceSide.From)) {
    if (!ComparesExactly(field)) {
      Refuse(source, "its key column `" + field.Name +
                         "` (FLOAT, DOUBLE, ENUM or SET) does not sort as its values compare.");
    }
  }
  const std::string target = targetSide.From;
  const std::string present = to.Connection->QueryScalar("SELECT COUNT(*) FROM " + target);

  // The highest key, read once, as the literals of its key expressions (they are the target's
  // data, so they are escaped like any value).
  const std::vector<std::string> highest = FirstRowLiterals(
      *to.Connection, "SELECT " + KeySelect(targetSide.Key) + " FROM " + target + " ORDER BY " +
                          KeyOrder(targetSide.Key, true) + " LIMIT 1");
  std::string sql = reader.SQL();
  if (highest.empty()) {
    reader.SetSQL(sql + " ORDER BY " + KeyOrder(sourceSide.Key));
    return "Resume " + source.GetSourceDescription() + ": the target " + target +
           " holds no rows; copying every row in the order of the key " + KeyTuple(sourceKey) + ".";
  }
  // The target must hold the source's rows up to that key: what it lacks is copied first, a
  // row that is not the source's refuses.
  const std::vector<TColumnCompare> plan = PlanColumns(sourceSide, targetSide, dest);
  SetRowTexts(sourceSide, targetSide, plan);
  TPrefixCheck check(source, sourceSide, targetSide, plan);
  check.Run(highest);
  std::string where = KeyCompare(sourceSide.Key, ">", highest);
  for (const TRange& gap : check.Gaps()) {
    const std::string condition = RangeCondition(sourceSide, gap);
    where += " OR (" + (condition.empty() ? std::string("TRUE") : condition) + ")";
  }
  reader.SetSQL(sql + " WHERE " + where + " ORDER BY " + KeyOrder(sourceSide.Key));
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - started)
                        .count();
  const std::string point = KeyTuple(sourceKey) + " = " + KeyValueText(targetSide.Key, highest);
  const std::string checked =
      " (compared by counts and checksums of key ranges: " + std::to_string(check.Comparisons()) +
      " comparisons, " + std::to_string(took) + " ms)";
  std::string note = "Resume " + source.GetSourceDescription() + ": " + present +
                     " rows were already in the target " + target + "; ";
  if (check.Gaps().empty()) {
    return note + "they match the source's " + std::to_string(check.SourceRows()) +
           " rows up to the key " + point + checked + "; copying the rows after that key.";
  }
  return note + "up to the key " + point + " the target lacks " +
         std::to_string(check.MissingRows()) + " of the source's " +
         std::to_string(check.SourceRows()) + " rows, in " + std::to_string(check.Gaps().size()) +
         " key ranges (" + GapsText(sourceSide.Key, check.Gaps()) + "), the rest equal" + checked +
         "; copying the missing rows, then the rows after that key.";
}

}  // namespace ferrox

/*
 * Compares what an item copied with its target after the copy and returns the result as a
 * TVerifyOutcome. BeforeCopy runs first, before anything is written or a resume narrows the
 * reader's statement: it resets the resume and sync flags, keeps the reader's statement and notes
 * whether the target already held rows. Verify then builds a source side over a statement and a
 * target side over the table, pairs the copied columns, picks a key, and chooses the whole target
 * or the key range of the copied rows. It compares by CHECKSUM TABLE or by per-row checksums, and
 * narrows a difference to a key range when there is a key.
 */
#include "engine/copy_verifier.h"

#include <chrono>
#include <future>

#include "base/text.h"
#include "dac/connection.h"
#include "dac/field_type.h"
#include "dac/query.h"
#include "db/table_struct.h"
#include "engine/db_reader.h"
#include "engine/db_writer.h"
#include "engine/key_sql.h"
#include "engine/range_compare.h"
#include "options/convert_rows_select_options.h"
#include "options/dest_options.h"
#include "options/source_options.h"
#include "platform/error.h"

namespace ferrox {
namespace {

// Joins the names with ", "; an empty list gives an empty text.
std::string JoinNames(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

}  // namespace

// The flags are reset here, so SetResumed and SetSynced must be called after BeforeCopy for Verify
// to see them.
void TCopyVerifier::BeforeCopy(TSourceOptions& source, TDestOptions& dest) {
  resumed_ = false;
  synced_ = false;
  syncedWholeTarget_ = false;
  targetHadRows_ = false;
  const auto* reader = dynamic_cast<const TDBReader*>(source.DataReader.get());
  // Kept before a resume narrows the statement, so Verify can read the whole source again for a
  // resumed or synced copy; a reader that is not a database reader leaves it empty.
  sourceSql_ = reader ? reader->SQL() : std::string();
  const auto target = dest.WriteTable();
  if (!target || !target->Connection) return;
  // EXISTS answers 1 or 0, and only the text "1" counts as rows; this decides whether an Append
  // filled the whole target.
  targetHadRows_ = target->Connection->QueryScalar(
                       "SELECT EXISTS(SELECT 1 FROM " +
                       QualifiedSqlName(Trim(target->Schema), Trim(target->Table)) + ")") == "1";
}

TVerifyOutcome TCopyVerifier::Verify(TSourceOptions& source, TDestOptions& dest,
                                     const TConvertRowsSelectOptions* rows) const {
  const auto started = std::chrono::steady_clock::now();
  TVerifyOutcome outcome;
  const auto target = dest.WriteTable();
  const auto* writer = dynamic_cast<const TDBWriter*>(dest.Writer());
  auto* reader = dynamic_cast<TUniDBReader*>(source.DataReader.get());
  if (!target || !target->Connection || !writer || !reader || !reader->Connection()) {
    outcome.Summary = "NOT verified: the rows went to no database table to compare with.";
    return outcome;
  }
  // The source rows are those the copy's own statement read.
  TSide from;
  from.Connection = reader->Connection();
  // A resumed or synced copy compares the whole source statement kept by BeforeCopy; otherwise the
  // statement the reader ran is used.
  std::string sql = resumed_ || synced_ ? sourceSql_ : reader->SQL();
  if (rows && rows->IsPart()) {
    // A Part copy compares the same slice: LIMIT offset, count, so SkipRows 100 and LoadRows 50
    // take rows 101 to 150 in the statement's order.
    sql += " LIMIT " + std::to_string(rows->SkipRows) + ", " + std::to_string(rows->LoadRows);
  }
  from.From = "(" + sql + ") a";
  // A row-range slice is not the whole table, so only a whole table source gets a schema and table
  // name.
  if (reader->IsTableSource() && !(rows && rows->IsPart())) {
    from.Schema = Trim(reader->SchemaName());
    from.Table = Trim(reader->TableName());
  }
  TSide to;
  to.Connection = target->Connection;
  to.Schema = Trim(target->Schema);
  to.Table = Trim(target->Table);
  to.From = QualifiedSqlName(to.Schema, to.Table);
  // Selected column i holds the index of a source column and is paired with destination field i;
  // indexes past the source's columns are skipped, so both sides always have the same number of
  // columns.
  for (std::size_t i = 0; i < source.SelectedColumns.size() && i < dest.FieldNames.size(); ++i) {
    const auto position = static_cast<std::size_t>(StrToInt(source.SelectedColumns[i]));
    if (position >= source.ColumnNames.size()) continue;
    from.Columns.push_back(source.ColumnNames[position]);
    to.Columns.push_back(dest.FieldNames[i]);
  }
  TCompareSession sourceSession(*from.Connection);
  TCompareSession targetSession(*to.Connection);

  const std::vector<TColumnCompare> plan = PlanColumns(from, to, dest);
  SetRowTexts(from, to, plan);
  std::vector<std::string> summed, countOnly;
  // plan[i] is read together with to.Columns[i], so the plan has one entry per paired column, in
  // pairing order.
  for (std::size_t i = 0; i < plan.size(); ++i) {
    if (plan[i].Compared()) {
      summed.push_back(to.Columns[i]);
    } else {
      countOnly.push_back(to.Columns[i] + " (" + plan[i].CountOnlyKind + ") " +
                          plan[i].CountOnlyWhy);
    }
  }

  // The key the rows are told apart by: the update key, else the target's primary key, as far
  // as it is copied from source columns.
  std::vector<std::string> targetKey;
  const std::string mode = writer->ImportMode();
  // Update and Upsert match rows by the writer's single key field; every other mode uses the
  // target's primary key.
  if (SameText(mode, "Update") || SameText(mode, "Upsert")) {
    if (writer->TableStruct() && !Trim(writer->TableStruct()->KeyField).empty()) {
      targetKey.push_back(Trim(writer->TableStruct()->KeyField));
    }
  } else {
    targetKey = PrimaryKeyColumns(*to.Connection, target->Schema, Trim(target->Table));
  }
  std::vector<std::string> sourceKey, keyOnTarget;
  // Each key column must be one of the copied target columns. If any is missing, the whole key is
  // dropped and both sides are left without a key.
  for (const auto& name : targetKey) {
    std::size_t i = 0;
    while (i < to.Columns.size() && !SameText(to.Columns[i], name)) ++i;
    if (i == to.Columns.size()) {
      sourceKey.clear();
      keyOnTarget.clear();
      break;
    }
    sourceKey.push_back(from.Columns[i]);
    keyOnTarget.push_back(to.Columns[i]);
  }
  from.Key = SideKey(from, sourceKey);
  to.Key = SideKey(to, keyOnTarget);

  // Example: an Append into a target that already held rows, with no resume or whole-target sync,
  // compares only the key range of the copied rows.
  const bool wholeTarget = SameText(mode, "Replace") || resumed_ || syncedWholeTarget_ ||
                           (SameText(mode, "Append") && !targetHadRows_);
  TRange range;
  if (!wholeTarget) {
    if (from.Key.Empty()) {
      outcome.Summary =
          "NOT verified: the target held rows before the copy and has no key copied from the "
          "source, so the copied rows cannot be told from the others.";
      return outcome;
    }
    range.Low = KeyAt(from, range, 0);
    range.High = KeyAt(from, range, 0, true);
  }
  // Whole tables defined alike: CHECKSUM TABLE reads the stored rows far faster than the
  // per-row text is built, and only an equal answer from it is taken.
  TComparison whole;
  std::string checksumTableNote = "not for part of a table";
  // Used only for a whole target; when it does not give an equal answer, the note says why and the
  // row comparison runs instead.
  const bool byChecksumTable =
      wholeTarget && ChecksumTablesMatch(from, to, plan, whole, checksumTableNote);
  if (!byChecksumTable && (wholeTarget || !range.Low.empty())) {
    whole = CompareRange(from, to, range);
  }
  std::string difference;
  // Counts are checked first; checksums are compared only when the counts agree.
  if (whole.Source.Count != whole.Target.Count) {
    difference = "row counts differ (source " + std::to_string(whole.Source.Count) + ", target " +
                 std::to_string(whole.Target.Count) + ")";
  } else if (whole.Source.Sum != whole.Target.Sum) {
    difference = "checksums differ (" + std::to_string(whole.Source.Count) + " rows each)";
  }
  // Narrowing needs a key; without one, the message names only the count or checksum difference.
  if (!difference.empty() && !from.Key.Empty()) {
    difference +=
        "; first differing key range: " + RangeText(to.Key, NarrowDown(from, to, range, whole));
  }
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - started)
                        .count();
  // Verified only when neither the counts nor the checksums differ.
  outcome.Verified = difference.empty();
  // The end line says what was compared by count only, and why.
  outcome.Summary = outcome.Verified
                        ? "verified (" + std::to_string(whole.Source.Count) + " rows, " +
                              std::to_string(summed.size()) + " of " +
                              std::to_string(from.Columns.size()) + " columns checksummed)" +
                              (countOnly.empty() ? "" : ", by count only: " + JoinNames(countOnly))
                        : "NOT verified: " + difference;
  outcome.Detail =
      "Verify " + dest.GetDestDescription() + ": compared " +
      (wholeTarget ? std::string("the whole target")
                   : "the target rows with keys " + RangeText(to.Key, range)) +
      ", " + std::to_string(whole.Source.Count) + " source rows, " +
      std::to_string(whole.Target.Count) + " target rows" +
      (byChecksumTable
           ? std::string(" by CHECKSUM TABLE (the tables are defined alike)")
           : " by a CRC32 per row (CHECKSUM TABLE not used: " + checksumTableNote + ")") +
      "; checksummed columns: " + (summed.empty() ? "none" : JoinNames(summed)) +
      "; by count only: " + (countOnly.empty() ? "none" : JoinNames(countOnly)) + "; took " +
      std::to_string(took) + " ms.";
  return outcome;
}

}  // namespace ferrox

#include "engine/copy_verifier.h"

#include <chrono>
#include <future>

#include "dac/connection.h"
#include "dac/field_type.h"
#include "dac/query.h"
#include "db/table_struct.h"
#include "engine/db_reader.h"
#include "engine/db_writer.h"
#include "engine/key_sql.h"
#include "options/convert_rows_select_options.h"
#include "options/dest_options.h"
#include "options/name_value_list.h"
#include "options/option_text.h"
#include "options/source_options.h"
#include "platform/error.h"

namespace ferrox {
namespace {

/// Halvings of a differing range; far more than any table's rows need.
constexpr int kMaxSplits = 64;

/// One side of the comparison: where its rows are and how it names the compared columns.
struct TSide {
  TConnection* Connection = nullptr;
  std::string From;  ///< a table, or the source's statement as a derived table
  /// The table the rows are; empty when they are a query's.
  std::string Schema;
  std::string Table;
  std::vector<std::string> Columns;
  std::vector<std::string> Key;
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

/// The session's time zone is '+00:00' while the object lives, as during the copy, so
/// TIMESTAMP values read the same on servers in different zones.
class TUtcSession {
 public:
  explicit TUtcSession(TConnection& connection)
      : connection_(connection), saved_(connection.QueryScalar("SELECT @@session.time_zone")) {
    connection_.ExecSQL("SET time_zone = '+00:00'");
  }
  ~TUtcSession() {
    try {
      connection_.ExecSQL("SET time_zone = '" + connection_.EscapeString(saved_) + "'");
    } catch (const std::exception&) {
      // A session that is gone has no zone left to restore.
    }
  }
  TUtcSession(const TUtcSession&) = delete;
  TUtcSession& operator=(const TUtcSession&) = delete;

 private:
  TConnection& connection_;
  std::string saved_;
};

std::string Where(const TSide& side, const TRange& range) {
  std::string text;
  if (!range.Low.empty()) {
    text += " WHERE " + KeyCompare(side.Key, range.LowInclusive ? ">=" : ">", range.Low);
  }
  if (!range.High.empty()) {
    text += (text.empty() ? " WHERE " : " AND ") +
            KeyCompare(side.Key, range.HighInclusive ? "<=" : "<", range.High);
  }
  return text;
}

/// One column's part of the row text, converted to text once (a DOUBLE's text is what costs).
/// A number or time cannot hold the ',' between parts nor the 'n' of NULL, so it goes as it
/// reads; a FLOAT through DOUBLE, whose text is exact where a FLOAT's keeps 6 digits. Any other
/// value goes as its length and bytes, so its bytes may hold anything.
std::string ColumnPart(const std::string& column, const TFieldDef& field) {
  const std::string name = QuoteSqlName(column);
  if (IsFloatColumn(field.MysqlType)) return "COALESCE(CAST(" + name + " AS DOUBLE),'n')";
  if (IsNumberOrTimeColumn(field.MysqlType, field.Flags)) return "COALESCE(" + name + ",'n')";
  return "COALESCE(CONCAT(LENGTH(" + name + "),':',CAST(" + name + " AS BINARY)),'n')";
}

/// The CRC32 of a row's checksummed columns: their parts between commas, so no two different
/// rows give the same text; one CRC32 per row. Empty when no column is checksummed.
std::string RowHash(const TSide& side, const std::vector<bool>& checksummed,
                    const std::vector<TFieldDef>& fields) {
  std::string parts;
  for (std::size_t i = 0; i < side.Columns.size(); ++i) {
    if (!checksummed[i]) continue;
    parts += (parts.empty() ? "" : ",',',") + ColumnPart(side.Columns[i], fields[i]);
  }
  return parts.empty() ? "" : "CRC32(CONCAT(" + parts + "))";
}

TTally Tally(const TSide& side, const std::string& hash, const TRange& range) {
  TQuery query(*side.Connection);
  query.Open("SELECT COUNT(*)" + (hash.empty() ? std::string() : ", SUM(" + hash + ")") + " FROM " +
                 side.From + Where(side, range),
             TQueryProtocol::Text);
  TTally tally;
  if (query.Next()) {
    tally.Count = StrToInt(query.Value(0));
    if (query.FieldCount() > 1 && !query.IsNull(1)) tally.Sum = std::string(query.Value(1));
  }
  query.Close();
  return tally;
}

std::string JoinNames(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

std::string BoundText(const std::vector<std::string>& literals) {
  if (literals.size() == 1) return literals.front();
  return "(" + JoinNames(literals) + ")";
}

std::string RangeText(const std::vector<std::string>& key, const TRange& range) {
  const std::string low = range.Low.empty()
                              ? "the first key"
                              : BoundText(range.Low) + (range.LowInclusive ? "" : " (excluded)");
  const std::string high = range.High.empty()
                               ? "the last key"
                               : (range.HighInclusive ? "" : "before ") + BoundText(range.High);
  return KeyTuple(key) + " from " + low + " to " + high;
}

bool SameValueText(const TFieldDef& a, const TFieldDef& b) {
  return a.MysqlType == b.MysqlType && a.Unsigned == b.Unsigned && a.Binary == b.Binary &&
         a.CharsetNr == b.CharsetNr && a.Length == b.Length && a.Decimals == b.Decimals &&
         EnumOrSetFlags(a.Flags) == EnumOrSetFlags(b.Flags);
}

std::string SelectList(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : ",") + QuoteSqlName(name);
  return text;
}

/// Compares both sides over a range; on two connections at once.
class TComparer {
 public:
  TComparer(const TSide& source, const TSide& target, const std::vector<bool>& checksummed,
            const std::vector<TFieldDef>& fields)
      : source_(source),
        target_(target),
        sourceHash_(RowHash(source, checksummed, fields)),
        targetHash_(RowHash(target, checksummed, fields)) {}

  TComparison Compare(const TRange& range) const {
    TComparison result;
    if (source_.Connection == target_.Connection) {
      result.Source = Tally(source_, sourceHash_, range);
      result.Target = Tally(target_, targetHash_, range);
      return result;
    }
    auto source =
        std::async(std::launch::async, [&] { return Tally(source_, sourceHash_, range); });
    try {
      result.Target = Tally(target_, targetHash_, range);
    } catch (...) {
      source.wait();
      throw;
    }
    result.Source = source.get();
    return result;
  }

 private:
  const TSide& source_;
  const TSide& target_;
  std::string sourceHash_;
  std::string targetHash_;
};

/// The source row at that position of the range in key order, as literals.
std::vector<std::string> KeyAt(const TSide& source, const TRange& range, long long offset,
                               bool descending = false) {
  return FirstRowLiterals(*source.Connection, "SELECT " + SelectList(source.Key) + " FROM " +
                                                  source.From + Where(source, range) +
                                                  " ORDER BY " + KeyOrder(source.Key, descending) +
                                                  " LIMIT 1 OFFSET " + std::to_string(offset));
}

/// Halves the differing range while one half still differs: the first such half each time.
TRange NarrowDown(const TSide& source, const TComparer& comparer, TRange range, TComparison found) {
  for (int split = 0; split < kMaxSplits && found.Source.Count > 1; ++split) {
    const std::vector<std::string> middle = KeyAt(source, range, found.Source.Count / 2);
    if (middle.empty()) break;
    TRange low = range;
    low.High = middle;
    low.HighInclusive = false;
    TRange high = range;
    high.Low = middle;
    high.LowInclusive = true;
    if (TComparison half = comparer.Compare(low); half.Differs()) {
      range = low;
      found = half;
    } else if (half = comparer.Compare(high); half.Differs()) {
      range = high;
      found = half;
    } else {
      break;
    }
  }
  return range;
}

/// A table's column definitions in order, one text each: name, type, character set,
/// collation and nullability, which decide how CHECKSUM TABLE reads a row.
std::vector<std::string> ColumnDefinitions(const TSide& side) {
  TConnection& connection = *side.Connection;
  TQuery query(connection);
  query.Open(
      "SELECT COLUMN_NAME, COLUMN_TYPE, IFNULL(CHARACTER_SET_NAME, ''), IFNULL(COLLATION_NAME, "
      "''), IS_NULLABLE FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = '" +
          connection.EscapeString(connection.SchemaOrCurrent(side.Schema)) +
          "' AND TABLE_NAME = '" + connection.EscapeString(side.Table) +
          "' ORDER BY ORDINAL_POSITION",
      TQueryProtocol::Text);
  std::vector<std::string> definitions;
  while (query.Next()) {
    std::string text;
    for (int column = 0; column < query.FieldCount(); ++column) {
      text += std::string(query.Value(column)) + '\x1F';
    }
    definitions.push_back(text);
  }
  query.Close();
  return definitions;
}

/// Whether the side's columns are the whole table's, in its order.
bool AreAllColumns(const TSide& side, const std::vector<std::string>& definitions) {
  if (side.Columns.size() != definitions.size()) return false;
  for (std::size_t i = 0; i < definitions.size(); ++i) {
    if (!SameText(definitions[i].substr(0, definitions[i].find('\x1F')), side.Columns[i])) {
      return false;
    }
  }
  return true;
}

/// Why CHECKSUM TABLE cannot stand for the comparison of the two whole tables; empty when it
/// can: both are tables, every column copied into the one of the same name and checksummed,
/// and the two tables defined alike. Its value depends on how the server stores a row, so
/// tables defined otherwise may hold the same values and still give different sums.
std::string ChecksumTableObstacle(const TSide& source, const TSide& target,
                                  const std::vector<bool>& checksummed) {
  if (source.Table.empty()) return "the source is a query";
  for (bool summed : checksummed) {
    if (!summed) return "not every column is checksummed";
  }
  const auto sourceDefinitions = ColumnDefinitions(source);
  if (!AreAllColumns(source, sourceDefinitions)) return "not every source column is copied";
  if (!AreAllColumns(target, ColumnDefinitions(target))) return "not every target column is copied";
  if (sourceDefinitions != ColumnDefinitions(target)) return "the column definitions differ";
  return {};
}

/// The row count and CHECKSUM TABLE's value of a side's table; Sum is empty when the server
/// gives no checksum for it.
TTally TableTally(const TSide& side) {
  TTally tally;
  const std::string table = QualifiedSqlName(side.Schema, side.Table);
  tally.Count = StrToInt(side.Connection->QueryScalar("SELECT COUNT(*) FROM " + table));
  TQuery query(*side.Connection);
  query.Open("CHECKSUM TABLE " + table, TQueryProtocol::Text);
  if (query.Next() && query.FieldCount() > 1 && !query.IsNull(1)) {
    tally.Sum = std::string(query.Value(1));
  }
  query.Close();
  return tally;
}

/// Both tables' counts and CHECKSUM TABLE values, on two connections at once.
TComparison CompareTables(const TSide& source, const TSide& target) {
  TComparison result;
  if (source.Connection == target.Connection) {
    return {TableTally(source), TableTally(target)};
  }
  auto sourceTally = std::async(std::launch::async, [&] { return TableTally(source); });
  try {
    result.Target = TableTally(target);
  } catch (...) {
    sourceTally.wait();
    throw;
  }
  result.Source = sourceTally.get();
  return result;
}

/// The whole tables compared by CHECKSUM TABLE where that can stand for the comparison. An
/// equal count and checksum are the answer; anything else (a different value, no value, an
/// error) leaves the answer to the row-by-row comparison, and note says why.
bool ChecksumTablesMatch(const TSide& source, const TSide& target,
                         const std::vector<bool>& checksummed, TComparison& found,
                         std::string& note) {
  try {
    note = ChecksumTableObstacle(source, target, checksummed);
    if (!note.empty()) return false;
    found = CompareTables(source, target);
  } catch (const std::exception& e) {
    note = std::string("it failed: ") + e.what();
    return false;
  }
  if (found.Source.Sum.empty() || found.Target.Sum.empty()) {
    note = "the server gave no checksum";
  } else if (found.Differs()) {
    note = "its counts or checksums differ";
  }
  return note.empty();
}

}  // namespace

void TCopyVerifier::BeforeCopy(TSourceOptions& source, TDestOptions& dest) {
  resumed_ = false;
  targetHadRows_ = false;
  const auto* reader = dynamic_cast<const TDBReader*>(source.DataReader.get());
  sourceSql_ = reader ? reader->SQL() : std::string();
  const auto target = dest.WriteTable();
  if (!target || !target->Connection) return;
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
  std::string sql = resumed_ ? sourceSql_ : reader->SQL();
  if (rows && rows->IsPart()) {
    sql += " LIMIT " + std::to_string(rows->SkipRows) + ", " + std::to_string(rows->LoadRows);
  }
  from.From = "(" + sql + ") a";
  if (reader->IsTableSource() && !(rows && rows->IsPart())) {
    from.Schema = Trim(reader->SchemaName());
    from.Table = Trim(reader->TableName());
  }
  TSide to;
  to.Connection = target->Connection;
  to.Schema = Trim(target->Schema);
  to.Table = Trim(target->Table);
  to.From = QualifiedSqlName(to.Schema, to.Table);
  for (std::size_t i = 0; i < source.SelectedColumns.size() && i < dest.FieldNames.size(); ++i) {
    const auto position = static_cast<std::size_t>(StrToInt(source.SelectedColumns[i]));
    if (position >= source.ColumnNames.size()) continue;
    from.Columns.push_back(source.ColumnNames[position]);
    to.Columns.push_back(dest.FieldNames[i]);
  }
  TUtcSession sourceZone(*from.Connection);
  TUtcSession targetZone(*to.Connection);

  // Checksummed: the columns whose values have the same text on both sides.
  const auto sourceFields = DescribeColumns(
      *from.Connection, "SELECT " + SelectList(from.Columns) + " FROM " + from.From);
  const auto targetFields =
      DescribeColumns(*to.Connection, "SELECT " + SelectList(to.Columns) + " FROM " + to.From);
  std::vector<bool> checksummed(from.Columns.size(), false);
  std::vector<std::string> summed, countOnly;
  for (std::size_t i = 0; i < from.Columns.size(); ++i) {
    const bool converted = !Trim(dest.GetFieldFormat(static_cast<int>(i))).empty() ||
                           !dest.GetFieldNullIf(static_cast<int>(i)).empty();
    if (converted) {
      countOnly.push_back(to.Columns[i] + " (converted)");
    } else if (i >= sourceFields.size() || i >= targetFields.size() ||
               !SameValueText(sourceFields[i], targetFields[i])) {
      countOnly.push_back(to.Columns[i] + " (types differ)");
    } else {
      checksummed[i] = true;
      summed.push_back(to.Columns[i]);
    }
  }

  // The key the rows are told apart by: the update key, else the target's primary key, as far
  // as it is copied from source columns.
  std::vector<std::string> targetKey;
  const std::string mode = writer->ImportMode();
  if (SameText(mode, "Update") || SameText(mode, "Upsert")) {
    if (writer->TableStruct() && !Trim(writer->TableStruct()->KeyField).empty()) {
      targetKey.push_back(Trim(writer->TableStruct()->KeyField));
    }
  } else {
    targetKey = PrimaryKeyColumns(*to.Connection, target->Schema, Trim(target->Table));
  }
  for (const auto& name : targetKey) {
    std::size_t i = 0;
    while (i < to.Columns.size() && !SameText(to.Columns[i], name)) ++i;
    if (i == to.Columns.size()) {
      from.Key.clear();
      to.Key.clear();
      break;
    }
    from.Key.push_back(from.Columns[i]);
    to.Key.push_back(to.Columns[i]);
  }

  const bool wholeTarget =
      SameText(mode, "Replace") || resumed_ || (SameText(mode, "Append") && !targetHadRows_);
  TRange range;
  if (!wholeTarget) {
    if (from.Key.empty()) {
      outcome.Summary =
          "NOT verified: the target held rows before the copy and has no key copied from the "
          "source, so the copied rows cannot be told from the others.";
      return outcome;
    }
    range.Low = KeyAt(from, range, 0);
    range.High = KeyAt(from, range, 0, true);
  }
  const TComparer comparer(from, to, checksummed, sourceFields);
  // Whole tables defined alike: CHECKSUM TABLE reads the stored rows far faster than the
  // per-row text is built, and only an equal answer from it is taken.
  TComparison whole;
  std::string checksumTableNote = "not for part of a table";
  const bool byChecksumTable =
      wholeTarget && ChecksumTablesMatch(from, to, checksummed, whole, checksumTableNote);
  if (!byChecksumTable && (wholeTarget || !range.Low.empty())) whole = comparer.Compare(range);
  std::string difference;
  if (whole.Source.Count != whole.Target.Count) {
    difference = "row counts differ (source " + std::to_string(whole.Source.Count) + ", target " +
                 std::to_string(whole.Target.Count) + ")";
  } else if (whole.Source.Sum != whole.Target.Sum) {
    difference = "checksums differ (" + std::to_string(whole.Source.Count) + " rows each)";
  }
  if (!difference.empty() && !from.Key.empty()) {
    difference += "; first differing key range: " +
                  RangeText(to.Key, NarrowDown(from, comparer, range, whole));
  }
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - started)
                        .count();
  outcome.Verified = difference.empty();
  outcome.Summary = outcome.Verified
                        ? "verified (" + std::to_string(whole.Source.Count) + " rows, " +
                              std::to_string(summed.size()) + " of " +
                              std::to_string(from.Columns.size()) + " columns checksummed)"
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

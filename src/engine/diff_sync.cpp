#include "engine/diff_sync.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>

#include "base/text.h"
#include "dac/connection.h"
#include "dac/query.h"
#include "engine/db_reader.h"
#include "engine/db_writer.h"
#include "engine/key_sql.h"
#include "log/log.h"
#include "options/convert_rows_select_options.h"
#include "options/dest_options.h"
#include "options/source_options.h"

namespace ferrox {
namespace {

/// Source rows per key range compared first.
constexpr long long kRangeRows = 10000;
/// Where differences look sparse, a differing range is halved until neither side holds more
/// rows than this; then its rows are compared one by one.
constexpr long long kRowsByRow = 1000;
/// How the client orders a key column's values, as the server's ORDER BY of the key does.
enum TKeyOrderKind : int { kNoOrder = 0, kByNumber = 1, kByBytes = 2 };
/// Rows of one kind in a row (to write, or to delete from the target) above which they go by
/// the key range they span rather than key by key, so the keys kept in memory stay few.
constexpr std::size_t kKeysPerRun = 250;
/// Keys to write one by one in all; past them the ranges compared are written whole, so the
/// statement that reads them stays small.
constexpr std::size_t kMaxWriteKeys = 20000;
/// Keys per DELETE statement.
constexpr std::size_t kKeysPerDelete = 500;
/// Keys of each kind the log shows.
constexpr std::size_t kKeysShown = 5;

/// The unique keys of a table whose columns are all NOT NULL and whole (no prefix index),
/// the primary key first; each as its columns in index order.
std::vector<std::vector<std::string>> UsableKeys(TConnection& connection, const std::string& schema,
                                                 const std::string& table) {
  const std::string where = "s.TABLE_SCHEMA = '" +
                            connection.EscapeString(connection.SchemaOrCurrent(schema)) +
                            "' AND s.TABLE_NAME = '" + connection.EscapeString(table) + "'";
  TQuery query(connection);
  query.Open(
      "SELECT s.INDEX_NAME, s.COLUMN_NAME, c.IS_NULLABLE = 'NO' AND s.SUB_PART IS NULL FROM "
      "INFORMATION_SCHEMA.STATISTICS s JOIN INFORMATION_SCHEMA.COLUMNS c ON c.TABLE_SCHEMA = "
      "s.TABLE_SCHEMA AND c.TABLE_NAME = s.TABLE_NAME AND c.COLUMN_NAME = s.COLUMN_NAME WHERE " +
          where +
          " AND s.NON_UNIQUE = 0 ORDER BY s.INDEX_NAME <> 'PRIMARY', s.INDEX_NAME, "
          "s.SEQ_IN_INDEX",
      TQueryProtocol::Text);
  std::vector<std::vector<std::string>> keys;
  std::string index;
  bool usable = false;
  while (query.Next()) {
    if (keys.empty() || std::string(query.Value(0)) != index) {
      if (!keys.empty() && !usable) keys.pop_back();
      index = std::string(query.Value(0));
      keys.emplace_back();
      usable = true;
    }
    keys.back().emplace_back(query.Value(1));
    usable = usable && std::string(query.Value(2)) == "1";
  }
  query.Close();
  if (!keys.empty() && !usable) keys.pop_back();
  return keys;
}

/// The tables whose rows a delete from this table would delete or change through a foreign
/// key (CASCADE, SET NULL, SET DEFAULT), as "schema.table"; empty when none.
std::string CascadingTables(TConnection& connection, const std::string& schema,
                            const std::string& table) {
  return connection.QueryScalar(
      "SELECT GROUP_CONCAT(DISTINCT CONCAT(CONSTRAINT_SCHEMA, '.', TABLE_NAME)) FROM "
      "INFORMATION_SCHEMA.REFERENTIAL_CONSTRAINTS WHERE UNIQUE_CONSTRAINT_SCHEMA = '" +
      connection.EscapeString(connection.SchemaOrCurrent(schema)) +
      "' AND REFERENCED_TABLE_NAME = '" + connection.EscapeString(table) +
      "' AND DELETE_RULE <> 'RESTRICT' AND DELETE_RULE <> 'NO ACTION'");
}

bool SameColumnSet(std::vector<std::string> a, std::vector<std::string> b) {
  if (a.size() != b.size()) return false;
  for (auto& name : a) name = LowerCase(name);
  for (auto& name : b) name = LowerCase(name);
  std::sort(a.begin(), a.end());
  std::sort(b.begin(), b.end());
  return a == b;
}

/// "key IN (...)" for a list of keys, as literals of the key's expressions.
std::string KeysIn(const TKeySql& key, const std::vector<std::vector<std::string>>& keys,
                   std::size_t from, std::size_t count) {
  std::string list;
  for (std::size_t i = from; i < keys.size() && i < from + count; ++i) {
    const auto& literals = keys[i];
    std::string one;
    for (std::size_t k = 0; k < literals.size(); ++k) one += (k ? "," : "") + literals[k];
    list += (list.empty() ? "" : ",") + (literals.size() == 1 ? one : "(" + one + ")");
  }
  std::string left;
  for (std::size_t k = 0; k < key.Expressions.size(); ++k) {
    left += (k ? "," : "") + key.Expressions[k];
  }
  if (key.Expressions.size() > 1) left = "(" + left + ")";
  return left + " IN (" + list + ")";
}

/// How the client orders the values of a key column of those two descriptions: integers by
/// number, bytes (and the UTF-8 bytes text keys are read as) and dates of one type by their
/// bytes; anything else cannot be ordered on the client.
int KeyOrderKind(const TFieldDef& a, const TFieldDef& b) {
  const TValueClass first = ValueClassOf(a.MysqlType, a.Flags, a.CharsetNr);
  const TValueClass second = ValueClassOf(b.MysqlType, b.Flags, b.CharsetNr);
  if (first == TValueClass::Integer && second == TValueClass::Integer) return kByNumber;
  if (first == TValueClass::Bytes && second == TValueClass::Bytes) return kByBytes;
  const bool sameTime = a.MysqlType == b.MysqlType && a.Decimals == b.Decimals;
  if (sameTime && (first == TValueClass::Date || first == TValueClass::DateTime)) return kByBytes;
  return kNoOrder;
}

/// Orders two integers given as the server's text (a sign, then digits, maybe zero-filled).
int CompareIntegerText(std::string_view a, std::string_view b) {
  const bool negativeA = !a.empty() && a.front() == '-';
  const bool negativeB = !b.empty() && b.front() == '-';
  if (negativeA != negativeB) return negativeA ? -1 : 1;
  const auto digits = [](std::string_view text) {
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    while (text.size() > 1 && text.front() == '0') text.remove_prefix(1);
    return text;
  };
  a = digits(a);
  b = digits(b);
  const int magnitude = a.size() != b.size() ? (a.size() < b.size() ? -1 : 1) : a.compare(b);
  return negativeA ? -magnitude : magnitude;
}

/// One side's rows of a range in key order: the key, then each compared column's value,
/// streamed. Two streams' rows are compared value by value on the client, which costs the
/// servers far less than building each row's text and digest. They travel by the binary
/// protocol with floating-point values as their bytes: writing a DOUBLE's digits took a fifth
/// of the server's time.
class TRowStream {
 public:
  /// digest: what stands for a long value (see TColumnCompare::LongValues), given its bytes:
  /// one result column or more.
  TRowStream(const TSide& side, const std::vector<TColumnCompare>& plan, bool source,
             const TRange& range, std::string (*digest)(const std::string& bytes),
             TQueryProtocol protocol)
      : query_(*side.Connection) {
    std::string values;
    for (const TColumnCompare& column : plan) {
      if (!column.Compared()) continue;
      const std::string& value = source ? column.SourceValue : column.TargetValue;
      values += ", " + (column.LongValues ? digest(value) : value);
    }
    const std::string condition = RangeCondition(side, range);
    query_.Open("SELECT " + KeySelect(side.Key) + values + " FROM " + side.From +
                    (condition.empty() ? "" : " WHERE " + condition) + " ORDER BY " +
                    KeyOrder(side.Key),
                protocol);
    keys_ = side.Key.Names.size();
    Next();
  }
  /// The protocol the rows came by: a server that cannot prepare the statement sends text.
  TQueryProtocol Protocol() const { return query_.Protocol(); }
  void Next() { more_ = query_.Next(); }
  bool More() const { return more_; }
  std::string_view KeyValue(std::size_t k) const { return query_.Value(static_cast<int>(k)); }
  /// Whether the two rows' compared values are the same, NULLs included.
  bool SameValues(const TRowStream& other) const {
    for (int i = static_cast<int>(keys_); i < query_.FieldCount(); ++i) {
      if (!query_.SameValue(i, other.query_, i)) return false;
    }
    return true;
  }
  std::vector<std::string> Literals(TConnection& connection) const {
    std::vector<std::string> literals;
    for (std::size_t k = 0; k < keys_; ++k) {
      literals.push_back(SqlLiteral(connection, query_.Fields()[k], KeyValue(k)));
    }
    return literals;
  }

 private:
  TQuery query_;
  std::size_t keys_ = 0;
  bool more_ = false;
};

/// Two CRCs of different polynomials: 64 bits that tell values apart, computed by the server
/// several times faster than an MD5 (MariaDB 10.8 on has CRC32C). Two result columns, as two
/// numbers cost the server nothing to send and joining their texts would.
std::string CrcPairOf(const std::string& bytes) {
  return "CRC32(" + bytes + "), CRC32C(" + bytes + ")";
}

std::string Md5Of(const std::string& bytes) { return "MD5(" + bytes + ")"; }

bool HasCrc32c(TConnection& connection) {
  try {
    return connection.QueryScalar("SELECT CRC32C('a')") == "3251651376";
  } catch (const std::exception&) {
    return false;  // MySQL and MariaDB before 10.8 have no CRC32C
  }
}

/// The order of two streams' current keys, column by column as the key's ORDER BY has it.
int CompareKeys(const std::vector<int>& order, const TRowStream& a, const TRowStream& b) {
  for (std::size_t k = 0; k < order.size(); ++k) {
    const int result = order[k] == kByNumber ? CompareIntegerText(a.KeyValue(k), b.KeyValue(k))
                                             : a.KeyValue(k).compare(b.KeyValue(k));
    if (result != 0) return result < 0 ? -1 : 1;
  }
  return 0;
}

/// Keys of rows of one kind that follow one another in key order (source rows to write,
/// target rows to delete): noted one by one until more than kKeysPerRun follow one another;
/// such a run goes as the key range it spans, and none of its keys stays in memory.
class TKeyRun {
 public:
  TKeyRun(std::vector<std::vector<std::string>>& keys, std::vector<TRange>& ranges)
      : keys_(keys), ranges_(ranges) {}
  /// Notes the next row of the run; key gives its key as literals, asked only while needed.
  template <class TKeyOf>
  void Add(TKeyOf key) {
    if (rows_ == 0) {
      run_.Low = key();
      pending_.push_back(run_.Low);
    } else if (rows_ < kKeysPerRun) {
      pending_.push_back(key());
    } else if (rows_ == kKeysPerRun) {
      pending_.clear();
    }
    ++rows_;
  }
  /// Ends the run before the row whose key high gives (empty: at the end of the range compared,
  /// whose bound and inclusiveness are given).
  template <class TKeyOf>
  void End(TKeyOf high, const TRange& compared) {
    if (rows_ > kKeysPerRun) {
      run_.High = high();
      run_.HighInclusive = false;
      if (run_.High.empty()) {
        run_.High = compared.High;
        run_.HighInclusive = compared.HighInclusive;
      }
      ranges_.push_back(run_);
    }
    for (auto& key : pending_) keys_.push_back(std::move(key));
    pending_.clear();
    rows_ = 0;
  }

 private:
  std::vector<std::vector<std::string>>& keys_;
  std::vector<TRange>& ranges_;
  TRange run_;
  std::vector<std::vector<std::string>> pending_;
  std::size_t rows_ = 0;
};

/// How the ranges are compared. By default the first range is merged row by row and the second
/// checksummed, both timed, and the faster way goes on; the variable MYSQLFERROX_SYNC_COMPARE
/// fixes the way: "checksums" (counts and checksums of every range, until most rows lie in
/// differing ranges) or "rows" (every row merged).
enum class TRangeWay { Timed, Checksums, Rows };

TRangeWay RangeWayFromEnvironment() {
  const char* value = std::getenv("MYSQLFERROX_SYNC_COMPARE");
  const std::string way = value ? LowerCase(value) : "";
  if (way == "checksums") return TRangeWay::Checksums;
  if (way == "rows") return TRangeWay::Rows;
  return TRangeWay::Timed;
}

std::chrono::steady_clock::duration TimeSince(std::chrono::steady_clock::time_point started) {
  return std::chrono::steady_clock::now() - started;
}

long long Milliseconds(std::chrono::steady_clock::duration time) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(time).count();
}

long long MsSince(std::chrono::steady_clock::time_point started) {
  return Milliseconds(TimeSince(started));
}

std::string Seconds(long long ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f s", static_cast<double>(ms) / 1000.0);
  return text;
}

}  // namespace

TDiffSync::TDiffSync(TSourceOptions& source, TDestOptions& dest,
                     const TConvertRowsSelectOptions* rows)
    : source_(source), dest_(dest), rows_(rows) {}

TDiffSync::~TDiffSync() {
  if (!snapshotOpen_) return;
  try {
    from_.Connection->ExecSQL("COMMIT");
  } catch (const std::exception&) {
    // A connection that is gone has no snapshot left to end.
  }
}

std::string TDiffSync::Describe(bool compareOnly) {
  auto* reader = dynamic_cast<TDBReader*>(source_.DataReader.get());
  const std::optional<TTableLocation> table = source_.ReadTable();
  if (!table || !table->Connection || !reader || !reader->IsTableSource()) {
    return "the source is a query, which has no key to compare by";
  }
  if (rows_ && rows_->IsPart()) return "it copies a row range (LoadRowsType Part)";
  const auto* writer = dynamic_cast<const TDBWriter*>(dest_.Writer());
  const std::optional<TTableLocation> target = dest_.WriteTable();
  if (!writer || !target || !target->Connection) return "its rows go to a file, not a table";
  if (dest_.SeveralItems) return "several source tables go into one target";
  const std::string mode = writer->ImportMode();
  if (!compareOnly && !SameText(mode, "Replace") && !SameText(mode, "Upsert")) {
    return "it is copied in " + mode + " mode; only Replace and Upsert copy the differences";
  }
  const auto sourceKeys = UsableKeys(*table->Connection, table->Schema, Trim(table->Table));
  if (sourceKeys.empty()) {
    return "the source table has no primary key or unique key of NOT NULL columns";
  }
  from_.Connection = table->Connection;
  readerSql_ = reader->SQL();
  from_.From = "(" + readerSql_ + ") a";
  from_.Schema = Trim(table->Schema);
  from_.Table = Trim(table->Table);
  to_.Connection = target->Connection;
  to_.Schema = Trim(target->Schema);
  to_.Table = Trim(target->Table);
  to_.From = QualifiedSqlName(to_.Schema, to_.Table);
  for (std::size_t i = 0; i < source_.SelectedColumns.size() && i < dest_.FieldNames.size(); ++i) {
    const auto position = static_cast<std::size_t>(StrToInt(source_.SelectedColumns[i]));
    if (position >= source_.ColumnNames.size()) continue;
    from_.Columns.push_back(source_.ColumnNames[position]);
    to_.Columns.push_back(dest_.FieldNames[i]);
  }
  const std::vector<std::string>& sourceKey = sourceKeys.front();
  targetKey_.clear();
  for (const auto& name : sourceKey) {
    std::size_t i = 0;
    while (i < from_.Columns.size() && !SameText(from_.Columns[i], name)) ++i;
    if (i == from_.Columns.size()) return "its key column `" + name + "` is not copied";
    targetKey_.push_back(to_.Columns[i]);
  }
  const auto targetKeys = UsableKeys(*to_.Connection, to_.Schema, to_.Table);
  if (std::none_of(targetKeys.begin(), targetKeys.end(),
                   [&](const auto& key) { return SameColumnSet(key, targetKey_); })) {
    return "the target table has no primary key or unique key of NOT NULL columns on " +
           KeyTuple(targetKey_);
  }
  if (!compareOnly && SameText(mode, "Replace")) {
    const std::string cascading = CascadingTables(*to_.Connection, to_.Schema, to_.Table);
    if (!cascading.empty()) {
      return "deleting the target rows the source lacks would delete or change rows of " +
             cascading + " through their foreign keys";
    }
  }
  TCompareSession sourceSession(*from_.Connection);
  TCompareSession targetSession(*to_.Connection);
  from_.Key = SideKey(from_, sourceKey);
  to_.Key = SideKey(to_, targetKey_);
  for (const auto& field : DescribeColumns(
           *from_.Connection, "SELECT " + KeySelect(from_.Key) + " FROM " + from_.From)) {
    if (!ComparesExactly(field)) {
      return "its key column `" + field.Name +
             "` (FLOAT, DOUBLE, ENUM or SET) does not sort as its values compare";
    }
  }
  plan_ = PlanColumns(from_, to_, dest_);
  for (std::size_t i = 0; i < plan_.size(); ++i) {
    if (!plan_[i].Compared()) {
      return "the column " + to_.Columns[i] + " is " + plan_[i].CountOnlyKind + " (" +
             plan_[i].CountOnlyWhy + "), so equal rows cannot be told by their values";
    }
  }
  SetRowTexts(from_, to_, plan_);
  longDigest_ = HasCrc32c(*from_.Connection) && HasCrc32c(*to_.Connection) ? CrcPairOf : Md5Of;
  return {};
}

void TDiffSync::Compare() {
  const auto started = std::chrono::steady_clock::now();
  // The rows compared are the rows later read for writing: one snapshot, until the item ends.
  if (from_.Connection != to_.Connection && !from_.Connection->InTransaction()) {
    from_.Connection->ExecSQL("START TRANSACTION WITH CONSISTENT SNAPSHOT, READ ONLY");
    snapshotOpen_ = true;
  }
  TCompareSession sourceSession(*from_.Connection);
  TCompareSession targetSession(*to_.Connection);
  mergeOrder_.clear();
  if (from_.Connection != to_.Connection) {
    const auto sourceFields = DescribeColumns(
        *from_.Connection, "SELECT " + KeySelect(from_.Key) + " FROM " + from_.From);
    const auto targetFields =
        DescribeColumns(*to_.Connection, "SELECT " + KeySelect(to_.Key) + " FROM " + to_.From);
    for (std::size_t k = 0; k < sourceFields.size() && k < targetFields.size(); ++k) {
      mergeOrder_.push_back(KeyOrderKind(sourceFields[k], targetFields[k]));
    }
    if (mergeOrder_.size() != from_.Key.Names.size() ||
        std::find(mergeOrder_.begin(), mergeOrder_.end(), kNoOrder) != mergeOrder_.end()) {
      mergeOrder_.clear();
    }
  }
  // Each range ends before the source's kRangeRows-th key from its start, looked up as the
  // comparison gets there. The first range is merged row by row and the second compared by
  // its counts and checksums, both timed, and the faster way compares the rest: near the
  // servers (loopback, a fast network) the merge costs them less than building every row's
  // text for its checksum; far away the rows' bytes cost more. Where most rows so far lay in
  // differing stretches, the rest is merged row by row in one pass.
  const TRangeWay way = mergeOrder_.empty() ? TRangeWay::Checksums : RangeWayFromEnvironment();
  std::chrono::steady_clock::duration mergeTime{};
  std::chrono::steady_clock::duration checksumTime{};
  TRange range;
  range.High = KeyAt(from_, range, kRangeRows);
  range.HighInclusive = false;
  if (way == TRangeWay::Checksums) {
    checksumTime = CompareTop(range);
  } else {
    const auto mergeStarted = std::chrono::steady_clock::now();
    AddMerge(MergeRows(range, 0));
    mergeTime = TimeSince(mergeStarted);
  }
  if (!range.High.empty() && rangesDiffered_ == 0) {
    // Tables left unchanged since the last run are the common case. Once the first range is
    // equal, tables defined alike are compared whole by CHECKSUM TABLE, which reads the
    // stored rows several times faster than any row text is built; where the first range
    // differs already (changes spread over the table), that read would be spent in vain.
    TComparison whole;
    std::string checksumNote;
    wholeTablesEqual_ = ChecksumTablesMatch(from_, to_, plan_, whole, checksumNote);
  }
  bool checksumsTimed = way != TRangeWay::Timed;
  while (!range.High.empty() && !wholeTablesEqual_) {
    TRange rest;
    rest.Low = range.High;
    const bool mergeCheaper =
        way == TRangeWay::Rows ||
        (way == TRangeWay::Timed && checksumsTimed && mergeTime < checksumTime);
    if (!mergeOrder_.empty() && (DenseDifferences() || mergeCheaper)) {
      // Most rows so far lay in stretches that differed, so checksums would only say so again;
      // or streaming the rows costs these servers and this link less than their checksums.
      restNote_ = DenseDifferences() ? "the rest merged row by row, as most rows so far differed"
                  : way == TRangeWay::Rows
                      ? "the rest merged row by row (MYSQLFERROX_SYNC_COMPARE=rows)"
                      : "the rest merged row by row, as a range took " +
                            std::to_string(Milliseconds(mergeTime)) + " ms to merge and " +
                            std::to_string(Milliseconds(checksumTime)) + " ms to checksum";
      AddMerge(MergeRows(rest, kRangeRows));
      break;
    }
    range = rest;
    range.High = KeyAt(from_, rest, kRangeRows);
    range.HighInclusive = false;
    checksumTime = CompareTop(range);
    checksumsTimed = true;
  }
  compareMs_ = MsSince(started);
}

std::chrono::steady_clock::duration TDiffSync::CompareTop(const TRange& range) {
  ++rangesCompared_;
  const auto started = std::chrono::steady_clock::now();
  const TComparison found = CompareRange(from_, to_, range);
  const auto checksumTime = TimeSince(started);
  if (found.Differs()) ++rangesDiffered_;
  Examine(range, found);
  rowsCompared_ += found.Source.Count;
  return checksumTime;
}

void TDiffSync::AddMerge(const TMergeCount& merged) {
  rangesCompared_ += merged.Ranges;
  rangesDiffered_ += merged.Differing;
  rowsCompared_ += merged.SourceRows;
  rowsInDifferingRanges_ += merged.DifferingSourceRows;
}

bool TDiffSync::DenseDifferences() const {
  return rowsCompared_ >= kRangeRows && 2 * rowsInDifferingRanges_ > rowsCompared_;
}

void TDiffSync::Examine(const TRange& range, const TComparison& found) {
  if (!found.Differs()) return;
  if (found.Target.Count == 0) {
    AddRange(inserts_, from_, range, found.Source.Count);
    return;
  }
  if (found.Source.Count == 0) {
    AddRange(targetOnly_, to_, range, found.Target.Count);
    return;
  }
  if (std::max(found.Source.Count, found.Target.Count) <= kRowsByRow ||
      (!mergeOrder_.empty() && DenseDifferences())) {
    if (CompareRows(range)) rowsInDifferingRanges_ += found.Source.Count;
    return;
  }
  // Halved at the middle key of the side with more rows, so both sides' ranges shrink.
  const bool bySource = found.Source.Count >= found.Target.Count;
  const TSide& side = bySource ? from_ : to_;
  const long long count = bySource ? found.Source.Count : found.Target.Count;
  const std::vector<std::string> middle = KeyAt(side, range, count / 2);
  if (middle.empty()) {  // the target changed meanwhile: compare what is there
    CompareRows(range);
    return;
  }
  const auto [low, high] = SplitRange(range, middle);
  // Only the lower half is read; the upper half's count and sum are what is left.
  const TComparison lowFound = CompareRange(from_, to_, low);
  Examine(low, lowFound);
  Examine(high, {RestOf(found.Source, lowFound.Source), RestOf(found.Target, lowFound.Target)});
}

void TDiffSync::AddRange(TKeyFinds& finds, const TSide& side, const TRange& range,
                         long long rows) const {
  finds.Rows += rows;
  finds.Ranges.push_back(range);
  if (finds.Shown.size() >= kKeysShown) return;
  const std::string condition = RangeCondition(side, range);
  TQuery query(*side.Connection);
  query.Open("SELECT " + KeySelect(side.Key) + " FROM " + side.From +
                 (condition.empty() ? "" : " WHERE " + condition) + " ORDER BY " +
                 KeyOrder(side.Key) + " LIMIT " + std::to_string(kKeysShown - finds.Shown.size()),
             TQueryProtocol::Text);
  while (query.Next()) {
    std::vector<std::string> literals;
    for (int k = 0; k < query.FieldCount(); ++k) {
      literals.push_back(SqlLiteral(*side.Connection, query.Fields()[k], query.Value(k)));
    }
    finds.Shown.push_back(std::move(literals));
  }
  query.Close();
}

bool TDiffSync::CompareRows(const TRange& range) {
  if (!mergeOrder_.empty()) return MergeRows(range, 0).Differing > 0;
  // One connection for both sides, or a key the client cannot order: look the keys up.
  ++rowByRowRanges_;
  std::vector<TRowDigest> targetRows = RowDigests(to_, plan_, false, range);
  std::map<std::string, std::size_t> targetByKey;
  for (std::size_t i = 0; i < targetRows.size(); ++i) targetByKey[targetRows[i].Match] = i;
  std::vector<std::vector<std::string>> toWrite;
  long long inserted = 0, updated = 0;
  for (TRowDigest& row : RowDigests(from_, plan_, true, range)) {
    const auto match = targetByKey.find(row.Match);
    if (match == targetByKey.end()) {
      ++inserted;
      toWrite.push_back(row.Key);
      if (inserts_.Shown.size() < kKeysShown) inserts_.Shown.push_back(row.Key);
      continue;
    }
    if (targetRows[match->second].Digest != row.Digest) {
      ++updated;
      toWrite.push_back(row.Key);
      if (updates_.Shown.size() < kKeysShown) updates_.Shown.push_back(row.Key);
    }
    targetByKey.erase(match);
  }
  const long long targetOnlyBefore = targetOnly_.Rows;
  for (const TRowDigest& row : targetRows) {
    if (targetByKey.count(row.Match) == 0) continue;
    ++targetOnly_.Rows;
    if (targetOnly_.Shown.size() < kKeysShown) targetOnly_.Shown.push_back(row.Key);
    targetOnly_.Keys.push_back(row.Key);
  }
  NoteRowFinds(range, toWrite, inserted, updated);
  return inserted + updated + targetOnly_.Rows - targetOnlyBefore > 0;
}

TDiffSync::TMergeCount TDiffSync::MergeRows(const TRange& range, long long rowsPerRange) {
  // Both servers stream at once; only the keys of differing rows stay, and of long runs of
  // them only the range they span.
  std::unique_ptr<TRowStream> source, target;
  const auto openStreams = [&](TQueryProtocol protocol) {
    source.reset();  // each connection runs one query at a time
    target.reset();
    source = std::make_unique<TRowStream>(from_, plan_, true, range, longDigest_, protocol);
    target = std::make_unique<TRowStream>(to_, plan_, false, range, longDigest_, protocol);
  };
  openStreams(TQueryProtocol::Compare);
  // Values by two protocols are not alike: where one server sent text, both send text.
  if (source->Protocol() != target->Protocol()) openStreams(TQueryProtocol::Text);
  TRowStream& sourceRows = *source;
  TRowStream& targetRows = *target;
  const auto sourceKey = [&] { return sourceRows.Literals(*from_.Connection); };
  const auto targetKey = [&] { return targetRows.Literals(*to_.Connection); };
  const auto noKey = [] { return std::vector<std::string>(); };
  TMergeCount count;
  TRange part = range;  // the range under way: from part.Low to the next cut or range's end
  long long sourceInPart = 0;
  long long inserted = 0, updated = 0, targetOnly = 0;
  // Source rows of the block of about kRowsByRow under way, and whether a row of it differs:
  // how dense the differences are, at the size a halved range ends at.
  long long blockRows = 0;
  bool blockDiffers = false;
  const auto endBlock = [&] {
    if (blockDiffers) count.DifferingSourceRows += blockRows;
    blockRows = 0;
    blockDiffers = false;
  };
  // Source rows to write (missing or different in the target) and target rows the source
  // lacks, each run of them ended by the first row that breaks it: an equal source row ends a
  // run to write, any source row a run to delete.
  std::vector<std::vector<std::string>> toWrite;
  TKeyRun writeRun(toWrite, writeRanges_);
  TKeyRun deleteRun(targetOnly_.Keys, targetOnly_.Ranges);
  // Ends the range under way before that key (empty: at the end of the range compared).
  const auto endPart = [&](std::vector<std::string> cut) {
    part.High = cut.empty() ? range.High : cut;
    part.HighInclusive = cut.empty() ? range.HighInclusive : false;
    ++rowByRowRanges_;
    ++count.Ranges;
    count.SourceRows += sourceInPart;
    if (inserted + updated + targetOnly > 0) ++count.Differing;
    targetOnly_.Rows += targetOnly;
    NoteRowFinds(part, toWrite, inserted, updated);
    toWrite.clear();
    inserted = updated = targetOnly = sourceInPart = 0;
    part.Low = std::move(cut);
    part.LowInclusive = true;
  };
  const auto noteWrite = [&](TKeyFinds& finds) {
    if (finds.Shown.size() < kKeysShown) finds.Shown.push_back(sourceKey());
    writeRun.Add(sourceKey);
    blockDiffers = true;
  };
  while (sourceRows.More() || targetRows.More()) {
    const int order = !targetRows.More()   ? -1
                      : !sourceRows.More() ? 1
                                           : CompareKeys(mergeOrder_, sourceRows, targetRows);
    if (order > 0) {
      ++targetOnly;
      blockDiffers = true;
      if (targetOnly_.Shown.size() < kKeysShown) targetOnly_.Shown.push_back(targetKey());
      deleteRun.Add(targetKey);
      targetRows.Next();
      continue;
    }
    // A new range starts at the source row that follows rowsPerRange of them, once every
    // target row before it is in the range that ends.
    if (rowsPerRange > 0 && sourceInPart == rowsPerRange) {
      writeRun.End(sourceKey, range);
      endPart(sourceKey());
    }
    if (blockRows == static_cast<long long>(kRowsByRow)) endBlock();
    deleteRun.End(sourceKey, range);
    ++sourceInPart;
    ++blockRows;
    if (order < 0) {
      ++inserted;
      noteWrite(inserts_);
    } else if (!sourceRows.SameValues(targetRows)) {
      ++updated;
      noteWrite(updates_);
    } else {
      writeRun.End(sourceKey, range);
    }
    sourceRows.Next();
    if (order == 0) targetRows.Next();
  }
  writeRun.End(noKey, range);
  deleteRun.End(noKey, range);
  endPart({});
  endBlock();
  return count;
}

void TDiffSync::NoteRowFinds(const TRange& range, std::vector<std::vector<std::string>>& toWrite,
                             long long inserted, long long updated) {
  inserts_.Rows += inserted;
  updates_.Rows += updated;
  if (writeKeys_.size() + toWrite.size() > kMaxWriteKeys) {
    writeRanges_.push_back(range);
  } else {
    for (auto& key : toWrite) writeKeys_.push_back(std::move(key));
  }
}

long long TDiffSync::DeleteTargetOnlyRows() {
  if (targetOnly_.Rows == 0) return 0;
  TCompareSession targetSession(*to_.Connection);
  long long deleted = 0;
  const std::string remove = "DELETE FROM " + to_.From + " WHERE ";
  for (const TRange& range : targetOnly_.Ranges) {
    const std::string condition = RangeCondition(to_, range);
    deleted += static_cast<long long>(
        to_.Connection->ExecSQL(remove + (condition.empty() ? "TRUE" : condition)).AffectedRows);
  }
  for (std::size_t at = 0; at < targetOnly_.Keys.size(); at += kKeysPerDelete) {
    deleted += static_cast<long long>(
        to_.Connection->ExecSQL(remove + KeysIn(to_.Key, targetOnly_.Keys, at, kKeysPerDelete))
            .AffectedRows);
  }
  return deleted;
}

void TDiffSync::NarrowReader(bool writeNothing) {
  auto& reader = dynamic_cast<TDBReader&>(*source_.DataReader);
  std::string where;
  const auto add = [&where](const std::string& condition) {
    where += (where.empty() ? "(" : " OR (") + (condition.empty() ? "TRUE" : condition) + ")";
  };
  if (!writeNothing) {
    for (const TRange& range : inserts_.Ranges) add(RangeCondition(from_, range));
    for (const TRange& range : writeRanges_) add(RangeCondition(from_, range));
    if (!writeKeys_.empty()) add(KeysIn(from_.Key, writeKeys_, 0, writeKeys_.size()));
  }
  reader.SetSQL(readerSql_ + " WHERE " + (where.empty() ? "FALSE" : where));
}

std::string TDiffSync::KeysText(const TKeyFinds& finds, const TKeySql& key) const {
  std::string text;
  for (std::size_t i = 0; i < finds.Shown.size(); ++i) {
    text += (i ? ", " : "") + KeyValueText(key, finds.Shown[i]);
  }
  if (static_cast<long long>(finds.Shown.size()) < finds.Rows) text += ", ...";
  return text.empty() ? "" : " (" + KeyTuple(key.Names) + " " + text + ")";
}

std::string TDiffSync::FoundText(bool compareOnly, bool deletes) const {
  const std::string verb = compareOnly ? "to " : "";
  std::string text = (compareOnly ? "Compare " : "Sync ") + source_.GetSourceDescription() +
                     " with " + to_.From + ": " + std::to_string(rangesCompared_) +
                     " key ranges compared, " + std::to_string(rangesDiffered_) + " differ (" +
                     (wholeTablesEqual_ ? "whole tables compared by CHECKSUM TABLE, " : "") +
                     std::to_string(rowByRowRanges_) + " small ranges compared row by row, " +
                     (restNote_.empty() ? "" : restNote_ + ", ") + Seconds(compareMs_) + "). ";
  if (!Differs()) return text + "The tables are equal.";
  text += "Rows " + verb + "insert: " + std::to_string(inserts_.Rows) +
          KeysText(inserts_, from_.Key) + "; rows " + verb +
          "update: " + std::to_string(updates_.Rows) + KeysText(updates_, from_.Key) + "; ";
  if (deletes || compareOnly) {
    text += "rows " + verb + "delete (in the target only): " + std::to_string(targetOnly_.Rows) +
            KeysText(targetOnly_, to_.Key) + ".";
  } else {
    text += "rows in the target only, kept (Upsert): " + std::to_string(targetOnly_.Rows) + ".";
  }
  return text;
}

std::string TDiffSync::EndText(bool compareOnly, bool deletes, long long deleted) const {
  const std::string ranges = std::to_string(rangesCompared_) + " key ranges compared, " +
                             std::to_string(rangesDiffered_) + " differed; ";
  const std::string compare = " (compare " + Seconds(compareMs_) + ")";
  if (compareOnly) {
    return ranges + std::to_string(inserts_.Rows) + " rows to insert, " +
           std::to_string(updates_.Rows) + " to update, " + std::to_string(targetOnly_.Rows) +
           " to delete" + compare +
           (Differs() ? ": the tables differ." : ": the tables are equal.");
  }
  return ranges + std::to_string(inserts_.Rows) + " rows inserted, " +
         std::to_string(updates_.Rows) + " updated, " +
         (deletes ? std::to_string(deleted) + " deleted"
                  : std::to_string(targetOnly_.Rows) + " in the target only kept") +
         compare + ".";
}

}  // namespace ferrox

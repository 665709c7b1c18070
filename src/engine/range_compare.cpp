#include "engine/range_compare.h"

#include <algorithm>
#include <future>

#include "base/text.h"
#include "dac/connection.h"
#include "dac/field_type.h"
#include "dac/query.h"
#include "db/db_helper.h"
#include "options/dest_options.h"

namespace ferrox {
namespace {

/// Halvings of a differing range; far more than any table's rows need.
constexpr int kMaxSplits = 64;
/// DECIMAL's largest scale: the common scale two number columns are compared at.
constexpr unsigned kMaxDecimalScale = 30;

/// A column compared by count only, and why.
TColumnCompare CountOnly(const std::string& kind, const std::string& why) {
  TColumnCompare column;
  column.CountOnlyKind = kind;
  column.CountOnlyWhy = why;
  return column;
}

/// A number or time: its text cannot hold the ',' between parts nor the 'n' of NULL.
TColumnCompare ByText(const std::string& source, const std::string& target) {
  const auto part = [](const std::string& value) { return "COALESCE(" + value + ",'n')"; };
  return {part(source), part(target), source, target, "", ""};
}

/// Values as their bytes, not converted on their way to the client; in a row's text each is
/// its length and bytes, as its bytes may hold anything, the ',' between parts too. A long
/// value stays the expression itself: the digest that stands for it reads its bytes as they
/// are, and a cast would only copy them once more for each digest.
TColumnCompare ByBytes(const std::string& source, const std::string& target, bool longValues) {
  const auto value = [](const std::string& expression) {
    return "CAST(" + expression + " AS BINARY)";
  };
  const auto part = [&](const std::string& expression) {
    return "COALESCE(CONCAT(LENGTH(" + expression + "),':'," + value(expression) + "),'n')";
  };
  if (longValues) return {part(source), part(target), source, target, "", "", true};
  return {part(source), part(target), value(source), value(target), "", ""};
}

/// Text of two columns as bytes that are equal exactly when the values are: as stored where
/// both store it in the same character set (nothing to convert, which costs the server more
/// than reading the row), else as UTF-8.
TColumnCompare TextBytes(const std::string& source, const std::string& target, bool sameCharset,
                         bool longValues) {
  if (sameCharset) return ByBytes(source, target, longValues);
  return ByBytes("CONVERT(" + source + " USING utf8mb4)", "CONVERT(" + target + " USING utf8mb4)",
                 longValues);
}

bool SameDefinition(const TFieldDef& a, const TFieldDef& b) {
  return a.MysqlType == b.MysqlType && a.Unsigned == b.Unsigned && a.Binary == b.Binary &&
         a.CharsetNr == b.CharsetNr && a.Length == b.Length && a.Decimals == b.Decimals &&
         EnumOrSetFlags(a.Flags) == EnumOrSetFlags(b.Flags);
}

TValueClass ClassOf(const TFieldDef& field) {
  return ValueClassOf(field.MysqlType, field.Flags, field.CharsetNr);
}

/// Whether either column may hold values long enough to be compared by a digest.
bool IsLong(const TFieldDef& a, const TFieldDef& b) {
  constexpr unsigned long kLongBytes = 1024;
  return a.Length > kLongBytes || b.Length > kLongBytes;
}

/// A column of the same definition on both sides, converted to text once (a DOUBLE's text is
/// what costs). A number or time cannot hold the ',' between parts nor the 'n' of NULL, so it
/// goes as it reads; a FLOAT through DOUBLE, whose text is exact where a FLOAT's keeps 6 digits.
/// Text goes as its UTF-8 bytes unless both columns store the same character set: a result
/// column's description names the connection's character set, not the column's, so a latin1
/// and a utf8mb4 column look alike there.
TColumnCompare SameType(const std::string& source, const std::string& target,
                        const TFieldDef& field, bool sameCharset) {
  if (IsFloatColumn(field.MysqlType)) {
    return ByText("CAST(" + source + " AS DOUBLE)", "CAST(" + target + " AS DOUBLE)");
  }
  if (IsNumberOrTimeColumn(field.MysqlType, field.Flags)) return ByText(source, target);
  if (ClassOf(field) == TValueClass::Text) {
    return TextBytes(source, target, sameCharset, IsLong(field, field));
  }
  return ByBytes(source, target, IsLong(field, field));
}

const char* ClassName(TValueClass value) {
  switch (value) {
    case TValueClass::Integer:
      return "integer";
    case TValueClass::Decimal:
      return "decimal";
    case TValueClass::Floating:
      return "floating-point";
    case TValueClass::Date:
      return "date";
    case TValueClass::Time:
      return "time";
    case TValueClass::DateTime:
      return "date-time";
    case TValueClass::Text:
      return "text";
    case TValueClass::Bytes:
      return "binary";
    case TValueClass::Bit:
      return "bit";
    case TValueClass::Other:
      break;
  }
  return "other";
}

bool IsExactNumber(TValueClass value) {
  return value == TValueClass::Integer || value == TValueClass::Decimal;
}

bool IsDateOrDateTime(TValueClass value) {
  return value == TValueClass::Date || value == TValueClass::DateTime;
}

/// The scale of a number column's values (an integer's is 0).
unsigned ScaleOf(const TFieldDef& field) {
  return ClassOf(field) == TValueClass::Decimal ? std::min(field.Decimals, kMaxDecimalScale) : 0;
}

/// One expression for both sides, or none where the source's values are converted on the way
/// into the target's type.
TColumnCompare ByValue(const std::string& source, const TFieldDef& from, const std::string& target,
                       const TFieldDef& to, bool sameCharset) {
  const TValueClass a = ClassOf(from);
  const TValueClass b = ClassOf(to);
  const auto both = [&](const std::string& before, const std::string& after) {
    return ByText(before + source + after, before + target + after);
  };
  if (a == TValueClass::Integer && b == TValueClass::Integer) return both("", "");
  if (IsExactNumber(a) && IsExactNumber(b)) {
    const unsigned scale = std::max(ScaleOf(from), ScaleOf(to));
    return both("CAST(", " AS DECIMAL(65," + std::to_string(scale) + "))");
  }
  // A FLOAT's value in a DOUBLE (or back) is the same value at a FLOAT's precision.
  if (a == TValueClass::Floating && b == TValueClass::Floating) {
    return both("CAST(CAST(", " AS FLOAT) AS DOUBLE)");
  }
  if (a == TValueClass::Date && b == TValueClass::Date) return both("", "");
  if (IsDateOrDateTime(a) && IsDateOrDateTime(b)) return both("CAST(", " AS DATETIME(6))");
  if (a == TValueClass::Time && b == TValueClass::Time) return both("CAST(", " AS TIME(6))");
  if (a == TValueClass::Bit && b == TValueClass::Bit) return both("CAST(", " AS UNSIGNED)");
  if (a == TValueClass::Text && b == TValueClass::Text) {
    return TextBytes(source, target, sameCharset, IsLong(from, to));
  }
  // Bytes stay bytes between binary and text columns.
  if ((a == TValueClass::Bytes || a == TValueClass::Text) &&
      (b == TValueClass::Bytes || b == TValueClass::Text)) {
    return ByBytes(source, target, IsLong(from, to));
  }
  // A number or time written into a text column is its text.
  if (b == TValueClass::Text && a != TValueClass::Floating && a != TValueClass::Bytes &&
      a != TValueClass::Bit && a != TValueClass::Other) {
    return ByBytes("CONVERT(CAST(" + source + " AS CHAR) USING utf8mb4)",
                   "CONVERT(" + target + " USING utf8mb4)", IsLong(from, to));
  }
  return CountOnly("types differ",
                   std::string("a ") + ClassName(a) + " value in a " + ClassName(b) + " column");
}

/// " FROM INFORMATION_SCHEMA.COLUMNS WHERE ...": the rows that describe the side's table columns.
std::string ColumnsOfTable(const TSide& side) {
  TConnection& connection = *side.Connection;
  return " FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = '" +
         connection.EscapeString(connection.SchemaOrCurrent(side.Schema)) + "' AND TABLE_NAME = '" +
         connection.EscapeString(side.Table) + "'";
}

/// The character set each of the side's columns stores its text in, in the side's column
/// order; empty for a query's columns and columns without text.
std::vector<std::string> StoredCharsets(const TSide& side) {
  std::vector<std::string> charsets(side.Columns.size());
  if (side.Table.empty()) return charsets;
  TQuery query(*side.Connection);
  query.Open("SELECT COLUMN_NAME, IFNULL(CHARACTER_SET_NAME, '')" + ColumnsOfTable(side),
             TQueryProtocol::Text);
  while (query.Next()) {
    for (std::size_t i = 0; i < side.Columns.size(); ++i) {
      if (SameText(side.Columns[i], std::string(query.Value(0)))) {
        charsets[i] = std::string(query.Value(1));
      }
    }
  }
  query.Close();
  return charsets;
}

std::string SelectList(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : ",") + QuoteSqlName(name);
  return text;
}

std::string RowTextOf(const std::vector<TColumnCompare>& plan, bool source) {
  std::string parts;
  for (const auto& column : plan) {
    if (!column.Compared()) continue;
    parts += (parts.empty() ? "" : ",',',") + (source ? column.SourcePart : column.TargetPart);
  }
  return parts.empty() ? "" : "CONCAT(" + parts + ")";
}

TTally Tally(const TSide& side, const TRange& range) {
  const std::string condition = RangeCondition(side, range);
  TQuery query(*side.Connection);
  query.Open("SELECT COUNT(*)" +
                 (side.RowText.empty() ? std::string() : ", SUM(CRC32(" + side.RowText + "))") +
                 " FROM " + side.From + (condition.empty() ? "" : " WHERE " + condition),
             TQueryProtocol::Text);
  TTally tally;
  if (query.Next()) {
    tally.Count = StrToInt(query.Value(0));
    if (query.FieldCount() > 1 && !query.IsNull(1)) tally.Sum = std::string(query.Value(1));
  }
  query.Close();
  return tally;
}

std::string BoundText(const TKeySql& key, const std::vector<std::string>& literals) {
  return KeyValueText(key, literals);
}

/// The text that tells a row's key apart, the same on both sides for equal keys: the key
/// columns' compared values where they are compared, else the key's own expressions.
std::string KeyMatch(const TSide& side, const std::vector<TColumnCompare>& plan, bool source) {
  std::string parts;
  for (std::size_t k = 0; k < side.Key.Names.size(); ++k) {
    std::size_t i = 0;
    while (i < side.Columns.size() && !SameText(side.Columns[i], side.Key.Names[k])) ++i;
    const bool compared = i < plan.size() && plan[i].Compared();
    const std::string part = !compared ? "HEX(" + side.Key.Expressions[k] + ")"
                             : source  ? plan[i].SourcePart
                                       : plan[i].TargetPart;
    parts += (parts.empty() ? "" : ",',',") + part;
  }
  return "CONCAT(" + parts + ")";
}

/// A table's column definitions in order, one text each: name, type, character set,
/// collation and nullability, which decide how CHECKSUM TABLE reads a row.
std::vector<std::string> ColumnDefinitions(const TSide& side) {
  TQuery query(*side.Connection);
  query.Open(
      "SELECT COLUMN_NAME, COLUMN_TYPE, IFNULL(CHARACTER_SET_NAME, ''), IFNULL(COLLATION_NAME, "
      "''), IS_NULLABLE" +
          ColumnsOfTable(side) + " ORDER BY ORDINAL_POSITION",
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
                                  const std::vector<TColumnCompare>& plan) {
  if (source.Table.empty()) return "the source is a query";
  for (const auto& column : plan) {
    if (!column.Compared()) return "not every column is checksummed";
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

/// Both sides' tallies, on their two connections at once (one after the other where both
/// sides share a connection).
template <class TTallyOf>
TComparison TallyBoth(const TSide& source, const TSide& target, TTallyOf tally) {
  TComparison result;
  if (source.Connection == target.Connection) {
    result.Source = tally(source);
    result.Target = tally(target);
    return result;
  }
  auto sourceTally = std::async(std::launch::async, [&] { return tally(source); });
  try {
    result.Target = tally(target);
  } catch (...) {
    sourceTally.wait();
    throw;
  }
  result.Source = sourceTally.get();
  return result;
}

}  // namespace

TCompareSession::TCompareSession(TConnection& connection)
    : connection_(connection),
      savedZone_(connection.QueryScalar("SELECT @@session.time_zone")),
      savedMode_(connection.QueryScalar("SELECT @@session.sql_mode")) {
  connection_.ExecSQL("SET SESSION time_zone = '+00:00', sql_mode = ''");
}

TCompareSession::~TCompareSession() {
  try {
    connection_.ExecSQL("SET SESSION time_zone = '" + connection_.EscapeString(savedZone_) +
                        "', sql_mode = '" + connection_.EscapeString(savedMode_) + "'");
  } catch (const std::exception&) {
    // A session that is gone has no settings left to restore.
  }
}

std::vector<TColumnCompare> PlanColumns(const TSide& source, const TSide& target,
                                        const TDestOptions& dest) {
  const auto sourceFields = DescribeColumns(
      *source.Connection, "SELECT " + SelectList(source.Columns) + " FROM " + source.From);
  const auto targetFields = DescribeColumns(
      *target.Connection, "SELECT " + SelectList(target.Columns) + " FROM " + target.From);
  const std::vector<std::string> sourceCharsets = StoredCharsets(source);
  const std::vector<std::string> targetCharsets = StoredCharsets(target);
  std::vector<TColumnCompare> plan;
  for (std::size_t i = 0; i < source.Columns.size(); ++i) {
    const bool sameCharset = i < targetCharsets.size() && !sourceCharsets[i].empty() &&
                             SameText(sourceCharsets[i], targetCharsets[i]);
    const std::string format = Trim(dest.GetFieldFormat(static_cast<int>(i)));
    const std::string nullIf = dest.GetFieldNullIf(static_cast<int>(i));
    if (!format.empty()) {
      plan.push_back(CountOnly("converted", "by its format '" + format + "'"));
    } else if (!nullIf.empty()) {
      plan.push_back(CountOnly("converted", "by its null-if text '" + nullIf + "'"));
    } else if (i >= sourceFields.size() || i >= targetFields.size()) {
      plan.push_back(CountOnly("types differ", "not described by the server"));
    } else if (SameDefinition(sourceFields[i], targetFields[i])) {
      plan.push_back(SameType(QuoteSqlName(source.Columns[i]), QuoteSqlName(target.Columns[i]),
                              sourceFields[i], sameCharset));
    } else {
      plan.push_back(ByValue(QuoteSqlName(source.Columns[i]), sourceFields[i],
                             QuoteSqlName(target.Columns[i]), targetFields[i], sameCharset));
    }
  }
  return plan;
}

void SetRowTexts(TSide& source, TSide& target, const std::vector<TColumnCompare>& plan) {
  source.RowText = RowTextOf(plan, true);
  target.RowText = RowTextOf(plan, false);
}

TKeySql SideKey(const TSide& side, const std::vector<std::string>& names) {
  if (names.empty()) return {};
  return MakeKeySql(names, DescribeColumns(*side.Connection,
                                           "SELECT " + SelectList(names) + " FROM " + side.From));
}

std::string RangeCondition(const TSide& side, const TRange& range) {
  std::string text;
  if (!range.Low.empty()) text = KeyCompare(side.Key, range.LowInclusive ? ">=" : ">", range.Low);
  if (!range.High.empty()) {
    text += (text.empty() ? "" : " AND ") +
            KeyCompare(side.Key, range.HighInclusive ? "<=" : "<", range.High);
  }
  return text;
}

std::string RangeText(const TKeySql& key, const TRange& range) {
  const std::string low =
      range.Low.empty() ? "the first key"
                        : BoundText(key, range.Low) + (range.LowInclusive ? "" : " (excluded)");
  const std::string high =
      range.High.empty() ? "the last key"
                         : (range.HighInclusive ? "" : "before ") + BoundText(key, range.High);
  return KeyTuple(key.Names) + " from " + low + " to " + high;
}

TComparison CompareRange(const TSide& source, const TSide& target, const TRange& range) {
  return TallyBoth(source, target, [&range](const TSide& side) { return Tally(side, range); });
}

std::vector<std::string> KeyAt(const TSide& side, const TRange& range, long long offset,
                               bool descending) {
  const std::string condition = RangeCondition(side, range);
  return FirstRowLiterals(*side.Connection, "SELECT " + KeySelect(side.Key) + " FROM " + side.From +
                                                (condition.empty() ? "" : " WHERE " + condition) +
                                                " ORDER BY " + KeyOrder(side.Key, descending) +
                                                " LIMIT 1 OFFSET " + std::to_string(offset));
}

TRange NarrowDown(const TSide& source, const TSide& target, TRange range, TComparison found) {
  for (int split = 0; split < kMaxSplits && found.Source.Count > 1; ++split) {
    const std::vector<std::string> middle = KeyAt(source, range, found.Source.Count / 2);
    if (middle.empty()) break;
    const auto [low, high] = SplitRange(range, middle);
    if (TComparison half = CompareRange(source, target, low); half.Differs()) {
      range = low;
      found = half;
    } else if (half = CompareRange(source, target, high); half.Differs()) {
      range = high;
      found = half;
    } else {
      break;
    }
  }
  return range;
}

TTally RestOf(const TTally& whole, const TTally& part) {
  TTally rest;
  rest.Count = whole.Count - part.Count;
  if (rest.Count > 0 && !whole.Sum.empty()) {
    rest.Sum =
        std::to_string(std::stoll(whole.Sum) - (part.Sum.empty() ? 0 : std::stoll(part.Sum)));
  }
  return rest;
}

std::vector<TRowDigest> RowDigests(const TSide& side, const std::vector<TColumnCompare>& plan,
                                   bool source, const TRange& range) {
  const std::string condition = RangeCondition(side, range);
  TQuery query(*side.Connection);
  query.Open("SELECT " + KeySelect(side.Key) + ", " + KeyMatch(side, plan, source) + ", " +
                 (side.RowText.empty() ? std::string("''") : "MD5(" + side.RowText + ")") +
                 " FROM " + side.From + (condition.empty() ? "" : " WHERE " + condition) +
                 " ORDER BY " + KeyOrder(side.Key),
             TQueryProtocol::Text);
  const std::size_t keys = side.Key.Names.size();
  std::vector<TRowDigest> rows;
  while (query.Next()) {
    TRowDigest row;
    for (std::size_t k = 0; k < keys; ++k) {
      row.Key.push_back(
          SqlLiteral(*side.Connection, query.Fields()[k], query.Value(static_cast<int>(k))));
    }
    row.Match = std::string(query.Value(static_cast<int>(keys)));
    row.Digest = std::string(query.Value(static_cast<int>(keys) + 1));
    rows.push_back(std::move(row));
  }
  query.Close();
  return rows;
}

std::pair<TRange, TRange> SplitRange(const TRange& range, const std::vector<std::string>& key) {
  TRange low = range;
  low.High = key;
  low.HighInclusive = false;
  TRange high = range;
  high.Low = key;
  high.LowInclusive = true;
  return {low, high};
}

bool ChecksumTablesMatch(const TSide& source, const TSide& target,
                         const std::vector<TColumnCompare>& plan, TComparison& found,
                         std::string& note) {
  try {
    note = ChecksumTableObstacle(source, target, plan);
    if (!note.empty()) return false;
    found = TallyBoth(source, target, TableTally);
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

}  // namespace ferrox

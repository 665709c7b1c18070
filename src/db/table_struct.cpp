/*
 * Keeps the copy's view of a table's columns and infers field types, date formats and numeric
 * columns from a sample of rows. Clear resets the description, and the date parser is made lazily
 * through the creator for DBType, then replaced only when SetDBType is given a different name.
 * Each ReadSourceSample method maps a column name to its position with CheckedIndex. It then runs
 * the column tests, built on EveryValue and CharacterCount, together with the parser's date
 * detection.
 */
#include "db/table_struct.h"

#include <strings.h>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>

#include "db/db_utils.h"
#include "parsing/date_format_parser.h"
#include "parsing/mysql_date_format_parser.h"
#include "platform/error.h"
#include "platform/locale_info.h"

namespace ferrox {

namespace {

std::string Upper(std::string_view text) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return upper;
}

std::unique_ptr<TDateFormatParser> DefaultDateParser(const std::string& dbType) {
  // An empty name skips normalization, and only a name that normalizes exactly to "Mysql" gets the
  // MySQL parser.
  if (!dbType.empty() && NormalizeDBTypeName(dbType) == "Mysql") {
    return std::make_unique<TMysqlDateFormatParser>();
  }
  return std::make_unique<TDateFormatParser>();
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

size_t SkipDigits(std::string_view text, size_t pos) {
  while (pos < text.size() && IsDigit(text[pos])) ++pos;
  return pos;
}

/// Sign, digits, decimal point, digits, optional exponent. The mantissa needs a digit; with
/// fractionNeedsDigit a point must be followed by one ("12." is not taken).
bool IsDecimalNumber(std::string_view text, bool fractionNeedsDigit) {
  size_t pos = 0;
  // Traced cases: "-1.5e3" and ".5" pass, since a fraction digit counts for the mantissa. "."
  // fails for lack of digits, and "1e" fails because the exponent needs a digit.
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
  const size_t intEnd = SkipDigits(text, pos);
  bool digits = intEnd > pos;
  pos = intEnd;
  if (pos < text.size() && text[pos] == '.') {
    const size_t fracEnd = SkipDigits(text, pos + 1);
    if (fractionNeedsDigit && fracEnd == pos + 1) return false;
    digits = digits || fracEnd > pos + 1;
    pos = fracEnd;
  }
  if (!digits) return false;
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    const size_t expEnd = SkipDigits(text, pos);
    if (expEnd == pos) return false;
    pos = expEnd;
  }
  return pos == text.size();
}

template <class Int>
bool IsInteger(std::string_view text) {
  // std::from_chars rejects a leading '+', so one is stripped here; a second one, as in "++5", is
  // refused. A '-' is left for from_chars to read.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return false;
  Int value{};
  // An overflow gives an error, so "3000000000" fails for int32_t but passes for int64_t. Trailing
  // text such as "12a" fails the end check.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

bool IsLocaleFloat(std::string_view text) {
  const std::string& separator = CurrentLocale().DecimalSeparator;
  // With a "," separator, "1,5" becomes "1.5" and passes, while any text holding a '.' is refused
  // outright. With a "." or empty separator the text is tested as it is.
  if (separator.empty() || separator == ".") return IsDecimalNumber(text, false);
  std::string plain(text);
  if (plain.find('.') != std::string::npos) return false;
  for (size_t pos = plain.find(separator); pos != std::string::npos;
       pos = plain.find(separator, pos + 1)) {
    plain.replace(pos, separator.size(), ".");
  }
  return IsDecimalNumber(plain, false);
}

size_t CharacterCount(std::string_view text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so a two-byte "é" counts
    // once.
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

/// Whether every usable value of the column passes the test (false when none is left).
template <class Test>
bool EveryValue(const TSampleRowList& rows, size_t column, Test test) {
  // The first row decides whether the column exists; later rows too short for it are skipped
  // rather than failing the test.
  if (rows.empty() || column >= rows.front().size()) return false;
  bool any = false;
  for (const auto& row : rows) {
    if (column >= row.size()) continue;
    const std::string& value = row[column];
    // "N/A" is matched in any ASCII case, so "n/a" is skipped too.
    if (value.empty() || Upper(value) == "N/A") continue;
    if (!test(value)) return false;
    any = true;
  }
  return any;
}

}  // namespace

bool TNameLess::operator()(const std::string& a, const std::string& b) const {
  // Names that differ only in ASCII case are the same key in TFieldTypeMap.
  return strcasecmp(a.c_str(), b.c_str()) < 0;
}

TTableStruct::TTableStruct() : parserCreator_(DefaultDateParser) { Clear(); }

TTableStruct::~TTableStruct() = default;

void TTableStruct::Clear() {
  Schema.clear();
  TableName.clear();
  KeyField.clear();
  WriteMode = "Replace";
  DateFormats.Clear();
  NullValues.Clear();
  NumericFields.clear();
  AllFieldNames.clear();
  DBFieldTypes.Clear();
  FieldTypes.clear();
  FieldNames.clear();
}

void TTableStruct::SetDBType(const std::string& name) {
  // Keeping the parser for an unchanged name preserves whatever it has learned. The dateParser_
  // check still lets the first call build one.
  if (name == DBType && dateParser_) return;
  DBType = name;
  dateParser_ = parserCreator_(name);
}

TDateFormatParser& TTableStruct::DateParser() {
  if (!dateParser_) dateParser_ = parserCreator_(DBType);
  return *dateParser_;
}

TNameValueList TTableStruct::GetFieldTypeNames() const {
  TNameValueList names;
  for (const auto& column : FieldNames) names.Set(column, FieldTypeName(FieldTypeOf(column)));
  return names;
}

TFieldType TTableStruct::FieldTypeOf(const std::string& column) const {
  const auto found = FieldTypes.find(column);
  return found == FieldTypes.end() ? TFieldType::ftUnknown : found->second;
}

bool TTableStruct::IsDateTimeField(const std::string& column) const {
  return IsDateTimeType(FieldTypeOf(column));
}

bool TTableStruct::HasAutoDetectDateFormats() const {
  return std::any_of(DateFormats.Items().begin(), DateFormats.Items().end(),
                     [](const auto& item) { return SameText(item.second, "auto detect"); });
}

bool TTableStruct::IsNumericColumn(const TSampleRowList& rows, size_t column) {
  return EveryValue(rows, column, [](const std::string& v) { return IsDecimalNumber(v, true); });
}

bool TTableStruct::IsIntegerColumn(const TSampleRowList& rows, size_t column) {
  return EveryValue(rows, column, [](const std::string& v) { return IsInteger<int32_t>(v); });
}

bool TTableStruct::IsFloatColumn(const TSampleRowList& rows, size_t column) {
  return EveryValue(rows, column,
                    [](const std::string& v) { return IsLocaleFloat(v) || IsInteger<int64_t>(v); });
}

bool TTableStruct::IsLongTextColumn(const TSampleRowList& rows, size_t column) {
  if (rows.empty() || column >= rows.front().size()) return false;
  return std::any_of(rows.begin(), rows.end(), [column](const auto& row) {
    return column < row.size() && CharacterCount(row[column]) >= 256;
  });
}

size_t TTableStruct::CheckedIndex(const std::string& operation, const std::string& column,
                                  const TSampleRowList& rows) const {
  const auto found = std::find(FieldNames.begin(), FieldNames.end(), column);
  // A name missing from FieldNames gives FieldNames.size(), which ReadSourceSample treats as a
  // column that does not take part.
  const size_t index = static_cast<size_t>(found - FieldNames.begin());
  // An empty sample (a source without rows) has nothing to check against or detect from.
  if (found != FieldNames.end() && !rows.empty() && index >= rows.front().size()) {
    throw Error("TTableStruct." + operation + ", FieldName: " + column +
                " FieldIndex: " + std::to_string(index) + " > " +
                " Source Column Count: " + std::to_string(rows.front().size()) + " - 1");
  }
  return index;
}

std::string TTableStruct::DetectDateFormat(const TSampleRowList& rows, size_t column) {
  const std::string format = DateParser().DetectFromSampleForFile(rows, column);
  const std::string upper = Upper(format);
  if (upper == Upper(TDateFormatParser::kFileCannotDetect) ||
      upper.find("EXCEL") != std::string::npos || format == "yyyymm" || format == "yymmdd") {
    return "";
  }
  return format;
}

void TTableStruct::ReadSourceSample(const TSampleRowList& rows) {
  // Iterates a copy, because DateFormats.Set inside the loop changes the list being read.
  for (const auto& [column, format] : std::vector(DateFormats.Items())) {
    if (!SameText(format, "auto detect")) continue;
    const size_t index = CheckedIndex("ReadSourceSample", column, rows);
    // A column that does not take part is never written, so there is nothing to detect.
    if (index >= FieldNames.size()) continue;
    DateFormats.Set(column, DateParser().DetectFromSample(rows, index));
  }
}

void TTableStruct::ReadSourceSampleForToFile(const TSampleRowList& rows) {
  // Both lists are cleared so that results from an earlier sample do not linger.
  DateFormats.Clear();
  NumericFields.clear();
  for (const auto& column : FieldNames) {
    const size_t index = CheckedIndex("ReadSourceSampleForToFile", column, rows);
    const std::string format = DetectDateFormat(rows, index);
    // A column that reads as dates is never also listed in NumericFields.
    if (!format.empty()) {
      DateFormats.Set(column, DateParser().ToDatabaseFormat(format));
    } else if (IsNumericColumn(rows, index)) {
      NumericFields.push_back(column);
    }
  }
}

void TTableStruct::ReadSourceSampleForFieldTypes(const TSampleRowList& rows) {
  // If CheckedIndex throws partway, every column still holds ftString rather than a type left over
  // from before.
  for (const auto& column : FieldNames) FieldTypes[column] = TFieldType::ftString;
  for (const auto& column : FieldNames) {
    const size_t index = CheckedIndex("ReadSourceSampleForFieldTypes", column, rows);
    TFieldType type = TFieldType::ftString;
    // The tests run in priority order. A value of 256 characters or more wins over dates, and
    // integer is tried before float, so "42" becomes ftInteger. A value such as "3000000000" fails
    // the int32_t test and falls to ftFloat through the int64_t check.
    if (IsLongTextColumn(rows, index)) {
      type = TFieldType::ftMemo;
    } else if (const std::string format = DetectDateFormat(rows, index); !format.empty()) {
      type =
          format.find("ff") != std::string::npos ? TFieldType::ftTimeStamp : TFieldType::ftDateTime;
    } else if (IsIntegerColumn(rows, index)) {
      type = TFieldType::ftInteger;
    } else if (IsFloatColumn(rows, index)) {
      type = TFieldType::ftFloat;
    }
    FieldTypes[column] = type;
  }
}

}  // namespace ferrox

/*
 * Turns a table structure into write statements (insert, update, upsert, truncate, delete) and
 * turns each source value into the text that a statement, a bound parameter or a LOAD DATA field
 * needs. Prepare must run first: it builds one column per field name, gives each a unique
 * parameter name, classifies it, and builds its value text around the parameter reference.
 * LiteralOf is where a value is judged (NULL, hexadecimal bytes, bare number or quoted text).
 * AppendLiteral, AppendLoadField and BoundValue only spell that result for their target. Several
 * results are views into scratch members, so each stays valid only until the next call on the same
 * object.
 */
#include "db/sql_creator.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "base/text.h"
#include "db/db_helper.h"
#include "db/db_utils.h"
#include "db/source_null.h"
#include "log/log.h"
#include "parsing/date_format_parser.h"
#include "platform/error.h"

namespace ferrox {
namespace {

// A function format holding this text gets the parameter reference put in its place instead of
// being wrapped in the string-to-date call.
constexpr std::string_view kParamNameMarker = "ParamName";

bool IsIdentifierChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

std::string LowerTrimmed(std::string_view text) { return LowerCase(Trim(text)); }

/// Function formats the server reads on its own from its ISO text: a value in them goes as it
/// is, so fractions, zero dates and long or negative times are not cut by a conversion call.
bool IsServerIsoFormat(std::string_view format) {
  static constexpr std::string_view kIso[] = {
      "%Y-%m-%d %H:%i:%s", "%Y-%m-%d %H:%i:%s.%f",
      "%Y-%m-%dT%H:%i:%s", "%Y-%m-%dT%H:%i:%s.%f",
      "%Y-%m-%d",          "%H:%i:%s",
      "%H:%i:%s.%f",       "%Y-%m-%d %H:%i",
  };
  return std::find(std::begin(kIso), std::end(kIso), format) != std::end(kIso);
}

// Gives 0 to 15 for a hexadecimal digit in either case and -1 for anything else, which is how
// IsHexText rejects text.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Expects text already trimmed and lowercased; the empty text counts as NULL, so a blank numeric
// field is written as null.
bool IsNumericNullMarker(std::string_view lower) {
  return lower.empty() || lower == "null" || lower == "n/a" || lower == "na" || lower == "nan" ||
         lower == "-" || lower == "--";
}

/// Appends the text with every byte for which escape gives a text replaced by it.
template <class TEscape>
void AppendEscaped(std::string& out, std::string_view text, TEscape escape) {
  // Runs without a replacement go out in one append, so "ab'c" with a quote escape takes three
  // appends: "ab", the escape, "c".
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char* replacement = escape(text[i]);
    if (!replacement) continue;
    out.append(text.data() + start, i - start);
    out += replacement;
    start = i + 1;
  }
  out.append(text.data() + start, text.size() - start);
}

/// Where the first byte at or after from is that LOAD DATA must read escaped (NUL, tab, line
/// feed, carriage return, backslash); text.size() when none is. Most values hold none, so
/// sixteen bytes are looked at a time where the processor allows.
size_t NextLoadSpecial(std::string_view text, size_t from) {
#ifdef __SSE2__
  const __m128i nul = _mm_setzero_si128();
  const __m128i tab = _mm_set1_epi8('\t');
  const __m128i lineFeed = _mm_set1_epi8('\n');
  const __m128i carriageReturn = _mm_set1_epi8('\r');
  const __m128i backslash = _mm_set1_epi8('\\');
  // Only whole sixteen-byte blocks are loaded, so no read passes the end of the text. The tail, or
  // the whole text without SSE2, goes to the byte loop below.
  for (; from + 16 <= text.size(); from += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
    const __m128i hits = _mm_or_si128(
        _mm_or_si128(_mm_cmpeq_epi8(block, nul), _mm_cmpeq_epi8(block, tab)),
        _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(block, lineFeed), _mm_cmpeq_epi8(block, carriageReturn)),
            _mm_cmpeq_epi8(block, backslash)));
    // Each set byte of hits marks a special; the lowest set bit of the movemask is the index of
    // the first one within the block.
    if (const int mask = _mm_movemask_epi8(hits); mask != 0) {
      return from + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
  }
#endif
  for (; from < text.size(); ++from) {
    switch (text[from]) {
      case '\0':
      case '\t':
      case '\n':
      case '\r':
      case '\\':
        return from;
      default:
        break;
    }
  }
  return text.size();
}

/// Appends text as LOAD DATA reads it with its default FIELDS ESCAPED BY '\\': tab and line feed
/// would end the field or the row, the others would be read as something else.
void AppendLoadEscaped(std::string& out, std::string_view text) {
  size_t start = 0;
  // Each step copies the plain run before the special byte, writes its two-character escape, then
  // searches again from the byte after it.
  for (size_t at = NextLoadSpecial(text, 0); at < text.size(); at = NextLoadSpecial(text, start)) {
    out.append(text.data() + start, at - start);
    switch (text[at]) {
      case '\0':
        out += "\\0";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      // Only a backslash is left here, since NextLoadSpecial stops at just these five bytes.
      default:
        out += "\\\\";
        break;
    }
    start = at + 1;
  }
  out.append(text.data() + start, text.size() - start);
}

}  // namespace

bool IsHexText(std::string_view text) {
  // Empty text passes, so a caller that must not take empty text as bytes checks for it, as
  // LiteralOf does.
  if (text.size() % 2 != 0) return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return HexDigit(c) >= 0; });
}

// Expects text that passed IsHexText: a bad digit's -1 would go into the sum, and an odd last
// character is ignored.
std::string DecodeHex(std::string_view text) {
  std::string bytes(text.size() / 2, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<char>(HexDigit(text[2 * i]) * 16 + HexDigit(text[2 * i + 1]));
  }
  return bytes;
}

// Succeeds only for a number beyond float's largest magnitude that still rounds to a finite float.
// For example, 3.4028235e38 is just above that largest value, rounds down to it, and is written
// back as 3.4028234663852886e+38.
bool FitFloatText(std::string_view text, std::string& fitted) {
  if (!IsPlainNumberText(text)) return false;
  // strtod needs a NUL-terminated string, which a string_view does not promise.
  const std::string copy(text);
  const double value = std::strtod(copy.c_str(), nullptr);
  if (std::fabs(value) <= std::numeric_limits<float>::max()) return false;
  const float single = static_cast<float>(value);
  if (std::isinf(single)) return false;
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.17g", static_cast<double>(single));
  fitted = buffer;
  return true;
}

// Accepts an optional sign, digits with at most one point and at least one digit in all, and an
// optional exponent with at least one digit, with nothing around them. "-.5e+3" passes; "1e", "."
// and " 1" fail.
bool IsPlainNumberText(std::string_view text) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  size_t digits = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    size_t exponent = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++exponent;
    if (exponent == 0) return false;
  }
  return i == text.size();
}

TSqlCreator::TSqlCreator() = default;
TSqlCreator::~TSqlCreator() = default;

void TSqlCreator::SetTableStruct(TTableStruct* tableStruct) {
  tableStruct_ = tableStruct;
  // The helper is reset first, so a null structure leaves none and Helper() then throws.
  helper_.reset();
  if (!tableStruct_) return;
  const std::string type = NormalizeDBTypeName(tableStruct_->DBType);
  const std::string className = DBClassName(type.empty() ? "Mysql" : type, "DBHelper");
  if (TRttiUtil::IsRegistered(className)) {
    helper_ = TRttiUtil::CreateObjectAs<TDBHelper>(className);
  } else if (type.empty() || type == "Mysql") {
    helper_ = std::make_unique<TMysqlDBHelper>();
  } else {
    helper_ = TRttiUtil::CreateObjectAs<TDBHelper>(className);  // raises the registry's error
  }
  // dynamic_cast also matches types derived from TMysqlDBHelper, so their literals are escaped by
  // AppendQuoted's own table as well.
  mysqlEscaping_ = dynamic_cast<TMysqlDBHelper*>(helper_.get()) != nullptr;
}

TTableStruct& TSqlCreator::Struct() const {
  if (!tableStruct_) throw Error("TSqlCreator: no table structure set");
  return *tableStruct_;
}

TDBHelper& TSqlCreator::Helper() const {
  if (!helper_) throw Error("TSqlCreator: no table structure set");
  return *helper_;
}

// The order matters: value texts are built from each column's parameter name and class, so both
// are set before BuildValueTexts.
void TSqlCreator::Prepare() {
  columns_.clear();
  for (const auto& name : Struct().FieldNames) {
    TSqlColumn column;
    column.Name = name;
    if (Struct().NullValues.Contains(name)) {
      column.HasNullText = true;
      column.NullText = Struct().NullValues.Get(name);
    }
    columns_.push_back(std::move(column));
  }
  BuildParamNames();
  ClassifyColumns();
  BuildValueTexts();
}

void TSqlCreator::BuildParamNames() {
  static constexpr std::string_view kReplaced = ".-:\"\\?|`~!@#$%^&*()[]<>'";
  std::vector<std::string> taken;
  for (auto& column : columns_) {
    std::string name;
    for (char c : column.Name) {
      if (c == '\n' || c == '\r') continue;
      name += (c == ' ' || kReplaced.find(c) != std::string_view::npos) ? '_' : c;
    }
    // Everything from the first slash on is dropped.
    if (const size_t slash = name.find('/'); slash != std::string::npos) name.resize(slash);
    name = "p_" + name;
    // The base is cut to 28 characters so that, with "_0" added, a name holds at most 30.
    if (name.size() > 28) name.resize(28);
    name += "_0";
    // A short taken name just gains "_1", so "p_a_0" turns into "p_a_0_1". A longer one is cut to
    // 26 characters and counted up: the first clash adds "_1", and the next finds "_1" past 26 and
    // writes "_2".
    while (std::find(taken.begin(), taken.end(), name) != taken.end()) {
      if (name.size() <= 26) {
        name += "_1";
        continue;
      }
      const std::string rest = name.substr(26);
      name.resize(26);
      long long number = -1;
      if (rest.size() > 1 && rest[0] == '_') number = StrToIntDef(rest.substr(1), -1);
      name += number >= 0 ? "_" + std::to_string(number + 1) : "_1";
    }
    taken.push_back(name);
    column.ParamName = name;
  }
}

void TSqlCreator::ClassifyColumns() {
  hasBlob_ = false;
  hasBinaryBlob_ = false;
  TTableStruct& structure = Struct();
  for (auto& column : columns_) {
    column.Class = TColumnClass::Text;
    column.Type = structure.FieldTypeOf(column.Name);
    // Without field types only the class is chosen: a date format wins over the numeric name list,
    // and numericFromTypes_ replaces the structure's list once it holds names. The continue skips
    // the type-based flags.
    if (structure.FieldTypes.empty()) {
      const auto& numeric = numericFromTypes_.empty() ? structure.NumericFields : numericFromTypes_;
      const bool isNumeric = std::any_of(numeric.begin(), numeric.end(), [&](const auto& name) {
        return SameText(name, column.Name);
      });
      if (structure.DateFormats.Contains(column.Name)) {
        column.Class = TColumnClass::DateTime;
      } else if (isNumeric) {
        column.Class = TColumnClass::Numeric;
      }
      continue;
    }
    using enum TFieldType;
    if (IsDateTimeType(column.Type)) {
      column.Class = TColumnClass::DateTime;
    } else if (IsNumericType(column.Type)) {
      column.Class = TColumnClass::Numeric;
    } else if (IsBlobType(column.Type)) {
      column.Class = TColumnClass::Blob;
      hasBlob_ = true;
      if (IsBinaryBlobType(column.Type)) hasBinaryBlob_ = true;
    }
    column.Boolean = column.Type == ftBoolean;
    column.Binary = column.Type == ftBytes || IsBinaryBlobType(column.Type);
  }
  // Once SetHexInput has run, its list decides per position, and positions past its end get false;
  // before that, binary columns alone read hexadecimal.
  for (size_t i = 0; i < columns_.size(); ++i) {
    columns_[i].HexInput =
        hexInputKnown_ ? i < hexInput_.size() && hexInput_[i] : columns_[i].Binary;
  }
}

void TSqlCreator::SetHexInput(const std::vector<bool>& hexInput) {
  // Applied to the columns by the next Prepare, which every statement is built after.
  hexInput_ = hexInput;
  hexInputKnown_ = true;
}

std::string_view TSqlCreator::InputText(int position, std::string_view value) {
  const TSqlColumn& column = Column(position);
  // Every other case returns the caller's own view unchanged, so a source NULL keeps the address
  // that IsSourceNull compares.
  if (!column.HexInput || column.Binary || IsSourceNull(value) || !IsHexText(value)) return value;
  // The decoded bytes live in scratchDecoded_ and are replaced by the next decoding call.
  scratchDecoded_ = DecodeHex(value);
  return scratchDecoded_;
}

std::string TSqlCreator::ValueChange(int position, std::string_view value) {
  const TSqlColumn& column = Column(position);
  // An empty result means no change is reported: no fit check, a NULL, or a date that is converted
  // by a function or is a null date.
  if (!column.Fit.Checks() || IsNullMarker(position, value)) return "";
  if (column.Class == TColumnClass::DateTime &&
      (!column.PlainDate || IsNullDate(position, value))) {
    return "";
  }
  if (column.Binary) {
    // Bytes spelled in hexadecimal are fitted as the bytes they stand for; any other text is
    // fitted as its own bytes.
    if (!column.HexInput || !IsHexText(value)) return column.Fit.Change(value);
    return column.Fit.Change(DecodeHex(value));
  }
  return column.Fit.Change(InputText(position, value));
}

void TSqlCreator::BuildValueTexts() {
  TTableStruct& structure = Struct();
  for (auto& column : columns_) {
    const std::string reference = ":" + column.ParamName;
    const std::string dbType = structure.DBFieldTypes.Get(column.Name);
    // These are cleared for every column so a second Prepare does not keep a number format or date
    // form detected under the previous structure.
    column.NumberFormatKnown = false;
    column.PlainDate = false;
    column.DateFormat.clear();
    if (column.Class == TColumnClass::Blob) {
      column.ValueText =
          dbType.empty() ? reference : Helper().GetBlobParamRef(column.ParamName, dbType);
    } else if (column.Class == TColumnClass::DateTime && Helper().HasStringToDateFunction()) {
      column.DateFormat = structure.DateFormats.Get(column.Name);
      // Without field types, the date format is converted as for a full date and time.
      const TFieldType type = structure.FieldTypes.empty() ? TFieldType::ftDateTime : column.Type;
      const std::string format =
          Trim(structure.DateParser().ToFunctionFormat(column.DateFormat, type));
      // Formats the server reads itself, empty ones and "auto detect" send the value through the
      // plain parameter reference.
      if (format.empty() || SameText(format, "auto detect") || IsServerIsoFormat(format)) {
        column.PlainDate = true;
        column.ValueText =
            dbType.empty() ? reference : Helper().GetParamRef(column.ParamName, dbType);
      } else if (const size_t at = format.find(kParamNameMarker); at != std::string::npos) {
        column.ValueText = format;
        column.ValueText.replace(at, kParamNameMarker.size(), reference);
      } else {
        column.ValueText =
            Helper().GetStringToDateFunction(type) + "(" + reference + ",'" + format + "')";
      }
    } else {
      if (column.Class == TColumnClass::DateTime) column.PlainDate = true;
      column.ValueText =
          dbType.empty() ? reference : Helper().GetParamRef(column.ParamName, dbType);
    }
    // npos when a helper's reference does not contain ":" plus the parameter name; other methods
    // then write the value text as it is.
    column.ParamAt = column.ValueText.find(reference);
    // Matches any type name starting with "float" in any case, e.g. "FLOAT(7)" but not "double".
    column.SinglePrecision = LowerCase(dbType).rfind("float", 0) == 0;
    column.Fit = TValueFit(dbType);
  }
}

std::string TSqlCreator::GetWriteSql() {
  Prepare();
  // The mode is compared after lowercasing; any other mode, empty included, gives an insert.
  const std::string mode = LowerCase(Struct().WriteMode);
  if (mode == "update") return GetUpdateSql();
  if (mode == "upsert") {
    std::vector<std::string> values;
    for (const auto& column : columns_) values.push_back(column.ValueText);
    return Helper().GetUpsertSql(Struct().Schema, Struct().TableName, Struct().FieldNames, values,
                                 Struct().KeyField);
  }
  return GetInsertSql();
}

std::string TSqlCreator::QualifiedName() const {
  return Helper().GetQualifiedName(Struct().Schema, Struct().TableName);
}

// Uses the columns as the last Prepare left them; GetWriteSql prepares before calling it.
std::string TSqlCreator::GetInsertSql() const {
  std::string names, values;
  for (const auto& column : columns_) {
    if (!names.empty()) names += ",", values += ",";
    names += Helper().QuoteName(column.Name);
    values += column.ValueText;
  }
  return "insert into " + QualifiedName() + " (" + names + ") \r\n  values (" + values + ") ";
}

std::string TSqlCreator::GetUpdateSql() const {
  std::string assignments, where;
  for (const auto& column : columns_) {
    const std::string quoted = Helper().QuoteName(column.Name);
    // The last column matching the key field gives the where clause; with no match, where stays
    // empty.
    if (SameText(column.Name, Struct().KeyField)) {
      where = "where " + quoted + "=" + column.ValueText + " ";
    } else {
      assignments += quoted + "=" + column.ValueText + ",";
    }
  }
  // Drops the comma after the last assignment.
  if (!assignments.empty()) assignments.pop_back();
  return "update " + QualifiedName() + " set " + assignments + "\r\n" + where;
}

std::string TSqlCreator::GetInsertByNameSql() {
  Prepare();
  std::string names, values;
  for (const auto& column : columns_) {
    if (!names.empty()) names += ",", values += ",";
    names += Helper().QuoteName(column.Name);
    // Refers to the raw column name, not the parameter name, and skips the value texts built by
    // Prepare.
    values += ":" + column.Name;
  }
  return "insert into " + QualifiedName() + " (" + names + ") \r\n  values (" + values + ") ";
}

std::string TSqlCreator::GetTruncateSql() const { return "truncate table " + QualifiedName(); }

std::string TSqlCreator::GetDeleteSql() const { return "delete from " + QualifiedName(); }

int TSqlCreator::KeyPosition() const {
  for (size_t i = 0; i < columns_.size(); ++i) {
    if (SameText(columns_[i].Name, Struct().KeyField)) return static_cast<int>(i);
  }
  // -1 when no column matches the key field.
  return -1;
}

bool TSqlCreator::IsNullValue(int position, std::string_view value) const {
  const TSqlColumn& column = Column(position);
  // The length test comes first, so most values are ruled out without building a string.
  if (!column.HasNullText || column.NullText.size() != value.size()) return false;
  return SameText(column.NullText, std::string(value));
}

bool TSqlCreator::IsNullMarker(int position, std::string_view value) const {
  if (IsSourceNull(value) || IsNullValue(position, value)) return true;
  // Without exact nulls the texts "null" and "(null)" are NULL too, spelled exactly so.
  return !exactNulls_ && (value == "null" || value == "(null)");
}

bool TSqlCreator::TakesNullDates(int position) const {
  // Only a plain date column under exact nulls keeps values such as 1900-01-01.
  return !(exactNulls_ && Column(position).PlainDate);
}

bool TSqlCreator::IsNullDate(int position, std::string_view value) const {
  return TakesNullDates(position) && IsNullDateValue(value);
}

bool TSqlCreator::IsNullDateValue(std::string_view value) {
  static constexpr std::string_view kNullDates[] = {
      "",
      "null",
      "1899-12-31",
      "1899-12-31 00:00:00",
      "1900-01-01",
      "1900-01-01 00:00:00",
      "0000-00-00 00:00:00.0",
      "00-00-0000",
      "0/0/0 0:0:0.0",
  };
  // "N/A" matches in any case; the list below matches exactly, and LiteralOf passes it trimmed,
  // lowercased text.
  if (value.size() == 3 && SameText(std::string(value), "N/A")) return true;
  return std::find(std::begin(kNullDates), std::end(kNullDates), value) != std::end(kNullDates);
}

std::string TSqlCreator::ParseNumber(int position, std::string_view text, std::string_view target) {
  TSqlColumn& column = columns_.at(position);
  // The first value of a column picks its number format, which stays until BuildValueTexts clears
  // it; the debug line is written once per column.
  if (!column.NumberFormatKnown) {
    column.NumberFormat = numberParser_.DetectNumberFormat(text);
    column.NumberFormatKnown = true;
    GetLogger("Global").Debug("In TSqlCreator.ParseNumber, " + column.Name + " => " +
                              NumberFormatName(column.NumberFormat));
  }
  return numberParser_.ConvertNumber(text, column.NumberFormat, target);
}

TDateTimeValue TSqlCreator::ParseDate(int position, std::string_view text) {
  const std::string& name = Column(position).Name;
  std::string format = Struct().DateFormats.Get(name);
  // With no format set, the first value's detected format is stored into the shared structure, so
  // later values of that column are read with it.
  if (Trim(format).empty()) {
    format = Struct().DateParser().DetectDisplayFormat(text);
    Struct().DateFormats.Set(name, format);
  }
  return Struct().DateParser().ReadDateValue(text, format);
}

std::string TSqlCreator::FormatDateValue(int position, std::string_view value) {
  return Struct().DateParser().NormalizeDateText(value, Column(position).DateFormat);
}

void TSqlCreator::ReadSampleForFile(const TSampleRowList& rows) {
  Struct().ReadSourceSampleForToFile(rows);
}

void TSqlCreator::SetNumericFieldsFromTypes(const TFieldTypeMap& types) {
  numericFromTypes_.clear();
  for (const auto& [name, type] : types) {
    if (IsNumericType(type)) numericFromTypes_.push_back(name);
  }
}

void TSqlCreator::AppendQuoted(std::string& out, std::string_view text) const {
  out += '\'';
  // Other helpers escape with their own rules; the table below applies to MySQL helpers only.
  if (!mysqlEscaping_) {
    out += Helper().EscapeString(std::string(text));
  } else {
    // Every byte that could end the literal or be changed on the way is escaped; the rest
    // (line breaks included as \r and \n) arrives unchanged.
    AppendEscaped(out, text, [](char c) -> const char* {
      switch (c) {
        case '\0':
          return "\\0";
        case '\n':
          return "\\n";
        case '\r':
          return "\\r";
        case '\\':
          return "\\\\";
        case '\'':
          return "\\'";
        case '"':
          return "\\\"";
        case '\x1a':
          return "\\Z";
        default:
          return nullptr;
      }
    });
  }
  out += '\'';
}

TSqlCreator::TLiteral TSqlCreator::LiteralOf(int position, std::string_view value) {
  using enum TLiteral::TKind;
  TSqlColumn& column = columns_.at(position);
  // The null test runs before anything else, so a null marker is NULL in every column class.
  if (IsNullMarker(position, value)) return {WholeNull, {}};
  if (column.Binary) {
    // Bytes keep their bytes, and text its own: only bytes arrive spelled in hexadecimal.
    if (column.HexInput && !value.empty() && IsHexText(value)) return {Hex, value};
    return {Quoted, value};
  }
  // From here value may point into scratchDecoded_.
  value = InputText(position, value);
  switch (column.Class) {
    case TColumnClass::DateTime: {
      // Lowercased only where a null date is taken at all: not every value of every date.
      if (TakesNullDates(position) && IsNullDateValue(LowerTrimmed(value))) return {WholeNull, {}};
      if (column.PlainDate) return {Quoted, value};
      scratchLiteral_ = FormatDateValue(position, value);
      return {Quoted, scratchLiteral_};
    }
    case TColumnClass::Numeric: {
      // NumberFormatKnown is set by ParseNumber, so the first value of a column always goes
      // through the parser, and only later plain values skip it.
      if (column.NumberFormatKnown &&
          (column.NumberFormat == TNumberFormat::nfNormal ||
           column.NumberFormat == TNumberFormat::nfUndefined) &&
          IsPlainNumberText(value)) {
        if (column.SinglePrecision && FitFloatText(value, scratchNumber_)) {
          return {Bare, scratchNumber_};
        }
        return {Bare, value};  // what the conversion would give, without building it
      }
      const std::string inner = std::string(Trim(TextInParentheses(value)));
      // Once trimmed and lowercased, an inner text such as "n/a", "-" or empty becomes NULL
      // instead of being parsed.
      if (IsNumericNullMarker(LowerCase(inner))) return {WholeNull, {}};
      scratchLiteral_ = ParseNumber(position, inner);
      if (column.SinglePrecision && FitFloatText(scratchLiteral_, scratchNumber_)) {
        return {Bare, scratchNumber_};
      }
      return {Bare, scratchLiteral_};
    }
    default:
      break;
  }
  if (column.Boolean) {
    if (value.empty()) return {WholeNull, {}};
    const std::string number = ParseNumber(position, Trim(value));
    // Null, unlike WholeNull, writes null inside the column's value text instead of replacing it.
    if (!IsPlainNumberText(number)) return {Null, {}};
    // The parsed number is truncated toward zero, so "1.0" gives 1 and "0.7" gives 0.
    scratchLiteral_ = std::to_string(static_cast<long long>(std::stod(number)));
    return {Bare, scratchLiteral_};
  }
  // Only the null texts above stand for NULL in a text column ("NULL " is data), as with
  // bound parameters.
  return {Quoted, value};
}

// Returns true only for WholeNull, telling AppendRenderedValue that null stands for the whole
// value text.
bool TSqlCreator::AppendLiteral(std::string& out, int position, std::string_view value) {
  const TLiteral literal = LiteralOf(position, value);
  switch (literal.Kind) {
    case TLiteral::TKind::WholeNull:
      out += "null";
      return true;
    case TLiteral::TKind::Null:
      out += "null";
      return false;
    case TLiteral::TKind::Hex:
      out += "0x";
      out += literal.Text;
      return false;
    case TLiteral::TKind::Bare:
      out += literal.Text;
      return false;
    case TLiteral::TKind::Quoted:
      AppendQuoted(out, literal.Text);
      return false;
  }
  return false;
}

void TSqlCreator::AppendLoadField(std::string& out, int position, std::string_view value) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  const TLiteral literal = LiteralOf(position, value);
  switch (literal.Kind) {
    case TLiteral::TKind::WholeNull:
    case TLiteral::TKind::Null:
      // \N is how LOAD DATA reads NULL, which the text "null" would not be.
      out += "\\N";
      return;
    case TLiteral::TKind::Hex:
    case TLiteral::TKind::Bare:
      // Hex digits go as they are, because LoadColumnTarget loads a bytes column through unhex.
      out += literal.Text;
      return;
    case TLiteral::TKind::Quoted:
      break;
  }
  if (Column(position).Binary) {
    // A bytes column reads hexadecimal digits (see LoadColumnTarget): any other text is its
    // own bytes, spelled in hexadecimal here.
    for (const unsigned char byte : literal.Text) {
      // High nibble first, in upper case, so the text "AZ" goes as 415A.
      out += kHexDigits[byte >> 4];
      out += kHexDigits[byte & 0x0F];
    }
    return;
  }
  AppendLoadEscaped(out, literal.Text);
}

std::optional<std::string_view> TSqlCreator::BoundValue(int position, std::string_view value) {
  const TLiteral literal = LiteralOf(position, value);
  switch (literal.Kind) {
    case TLiteral::TKind::WholeNull:
    case TLiteral::TKind::Null:
      return std::nullopt;
    case TLiteral::TKind::Hex:
      // The decoded bytes live in scratchBound_; every returned view lasts only until the next
      // call.
      scratchBound_ = DecodeHex(literal.Text);
      return scratchBound_;
    case TLiteral::TKind::Bare:
    case TLiteral::TKind::Quoted:
      return literal.Text;
  }
  return std::nullopt;
}

std::string TSqlCreator::BoundValueText(int position) const {
  const TSqlColumn& column = Column(position);
  if (column.ParamAt == std::string::npos) return "";
  std::string text = column.ValueText;
  // Swaps the reference for a placeholder, so "str_to_date(:p_d_0,'%d.%m.%Y')" becomes
  // "str_to_date(?,'%d.%m.%Y')".
  text.replace(column.ParamAt, column.ParamName.size() + 1, "?");
  return text;
}

bool TSqlCreator::LoadColumnTarget(int position, const std::string& variable, std::string& target,
                                   std::string& assignment) const {
  const TSqlColumn& column = Column(position);
  const std::string name = Helper().QuoteName(column.Name);
  const std::string reference = ":" + column.ParamName;
  // With no reference there is nothing to load the value into.
  if (column.ParamAt == std::string::npos) return false;
  const bool plain = column.ValueText == reference;
  // A plain text column is loaded straight into itself with no assignment.
  if (plain && !column.Binary) {
    target = name;
    assignment.clear();
    return true;
  }
  // A bytes column wrapped in a function cannot also take unhex, so it is refused.
  if (column.Binary && !plain) return false;
  target = variable;
  std::string expression = column.ValueText;
  // For example, with variable @v a bytes column becomes name=unhex(@v) and a date column
  // name=str_to_date(@v,'fmt').
  expression.replace(column.ParamAt, reference.size(),
                     column.Binary ? "unhex(" + variable + ")" : variable);
  assignment = name + "=" + expression;
  return true;
}

void TSqlCreator::AppendRenderedValue(std::string& out, int position, std::string_view value) {
  const TSqlColumn& column = Column(position);
  if (column.ParamAt == std::string::npos) {
    out += column.ValueText;
    return;
  }
  // mark and ParamAt let the part written before the literal be taken out again.
  const size_t mark = out.size();
  out.append(column.ValueText, 0, column.ParamAt);
  if (AppendLiteral(out, position, value)) {
    // The literal stands for the whole value text: drop the part written before it.
    out.erase(mark, column.ParamAt);
    return;
  }
  // Resumes after ":" plus the parameter name, which is the reference's length.
  out.append(column.ValueText, column.ParamAt + column.ParamName.size() + 1);
}

std::string TSqlCreator::RenderValue(const std::string& statement, int position,
                                     std::string_view value) {
  const std::string& valueText = Column(position).ValueText;
  // The rendered value is built once and reused for every occurrence in the statement.
  scratch_.clear();
  AppendRenderedValue(scratch_, position, value);
  std::string result;
  size_t start = 0;
  for (size_t at = statement.find(valueText); at != std::string::npos;
       at = statement.find(valueText, at + 1)) {
    const size_t end = at + valueText.size();
    // ":p_a_0" must not match the start of ":p_a_0_1".
    if (end < statement.size() && IsIdentifierChar(statement[end])) continue;
    result.append(statement, start, at - start);
    result += scratch_;
    start = end;
    // The loop's at + 1 then searches from the end of the match, so replaced text is never
    // searched again.
    at = end - 1;
  }
  result.append(statement, start);
  return result;
}

}  // namespace ferrox

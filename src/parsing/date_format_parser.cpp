/*
 * Turns date texts into formats, server-ready texts and date values, using the shared detection
 * table. The tables derived from it (first entry per format, group names per entry, database
 * notation to formats and entries, the offered list) are built lazily, because they depend on the
 * virtual ToDatabaseFormat. A format passed in is resolved to the internal notation and classified
 * once as special, spreadsheet or ordinary. It is then either normalised through the virtual
 * hooks, or read by matching its entry's expression and reading each capture group by its
 * vocabulary name. The base hooks pass texts and formats through unchanged.
 */
#include "parsing/date_format_parser.h"

#include <charconv>

#include "base/text.h"
#include "parsing/date_format_detector.h"
#include "parsing/regex.h"
#include "parsing/text_util.h"

namespace ferrox {
namespace {

using namespace parsing_text;

// The capture groups the detection table is written with; the parser knows each by its text.
const std::pair<const char*, const char*> kGroupVocabulary[] = {
    {R"((\d{4}))", "YEAR_4_REG"},
    {R"((\d{2}))", "YEAR_2_REG"},
    {R"((1[0-2]|0?[0-9]))", "MONTH_D_REG"},
    {R"((1[0-2]|0[0-9]))", "MONTH_D_2_REG"},
    {R"(([^\d\s\-\\]*))", "MONTH_W_REG"},
    {R"(([1|2][0-9]|3[0-1]|0?[0-9]))", "DAY_REG"},
    {R"(([1|2][0-9]|3[0-1]|0[0-9]))", "DAY_2_REG"},
    {R"((2[0-4]|1[0-9]|0?[0-9]))", "HOUR_REG"},
    {R"(([0-5]?[0-9]))", "MINUTE_REG"},
    {R"((0?[0-9]|[1-5][0-9]))", "SECOND_REG"},
    {R"((\d{3}))", "F3_REG"},
    {R"((\d{6}))", "F6_REG"},
    {R"((\d{7}))", "F7_REG"},
    {R"((\d{9}))", "F9_REG"},
};

// Each parenthesised part of a pattern that holds no nested parentheses, in order.
std::vector<std::string> GroupTexts(std::string_view pattern) {
  // For "^(\d{4})-(1[0-2]|0[0-9])$" the result is "(\d{4})" and "(1[0-2]|0[0-9])", which are keys
  // of the vocabulary text for text.
  std::vector<std::string> groups;
  size_t open = std::string_view::npos;
  for (size_t i = 0; i < pattern.size(); ++i) {
    // A backslash skips the next character, so an escaped "\(" or "\)" neither opens nor closes a
    // group.
    if (pattern[i] == '\\') {
      ++i;
    } else if (pattern[i] == '(') {
      // A later "(" replaces the start, so for "((a)b)" only "(a)" is kept; the outer ")" then
      // finds no open group.
      open = i;
    } else if (pattern[i] == ')' && open != std::string_view::npos) {
      groups.emplace_back(pattern.substr(open, i - open + 1));
      open = std::string_view::npos;
    }
  }
  return groups;
}

// The whole text as a non-negative integer; nothing for an empty or non-numeric part.
std::optional<int> WholeNumber(std::string_view text) {
  text = TrimView(text);
  int value = 0;
  // from_chars must consume the whole trimmed text: " 42 " gives 42, while "4a" stops after the
  // "4" and gives nothing.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// A spreadsheet serial number always uses "." (the detection table only accepts that form),
// whatever the user's locale writes.
std::optional<double> SerialNumber(std::string_view text) {
  text = TrimView(text);
  double value = 0;
  // std::from_chars ignores the locale: "45000.25" gives 45000.25, while "45000,25" stops at the
  // comma and gives nothing.
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Only ASCII letters are folded, so the result does not depend on the locale.
    char x = a[i] >= 'A' && a[i] <= 'Z' ? static_cast<char>(a[i] - 'A' + 'a') : a[i];
    char y = b[i] >= 'A' && b[i] <= 'Z' ? static_cast<char>(b[i] - 'A' + 'a') : b[i];
    if (x != y) return false;
  }
  return true;
}

std::string_view Between(std::string_view text, std::string_view open, std::string_view close) {
  size_t start = text.find(open);
  // A missing opening or closing marker returns the whole text. With the markers ISODate(" and "),
  // the text ISODate("x") gives x.
  if (start == std::string_view::npos) return text;
  start += open.size();
  size_t stop = text.find(close, start);
  if (stop == std::string_view::npos) return text;
  return text.substr(start, stop - start);
}

}  // namespace

TDateFormatParser::TDateFormatParser(const TLocaleInfo& locale)
    : detector_(std::make_unique<TDateFormatDetector>()),
      translator_(std::make_unique<TDateLocaleTranslator>(locale)) {
  for (const auto& [text, name] : kGroupVocabulary) groupNames_.emplace(text, name);
}

TDateFormatParser::~TDateFormatParser() = default;

void TDateFormatParser::EnsureBuilt() {
  if (built_) return;
  // The flag is set before the build, so a derived ToDatabaseFormat that calls back into
  // FormatOfDatabaseNotation or OfferedFormats does not start the build again.
  built_ = true;
  size_t count = TDateFormatDetector::Count();
  entryGroups_.resize(count);
  TTextSet offeredSeen;
  offered_.emplace_back(kAutoDetect);
  for (size_t i = 0; i < count; ++i) {
    const auto& entry = TDateFormatDetector::Entry(i);
    // emplace keeps an existing key, so a format listed twice maps to its first entry.
    formatEntries_.emplace(entry.Format, i);
    for (const auto& group : GroupTexts(entry.Pattern)) {
      auto name = groupNames_.find(group);
      // An unknown group still takes a place as an empty name, so each name stays at its group's
      // position in a match.
      entryGroups_[i].push_back(name == groupNames_.end() ? std::string() : name->second);
    }
    // Formats sharing a notation: the notation stands for the last of them.
    std::string notation = ToDatabaseFormat(entry.Format);
    notationFormats_[notation] = entry.Format;
    notationEntries_[notation].push_back(i);
    if (offeredSeen.insert(notation).second) offered_.push_back(notation);
  }
  std::vector<std::string> special;
  // Special formats are gathered after the notation tables; KindOf reads this set when it first
  // classifies a format.
  FillSpecialFormats(special);
  specialFormats_.insert(special.begin(), special.end());
}

const TDateFormatParser::TFormatKind& TDateFormatParser::KindOf(const std::string& format) {
  auto found = kinds_.find(format);
  // Each format is classified once; later calls return the cached kind.
  if (found != kinds_.end()) return found->second;
  TFormatKind kind;
  kind.Special = specialFormats_.count(format) != 0;
  if (format == "Excel DateTime") kind.Excel = 1;
  if (format == "Excel Date") kind.Excel = 2;
  if (format == "Excel Time") kind.Excel = 3;
  // The returned reference stays valid because an unordered_map does not move its elements when it
  // rehashes.
  return kinds_.emplace(format, kind).first->second;
}

const std::vector<std::string>& TDateFormatParser::OfferedFormats() {
  EnsureBuilt();
  return offered_;
}

std::string TDateFormatParser::DefaultFormat() const {
  return ToDatabaseFormat("yyyy-mm-dd hh24:mi:ss");
}

std::string TDateFormatParser::DetectFormat(std::string_view text) {
  monthCache_.clear();
  designatorCache_.clear();
  return std::string(detector_->DetectFormat(text));
}

const std::string* TDateFormatParser::FormatOfDatabaseNotation(std::string_view notation) {
  EnsureBuilt();
  auto found = notationFormats_.find(notation);
  return found == notationFormats_.end() ? nullptr : &found->second;
}

std::string TDateFormatParser::ResolveFormat(std::string_view text, std::string_view format) {
  // The per-record keyword, in any letter case, means the text is detected on its own. A known
  // database notation maps to its internal format, and anything else is taken as internal already.
  if (EqualsIgnoringCase(format, kDetectPerRecord)) {
    return std::string(detector_->DetectFormat(text));
  }
  if (const std::string* internal = FormatOfDatabaseNotation(format)) return *internal;
  return std::string(format);
}

std::string TDateFormatParser::NormalizeDateText(std::string_view text, std::string_view format) {
  // An empty text returns before the tables are built or the format is resolved.
  if (text.empty()) return std::string();
  EnsureBuilt();
  std::string value(text);
  std::string inUse = ResolveFormat(text, format);
  const TFormatKind& kind = KindOf(inUse);
  if (kind.Special) {
    // Special formats are rewritten first. Every branch then goes through NormalizeText with the
    // internal format.
    FixSpecialFormat(value, inUse);
  } else if (kind.Excel != 0) {
    // A text that is no number is left for the server to refuse, rather than being turned
    // into a made-up time of 00:00:00.
    if (auto serial = SerialNumber(value)) {
      // The value is cut from the first 19 characters of the text. A serial below 1 keeps what
      // follows index 11, a text with a "." keeps all 19, and a whole number keeps the first 10.
      // So "0.5" takes the first case, "45000.25" the second and "45000" the third.
      TDateTimeValue moment = SerialToDateTime(*serial);
      std::string full = moment.ToText().substr(0, 19);
      if (*serial < 1) {
        value = full.substr(11);
      } else if (value.find('.') != std::string::npos) {
        value = full;
      } else {
        value = full.substr(0, 10);
      }
    }
  }
  NormalizeText(value, inUse);
  return value;
}

TDateTimeValue TDateFormatParser::ReadDateValue(std::string_view text, std::string_view format) {
  EnsureBuilt();
  std::string inUse = ResolveFormat(text, format);
  const TFormatKind& kind = KindOf(inUse);
  if (kind.Excel != 0) {
    auto serial = SerialNumber(text);
    // A spreadsheet text that is no number reads as year 1900, month 1, day 1.
    return serial ? SerialToDateTime(*serial) : MakeDateTime(1900, 1, 1);
  }
  if (inUse == "ISODate") {
    // The text inside ISODate("...") is detected on its own. An inner text that is again ISODate,
    // or has no table entry, reads as year 1900, month 1, day 1.
    std::string_view inner = Between(text, "ISODate(\"", "\")");
    std::string_view innerFormat = detector_->DetectFormat(inner);
    auto entry = formatEntries_.find(innerFormat);
    if (innerFormat == "ISODate" || entry == formatEntries_.end()) return MakeDateTime(1900, 1, 1);
    return ReadWithEntry(inner, entry->second);
  }
  // A notation several formats share ("%f" for one to nine fraction digits) is read with the
  // first of them that fits the text, not only with the one the notation stands for.
  auto shared = notationEntries_.find(format);
  // The lookup uses the format as the caller gave it, so this applies only to database notation. A
  // notation with a single entry falls through to the lookup by internal format below.
  if (shared != notationEntries_.end() && shared->second.size() > 1) {
    for (size_t entry : shared->second) {
      // Entries are tried in table order against the trimmed text; the first whose expression
      // matches is read.
      if (TDateFormatDetector::Regex(entry).IsMatch(TrimView(text)))
        return ReadWithEntry(text, entry);
    }
  }
  auto entry = formatEntries_.find(inUse);
  if (entry == formatEntries_.end()) return MakeDateTime(1900, 1, 1);
  return ReadWithEntry(text, entry->second);
}

TDateTimeValue TDateFormatParser::ReadWithEntry(std::string_view text, size_t entry) const {
  std::string_view trimmed = TrimView(text);
  auto match = TDateFormatDetector::Regex(entry).Match(trimmed);
  // The trimmed text is matched again, so a text the expression rejects reads as year 1900, month
  // 1, day 1.
  if (!match) return MakeDateTime(1900, 1, 1);
  std::optional<int> year, month, day, hour, minute, second;
  std::string fraction;
  const auto& names = entryGroups_[entry];
  size_t groups = std::min(names.size(), match->Groups.size());
  for (size_t i = 0; i < groups; ++i) {
    const std::string& name = names[i];
    std::string_view part = TrimView(match->Groups[i]);
    // Groups outside the vocabulary are skipped.
    if (name.empty()) continue;
    if (name == "YEAR_4_REG") {
      year = WholeNumber(part);
    } else if (name == "YEAR_2_REG") {
      // Two-digit years are read as 20xx: "07" becomes "2007", read as 2007.
      year = WholeNumber("20" + std::string(part));
    } else if (name == "MONTH_D_REG" || name == "MONTH_D_2_REG") {
      month = WholeNumber(part);
    } else if (name == "MONTH_W_REG") {
      // Written month names are turned into numbers by the locale translator.
      month = translator_->MonthNumber(part);
    } else if (name == "DAY_REG" || name == "DAY_2_REG") {
      day = WholeNumber(part);
    } else if (name == "HOUR_REG") {
      // A trailing zone offset reuses the hour and minute groups; only the first counts.
      if (!hour) hour = WholeNumber(part).value_or(0);
    } else if (name == "MINUTE_REG") {
      if (!minute) minute = WholeNumber(part).value_or(0);
    } else if (name == "SECOND_REG") {
      second = WholeNumber(part);
    } else if (name.find('F') != std::string::npos) {
      fraction = std::string(part);
    }
  }
  int hourValue = hour.value_or(0);
  // Twelve-hour clock: 12 AM is midnight, 12 PM is noon.
  std::string upper = UpperAscii(trimmed);
  // The designator is searched in the whole upper-cased text: 3 with "PM" gives 15, 12 with "PM"
  // stays 12, 12 with "AM" gives 0, and other "AM" hours are kept.
  if (Contains(upper, "PM")) {
    if (hourValue < 12) hourValue += 12;
  } else if (Contains(upper, "AM") && hourValue == 12) {
    hourValue = 0;
  }
  // The fraction digits are a fraction of a second, kept to the microsecond.
  int micro = 0;
  // A fraction is used only when it reads as a whole number.
  if (!fraction.empty() && WholeNumber(fraction)) {
    // The digits are cut or padded to six: "5" becomes 500000, and "1234567" becomes 123456.
    std::string digits = fraction.substr(0, 6);
    digits.append(6 - digits.size(), '0');
    micro = WholeNumber(digits).value_or(0);
  }
  // Missing parts default to year 1900, month 1, day 1 and a zero time.
  return MakeDateTime(year.value_or(1900), month.value_or(1), day.value_or(1), hourValue,
                      minute.value_or(0), second.value_or(0), micro);
}

std::string TDateFormatParser::DetectFromSample(const TSampleRows& rows, size_t column) {
  std::string defaultFormat = DefaultFormat();
  // No rows, or a first row without this column, gives the default format.
  if (rows.empty() || rows.front().size() <= column) return defaultFormat;
  std::string result = defaultFormat;
  for (const auto& row : rows) {
    if (row.size() <= column) continue;
    const std::string& text = row[column];
    // A NULL reaches the sample as the text "null": like an empty value it says nothing.
    if (text.empty() || UpperAscii(text) == "N/A" || UpperAscii(text) == "NULL") continue;
    // Each usable value overwrites the result, so the last one decides.
    result = DetectFormat(text);
  }
  if (EqualsIgnoringCase(result, TDateFormatDetector::kCannotDetect)) result = defaultFormat;
  // The detected format is in internal notation. It is converted unless it already equals the
  // default, which is in database notation.
  if (result != defaultFormat) result = ToDatabaseFormat(result);
  return result;
}

std::string TDateFormatParser::DetectFromSampleForFile(const TSampleRows& rows, size_t column) {
  std::string result(kFileCannotDetect);
  if (rows.empty() || rows.front().size() <= column) return result;
  for (const auto& row : rows) {
    // Only empty values are skipped here: "N/A" and "null" are detected like any other text, and
    // the result stays in internal notation.
    if (row.size() <= column || row[column].empty()) continue;
    result = DetectFormat(row[column]);
  }
  return result;
}

// The base kind has no special formats, and its fix-up and normalisation hooks do nothing.
void TDateFormatParser::FillSpecialFormats(std::vector<std::string>&) const {}

void TDateFormatParser::FixSpecialFormat(std::string&, const std::string&) const {}

void TDateFormatParser::NormalizeText(std::string&, const std::string&) {}

std::string TDateFormatParser::ToDatabaseFormat(std::string_view format) const {
  return std::string(format);
}

std::string TDateFormatParser::DetectDisplayFormat(std::string_view text) {
  std::string format = DetectFormat(text);
  // Only the detector's exact "Cannot Detect" answer falls back to DefaultFormat.
  if (format == TDateFormatDetector::kCannotDetect) return DefaultFormat();
  return ToDatabaseFormat(format);
}

std::string TDateFormatParser::ToFunctionFormat(std::string_view format, TFieldType) const {
  return std::string(format);
}

std::string TDateFormatParser::ToFunctionFormat(std::string_view format) const {
  // Passes a value-initialised TFieldType, which is the enumeration's zero value.
  return ToFunctionFormat(format, TFieldType{});
}

}  // namespace ferrox

#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/rtti_util.h"
#include "parsing/date_locale_translator.h"
#include "parsing/date_time_value.h"
#include "platform/locale_info.h"

namespace ferrox {

enum class TFieldType;
class TDateFormatDetector;

/// The first rows of a source, one text per column, from which formats are detected.
using TSampleRows = std::vector<std::vector<std::string>>;

/// Hash for maps keyed by text that are searched with string views without building a string.
struct TTextHash {
  using is_transparent = void;
  size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};
using TTextMap = std::unordered_map<std::string, std::string, TTextHash, std::equal_to<>>;
using TTextSet = std::unordered_set<std::string, TTextHash, std::equal_to<>>;

/// Owns the date format notation and everything done with a format for one destination: the
/// formats offered to the user, the text-to-date function format, normalising date texts so the
/// server can read them, and reading a date text into a value. The generic parser passes
/// formats and texts through; database kinds derive their notation and fix-ups from it.
/// One parser serves one table structure on one thread.
class TDateFormatParser : public TObject {
 public:
  static constexpr std::string_view kAutoDetect = "Auto Detect";
  static constexpr std::string_view kDetectPerRecord = "detect per record";
  static constexpr std::string_view kFileCannotDetect = "CANNOT DETECT";

  explicit TDateFormatParser(const TLocaleInfo& locale = CurrentLocale());
  virtual ~TDateFormatParser();
  TDateFormatParser(const TDateFormatParser&) = delete;
  TDateFormatParser& operator=(const TDateFormatParser&) = delete;

  /// "Auto Detect", then every known format in database notation in detection-table order,
  /// each notation once (at the place of the first format that has it).
  const std::vector<std::string>& OfferedFormats();
  /// ToDatabaseFormat("yyyy-mm-dd hh24:mi:ss").
  std::string DefaultFormat() const;
  /// The detected format of the text in the internal notation, or "Cannot Detect". Starts a new
  /// column: the caches of formats seen with local month names and designators are cleared.
  std::string DetectFormat(std::string_view text);
  /// The text as the server's date function should receive it with the given format (internal
  /// or database notation, or "detect per record"). An empty text stays empty.
  std::string NormalizeDateText(std::string_view text, std::string_view format);
  /// Reads the text with the format's expression. A text that does not match gives 1900-01-01;
  /// throws Error when the parts do not form a real date and time.
  TDateTimeValue ReadDateValue(std::string_view text, std::string_view format);
  /// The format of a source column in database notation: the last usable sample value (not
  /// empty, "N/A" or a NULL's "null") decides;
  /// the default format when there is none or it cannot be detected.
  std::string DetectFromSample(const TSampleRows& rows, size_t column);
  /// The format of a source column in the internal notation for file destinations, or
  /// "CANNOT DETECT".
  std::string DetectFromSampleForFile(const TSampleRows& rows, size_t column);

  /// The internal format a database-notation name stands for; nothing when it is none.
  const std::string* FormatOfDatabaseNotation(std::string_view notation);

  // Operations a database kind refines, in this order.
  /// Adds the formats whose texts need FixSpecialFormat before the normalisation steps.
  virtual void FillSpecialFormats(std::vector<std::string>& formats) const;
  /// Rewrites a value of a special format (format in the internal notation).
  virtual void FixSpecialFormat(std::string& value, const std::string& format) const;
  /// The normalisation steps applied to every value (format in the internal notation).
  virtual void NormalizeText(std::string& value, const std::string& format);
  virtual std::string ToDatabaseFormat(std::string_view format) const;
  /// The text's detected format in database notation, or the default format.
  virtual std::string DetectDisplayFormat(std::string_view text);
  /// The format string of the database's text-to-date function for a field of that type.
  virtual std::string ToFunctionFormat(std::string_view format, TFieldType fieldType) const;
  /// ToFunctionFormat for callers that have no field type at hand.
  std::string ToFunctionFormat(std::string_view format) const;

 protected:
  const TDateLocaleTranslator& Translator() const { return *translator_; }
  const TDateFormatDetector& Detector() const { return *detector_; }
  /// The caches of formats known to carry local month names and local designators.
  TTextSet& MonthNameCache() { return monthCache_; }
  TTextSet& DesignatorCache() { return designatorCache_; }

 private:
  struct TFormatKind {
    bool Special = false;
    int Excel = 0;  // 1 "Excel DateTime", 2 "Excel Date", 3 "Excel Time"
  };

  /// Builds the tables that depend on the derived notation (virtual calls are not possible
  /// while the base is constructed).
  void EnsureBuilt();
  const TFormatKind& KindOf(const std::string& format);
  std::string ResolveFormat(std::string_view text, std::string_view format);
  TDateTimeValue ReadWithEntry(std::string_view text, size_t entry) const;

  std::unique_ptr<TDateFormatDetector> detector_;
  std::unique_ptr<TDateLocaleTranslator> translator_;
  bool built_ = false;
  /// Capture-group text -> vocabulary name.
  TTextMap groupNames_;
  /// Internal format -> its detection-table entry (the first with that format).
  std::unordered_map<std::string, size_t, TTextHash, std::equal_to<>> formatEntries_;
  /// Vocabulary names of each table entry's groups, in order (empty: not in the vocabulary).
  std::vector<std::vector<std::string>> entryGroups_;
  TTextMap notationFormats_;
  /// Database notation -> every table entry whose format has it, in table order.
  std::unordered_map<std::string, std::vector<size_t>, TTextHash, std::equal_to<>> notationEntries_;
  TTextSet specialFormats_;
  std::unordered_map<std::string, TFormatKind, TTextHash, std::equal_to<>> kinds_;
  TTextSet monthCache_;
  TTextSet designatorCache_;
  std::vector<std::string> offered_;
};

}  // namespace ferrox

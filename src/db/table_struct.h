#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/rtti_util.h"
#include "dac/field_type.h"
#include "base/text.h"

namespace ferrox {

class TDateFormatParser;

/// Orders column names without regard to ASCII case, as the server compares them.
struct TNameLess {
  bool operator()(const std::string& a, const std::string& b) const;
};

/// Column name -> data-access field type.
using TFieldTypeMap = std::map<std::string, TFieldType, TNameLess>;

/// The first rows of a source, one text per column in the order of FieldNames.
using TSampleRowList = std::vector<std::vector<std::string>>;

/// Makes the date parser of a database type ("" for the generic parser).
using TDateParserCreator =
    std::function<std::unique_ptr<TDateFormatParser>(const std::string& dbType)>;

/// The structure of a source or target as the copy sees it: which columns take part, their
/// field and column types, date formats and null markers, and how rows are written. It can also
/// infer column types and date formats from a sample of rows.
class TTableStruct : public TObject {
 public:
  TTableStruct();
  ~TTableStruct() override;

  std::string DBType;
  /// Column = date format, or "auto detect".
  TNameValueList DateFormats;
  /// Column = the text that stands for NULL in it.
  TNameValueList NullValues;
  std::vector<std::string> NumericFields;
  std::vector<std::string> AllFieldNames;
  /// Column = database column type text.
  TNameValueList DBFieldTypes;
  TFieldTypeMap FieldTypes;
  /// The columns that take part, in order.
  std::vector<std::string> FieldNames;
  std::string Schema;
  std::string TableName;
  /// "Replace" after Clear; "update" and "upsert" select the other statement forms.
  std::string WriteMode;
  std::string KeyField;

  /// Empties schema, table, key and every list; the write mode returns to "Replace".
  virtual void Clear();
  /// Stores a different type name and replaces the date parser by that type's; the same name
  /// keeps the parser and what it has learned.
  void SetDBType(const std::string& name);
  /// How date parsers are made; by default the MySQL parser for "Mysql" and the generic one
  /// for any other type. Takes effect at the next change of type.
  void SetDateParserCreator(TDateParserCreator creator) { parserCreator_ = std::move(creator); }
  /// The date parser of DBType (made on first use).
  TDateFormatParser& DateParser();

  void SetFieldNames(const std::vector<std::string>& names) { FieldNames = names; }
  /// Column = field type name ("ftString") for every column of FieldNames.
  TNameValueList GetFieldTypeNames() const;
  /// The column's field type; ftUnknown when it has none.
  TFieldType FieldTypeOf(const std::string& column) const;
  bool IsDateTimeField(const std::string& column) const;
  /// Some date format is "auto detect" (any case).
  bool HasAutoDetectDateFormats() const;

  /// Replaces every "auto detect" date format by the format detected in the column's sample
  /// values (database notation). Throws Error when the column lies beyond the sample's columns.
  void ReadSourceSample(const TSampleRowList& rows);
  /// For statements written to a file: DateFormats gets the columns whose sample reads as dates,
  /// NumericFields the other columns whose sample reads as numbers.
  void ReadSourceSampleForToFile(const TSampleRowList& rows);
  /// For file sources: every column's field type from its sample (ftMemo, ftTimeStamp,
  /// ftDateTime, ftInteger, ftFloat or ftString).
  void ReadSourceSampleForFieldTypes(const TSampleRowList& rows);

  // Column tests over one column of a sample. Empty values and "N/A" are skipped; a test is
  // false for an empty sample, when the first row lacks the column, or when no value is left.
  /// Every value is a number with "." as decimal point and an optional exponent.
  static bool IsNumericColumn(const TSampleRowList& rows, size_t column);
  /// Every value is a 32-bit integer.
  static bool IsIntegerColumn(const TSampleRowList& rows, size_t column);
  /// Every value is a number under the user's decimal separator, or a 64-bit integer.
  static bool IsFloatColumn(const TSampleRowList& rows, size_t column);
  /// Some value (empty ones included) has 256 characters or more.
  static bool IsLongTextColumn(const TSampleRowList& rows, size_t column);

 private:
  /// The column's format detected for file output in database notation; empty when none
  /// counts (not detected, an Excel form, "yyyymm" or "yymmdd").
  std::string DetectDateFormat(const TSampleRowList& rows, size_t column);
  /// The column's position in FieldNames, checked against the first sample row.
  size_t CheckedIndex(const std::string& operation, const std::string& column,
                      const TSampleRowList& rows) const;

  TDateParserCreator parserCreator_;
  std::unique_ptr<TDateFormatParser> dateParser_;
};

}  // namespace ferrox

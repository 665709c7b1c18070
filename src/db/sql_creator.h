#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/rtti_util.h"
#include "dac/field_type.h"
#include "db/table_struct.h"
#include "db/value_fit.h"
#include "parsing/date_time_value.h"
#include "parsing/number_format_parser.h"

namespace ferrox {

class TDBHelper;

/// How a column's values are written.
enum class TColumnClass { Text, Numeric, DateTime, Blob };

/// What the creator knows about one column of the target, built by Prepare.
struct TSqlColumn {
  std::string Name;
  std::string ParamName;
  /// The value expression of the column: ":" + ParamName, or a text-to-date call around it.
  std::string ValueText;
  /// Where ":" + ParamName starts inside ValueText.
  size_t ParamAt = 0;
  TFieldType Type = TFieldType::ftUnknown;
  TColumnClass Class = TColumnClass::Text;
  bool Boolean = false;
  /// Bytes column (binary strings, blobs, BIT).
  bool Binary = false;
  /// The column's values arrive as the hexadecimal text of their bytes (they come from a bytes
  /// column); other values are text, whose own bytes a bytes column stores.
  bool HexInput = false;
  /// A FLOAT column (its database type text starts with "float").
  bool SinglePrecision = false;
  /// A date-time column whose values go to the server as they are (no conversion call): its
  /// format is empty, "auto detect" or the server's own ISO form.
  bool PlainDate = false;
  std::string DateFormat;
  bool HasNullText = false;
  std::string NullText;
  bool NumberFormatKnown = false;
  TNumberFormat NumberFormat = TNumberFormat::nfUndefined;
  /// What the column does to a value it cannot hold exactly (from its database type).
  TValueFit Fit;
};

/// Builds the statements a writer runs from the target table structure: the parameterised
/// INSERT, UPDATE or upsert, the statements that empty the table, and single values as SQL
/// literals. Parameters are written ":" + name; one creator serves one writer.
class TSqlCreator : public TObject {
 public:
  TSqlCreator();
  ~TSqlCreator() override;

  /// Stores the structure (not owned) and makes the database helper of its type.
  void SetTableStruct(TTableStruct* tableStruct);
  TTableStruct* TableStruct() const { return tableStruct_; }
  TDBHelper& Helper() const;

  /// Builds the parameter names, classifies the columns, forgets learned number formats and
  /// builds the value texts.
  void Prepare();
  /// Prepare, then the statement of the write mode: UPDATE, upsert or INSERT.
  std::string GetWriteSql();
  std::string GetInsertSql() const;
  std::string GetUpdateSql() const;
  /// Prepare, then an INSERT whose value places are ":" + the column name.
  std::string GetInsertByNameSql();
  std::string GetTruncateSql() const;
  std::string GetDeleteSql() const;
  /// The helper's quoted schema.table of the structure.
  std::string QualifiedName() const;

  int ColumnCount() const { return static_cast<int>(columns_.size()); }
  const TSqlColumn& Column(int position) const { return columns_.at(position); }
  const std::string& GetParamName(int position) const { return Column(position).ParamName; }
  TFieldType GetFieldType(int position) const { return Column(position).Type; }
  bool HasBlobFields() const { return hasBlob_; }
  bool HasBinaryBlob() const { return hasBinaryBlob_; }
  /// The key column's position when the write mode needs one and it matches a column; -1
  /// otherwise.
  int KeyPosition() const;

  /// The column's null text (NullValues) equals the value, ignoring case.
  bool IsNullValue(int position, std::string_view value) const;
  /// Empty, "null", "N/A" in any case, or one of the texts that stand for "no date".
  static bool IsNullDateValue(std::string_view value);

  /// The text in the notation of target ("SQL" for a literal, "DB" for a bound value) under
  /// the column's number format, which the column's first number decides.
  std::string ParseNumber(int position, std::string_view text, std::string_view target = "SQL");
  /// Reads a date text under the column's format (learned from this text when it has none).
  TDateTimeValue ParseDate(int position, std::string_view text);
  /// The text as the column's date format makes it for the server's text-to-date function.
  std::string FormatDateValue(int position, std::string_view value);

  /// For statements written to a file: the structure learns date and number columns from the
  /// sample.
  void ReadSampleForFile(const TSampleRowList& rows);
  /// Numeric columns are those whose type in the map is numeric (used when the structure has
  /// no field types).
  void SetNumericFieldsFromTypes(const TFieldTypeMap& types);

  /// The statement with the column's value text replaced by the value as a literal wherever it
  /// stands.
  std::string RenderValue(const std::string& statement, int position, std::string_view value);
  /// Appends to out what RenderValue puts in place of the column's value text.
  void AppendRenderedValue(std::string& out, int position, std::string_view value);
  /// Appends the value as a field of LOAD DATA's tab-separated form (fields by tab, rows by
  /// line feed, backslash escapes, \N for NULL): the same value AppendRenderedValue gives, as
  /// text that LoadColumnTarget's column or variable reads.
  void AppendLoadField(std::string& out, int position, std::string_view value);
  /// The value as a bound parameter of the column's value expression takes it: the same value
  /// AppendRenderedValue gives, as its bytes (a bytes column's hexadecimal input decoded);
  /// nullopt when the parameter is NULL. The view lies inside value where that is unchanged,
  /// else in the creator's own text, valid until its next call.
  std::optional<std::string_view> BoundValue(int position, std::string_view value);
  /// The column's value expression with "?" in place of its parameter (for a statement whose
  /// values are bound); empty when the expression takes no value.
  std::string BoundValueText(int position) const;
  /// Where LOAD DATA puts the column's field: the column itself, or the variable with an
  /// assignment for the SET clause that applies the column's value expression (a text-to-date
  /// call; unhex for bytes). False when a LOAD DATA cannot give the column its value.
  bool LoadColumnTarget(int position, const std::string& variable, std::string& target,
                        std::string& assignment) const;
  /// Appends the text as a quoted SQL string literal (escaped for the database kind).
  void AppendQuoted(std::string& out, std::string_view text) const;

  /// Values come from a source that tells NULL apart from every text: only SourceNullValue()
  /// and the field's own null-if text are NULL; "null", "(null)" and null-looking dates in the
  /// server's own form are data.
  void SetExactNulls(bool exact) { exactNulls_ = exact; }
  /// Which columns' values arrive as hexadecimal text of bytes, from the next Prepare on; until
  /// this is called, those of the bytes columns do.
  void SetHexInput(const std::vector<bool>& hexInput);
  /// The value as the column takes it: hexadecimal input for a column that is not a bytes
  /// column is decoded into its bytes (in scratch space valid until the next call).
  std::string_view InputText(int position, std::string_view value);
  /// How the target column would round, cut or pad the value it receives (see TValueFit);
  /// empty when it stores the value as it is, when the value stands for NULL, or when the
  /// value goes through a date or number conversion first.
  std::string ValueChange(int position, std::string_view value);
  bool ExactNulls() const { return exactNulls_; }
  /// Whether the value stands for NULL under the rules in force.
  bool IsNullMarker(int position, std::string_view value) const;
  /// Whether a date value stands for NULL (the null-date texts, unless they are data).
  bool IsNullDate(int position, std::string_view value) const;
  /// Whether the null-date texts stand for NULL in that column: not where an exact copy of a
  /// plain date column takes them as data.
  bool TakesNullDates(int position) const;

 private:
  void BuildParamNames();
  void ClassifyColumns();
  void BuildValueTexts();
  /// A value as the statement gets it: NULL (in place of the whole value text, or of the
  /// parameter only), a text to quote, a bare number, or hexadecimal bytes. Text may point
  /// into the value or into the creator's scratch space until the next call.
  struct TLiteral {
    enum class TKind { WholeNull, Null, Quoted, Bare, Hex };
    TKind Kind;
    std::string_view Text;
  };
  TLiteral LiteralOf(int position, std::string_view value);
  /// Appends the literal of a value; true when it stands for the whole value text (a null
  /// date), false when it replaces only the parameter.
  bool AppendLiteral(std::string& out, int position, std::string_view value);
  TTableStruct& Struct() const;

  std::vector<TSqlColumn> columns_;
  std::vector<std::string> numericFromTypes_;
  bool hasBlob_ = false;
  bool hasBinaryBlob_ = false;
  bool mysqlEscaping_ = true;
  bool exactNulls_ = false;
  bool hexInputKnown_ = false;
  std::vector<bool> hexInput_;
  std::string scratchDecoded_;
  std::string scratchBound_;
  TNumberFormatParser numberParser_;
  TTableStruct* tableStruct_ = nullptr;
  std::unique_ptr<TDBHelper> helper_;
  std::string scratch_;
  std::string scratchNumber_;
  std::string scratchLiteral_;
};

/// Whether the text is an even number of hexadecimal digits.
bool IsHexText(std::string_view text);
/// The bytes a hexadecimal text stands for (the text must satisfy IsHexText).
std::string DecodeHex(std::string_view text);
/// Whether the text is a plain decimal number: sign, digits, optional fraction and exponent.
bool IsPlainNumberText(std::string_view text);
/// For a FLOAT column: the shortest text of the largest floats ("3.4028235e+38") reads as a
/// double just beyond the float range, which a strict server refuses; such a text is rewritten
/// as the float's exact value. False when the text needs no change.
bool FitFloatText(std::string_view text, std::string& fitted);

}  // namespace ferrox

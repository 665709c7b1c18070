#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "db/table_struct.h"
#include "engine/data_writer.h"

namespace ferrox {

/// A writer whose rows go to a file rather than a table: the file name (with date macros), the
/// encoding, the table the rows belong to, and the names and field types of the columns.
class TFileWriter : public TDataWriter {
 public:
  std::vector<std::string> FieldNames() const override { return fieldNames_; }
  /// "To File: " + the expanded file name.
  std::string Desc() const override { return "To File: " + expandedFileName_; }
  /// Takes the source's table name, column names and field types.
  void InitBySourceTableStruct(TTableStruct& sourceStruct) override;

  /// Keeps the name as given and its expansion: "#yyyy#", "#mm#", "#dd#", "#hh#", "#mi#" and
  /// "#ss#" (any case) become the current year, month, day, hour, minutes and seconds.
  void SetFileName(const std::string& fileName);
  const std::string& FileName() const { return fileName_; }
  const std::string& ExpandedFileName() const { return expandedFileName_; }
  void SetEncoding(const std::string& encoding) { encoding_ = encoding; }
  const std::string& Encoding() const { return encoding_; }
  void SetFieldNames(const std::vector<std::string>& names) { fieldNames_ = names; }
  void SetTableName(const std::string& table) { tableName_ = table; }
  const std::string& TableName() const { return tableName_; }
  void SetFieldTypes(const TFieldTypeMap& types) { fieldTypes_ = types; }
  const TFieldTypeMap& FieldTypes() const { return fieldTypes_; }

 protected:
  /// The field type of column i; ftUnknown when it has none.
  TFieldType FieldTypeAt(int column) const;

  std::string tableName_;
  std::string encoding_;
  std::string fileName_;
  std::string expandedFileName_;
  std::vector<std::string> fieldNames_;
  TFieldTypeMap fieldTypes_;
};

/// How a flat file's text is stored: the character set (as iconv names it) and the byte-order
/// mark written first.
struct TFileEncoding {
  std::string Charset;
  std::string ByteOrderMark;
};

/// Closes a file handle.
struct TFileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

/// A writer to one text file in a chosen encoding. Opening keeps an earlier file of the same
/// name as its ".bak" backup, and writes the encoding's byte-order mark.
class TFlatFileWriter : public TFileWriter {
 public:
  ~TFlatFileWriter() override;

  /// Opens the file (see OpenFile).
  void BeforeWork() override { OpenFile(); }
  /// Closes the file; raises Error when the last writes could not be stored.
  void AfterWork() override { CloseFile(); }
  bool IsOpen() const { return file_ != nullptr; }

  /// "UTF-8 + BOM": UTF-8 after EF BB BF; another name holding "UTF-8": UTF-8; "ANSI": the
  /// system's character set; "Unicode": UTF-16LE after FF FE; "Unicode Big Endian": UTF-16BE
  /// after FE FF; any other name: UTF-16LE without a mark.
  static TFileEncoding EncodingOf(const std::string& name);

 protected:
  /// Creates the missing folders of the expanded path, renames an existing file to the path +
  /// ".bak" (replacing an older backup), creates the file empty and writes the byte-order mark.
  /// Raises Error naming the path when any step fails.
  void OpenFile();
  void CloseFile();
  /// Writes UTF-8 text in the file's encoding.
  void WriteText(std::string_view text);

 private:
  void WriteBytes(std::string_view bytes);

  std::unique_ptr<std::FILE, TFileCloser> file_;
  std::string charset_;
  bool convert_ = false;
};

/// Writes one delimited line per row: each value between quote characters (inner double quotes
/// doubled, line breaks flattened), an optional header line of the column names.
class TTxtWriter : public TFlatFileWriter {
 public:
  /// Opens the file and writes the header line when asked for.
  void BeforeWork() override;
  void BeginRecord() override;
  /// Appends value i: unquoted when quoting every value is off and the column is a number,
  /// else quoted. Values are set in column order.
  void SetValue(int column, std::string_view text) override;
  /// Writes the line and CR LF.
  void Write() override;

  void SetDelimiter(const std::string& delimiter) { delimiter_ = delimiter; }
  const std::string& Delimiter() const { return delimiter_; }
  void SetQuoteChar(const std::string& quote) { quote_ = quote; }
  const std::string& QuoteChar() const { return quote_; }
  void SetQuoteAll(bool on) { quoteAll_ = on; }
  bool QuoteAll() const { return quoteAll_; }
  /// CR becomes a blank and LF is dropped inside values.
  void SetReplaceLineBreaks(bool on) { replaceLineBreaks_ = on; }
  bool ReplaceLineBreaks() const { return replaceLineBreaks_; }
  void SetWriteHeader(bool on) { writeHeader_ = on; }
  bool WriteHeader() const { return writeHeader_; }
  /// Every line ends with a delimiter too.
  void SetTrailingDelimiter(bool on) { trailingDelimiter_ = on; }
  bool TrailingDelimiter() const { return trailingDelimiter_; }

 private:
  void AppendQuoted(std::string_view text);
  void AppendSeparator();

  std::string line_;
  int valuesInLine_ = 0;
  std::string delimiter_ = ",";
  std::string quote_ = "\"";
  bool quoteAll_ = true;
  bool replaceLineBreaks_ = true;
  bool writeHeader_ = false;
  bool trailingDelimiter_ = false;
};

}  // namespace ferrox

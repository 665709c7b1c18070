/*
 * Writes an item's rows into text files. TFileWriter keeps the column names, their field types and
 * the file name with its date macros expanded. TFlatFileWriter opens that path, keeping any
 * existing file as its backup, picks the character set from the encoding name, writes the
 * byte-order mark and converts UTF-8 text as it writes. TTxtWriter builds each delimited line in a
 * buffer. The calls go in this order: BeforeWork opens the file and may write a header, then each
 * row takes BeginRecord, SetValue in column order and Write, and AfterWork closes the file.
 */
#include "engine/file_writer.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "db/db_utils.h"
#include "platform/encoding.h"
#include "platform/error.h"
#include "platform/special_folders.h"

namespace ferrox {
namespace {

std::string SystemMessage(int error) { return std::strerror(error); }

}  // namespace

void TFileWriter::InitBySourceTableStruct(TTableStruct& sourceStruct) {
  tableName_ = sourceStruct.TableName;
  fieldNames_ = sourceStruct.FieldNames;
  fieldTypes_ = sourceStruct.FieldTypes;
}

void TFileWriter::SetFileName(const std::string& fileName) {
  fileName_ = fileName;
  expandedFileName_ = ExpandDateMacros(fileName);
}

TFieldType TFileWriter::FieldTypeAt(int column) const {
  // A column out of range, or a name with no entry in the type map, gives ftUnknown, which
  // SetValue does not treat as numeric, so such a value is quoted.
  if (column < 0 || column >= static_cast<int>(fieldNames_.size())) return TFieldType::ftUnknown;
  const auto found = fieldTypes_.find(fieldNames_[static_cast<size_t>(column)]);
  return found == fieldTypes_.end() ? TFieldType::ftUnknown : found->second;
}

TFlatFileWriter::~TFlatFileWriter() = default;

TFileEncoding TFlatFileWriter::EncodingOf(const std::string& name) {
  if (name == "UTF-8 + BOM") return {"UTF-8", "\xEF\xBB\xBF"};
  // This test must come after the exact "UTF-8 + BOM" test, because that name also contains
  // "UTF-8" and would otherwise lose its mark.
  if (name.find("UTF-8") != std::string::npos) return {"UTF-8", ""};
  if (name == "ANSI") return {SystemAnsiCharset(), ""};
  if (name == "Unicode") return {"UTF-16LE", "\xFF\xFE"};
  if (name == "Unicode Big Endian") return {"UTF-16BE", "\xFE\xFF"};
  return {"UTF-16LE", ""};
}

void TFlatFileWriter::OpenFile() {
  namespace fs = std::filesystem;
  // Closes any file still open from an earlier open before the path is reused.
  file_.reset();
  const std::string& path = expandedFileName_;
  const fs::path parent = fs::path(path).parent_path();
  if (!parent.empty()) ForceDirectories(parent.string());
  std::error_code error;
  if (fs::exists(path, error)) {
    const std::string backup = path + ".bak";
    if (fs::exists(backup, error)) {
      // The older backup is removed first, so only one backup is ever kept and the rename below
      // has a free target.
      fs::remove(backup, error);
      if (error) throw Error("Cannot delete \"" + backup + "\": " + error.message());
    }
    fs::rename(path, backup, error);
    if (error) {
      throw Error("Cannot rename \"" + path + "\" to \"" + backup + "\": " + error.message());
    }
  }
  file_.reset(std::fopen(path.c_str(), "wb"));
  if (!file_) throw Error("Cannot create \"" + path + "\": " + SystemMessage(errno));
  const TFileEncoding encoding = EncodingOf(encoding_);
  charset_ = encoding.Charset;
  // Row text arrives as UTF-8, so it only needs converting for other character sets; the
  // byte-order mark goes out raw through WriteBytes.
  convert_ = charset_ != "UTF-8";
  WriteBytes(encoding.ByteOrderMark);
}

void TFlatFileWriter::CloseFile() {
  if (!file_) return;
  // Releasing first keeps the deleter from closing the handle a second time, and lets a failed
  // close, where buffered data could not be flushed, be reported.
  std::FILE* file = file_.release();
  if (std::fclose(file) != 0) {
    throw Error("Cannot write \"" + expandedFileName_ + "\": " + SystemMessage(errno));
  }
}

void TFlatFileWriter::WriteBytes(std::string_view bytes) {
  if (!file_) throw Error("File \"" + expandedFileName_ + "\" is not open");
  // An empty write, such as the empty mark of plain UTF-8, does nothing once the file is known to
  // be open.
  if (bytes.empty()) return;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size()) {
    throw Error("Cannot write \"" + expandedFileName_ + "\": " + SystemMessage(errno));
  }
}

void TFlatFileWriter::WriteText(std::string_view text) {
  if (convert_) {
    WriteBytes(ConvertEncoding(text, "UTF-8", charset_));
  } else {
    WriteBytes(text);
  }
}

void TTxtWriter::BeforeWork() {
  OpenFile();
  if (!writeHeader_) return;
  BeginRecord();
  for (const std::string& name : fieldNames_) {
    AppendSeparator();
    AppendQuoted(name);
  }
  Write();
}

void TTxtWriter::BeginRecord() {
  line_.clear();
  valuesInLine_ = 0;
}

void TTxtWriter::AppendSeparator() {
  // The first value of a line gets no delimiter: the values a, b and c give "a","b","c".
  if (valuesInLine_++ > 0) line_ += delimiter_;
}

void TTxtWriter::AppendQuoted(std::string_view text) {
  line_ += quote_;
  // Inner quotes are doubled only when the quote character is a double quote; any other quote
  // character inside a value is left as it is.
  const bool doubleQuotes = quote_ == "\"";
  for (char c : text) {
    if (c == '"' && doubleQuotes) {
      line_ += "\"\"";
    } else if (replaceLineBreaks_ && c == '\r') {
      line_ += ' ';
    } else if (replaceLineBreaks_ && c == '\n') {
      continue;
    } else {
      line_ += c;
    }
  }
  line_ += quote_;
}

void TTxtWriter::SetValue(int column, std::string_view text) {
  AppendSeparator();
  // Only when quoteAll_ is off do numeric columns go out bare; everything else, the header names
  // included, is quoted.
  if (!quoteAll_ && IsNumericType(FieldTypeAt(column))) {
    line_ += text;
  } else {
    AppendQuoted(text);
  }
}

void TTxtWriter::Write() {
  // A line with no values gets no trailing delimiter.
  if (trailingDelimiter_ && valuesInLine_ > 0) line_ += delimiter_;
  line_ += "\r\n";
  WriteText(line_);
}

}  // namespace ferrox

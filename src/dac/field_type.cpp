#include "dac/field_type.h"

#include <mysql.h>

#include <array>

namespace ferrox {
namespace {

constexpr std::array<const char*, 53> kFieldTypeNames = {
    "ftUnknown",      "ftString",      "ftSmallint",  "ftInteger",       "ftWord",
    "ftBoolean",      "ftFloat",       "ftCurrency",  "ftBCD",           "ftDate",
    "ftTime",         "ftDateTime",    "ftBytes",     "ftVarBytes",      "ftAutoInc",
    "ftBlob",         "ftMemo",        "ftGraphic",   "ftFmtMemo",       "ftParadoxOle",
    "ftDBaseOle",     "ftTypedBinary", "ftCursor",    "ftFixedChar",     "ftWideString",
    "ftLargeint",     "ftADT",         "ftArray",     "ftReference",     "ftDataSet",
    "ftOraBlob",      "ftOraClob",     "ftVariant",   "ftInterface",     "ftIDispatch",
    "ftGuid",         "ftTimeStamp",   "ftFMTBcd",    "ftFixedWideChar", "ftWideMemo",
    "ftOraTimeStamp", "ftOraInterval", "ftLongWord",  "ftShortint",      "ftByte",
    "ftExtended",     "ftConnection",  "ftParams",    "ftStream",        "ftTimeStampOffset",
    "ftObject",       "ftSingle",      "ftLargeUint",
};
static_assert(kFieldTypeNames.size() == static_cast<size_t>(TFieldType::ftLargeUint) + 1);

/// The character set number the server gives binary strings (and every non-text column).
constexpr unsigned kBinaryCharset = 63;

using enum TFieldType;

/// One row per MySQL column kind. Where a choice was open it follows what the Delphi UniDAC
/// MySQL provider presents with its default options, except where noted:
///
/// | column                               | signed       | unsigned     |
/// |--------------------------------------|--------------|--------------|
/// | TINYINT(1) (display width 1)         | ftBoolean    | ftBoolean    |  UniDAC "EnableBoolean",
/// on by default | TINYINT                              | ftSmallint   | ftWord       | | SMALLINT
/// | ftSmallint   | ftWord       | | MEDIUMINT                            | ftInteger    |
/// ftInteger    | | INT                                  | ftInteger    | ftLargeint   |  unsigned
/// needs 64 bits | BIGINT                               | ftLargeint   | ftLargeUint  |  see note 1
/// | any of the above with AUTO_INCREMENT | ftAutoInc while the values fit 32 bits signed
/// | YEAR                                 | ftSmallint                  |
/// | FLOAT, DOUBLE                        | ftFloat                     |
/// | DECIMAL / NUMERIC                    | ftFMTBcd                    |  see note 2
/// | BIT(n)                               | ftBytes                     |  see note 3
/// | DATE                                 | ftDate                      |
/// | TIME                                 | ftTime                      |
/// | DATETIME, TIMESTAMP                  | ftDateTime                  |  UniDAC shows both as
/// date-times | CHAR, VARCHAR, ENUM, SET (text)      | ftString / ftWideString     |  wide when
/// UseUnicode | TINYTEXT .. LONGTEXT, JSON           | ftMemo / ftWideMemo         |  wide when
/// UseUnicode | BINARY (binary charset)              | ftBytes                     | | VARBINARY
/// (binary charset)           | ftVarBytes                  | | TINYBLOB .. LONGBLOB | ftBlob | |
/// GEOMETRY                             | ftBlob                      |  well-known binary from the
/// server | NULL (a bare NULL expression)        | ftString / ftWideString     |
///
/// Note 1: UniDAC reads BIGINT UNSIGNED as a signed 64-bit field; values above 2^63-1 would not
/// fit it, so it gets Delphi's own unsigned 64-bit type.
/// Note 2: UniDAC's default (ftFloat) turns DECIMAL(65,30) into a double; values here travel as
/// the server's text, and ftFMTBcd (UniDAC's choice with "EnableFMTBCD") says so honestly.
/// Note 3: UniDAC reads BIT as an integer, but the server sends a bit value as (n+7)/8 raw
/// big-endian bytes; treating them as bytes lets them travel as hexadecimal and come back.
TFieldType IntegerType(unsigned type, bool isUnsigned, bool autoIncrement, unsigned long length) {
  const bool fits32 = type == MYSQL_TYPE_TINY || type == MYSQL_TYPE_SHORT ||
                      type == MYSQL_TYPE_INT24 || (type == MYSQL_TYPE_LONG && !isUnsigned);
  if (autoIncrement && fits32) return ftAutoInc;
  switch (type) {
    case MYSQL_TYPE_TINY:
      if (length == 1) return ftBoolean;
      return isUnsigned ? ftWord : ftSmallint;
    case MYSQL_TYPE_SHORT:
      return isUnsigned ? ftWord : ftSmallint;
    case MYSQL_TYPE_INT24:
      return ftInteger;
    case MYSQL_TYPE_LONG:
      return isUnsigned ? ftLargeint : ftInteger;
    default:  // MYSQL_TYPE_LONGLONG
      return isUnsigned ? ftLargeUint : ftLargeint;
  }
}

}  // namespace

const char* FieldTypeName(TFieldType type) {
  const auto index = static_cast<size_t>(type);
  return index < kFieldTypeNames.size() ? kFieldTypeNames[index] : "ftUnknown";
}

TFieldType FieldTypeFromName(std::string_view name) {
  for (size_t i = 0; i < kFieldTypeNames.size(); ++i) {
    if (name == kFieldTypeNames[i]) return static_cast<TFieldType>(i);
  }
  return ftUnknown;
}

TFieldType FieldTypeOfColumn(const TColumnKind& column, bool useUnicode) {
  const bool isUnsigned = (column.Flags & UNSIGNED_FLAG) != 0;
  const bool binary = column.CharsetNr == kBinaryCharset;
  const TFieldType text = useUnicode ? ftWideString : ftString;
  const TFieldType memo = useUnicode ? ftWideMemo : ftMemo;
  switch (column.MysqlType) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
      return IntegerType(column.MysqlType, isUnsigned, (column.Flags & AUTO_INCREMENT_FLAG) != 0,
                         column.Length);
    case MYSQL_TYPE_YEAR:
      return ftSmallint;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
      return ftFloat;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
      return ftFMTBcd;
    case MYSQL_TYPE_BIT:
      return ftBytes;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
      return ftDate;
    case MYSQL_TYPE_TIME:
    case MYSQL_TYPE_TIME2:
      return ftTime;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_DATETIME2:
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_TIMESTAMP2:
      return ftDateTime;
    case MYSQL_TYPE_ENUM:
    case MYSQL_TYPE_SET:
      return text;
    case MYSQL_TYPE_STRING:
      if (column.Flags & (ENUM_FLAG | SET_FLAG)) return text;
      return binary ? ftBytes : text;
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR:
      return binary ? ftVarBytes : text;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
      return binary ? ftBlob : memo;
    case MYSQL_TYPE_JSON:  // MySQL labels JSON binary, but its text is utf8mb4
      return memo;
    case MYSQL_TYPE_GEOMETRY:
      return ftBlob;
    case MYSQL_TYPE_NULL:
      return text;
    default:
      return ftUnknown;
  }
}

bool IsNumberColumn(unsigned mysqlType) {
  switch (mysqlType) {
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
    case MYSQL_TYPE_YEAR:
      return true;
    default:
      return false;
  }
}

bool IsFloatingColumn(unsigned mysqlType) {
  return mysqlType == MYSQL_TYPE_FLOAT || mysqlType == MYSQL_TYPE_DOUBLE;
}

bool IsFloatColumn(unsigned mysqlType) { return mysqlType == MYSQL_TYPE_FLOAT; }

unsigned EnumOrSetFlags(unsigned flags) { return flags & (ENUM_FLAG | SET_FLAG); }

bool IsNumberOrTimeColumn(unsigned mysqlType, unsigned flags) {
  if (IsEnumOrSetColumn(flags)) return false;
  if (IsNumberColumn(mysqlType)) return true;
  switch (mysqlType) {
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_TIME:
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_NEWDATE:
    case MYSQL_TYPE_TIMESTAMP2:
    case MYSQL_TYPE_DATETIME2:
    case MYSQL_TYPE_TIME2:
      return true;
    default:
      return false;
  }
}

TValueClass ValueClassOf(unsigned mysqlType, unsigned flags, unsigned charsetNr) {
  if (IsEnumOrSetColumn(flags)) return TValueClass::Text;
  switch (mysqlType) {
    case MYSQL_TYPE_TINY:
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_YEAR:
      return TValueClass::Integer;
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
      return TValueClass::Decimal;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
      return TValueClass::Floating;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
      return TValueClass::Date;
    case MYSQL_TYPE_TIME:
    case MYSQL_TYPE_TIME2:
      return TValueClass::Time;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_DATETIME2:
    case MYSQL_TYPE_TIMESTAMP:
    case MYSQL_TYPE_TIMESTAMP2:
      return TValueClass::DateTime;
    case MYSQL_TYPE_BIT:
      return TValueClass::Bit;
    case MYSQL_TYPE_JSON:
    case MYSQL_TYPE_ENUM:
    case MYSQL_TYPE_SET:
      return TValueClass::Text;
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
      return charsetNr == kBinaryCharset ? TValueClass::Bytes : TValueClass::Text;
    default:
      return TValueClass::Other;
  }
}

}  // namespace ferrox

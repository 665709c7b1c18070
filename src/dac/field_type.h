#pragma once

#include <string_view>

namespace ferrox {

/// The data-access field types the rest of the program reasons about (names and order as the
/// Delphi DB layer defines them, so stored names and tables keyed by name stay stable).
enum class TFieldType {
  ftUnknown,
  ftString,
  ftSmallint,
  ftInteger,
  ftWord,
  ftBoolean,
  ftFloat,
  ftCurrency,
  ftBCD,
  ftDate,
  ftTime,
  ftDateTime,
  ftBytes,
  ftVarBytes,
  ftAutoInc,
  ftBlob,
  ftMemo,
  ftGraphic,
  ftFmtMemo,
  ftParadoxOle,
  ftDBaseOle,
  ftTypedBinary,
  ftCursor,
  ftFixedChar,
  ftWideString,
  ftLargeint,
  ftADT,
  ftArray,
  ftReference,
  ftDataSet,
  ftOraBlob,
  ftOraClob,
  ftVariant,
  ftInterface,
  ftIDispatch,
  ftGuid,
  ftTimeStamp,
  ftFMTBcd,
  ftFixedWideChar,
  ftWideMemo,
  ftOraTimeStamp,
  ftOraInterval,
  ftLongWord,
  ftShortint,
  ftByte,
  ftExtended,
  ftConnection,
  ftParams,
  ftStream,
  ftTimeStampOffset,
  ftObject,
  ftSingle,
  ftLargeUint,
};

/// "ftString", "ftLargeint", ... : the enumerator's own name.
const char* FieldTypeName(TFieldType type);

/// The field type of the given name ("ftMemo"); ftUnknown for a name that is not one.
TFieldType FieldTypeFromName(std::string_view name);

/// What the server says about a result column, as far as its field type depends on it:
/// the protocol type code (MYSQL_TYPE_...), the column flags (UNSIGNED_FLAG, ENUM_FLAG, ...),
/// the character set number (63 = binary) and the display length in bytes.
struct TColumnKind {
  unsigned MysqlType = 0;
  unsigned Flags = 0;
  unsigned CharsetNr = 0;
  unsigned long Length = 0;
};

/// Classes of result columns by their protocol type code and flags, for SQL built over them.
/// A number: integers, decimals, floats and YEAR.
bool IsNumberColumn(unsigned mysqlType);
/// A FLOAT or a DOUBLE (an approximate number).
bool IsFloatingColumn(unsigned mysqlType);
/// A FLOAT (whose SQL text keeps only 6 significant digits).
bool IsFloatColumn(unsigned mysqlType);
/// A number, date or time: its text holds only digits, signs, '.', 'e', ':', '-' and blanks.
bool IsNumberOrTimeColumn(unsigned mysqlType, unsigned flags);
/// The ENUM and SET bits of a column's flags (the protocol reports both kinds as strings).
unsigned EnumOrSetFlags(unsigned flags);
/// An ENUM or SET column, by its flags.
inline bool IsEnumOrSetColumn(unsigned flags) { return EnumOrSetFlags(flags) != 0; }

/// What a column's values are, for comparing values across columns of different types: the
/// classes whose values one SQL expression can read alike on both sides.
enum class TValueClass {
  Integer,  ///< integers and YEAR
  Decimal,
  Floating,  ///< FLOAT and DOUBLE
  Date,
  Time,
  DateTime,  ///< DATETIME and TIMESTAMP
  Text,      ///< character strings, ENUM, SET, JSON
  Bytes,     ///< binary strings and blobs
  Bit,
  Other,  ///< geometry and anything unknown
};

/// The value class of a result column by its protocol type code, flags and character set.
TValueClass ValueClassOf(unsigned mysqlType, unsigned flags, unsigned charsetNr);

/// The field type of a result column. useUnicode picks the wide text types, as the
/// connection's "UseUnicode" option does (the bytes on the wire are utf8mb4 either way).
TFieldType FieldTypeOfColumn(const TColumnKind& column, bool useUnicode);

}  // namespace ferrox

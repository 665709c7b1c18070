#pragma once

// A table holding every MySQL column type with its edge values, for copies that must arrive
// unchanged.

#include <cstdio>
#include <iterator>
#include <string>

#include "dac/connection.h"

namespace ferrox::testing::all_types {

inline const char* const kColumns =
    "(id int primary key, ti tinyint, tiu tinyint unsigned, si smallint, siu smallint unsigned,"
    " mi mediumint, miu mediumint unsigned, i int, iu int unsigned, bi bigint,"
    " biu bigint unsigned, b1 tinyint(1), de decimal(65,30), f float, d double, bt bit(13),"
    " b64 bit(64), y year, dt date, tm time(6), dtm datetime(6), ts timestamp(6) null,"
    " c char(10), vc varchar(300), tx text, lt longtext, bn binary(8), vb varbinary(300),"
    " bl blob, lb longblob, e enum('a','b','c'), st set('x','y','z'), j json, g geometry,"
    " auto_zero int)";

inline const char* const kColumnNames[] = {
    "id", "ti", "tiu", "si", "siu", "mi", "miu", "i",  "iu",  "bi", "biu",      "b1",
    "de", "f",  "d",   "bt", "b64", "y",  "dt",  "tm", "dtm", "ts", "c",        "vc",
    "tx", "lt", "bn",  "vb", "bl",  "lb", "e",   "st", "j",   "g",  "auto_zero"};

inline const char* const kRows[] = {
    // Lower limits, zero dates, every byte value.
    "(1, -128, 0, -32768, 0, -8388608, 0, -2147483648, 0, -9223372036854775808, 0, -128,"
    " -99999999999999999999999999999999999.999999999999999999999999999999,"
    " -3.4028235e38, -1.7976931348623157e308, b'0', 0, 1901, '0000-00-00', '-838:59:59.000000',"
    " '0000-00-00 00:00:00', '0000-00-00 00:00:00', '', '', '', '', 0x0001020304050607, @bytes,"
    " @bytes, repeat(@bytes, 400), 'a', '', '[]', ST_GeomFromText('POINT(0 0)'), 0)",
    // Upper limits and 4-byte UTF-8.
    "(2, 127, 255, 32767, 65535, 8388607, 16777215, 2147483647, 4294967295,"
    " 9223372036854775807, 18446744073709551615, 127,"
    " 99999999999999999999999999999999999.999999999999999999999999999999,"
    " 3.4028235e38, 1.7976931348623157e308, b'1111111111111', 0xFFFFFFFFFFFFFFFF, 2155,"
    " '9999-12-31', '838:59:59.000000', '9999-12-31 23:59:59.999999',"
    " '2038-01-19 03:14:07.999999', '𝄞😀 Ünï', concat('𝄞😀 quote '' \" \\\\ ', char(13),"
    " char(10), char(0), char(26), ' end'), repeat('𝄞a', 20000), repeat('longtext 😀 ', 30000),"
    " 0xFFFEFDFCFBFAF9F8, reverse(@bytes), repeat(reverse(@bytes), 200), @bytes, 'c', 'x,y,z',"
    " '{\"a\": [1, 2.5, \"𝄞\"], \"b\": null}',"
    " ST_GeomFromText('POLYGON((0 0,10 0,10 10,0 10,0 0))'), 1)",
    // Values that need every digit: floats of 7 to 9 significant digits, small magnitudes,
    // fractions of seconds.
    "(3, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 5, 0.000000000000000000000000000001, 16777216,"
    " 2.2250738585072014e-308, b'1010101010101', 0x8000000000000001, 0000, '1000-01-01',"
    " '00:00:00.000001', '1000-01-01 00:00:00.000001', '1970-01-01 00:00:01.000000', 'a',"
    " 'null ', 'NULL ', ' ', 0x00, 0x00, 0x00, 0x00, 'b', 'y', '\"text\"',"
    " ST_GeomFromText('LINESTRING(1.5 2.25,3 4)'), -1)",
    "(4, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 1.5, 1.17549435e-38, 0.1, b'1', 1, 1999,"
    " '2020-02-29', '-00:00:00.000001', '2020-02-29 12:34:56.123456',"
    " '2021-06-01 12:00:00.000001', 'x', 'a\\\\b', '(nothing)', '--', '', '', '', '', 'a',"
    " 'x,z', '{}', ST_GeomFromText('POINT(1 2)'), 2)",
    "(5, -1, 3, -3, 5, -5, 7, -7, 9, -9, 11, 1, -0.5, 123.456789, 0.30000000000000004, b'0',"
    " 0, 2000, '2000-01-01', '100:00:00', '2000-01-01 00:00:00', '2000-01-01 00:00:00', 'y',"
    " '-', 'N/A', '(15)', '', '', '', '', 'b', 'x', 'true', ST_GeomFromText('POINT(-1 -2)'), 3)",
    "(6, null, null, null, null, null, null, null, null, null, null, null, null, null, null,"
    " null, null, null, null, null, null, null, null, null, null, null, null, null, null, null,"
    " null, null, null, null, null)",
    // Texts and dates that read like NULL markers are data when the source says they are not
    // NULL.
    "(7, null, null, null, null, null, null, null, null, null, null, null, null, null, null,"
    " null, null, null, '1900-01-01', null, '1899-12-31 00:00:00', null, 'null', '(null)',"
    " 'null', '(null)', null, null, null, null, null, null, 'null', null, null)",
};

/// Creates `table` with the columns above and fills it with the rows above; the connection's
/// session takes sql_mode '' and time zone '+00:00' (zero dates, fixed instants).
inline void CreateFilledTable(TConnection& connection, const std::string& table) {
  connection.ExecSQL("set session sql_mode='', time_zone='+00:00'");
  connection.ExecSQL("create table " + table + " " + kColumns);
  std::string parts;
  for (int i = 0; i < 256; ++i) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "'%02X'", i);
    if (i > 0) parts += ",";
    parts += hex;
  }
  connection.ExecSQL("set @bytes = unhex(concat_ws('', " + parts + "))");
  for (const char* row : kRows) connection.ExecSQL("insert into " + table + " values " + row);
}

/// The columns (blank-separated; empty when none) in which some row of `right` differs
/// (NULL-safe) from the row of the same id in `left`.
inline std::string DifferingColumns(TConnection& connection, const std::string& left,
                                    const std::string& right) {
  std::string differing;
  for (const char* column : kColumnNames) {
    const std::string same =
        connection.QueryScalar("select count(*) from " + left + " s join " + right +
                               " d on s.id = d.id where s." + column + " <=> d." + column);
    if (same != std::to_string(std::size(kRows))) differing += std::string(column) + " ";
  }
  return differing;
}

}  // namespace ferrox::testing::all_types
